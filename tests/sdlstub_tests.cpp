// SPDX-License-Identifier: MIT
// The SDL platform under SDL's dummy video and audio drivers (set by ctest).
#include "child_process.h"
#include "file.h"
#include "keynames.h"
#include "png_io.h"
#include "sdlstub.h"

#include <SDL.h>
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <string>
#include <vector>

namespace {

// The window with its clock moved ahead by aheadMs, so that a message's
// time can run out without waiting for it.
class ClockedSDLStub : public SDLStub {
  public:
	uint32 aheadMs = 0;
	uint32 getTimeMs() override {
		return SDLStub::getTimeMs() + aheadMs;
	}
};

class SDLStubTest : public ::testing::Test {
  protected:
	void SetUp() override {
		setenv("SDL_VIDEODRIVER", "dummy", 0);
		setenv("SDL_AUDIODRIVER", "dummy", 0);
		_stub.init("Quenthar");
	}
	void TearDown() override {
		_stub.destroy();
	}

	void key(uint8 type, SDLKey sym) {
		SDL_Event ev;
		memset(&ev, 0, sizeof(ev));
		ev.type = type;
		ev.key.type = type;
		ev.key.state = (type == SDL_KEYDOWN) ? SDL_PRESSED : SDL_RELEASED;
		ev.key.keysym.sym = sym;
		ASSERT_EQ(0, SDL_PushEvent(&ev));
	}
	void down(SDLKey sym) {
		key(SDL_KEYDOWN, sym);
		_stub.pollEvents();
	}
	void up(SDLKey sym) {
		key(SDL_KEYUP, sym);
		_stub.pollEvents();
	}

	ClockedSDLStub _stub;
};

// Every field of the input record, so that a key that touches a second field shows up.
std::string describe(const PlayerInput &in) {
	char buf[160];
	snprintf(buf, sizeof(buf), "dirs=%d action=%d code=%d pause=%d quit=%d char=%d save=%d load=%d turbo=%d slot=%d",
	         in.directions, in.action, in.codeEntry, in.pause, in.quit, in.typedChar, in.saveRequest, in.loadRequest,
	         in.turboToggle, in.slotDelta);
	return buf;
}

PlayerInput input(uint8 dirs, bool action = false, bool code = false, bool pause = false, bool quit = false,
                  bool save = false, bool load = false, bool turbo = false) {
	PlayerInput in;
	memset(&in, 0, sizeof(in));
	in.directions = dirs;
	in.action = action;
	in.codeEntry = code;
	in.pause = pause;
	in.quit = quit;
	in.saveRequest = save;
	in.loadRequest = load;
	in.turboToggle = turbo;
	return in;
}

struct Counter {
	std::atomic<int> calls;
	SDLStub *stub;
	void *timer;
	void *mutex;
	int removeAt;
};

uint32 countingTimer(uint32 interval, void *param) {
	Counter *c = static_cast<Counter *>(param);
	MutexStack lock(c->stub, c->mutex);
	if (++c->calls == c->removeAt) {
		c->stub->removeTimer(c->timer);
	}
	return interval;
}

void countingAudio(void *param, uint8 *stream, int len) {
	Counter *c = static_cast<Counter *>(param);
	memset(stream, 0, len);
	++c->calls;
}

template <typename Pred> bool waitFor(Pred pred, uint32 ms) {
	for (uint32 t = 0; t < ms && !pred(); t += 5) {
		SDL_Delay(5);
	}
	return pred();
}

} // namespace

TEST_F(SDLStubTest, InitZeroesInputAndOpensTheScreen) {
	EXPECT_EQ(describe(input(0)), describe(_stub._input));
	ASSERT_NE(nullptr, _stub.screen());
	EXPECT_EQ(320, _stub.screen()->w);
	EXPECT_EQ(240, _stub.screen()->h);
	EXPECT_EQ(16, _stub.screen()->format->BitsPerPixel);
	EXPECT_EQ(1u, _stub.scale());
	EXPECT_FALSE(_stub.soundPaused());
	EXPECT_EQ(44100u, _stub.getAudioRate());
	// A held key repeats after 500 ms, every 30 ms.
	int delay = 0, interval = 0;
	SDL_GetKeyRepeat(&delay, &interval);
	EXPECT_EQ(500, delay);
	EXPECT_EQ(30, interval);
	char *title = 0, *icon = 0;
	SDL_WM_GetCaption(&title, &icon);
	EXPECT_STREQ("Quenthar", title);
	EXPECT_EQ(SDL_DISABLE, SDL_ShowCursor(SDL_QUERY));
}

TEST_F(SDLStubTest, KeyMap) {
	struct Row {
		SDLKey sym;
		PlayerInput afterDown;
		PlayerInput afterUp;
	};
	const Row rows[] = {
	    {SDLK_LEFT, input(PlayerInput::DIR_LEFT), input(0)},
	    {SDLK_RIGHT, input(PlayerInput::DIR_RIGHT), input(0)},
	    {SDLK_UP, input(PlayerInput::DIR_UP), input(0)},
	    {SDLK_MINUS, input(PlayerInput::DIR_UP), input(0)},
	    {SDLK_DOWN, input(PlayerInput::DIR_DOWN), input(0)},
	    {SDLK_RETURN, input(0, true), input(0)},
	    {SDLK_PLUS, input(0, true), input(0)},
	    {SDLK_SPACE, input(0, false, true), input(0, false, true)},
	    {SDLK_r, input(0, false, true), input(0, false, true)},
	    {SDLK_PAUSE, input(0, false, false, true), input(0, false, false, true)},
	    {SDLK_p, input(0, false, false, true), input(0, false, false, true)},
	    {SDLK_ESCAPE, input(0, false, false, false, true), input(0, false, false, false, true)},
	    {SDLK_d, input(0, false, false, false, false, true), input(0, false, false, false, false, true)},
	    {SDLK_o, input(0, false, false, false, false, true), input(0, false, false, false, false, true)},
	    {SDLK_c, input(0, false, false, false, false, false, true), input(0, false, false, false, false, false, true)},
	    {SDLK_q, input(0, false, false, false, false, false, true), input(0, false, false, false, false, false, true)},
	    {SDLK_e, input(0, false, false, false, false, false, false, true),
	     input(0, false, false, false, false, false, false, true)},
	    {SDLK_f, input(0), input(0)},
	    {SDLK_a, input(0), input(0)},
	    {SDLK_5, input(0), input(0)},
	};
	for (const Row &row : rows) {
		memset(&_stub._input, 0, sizeof(_stub._input));
		PlayerInput expectDown = row.afterDown;
		PlayerInput expectUp = row.afterUp;
		// Any key down leaves the low byte of its code in typedChar; a key up does not touch it.
		expectDown.typedChar = expectUp.typedChar = (uint8)row.sym;
		down(row.sym);
		EXPECT_EQ(describe(expectDown), describe(_stub._input)) << "key down " << row.sym;
		up(row.sym);
		EXPECT_EQ(describe(expectUp), describe(_stub._input)) << "key up " << row.sym;
	}
	// The one SDLK_f press above paused audio.
	EXPECT_TRUE(_stub.soundPaused());
}

TEST_F(SDLStubTest, F2AndF3StepTheSlotDownAndUp) {
	// Each press is one step; presses before the engine reads the field add up.
	down(SDLK_F3);
	EXPECT_EQ(1, _stub._input.slotDelta);
	key(SDL_KEYDOWN, SDLK_F3);
	key(SDL_KEYDOWN, SDLK_F3);
	_stub.pollEvents();
	EXPECT_EQ(3, _stub._input.slotDelta);
	_stub._input.slotDelta = 0;
	down(SDLK_F2);
	EXPECT_EQ(-1, _stub._input.slotDelta);
	up(SDLK_F2);
	EXPECT_EQ(-1, _stub._input.slotDelta);
	// Nothing else of the input changes but the typed character.
	PlayerInput expect = input(0);
	expect.slotDelta = -1;
	expect.typedChar = (uint8)SDLK_F2;
	EXPECT_EQ(describe(expect), describe(_stub._input));
}

TEST_F(SDLStubTest, ATapBetweenTwoPollsIsHeldForOnePoll) {
	struct Row {
		SDLKey sym;
		uint8 dirs;
		bool action;
	};
	const Row rows[] = {
	    {SDLK_LEFT, PlayerInput::DIR_LEFT, false},
	    {SDLK_RIGHT, PlayerInput::DIR_RIGHT, false},
	    {SDLK_UP, PlayerInput::DIR_UP, false},
	    {SDLK_MINUS, PlayerInput::DIR_UP, false},
	    {SDLK_DOWN, PlayerInput::DIR_DOWN, false},
	    {SDLK_RETURN, 0, true},
	    {SDLK_PLUS, 0, true},
	};
	for (const Row &row : rows) {
		// Given a key pressed and released before one poll,
		key(SDL_KEYDOWN, row.sym);
		key(SDL_KEYUP, row.sym);
		// the poll shows it held,
		_stub.pollEvents();
		EXPECT_EQ(row.dirs, _stub._input.directions) << "key " << row.sym;
		EXPECT_EQ(row.action, _stub._input.action) << "key " << row.sym;
		// and the next poll released.
		_stub.pollEvents();
		EXPECT_EQ(0, _stub._input.directions) << "key " << row.sym;
		EXPECT_FALSE(_stub._input.action) << "key " << row.sym;
	}
}

TEST_F(SDLStubTest, ATapAgainBeforeTheKeptReleaseKeepsTheKeyHeld) {
	// Tapped, then pressed again and held: the kept release must not end the hold.
	key(SDL_KEYDOWN, SDLK_RIGHT);
	key(SDL_KEYUP, SDLK_RIGHT);
	key(SDL_KEYDOWN, SDLK_RIGHT);
	_stub.pollEvents();
	_stub.pollEvents();
	EXPECT_EQ(PlayerInput::DIR_RIGHT, _stub._input.directions);
	// A key held over a poll is released by its own poll, as before.
	up(SDLK_RIGHT);
	EXPECT_EQ(0, _stub._input.directions);
	// A tap beside a held key releases only the tapped one.
	down(SDLK_LEFT);
	key(SDL_KEYDOWN, SDLK_UP);
	key(SDL_KEYUP, SDLK_UP);
	_stub.pollEvents();
	EXPECT_EQ(PlayerInput::DIR_LEFT | PlayerInput::DIR_UP, _stub._input.directions);
	_stub.pollEvents();
	EXPECT_EQ(PlayerInput::DIR_LEFT, _stub._input.directions);
}

// Alt+Return and Alt+1..3 change the mode, show the page again on it, are
// not seen by the game, and are kept in the save directory's settings file,
// which the next start reads.
TEST(SDLStubWindow, AltKeysSwitchModeAndScaleAndTheSettingsFileKeepsThem) {
	setenv("SDL_VIDEODRIVER", "dummy", 1);
	setenv("SDL_AUDIODRIVER", "dummy", 1);
	const testsupport::TempDir tmp("orvwindow");
	const char *dir = tmp.path.c_str();
	const std::string cfg = std::string(dir) + "/orv.cfg";
	{
		SDLStub stub;
		stub.setPaths(".", dir);
		stub.init("t");
		// No settings file: full screen at 1x.
		EXPECT_TRUE(stub.fullscreen());
		EXPECT_EQ(320, stub.screen()->w);
		EXPECT_EQ(1u, stub.scale());
		uint8 pal[16 * 3] = {};
		pal[5 * 3] = 63;
		stub.setPalette(0, 16, pal);
		std::vector<uint8> page(160 * 200, 0);
		page[100 * 160 + 50] = 0x50; // pixel (100, 100) in colour 5
		stub.displayRect(0, 0, 320, 200, page.data(), 160);
		struct Row {
			SDLKey sym;
			bool fullscreen;
			int width;
		};
		// The dummy driver reports no screen size, so a window opens at 1x
		// until a scale is chosen.
		const Row rows[] = {{SDLK_RETURN, false, 320}, {SDLK_2, false, 640}, {SDLK_3, false, 960},
		                    {SDLK_RETURN, true, 960},  {SDLK_1, true, 320},  {SDLK_2, true, 640}};
		for (const Row &row : rows) {
			SDL_Event ev;
			memset(&ev, 0, sizeof(ev));
			ev.type = SDL_KEYDOWN;
			ev.key.keysym.sym = row.sym;
			ev.key.keysym.mod = KMOD_LALT;
			ASSERT_EQ(0, SDL_PushEvent(&ev));
			stub.pollEvents();
			EXPECT_EQ(row.fullscreen, stub.fullscreen()) << "alt+" << row.sym;
			EXPECT_EQ(row.fullscreen, (stub.screen()->flags & SDL_FULLSCREEN) != 0) << "alt+" << row.sym;
			EXPECT_EQ(row.width, stub.screen()->w) << "alt+" << row.sym;
			EXPECT_EQ(row.width * 3 / 4, stub.screen()->h) << "alt+" << row.sym;
			EXPECT_EQ(0, stub._input.typedChar) << "alt+" << row.sym;
			EXPECT_FALSE(stub._input.action) << "alt+" << row.sym;
			// The page is shown again at the new scale: (100, 100) of the page
			// shows on screen row 121 f at column 100 f, as the 200 rows fill 240.
			const int f = row.width / 320;
			ASSERT_EQ(0, SDL_LockSurface(stub.screen()));
			const uint16 *px =
			    (const uint16 *)((const uint8 *)stub.screen()->pixels + 121 * f * stub.screen()->pitch) + 100 * f;
			EXPECT_EQ(stub.colour(5), px[0]) << "alt+" << row.sym;
			EXPECT_EQ(stub.colour(5), px[f - 1]) << "alt+" << row.sym;
			EXPECT_EQ(stub.colour(0), px[f]) << "alt+" << row.sym;
			SDL_UnlockSurface(stub.screen());
		}
		stub.destroy();
	}
	Settings kept;
	ASSERT_TRUE(kept.load(dir));
	EXPECT_TRUE(kept.fullscreen);
	EXPECT_EQ(2, kept.scale);
	{
		// The next start opens the kept mode.
		SDLStub stub;
		stub.setPaths(".", dir);
		stub.init("t");
		EXPECT_TRUE(stub.fullscreen());
		EXPECT_EQ(640, stub.screen()->w);
		stub.destroy();
	}
	remove(cfg.c_str());
	rmdir(dir);
}

// A message is drawn over the picture on the screen surface only; the kept
// page stays as the game drew it, and once its time is up the next poll
// shows the picture without it.
TEST_F(SDLStubTest, MessageIsDrawnOnTheScreenOnlyAndGoesAway) {
	uint8 pal[16 * 3] = {};
	pal[3 * 3 + 1] = 40; // colour 3: a green that neither the text nor its box has
	_stub.setPalette(0, 16, pal);
	std::vector<uint8> page(160 * 200, 0x33);
	_stub.displayRect(0, 0, 320, 200, page.data(), 160);
	auto screenAt = [&](int x, int y) {
		SDL_LockSurface(_stub.screen());
		const uint16 v = ((const uint16 *)((const uint8 *)_stub.screen()->pixels + y * _stub.screen()->pitch))[x];
		SDL_UnlockSurface(_stub.screen());
		return v;
	};
	const uint16 green = _stub.colour(3);
	const uint16 white = (uint16)SDL_MapRGB(_stub.screen()->format, 255, 255, 255);
	const uint16 black = (uint16)SDL_MapRGB(_stub.screen()->format, 0, 0, 0);
	ASSERT_EQ(green, screenAt(6, 225));

	_stub.showMessage("Saved state to slot 0");
	// The box from (5, 219) on, the text's first glyph 'S' at (8, 222).
	EXPECT_EQ(black, screenAt(5, 219));
	int lit = 0;
	for (int y = 222; y < 230; ++y) {
		for (int x = 8; x < 16; ++x) {
			lit += screenAt(x, y) == white;
		}
	}
	EXPECT_GT(lit, 8);
	EXPECT_EQ(green, screenAt(4, 219)); // left of the box
	EXPECT_EQ(green, screenAt(100, 100));
	// The page the screen shows is still the game's, byte for byte.
	EXPECT_EQ(0, memcmp(page.data(), _stub.shownPage(), page.size()));
	// A new page keeps the message up while its time lasts.
	_stub.displayRect(0, 0, 320, 200, page.data(), 160);
	EXPECT_EQ(black, screenAt(5, 219));

	_stub.aheadMs = OnScreenMessage::SHOW_MS;
	_stub.pollEvents();
	EXPECT_EQ(green, screenAt(5, 219));
	EXPECT_FALSE(_stub.message().onScreen);
}

// While a message is up, a display draws it again only when the picture
// under its box changed: a change elsewhere leaves the box as it is on the
// screen, a change under it draws the whole box again over the new picture.
TEST_F(SDLStubTest, MessageIsDrawnAgainOnlyWhenThePictureUnderItChanged) {
	uint8 pal[16 * 3] = {};
	pal[3 * 3 + 1] = 40;
	pal[4 * 3 + 2] = 40;
	_stub.setPalette(0, 16, pal);
	std::vector<uint8> page(160 * 200, 0x33);
	_stub.displayRect(0, 0, 320, 200, page.data(), 160);
	_stub.showMessage("Saved state to slot 0");
	auto pixel = [&](int x, int y) -> uint16 & {
		return ((uint16 *)((uint8 *)_stub.screen()->pixels + y * _stub.screen()->pitch))[x];
	};
	const uint16 black = (uint16)SDL_MapRGB(_stub.screen()->format, 0, 0, 0);
	const uint16 MARK = 0x1234;
	ASSERT_EQ(black, pixel(5, 219));

	// A change far from the box (page row 10).
	pixel(5, 219) = MARK;
	page[10 * 160 + 80] = 0x44;
	_stub.displayRect(0, 0, 320, 200, page.data(), 160);
	EXPECT_EQ(_stub.colour(4), pixel(160, 13)); // screen row 13 shows page row 10
	EXPECT_EQ(MARK, pixel(5, 219)) << "the box was drawn again for a change elsewhere";

	// A change under the box (page row 190 shows on screen row 228).
	page[190 * 160 + 30] = 0x44;
	_stub.displayRect(0, 0, 320, 200, page.data(), 160);
	EXPECT_EQ(black, pixel(5, 219)) << "the box was not drawn again over the change";
	EXPECT_EQ(black, pixel(61, 229)) << "the box is drawn over the change";
}

TEST(OnScreenMessage, LongTextsAreCutAndUnknownCharactersShowAsSpaces) {
	OnScreenMessage m;
	EXPECT_FALSE(m.active(0));
	m.set("caf\xe9 0123456789012345678901234567890123456789", 1000);
	EXPECT_EQ(std::string("caf  012345678901234567890123456789012"), m.text); // 38 characters
	EXPECT_TRUE(m.active(1000));
	EXPECT_TRUE(m.active(2999));
	EXPECT_FALSE(m.active(3000));
	// Near the clock's wrap the message still ends.
	m.set("x", 0xFFFFFF00u);
	EXPECT_TRUE(m.active(0xFFFFFFF0u));
	EXPECT_FALSE(m.active(0x00000800u));
}

// ORV_INPUT_SCRIPT naming a FIFO fails at once with the script's error
// instead of holding the window in open() before it appears.
TEST(SDLStubWindow, AnInputScriptThatIsAFifoFailsAtOnce) {
	const testsupport::TempDir tmp("orvscriptfifo");
	const std::string fifo = tmp.path + "/keys.txt";
	ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
	const ChildResult r = runInChild(
	    [&] {
		    setenv("SDL_VIDEODRIVER", "dummy", 1);
		    setenv("SDL_AUDIODRIVER", "dummy", 1);
		    setenv("ORV_INPUT_SCRIPT", fifo.c_str(), 1);
		    SDLStub stub;
		    stub.setPaths(".", tmp.path.c_str());
		    stub.init("t");
		    return 0;
	    },
	    20);
	EXPECT_FALSE(r.timedOut);
	EXPECT_EQ(255, r.status);
	EXPECT_NE(std::string::npos, r.err.find("Unable to read the input script '" + fifo + "'")) << r.err;
}

// A shot killed while its PNG is written (here by the file size limit, whose
// signal ends the process as kill -9 would) leaves no shot file, empty or
// cut short: only a temporary file of the run's own, which the next start
// removes as its process is gone.
TEST(SDLStubWindow, F12KilledWhileWritingLeavesNoShotAndTheNextRunCleansUp) {
	setenv("SDL_VIDEODRIVER", "dummy", 1);
	setenv("SDL_AUDIODRIVER", "dummy", 1);
	const testsupport::TempDir tmp("orvshotkill");
	const std::string dir = tmp.path;
	const ChildResult r = runInChild(
	    [&] {
		    SDLStub stub;
		    stub.setPaths(".", dir.c_str());
		    stub.init("t");
		    std::vector<uint8> page(160 * 200);
		    for (size_t i = 0; i < page.size(); ++i) {
			    page[i] = (uint8)(i * 37 + i / 160);
		    }
		    stub.displayRect(0, 0, 320, 200, page.data(), 160);
		    struct rlimit rl = {200, 200};
		    setrlimit(RLIMIT_FSIZE, &rl);
		    SDL_Event ev;
		    memset(&ev, 0, sizeof(ev));
		    ev.type = SDL_KEYDOWN;
		    ev.key.keysym.sym = SDLK_F12;
		    SDL_PushEvent(&ev);
		    stub.pollEvents();
		    return 3;
	    },
	    20);
	EXPECT_FALSE(r.timedOut);
	EXPECT_EQ(-1, r.status) << "killed by the limit's signal";
	std::vector<std::string> names;
	for (const auto &e : std::filesystem::directory_iterator(dir)) {
		names.push_back(e.path().filename().string());
	}
	for (const std::string &n : names) {
		EXPECT_NE(0u, n.rfind("orv-shot-0", 0)) << "no shot file: " << n;
	}
	ASSERT_EQ(1u, names.size()) << "the temporary file of the killed shot";
	File::removeStaleTemporaries(dir.c_str());
	EXPECT_TRUE(std::filesystem::is_empty(dir));
}

// F12 writes the page as shown, 320 x 200 with its palette, numbered on from
// the highest screenshot in the save directory; the game sees no key.
TEST(SDLStubWindow, F12WritesThePageAsShownNumberedOnFromTheHighest) {
	setenv("SDL_VIDEODRIVER", "dummy", 1);
	setenv("SDL_AUDIODRIVER", "dummy", 1);
	const testsupport::TempDir tmp("orvshot");
	const char *dir = tmp.path.c_str();
	const std::string d = dir;
	// Given a directory with shot 7 and files that only look like shots,
	for (const char *name : {"orv-shot-0007.png", "orv-shot-12.png", "orv-shot-0099.png.tmp", "orv-shot-0050.jpg",
	                         "orv-shot-9x99.png", "orv-shot-+123.png"}) {
		FILE *fp = fopen((d + "/" + name).c_str(), "wb");
		ASSERT_NE(nullptr, fp);
		fclose(fp);
	}
	SDLStub stub;
	stub.setPaths(".", dir);
	stub.init("t");
	uint8 pal[16 * 3];
	for (int i = 0; i < 16 * 3; ++i) {
		pal[i] = (uint8)((i * 7) % 64);
	}
	stub.setPalette(0, 16, pal);
	std::vector<uint8> page(160 * 200);
	for (size_t i = 0; i < page.size(); ++i) {
		page[i] = (uint8)(i * 37 + i / 160);
	}
	stub.displayRect(0, 0, 320, 200, page.data(), 160);
	// when F12 is pressed twice,
	for (int i = 0; i < 2; ++i) {
		SDL_Event ev;
		memset(&ev, 0, sizeof(ev));
		ev.type = SDL_KEYDOWN;
		ev.key.keysym.sym = SDLK_F12;
		ASSERT_EQ(0, SDL_PushEvent(&ev));
		stub.pollEvents();
	}
	EXPECT_EQ(0, stub._input.typedChar);
	EXPECT_STREQ("Screenshot orv-shot-0009.png", stub.message().text);
	stub.destroy();
	// then shots 8 and 9 hold the page's pixels and the palette in 8 bits.
	for (const char *name : {"orv-shot-0008.png", "orv-shot-0009.png"}) {
		orvkit::PngImage img;
		std::string err;
		ASSERT_TRUE(orvkit::readPng(d + "/" + name, img, err)) << name << ": " << err;
		ASSERT_EQ(320, img.width);
		ASSERT_EQ(200, img.height);
		ASSERT_EQ(320u * 200u, img.pixels.size());
		int bad = 0;
		for (int y = 0; y < 200; ++y) {
			for (int x = 0; x < 320; ++x) {
				const uint8 b = page[y * 160 + x / 2];
				bad += img.pixels[y * 320 + x] != ((x & 1) ? (b & 15) : (b >> 4));
			}
		}
		EXPECT_EQ(0, bad) << name;
		ASSERT_GE(img.paletteRgb.size(), 48u);
		EXPECT_EQ((pal[5 * 3] << 2) | (pal[5 * 3] & 3), img.paletteRgb[5 * 3]) << name;
		EXPECT_EQ((pal[15 * 3 + 2] << 2) | (pal[15 * 3 + 2] & 3), img.paletteRgb[15 * 3 + 2]) << name;
	}
	std::filesystem::remove_all(d);
}

// A callback that fills the buffer with one sample value.
struct Constant {
	int8 value;
};
void constantAudio(void *param, uint8 *stream, int len) {
	memset(stream, (uint8) static_cast<Constant *>(param)->value, len);
}

// F5 and F6 step the volume, F7 mutes and unmutes; the platform's audio
// callback scales what the engine mixed, and the level is kept in orv.cfg.
TEST(SDLStubWindow, VolumeKeysScaleTheOutputAndAreKept) {
	setenv("SDL_VIDEODRIVER", "dummy", 1);
	setenv("SDL_AUDIODRIVER", "dummy", 1);
	const testsupport::TempDir tmp("orvvolume");
	const char *dir = tmp.path.c_str();
	SDLStub stub;
	stub.setPaths(".", dir);
	stub.init("t");
	Constant c = {-100};
	stub.startAudio(constantAudio, &c);
	auto out = [&]() {
		uint8 buf[4];
		stub.mixAudio(buf, sizeof(buf));
		return (int)(int8)buf[3];
	};
	auto press = [&](SDLKey sym) {
		SDL_Event ev;
		memset(&ev, 0, sizeof(ev));
		ev.type = SDL_KEYDOWN;
		ev.key.keysym.sym = sym;
		SDL_PushEvent(&ev);
		stub.pollEvents();
	};
	const struct {
		SDLKey sym;
		int sample;
		const char *message;
	} rows[] = {
	    {SDLK_F6, -100, "Volume 100%"}, {SDLK_F5, -90, "Volume 90%"}, {SDLK_F5, -80, "Volume 80%"},
	    {SDLK_F7, 0, "Sound muted"},    {SDLK_F7, -80, "Volume 80%"}, {SDLK_F7, 0, "Sound muted"},
	    {SDLK_F5, -70, "Volume 70%"},
	};
	for (const auto &row : rows) {
		press(row.sym);
		EXPECT_EQ(row.sample, out()) << row.message;
		EXPECT_STREQ(row.message, stub.message().text);
	}
	for (int i = 0; i < 8; ++i) {
		press(SDLK_F5);
	}
	EXPECT_EQ(0, out());
	EXPECT_STREQ("Volume 0%", stub.message().text);
	press(SDLK_F6);
	press(SDLK_F6);
	press(SDLK_F6);
	EXPECT_EQ(0, stub._input.typedChar);
	stub.stopAudio();
	stub.destroy();
	Settings kept;
	ASSERT_TRUE(kept.load(dir));
	EXPECT_EQ(30, kept.volume);
	EXPECT_FALSE(kept.muted);
	// The next start plays at the kept level.
	SDLStub again;
	again.setPaths(".", dir);
	again.init("t");
	EXPECT_EQ(30, again.volumeLevel());
	again.destroy();
	std::filesystem::remove_all(dir);
}

void pushPad(SDL_Event ev) {
	ASSERT_EQ(0, SDL_PushEvent(&ev));
}
SDL_Event hat(uint8 which, uint8 value) {
	SDL_Event ev;
	memset(&ev, 0, sizeof(ev));
	ev.type = ev.jhat.type = SDL_JOYHATMOTION;
	ev.jhat.which = which;
	ev.jhat.value = value;
	return ev;
}
SDL_Event axis(uint8 n, int16 value) {
	SDL_Event ev;
	memset(&ev, 0, sizeof(ev));
	ev.type = ev.jaxis.type = SDL_JOYAXISMOTION;
	ev.jaxis.axis = n;
	ev.jaxis.value = value;
	return ev;
}
SDL_Event button(uint8 n, bool down) {
	SDL_Event ev;
	memset(&ev, 0, sizeof(ev));
	ev.type = ev.jbutton.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
	ev.jbutton.button = n;
	ev.jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
	return ev;
}

// The first pad's hat and left stick give the directions, its buttons the
// action button, the code screen and pause, through SDL's event queue.
TEST_F(SDLStubTest, GamepadHatStickAndButtons) {
	const struct {
		SDL_Event ev;
		PlayerInput expect;
		const char *what;
	} rows[] = {
	    {hat(0, SDL_HAT_UP), input(PlayerInput::DIR_UP), "hat up"},
	    {hat(0, SDL_HAT_RIGHTUP), input(PlayerInput::DIR_UP | PlayerInput::DIR_RIGHT), "hat right and up"},
	    {axis(0, -20000), input(PlayerInput::DIR_UP | PlayerInput::DIR_RIGHT | PlayerInput::DIR_LEFT), "stick left"},
	    {hat(0, SDL_HAT_CENTERED), input(PlayerInput::DIR_LEFT), "hat centred, the stick still left"},
	    {axis(0, -1000), input(0), "stick near the centre"},
	    {axis(1, 30000), input(PlayerInput::DIR_DOWN), "stick down"},
	    {axis(1, 0), input(0), "stick at rest"},
	    {axis(2, 30000), input(0), "a third axis"},
	    {hat(1, SDL_HAT_UP), input(0), "another pad's hat"},
	    {button(0, true), input(0, true), "button 0 down"},
	    {button(0, false), input(0), "button 0 up"},
	    {button(1, true), input(0, false, true), "button 1"},
	    {button(2, true), input(0, false, false, true), "button 2"},
	    {button(5, true), input(0), "another button"},
	};
	for (const auto &row : rows) {
		memset(&_stub._input, 0, sizeof(_stub._input));
		pushPad(row.ev);
		_stub.pollEvents();
		EXPECT_EQ(describe(row.expect), describe(_stub._input)) << row.what;
	}
}

TEST(SDLStubWindow, TheSettingsFileMapsThePadButtons) {
	setenv("SDL_VIDEODRIVER", "dummy", 1);
	setenv("SDL_AUDIODRIVER", "dummy", 1);
	const testsupport::TempDir tmp("orvpad");
	const char *dir = tmp.path.c_str();
	FILE *fp = fopen((std::string(dir) + "/orv.cfg").c_str(), "w");
	ASSERT_NE(nullptr, fp);
	fputs("pad_action = 3\npad_code = 0\npad_pause = 7\n", fp);
	fclose(fp);
	SDLStub stub;
	stub.setPaths(".", dir);
	stub.init("t");
	pushPad(button(0, true));
	stub.pollEvents();
	EXPECT_EQ(describe(input(0, false, true)), describe(stub._input));
	memset(&stub._input, 0, sizeof(stub._input));
	pushPad(button(3, true));
	pushPad(button(7, true));
	stub.pollEvents();
	EXPECT_EQ(describe(input(0, true, false, true)), describe(stub._input));
	stub.destroy();
	std::filesystem::remove_all(dir);
}

// Keys rebound in orv.cfg drive the game through the window's events: the
// new keys give their commands (and type their characters), the keys they
// replaced give nothing, and a frontend key moved elsewhere works there.
TEST(SDLStubWindow, TheSettingsFileRebindsTheKeys) {
	setenv("SDL_VIDEODRIVER", "dummy", 1);
	setenv("SDL_AUDIODRIVER", "dummy", 1);
	const testsupport::TempDir tmp("orvkeys");
	const char *dir = tmp.path.c_str();
	FILE *fp = fopen((std::string(dir) + "/orv.cfg").c_str(), "w");
	ASSERT_NE(nullptr, fp);
	fputs("key_left = a\nkey_action = Ctrl+x\nkey_save = F8\nkey_volume_down = Minus\nkey_up = Up\n", fp);
	fclose(fp);
	SDLStub stub;
	stub.setPaths(".", dir);
	stub.init("t");
	auto press = [&](SDLKey sym, SDLMod mod, bool down) {
		SDL_Event ev;
		memset(&ev, 0, sizeof(ev));
		ev.type = ev.key.type = down ? SDL_KEYDOWN : SDL_KEYUP;
		ev.key.keysym.sym = sym;
		ev.key.keysym.mod = mod;
		ASSERT_EQ(0, SDL_PushEvent(&ev));
		stub.pollEvents();
	};
	press(SDLK_a, KMOD_NONE, true);
	EXPECT_EQ(PlayerInput::DIR_LEFT, stub._input.directions);
	EXPECT_EQ('a', stub._input.typedChar);
	press(SDLK_a, KMOD_NONE, false);
	press(SDLK_LEFT, KMOD_NONE, true);
	EXPECT_EQ(0, stub._input.directions) << "the left arrow is no longer bound";
	press(SDLK_LEFT, KMOD_NONE, false);
	press(SDLK_x, KMOD_NONE, true);
	EXPECT_FALSE(stub._input.action) << "x alone is not the action key";
	press(SDLK_x, KMOD_NONE, false);
	press(SDLK_x, KMOD_LCTRL, true);
	EXPECT_TRUE(stub._input.action);
	press(SDLK_x, KMOD_NONE, false);
	stub.pollEvents();
	EXPECT_FALSE(stub._input.action);
	press(SDLK_RETURN, KMOD_NONE, true);
	EXPECT_FALSE(stub._input.action);
	press(SDLK_d, KMOD_NONE, true);
	EXPECT_FALSE(stub._input.saveRequest);
	press(SDLK_F8, KMOD_NONE, true);
	EXPECT_TRUE(stub._input.saveRequest);
	EXPECT_EQ(100, stub.settings().volume);
	press(SDLK_MINUS, KMOD_NONE, true);
	EXPECT_EQ(90, stub.settings().volume);
	EXPECT_EQ(0, stub._input.directions) << "minus gave up its direction";
	stub.destroy();
}

// Every key the key names table has is a key of SDL 1.2 by that number, so
// any name orv.cfg takes is a key the window can deliver.
TEST(SDLStubWindow, EveryNamedKeyIsAnSDLKey) {
	setenv("SDL_VIDEODRIVER", "dummy", 1);
	ASSERT_EQ(0, SDL_Init(SDL_INIT_VIDEO)); // which names the keys
	for (int i = 0; i < KEY_NAMES_SIZE; ++i) {
		const uint16 code = KEY_NAMES[i].code;
		EXPECT_STRNE("unknown key", SDL_GetKeyName((SDLKey)code)) << KEY_NAMES[i].name;
		// A printable key is the key of its character in both.
		if (code > 32 && code < 127) {
			EXPECT_EQ(std::string(1, (char)code), SDL_GetKeyName((SDLKey)code)) << KEY_NAMES[i].name;
		}
	}
	EXPECT_STREQ("unknown key", SDL_GetKeyName((SDLKey)130)) << "SDL names only its keys";
	SDL_Quit();
}

// F9 records into a save path of any length the system takes (one of 1,017
// characters included) under the slot's name, and the replay command in its
// first line quotes a path with a space for the shell.
TEST(SDLStubWindow, F9RecordsIntoLongAndSpacedSavePaths) {
	setenv("SDL_VIDEODRIVER", "dummy", 1);
	setenv("SDL_AUDIODRIVER", "dummy", 1);
	const testsupport::TempDir tmp("orvrecpath");
	std::string longDir = tmp.path;
	while (longDir.size() < 1017) {
		longDir += "/" + std::string(std::min<size_t>(200, 1017 - longDir.size() - 1), 'd');
	}
	ASSERT_EQ(1017u, longDir.size());
	for (const std::string &dir : {tmp.path + "/my saves", longDir}) {
		std::filesystem::create_directories(dir);
		SDLStub stub;
		stub.setPaths(dir.c_str(), dir.c_str());
		stub.init("t");
		std::vector<uint8> page(160 * 200, 0);
		SDL_Event ev;
		memset(&ev, 0, sizeof(ev));
		ev.type = SDL_KEYDOWN;
		ev.key.keysym.sym = SDLK_F9;
		SDL_PushEvent(&ev);
		stub.pollEvents();
		stub.displayRect(0, 0, 320, 200, page.data(), 160);
		SDL_PushEvent(&ev);
		stub.pollEvents();
		stub.destroy();
		std::string first;
		FILE *fp = fopen((dir + "/orv.r00").c_str(), "r");
		char buf[8192];
		if (fp && fgets(buf, sizeof(buf), fp)) {
			first = buf;
		}
		if (fp) {
			fclose(fp);
		}
		char *abs = realpath(dir.c_str(), 0);
		ASSERT_NE(nullptr, abs);
		EXPECT_EQ("# " + Recorder::replayCommand(abs, abs, "orv.r00", stub.getTimeSeed() & 0xFFFF) + "\n", first)
		    << dir.size();
		free(abs);
	}
}

// A key event into SDL's queue, for the next poll.
static void push(uint8 type, SDLKey sym) {
	SDL_Event ev;
	memset(&ev, 0, sizeof(ev));
	ev.type = type;
	ev.key.keysym.sym = sym;
	SDL_PushEvent(&ev);
}

static std::string readText(const std::string &path) {
	std::string t;
	FILE *fp = fopen(path.c_str(), "r");
	char buf[256];
	while (fp && fgets(buf, sizeof(buf), fp)) {
		t += buf;
	}
	if (fp) {
		fclose(fp);
	}
	return t;
}

// F9 through SDL's queue: the window's input becomes script lines at the
// headless player's frame numbers, a tap as a down and the next frame's up.
TEST(SDLStubWindow, F9RecordsTheInputOfThePollsAsAScript) {
	setenv("SDL_VIDEODRIVER", "dummy", 1);
	setenv("SDL_AUDIODRIVER", "dummy", 1);
	const testsupport::TempDir tmp("orvrecord");
	const char *dir = tmp.path.c_str();
	SDLStub stub;
	stub.setPaths(dir, dir);
	stub.init("t");
	std::vector<uint8> page(160 * 200, 0);
	auto frame = [&]() { stub.displayRect(0, 0, 320, 200, page.data(), 160); };
	push(SDL_KEYDOWN, SDLK_F9); // before the first page: no state to load
	push(SDL_KEYDOWN, SDLK_LEFT);
	stub.pollEvents();
	EXPECT_FALSE(stub._input.saveRequest);
	frame();
	frame();
	push(SDL_KEYDOWN, SDLK_RETURN); // a tap
	push(SDL_KEYUP, SDLK_RETURN);
	push(SDL_KEYDOWN, SDLK_F3);
	push(SDL_KEYDOWN, SDLK_s); // the last character of a poll is the one the game sees
	stub.pollEvents();
	frame();
	push(SDL_KEYUP, SDLK_LEFT);
	push(SDL_KEYDOWN, SDLK_e);
	stub.pollEvents();
	frame();
	// The frontend's held keys: rewind (F4) and fast-forward (Tab), which
	// the game never sees typed.
	push(SDL_KEYDOWN, SDLK_F4);
	push(SDL_KEYDOWN, SDLK_TAB);
	stub.pollEvents();
	EXPECT_TRUE(stub._input.rewind);
	EXPECT_TRUE(stub._input.fastForward);
	frame();
	push(SDL_KEYUP, SDLK_F4);
	push(SDL_KEYUP, SDLK_TAB);
	stub.pollEvents();
	EXPECT_FALSE(stub._input.rewind);
	EXPECT_FALSE(stub._input.fastForward);
	frame();
	push(SDL_KEYDOWN, SDLK_F9);
	stub.pollEvents();
	stub.destroy();
	const std::string text = readText(std::string(dir) + "/orv.r00");
	char *abs = realpath(dir, 0);
	const std::string command = "# orvkit play " + std::string(abs) + " --savepath " + abs + " --input " + abs +
	                            "/orv.r00 --seed " + std::to_string(stub.getTimeSeed() & 0xFFFF) + "\n";
	free(abs);
	EXPECT_EQ(command + "0 down left\n"
	                    "2 down action\n"
	                    "2 char s\n"
	                    "2 slot +1\n"
	                    "3 up left\n"
	                    "3 up action\n"
	                    "3 char e\n"
	                    "3 turbo\n"
	                    "4 down rewind\n"
	                    "4 down fast\n"
	                    "5 up rewind\n"
	                    "5 up fast\n"
	                    "6 quit\n",
	          text);
	std::filesystem::remove_all(dir);
}

// The polls of a pause wait record their keys after `poll` lines of the
// pause's frame, and the first frame after the wait keeps its own number.
TEST(SDLStubWindow, F9RecordsAPauseWaitsPollsAtThePausesFrame) {
	setenv("SDL_VIDEODRIVER", "dummy", 1);
	setenv("SDL_AUDIODRIVER", "dummy", 1);
	const testsupport::TempDir tmp("orvrecord");
	SDLStub stub;
	stub.setPaths(tmp.path.c_str(), tmp.path.c_str());
	stub.init("t");
	std::vector<uint8> page(160 * 200, 0);
	push(SDL_KEYDOWN, SDLK_F9);
	stub.pollEvents();
	stub.displayRect(0, 0, 320, 200, page.data(), 160);
	push(SDL_KEYDOWN, SDLK_p);
	stub.pollEvents();
	ASSERT_TRUE(stub._input.pause);
	stub._input.pause = false; // taken by the engine, which holds the game
	stub.pauseWait(true);
	stub.pollEvents(); // the wait's first poll: nothing
	push(SDL_KEYDOWN, SDLK_LEFT);
	stub.pollEvents();
	stub.pollEvents(); // nothing
	push(SDL_KEYDOWN, SDLK_p);
	stub.pollEvents();
	ASSERT_TRUE(stub._input.pause);
	stub.pauseWait(false);
	stub._input.pause = false;
	stub.displayRect(0, 0, 320, 200, page.data(), 160);
	push(SDL_KEYUP, SDLK_LEFT);
	push(SDL_KEYDOWN, SDLK_F9);
	stub.pollEvents();
	stub.destroy();
	const std::string text = readText(tmp.path + "/orv.r00");
	EXPECT_EQ("1 char p\n1 pause\n1 poll\n1 down left\n1 poll\n1 char p\n1 pause\n2 up left\n2 quit\n",
	          text.substr(text.find('\n') + 1));
}

// Tab is the frontend's held fast-forward: held while the key is, kept for
// one poll after a tap like the arrows, never a typed character.
TEST_F(SDLStubTest, TabHoldsFastForwardAndTypesNothing) {
	down(SDLK_TAB);
	EXPECT_TRUE(_stub._input.fastForward);
	EXPECT_EQ(0, _stub._input.typedChar);
	EXPECT_EQ(describe(input(0)), describe(_stub._input));
	up(SDLK_TAB);
	EXPECT_FALSE(_stub._input.fastForward);
	key(SDL_KEYDOWN, SDLK_TAB);
	key(SDL_KEYUP, SDLK_TAB);
	_stub.pollEvents();
	EXPECT_TRUE(_stub._input.fastForward);
	_stub.pollEvents();
	EXPECT_FALSE(_stub._input.fastForward);
}

TEST_F(SDLStubTest, LeftArrowTypesCharTwenty) {
	down(SDLK_LEFT);
	EXPECT_EQ(20, _stub._input.typedChar);
}

TEST_F(SDLStubTest, SpaceUpReleasesActionHeldByReturn) {
	down(SDLK_RETURN);
	down(SDLK_SPACE);
	EXPECT_TRUE(_stub._input.action);
	EXPECT_TRUE(_stub._input.codeEntry);
	up(SDLK_SPACE);
	EXPECT_FALSE(_stub._input.action);
}

TEST_F(SDLStubTest, MinusAndUpShareDirUp) {
	down(SDLK_UP);
	down(SDLK_MINUS);
	down(SDLK_LEFT);
	up(SDLK_MINUS);
	EXPECT_EQ(PlayerInput::DIR_LEFT, _stub._input.directions);
	down(SDLK_MINUS);
	up(SDLK_UP);
	EXPECT_EQ(PlayerInput::DIR_LEFT, _stub._input.directions);
}

TEST_F(SDLStubTest, AllPendingEventsAreDrainedAndQuitEventSetsQuit) {
	key(SDL_KEYDOWN, SDLK_RIGHT);
	key(SDL_KEYDOWN, SDLK_DOWN);
	key(SDL_KEYDOWN, SDLK_e);
	SDL_Event quit;
	memset(&quit, 0, sizeof(quit));
	quit.type = SDL_QUIT;
	ASSERT_EQ(0, SDL_PushEvent(&quit));
	_stub.pollEvents();
	PlayerInput expect =
	    input(PlayerInput::DIR_RIGHT | PlayerInput::DIR_DOWN, false, false, false, true, false, false, true);
	expect.typedChar = (uint8)SDLK_e;
	EXPECT_EQ(describe(expect), describe(_stub._input));
	SDL_Event ev;
	EXPECT_EQ(0, SDL_PollEvent(&ev));
}

TEST_F(SDLStubTest, PaletteAndPageAreConvertedAndStretched) {
	// Given 16 distinct colours and a page whose colour changes every 5 rows and every 8 columns,
	uint8 pal[16 * 3];
	for (int i = 0; i < 16; ++i) {
		pal[i * 3] = (uint8)(i * 4);
		pal[i * 3 + 1] = (uint8)(63 - i * 4);
		pal[i * 3 + 2] = (uint8)((i * 23) % 64);
	}
	pal[15 * 3] = 63;
	pal[15 * 3 + 1] = 34;
	pal[15 * 3 + 2] = 4;
	_stub.setPalette(0, 16, pal);
	const SDL_PixelFormat *fmt = _stub.screen()->format;
	EXPECT_EQ(SDL_MapRGB(fmt, 255, 138, 16), _stub.colour(15));
	EXPECT_EQ(SDL_MapRGB(fmt, 0, 255, 0), _stub.colour(0));
	auto colourAt = [](int x, int row) { return ((row / 5) + x / 8 + (x & 1) * 5) % 16; };
	std::vector<uint8> page(160 * 200);
	for (int row = 0; row < 200; ++row) {
		for (int x = 0; x < 320; x += 2) {
			page[row * 160 + x / 2] = (uint8)(colourAt(x, row) << 4 | colourAt(x + 1, row));
		}
	}
	// when the page is shown,
	_stub.displayRect(0, 0, 320, 200, page.data(), 160);
	// then the 200 page rows fill the 240 screen rows (the stretch steps through
	// the source in 16.16 fixed point, so 40 rows are shown twice), with each
	// pixel's colour mapped.
	const uint32 step = (200u << 16) / 240u;
	int shown[200] = {};
	ASSERT_EQ(0, SDL_LockSurface(_stub.screen()));
	int bad = 0;
	for (int y = 0; y < 240 && bad < 5; ++y) {
		const uint16 *row = (const uint16 *)((const uint8 *)_stub.screen()->pixels + y * _stub.screen()->pitch);
		const int srcRow = (int)((y * step) >> 16);
		++shown[srcRow];
		for (int x = 0; x < 320 && bad < 5; ++x) {
			const uint16 expect = _stub.colour(colourAt(x, srcRow));
			if (row[x] != expect) {
				ADD_FAILURE() << "screen pixel (" << x << ", " << y << ") is " << row[x] << ", expected " << expect;
				++bad;
			}
		}
	}
	SDL_UnlockSurface(_stub.screen());
	int twice = 0;
	for (int r = 0; r < 200; ++r) {
		EXPECT_TRUE(shown[r] == 1 || shown[r] == 2) << "page row " << r << " shown " << shown[r] << " times";
		twice += shown[r] == 2;
	}
	EXPECT_EQ(40, twice);
}

namespace {

// The two 16-bit pixel formats SDL gives a 16-bit video mode: 5-6-5 on a
// 16-bit display, 5-5-5 on a 15-bit one.
struct Format {
	const char *name;
	Uint32 r, g, b;
};
const Format FORMATS[] = {
    {"565", 0xF800, 0x07E0, 0x001F},
    {"555", 0x7C00, 0x03E0, 0x001F},
};

SDL_Surface *makeSurface(const Format &f, int w = 320, int h = 240) {
	return SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 16, f.r, f.g, f.b, 0);
}

// The display path as it was before the one-pass conversion, kept here as
// the reference: the palette mapped as setPalette maps it, the page
// converted into a 320 x 240 buffer, copied into a surface of the screen's
// format and stretched by SDL from 200 rows to 240.
void referenceDisplay(SDL_Surface *screen, const uint8 *pal, const uint8 *page) {
	uint16 palette[16];
	for (int i = 0; i < 16; ++i) {
		const uint8 *c = pal + i * 3;
		palette[i] = (uint16)SDL_MapRGB(screen->format, (uint8)((c[0] << 2) | (c[0] & 3)),
		                                (uint8)((c[1] << 2) | (c[1] & 3)), (uint8)((c[2] << 2) | (c[2] & 3)));
	}
	std::vector<uint16> offscreen(320 * 240, 0);
	for (int row = 0; row < 200; ++row) {
		for (int i = 0; i < 160; ++i) {
			const uint8 b = page[row * 160 + i];
			offscreen[row * 320 + 2 * i] = palette[b >> 4];
			offscreen[row * 320 + 2 * i + 1] = palette[b & 0x0F];
		}
	}
	const SDL_PixelFormat *pf = screen->format;
	SDL_Surface *scl = SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 240, 16, pf->Rmask, pf->Gmask, pf->Bmask, pf->Amask);
	ASSERT_NE(nullptr, scl);
	SDL_LockSurface(scl);
	scalePixels((uint8 *)scl->pixels, scl->pitch, (const uint8 *)offscreen.data(), 640, 320, 240, 2, 1);
	SDL_UnlockSurface(scl);
	SDL_Rect srcRect = {0, 0, 320, 200};
	SDL_Rect dstRect = {0, 0, 320, 240};
	ASSERT_EQ(0, SDL_SoftStretch(scl, &srcRect, screen, &dstRect));
	SDL_FreeSurface(scl);
}

std::vector<uint8> randomBytes(uint32 seed, size_t n, uint8 mask = 0xFF) {
	std::vector<uint8> v(n);
	for (size_t i = 0; i < n; ++i) {
		seed = seed * 1103515245u + 12345u;
		v[i] = (uint8)((seed >> 16) & mask);
	}
	return v;
}

// Screen rows (320 pixels each) that differ between two surfaces.
std::vector<int> differingRows(SDL_Surface *a, SDL_Surface *b) {
	std::vector<int> rows;
	for (int y = 0; y < a->h; ++y) {
		if (memcmp((const uint8 *)a->pixels + y * a->pitch, (const uint8 *)b->pixels + y * b->pitch, a->w * 2) != 0) {
			rows.push_back(y);
		}
	}
	return rows;
}

void fillSurface(SDL_Surface *s, uint8 byte) {
	for (int y = 0; y < s->h; ++y) {
		memset((uint8 *)s->pixels + y * s->pitch, byte, s->w * 2);
	}
}

std::string join(const std::vector<int> &v) {
	std::string out;
	for (int x : v) {
		out += (out.empty() ? "" : " ") + std::to_string(x);
	}
	return out;
}

} // namespace

TEST_F(SDLStubTest, DisplayGivesTheScreenTheStretchBlitGave) {
	std::vector<std::pair<std::string, std::vector<uint8>>> pages = {
	    {"random", randomBytes(1, 32000)},
	    {"random 2", randomBytes(77, 32000)},
	    {"zero", std::vector<uint8>(32000, 0x00)},
	    {"all 0xFF", std::vector<uint8>(32000, 0xFF)},
	};
	std::vector<uint8> ramp(32000);
	for (size_t i = 0; i < ramp.size(); ++i) {
		ramp[i] = (uint8)(i + i / 160); // every byte value, shifted each row
	}
	pages.push_back({"ramp", ramp});
	std::vector<std::pair<std::string, std::vector<uint8>>> palettes = {
	    {"random", randomBytes(5, 48, 0x3F)},
	    {"random 2", randomBytes(9, 48, 0x3F)},
	};
	std::vector<uint8> grey(48);
	for (int i = 0; i < 48; ++i) {
		grey[i] = (uint8)((i / 3) * 63 / 15);
	}
	palettes.push_back({"grey ramp", grey});
	SDL_Surface *video = _stub.screen();
	for (const Format &f : FORMATS) {
		SDL_Surface *screen = makeSurface(f);
		SDL_Surface *expected = makeSurface(f);
		ASSERT_TRUE(screen && expected);
		_stub.setScreen(screen);
		for (const auto &pal : palettes) {
			for (const auto &page : pages) {
				// Given a palette and a page,
				_stub.setPalette(0, 16, pal.second.data());
				// when the page is shown,
				_stub.displayRect(0, 0, 320, 200, page.second.data(), 160);
				// then the screen holds the bytes the old path gave.
				referenceDisplay(expected, pal.second.data(), page.second.data());
				EXPECT_EQ("", join(differingRows(screen, expected)))
				    << "format " << f.name << ", palette " << pal.first << ", page " << page.first;
			}
		}
		SDL_FreeSurface(screen);
		SDL_FreeSurface(expected);
	}
	_stub.setScreen(video);
}

TEST_F(SDLStubTest, OnlyRowsThatChangedAreConvertedAgain) {
	SDL_Surface *video = _stub.screen();
	SDL_Surface *screen = makeSurface(FORMATS[0]);
	SDL_Surface *expected = makeSurface(FORMATS[0]);
	ASSERT_TRUE(screen && expected);
	_stub.setScreen(screen);
	std::vector<uint8> pal = randomBytes(3, 48, 0x3F);
	std::vector<uint8> page = randomBytes(4, 32000);
	_stub.setPalette(0, 16, pal.data());
	_stub.displayRect(0, 0, 320, 200, page.data(), 160);
	const uint8 JUNK = 0xA5;

	// An unchanged page writes nothing.
	fillSurface(screen, JUNK);
	_stub.displayRect(0, 0, 320, 200, page.data(), 160);
	fillSurface(expected, JUNK);
	EXPECT_EQ("", join(differingRows(screen, expected))) << "unchanged page";

	// One changed byte converts its two pixels in the screen rows that show
	// its page row (the stretch steps through the page in 16.16 fixed point)
	// and nothing else; two changed bytes of a row convert the bytes from the
	// first to the last.
	const uint32 step = (200u << 16) / 240u;
	const struct {
		int row, firstByte, lastByte;
	} changes[] = {{0, 10, 10}, {57, 10, 10}, {59, 0, 0}, {199, 159, 159}, {120, 30, 45}};
	for (const auto &c : changes) {
		fillSurface(screen, JUNK);
		page[c.row * 160 + c.firstByte] ^= 0x11;
		page[c.row * 160 + c.lastByte] ^= c.lastByte != c.firstByte ? 0x11 : 0;
		_stub.displayRect(0, 0, 320, 200, page.data(), 160);
		referenceDisplay(expected, pal.data(), page.data());
		std::vector<int> showing, written;
		const int x0 = c.firstByte * 4, x1 = (c.lastByte + 1) * 4; // bytes of 16-bit pixel pairs
		for (int y = 0; y < 240; ++y) {
			if ((int)((y * step) >> 16) == c.row) {
				showing.push_back(y);
			}
			const uint8 *p = (const uint8 *)screen->pixels + y * screen->pitch;
			if (std::count(p, p + 640, JUNK) != 640) {
				written.push_back(y);
				EXPECT_EQ(640 - (x1 - x0), std::count(p, p + x0, JUNK) + std::count(p + x1, p + 640, JUNK))
				    << "row " << y << ": only the changed bytes' pixels are written";
				EXPECT_EQ(0, memcmp(p + x0, (const uint8 *)expected->pixels + y * expected->pitch + x0, x1 - x0))
				    << "row " << y;
			}
		}
		EXPECT_EQ(join(showing), join(written)) << "page row " << c.row;
	}

	// A rectangle converts its part of the rows it covers: here pixels
	// 64..127 of page rows 100..149, on a page that changed everywhere.
	fillSurface(screen, JUNK);
	for (uint8 &b : page) {
		b ^= 0x11;
	}
	_stub.displayRect(64, 100, 64, 50, page.data(), 160);
	referenceDisplay(expected, pal.data(), page.data());
	int wrong = 0;
	for (int y = 0; y < 240 && wrong < 5; ++y) {
		const int pageRow = (int)((y * step) >> 16);
		const uint16 *got = (const uint16 *)((const uint8 *)screen->pixels + y * screen->pitch);
		const uint16 *want = (const uint16 *)((const uint8 *)expected->pixels + y * expected->pitch);
		for (int x = 0; x < 320 && wrong < 5; ++x) {
			const bool inside = pageRow >= 100 && pageRow < 150 && x >= 64 && x < 128;
			const uint16 junk = JUNK << 8 | JUNK;
			if (got[x] != (inside ? want[x] : junk)) {
				ADD_FAILURE() << "rectangle: pixel (" << x << ", " << y << ")" << (inside ? " inside" : " outside");
				++wrong;
			}
		}
	}
	_stub.displayRect(0, 0, 320, 200, page.data(), 160);

	// Re-applying the same colours keeps the screen; new colours convert it all.
	fillSurface(screen, JUNK);
	_stub.setPalette(0, 16, pal.data());
	_stub.displayRect(0, 0, 320, 200, page.data(), 160);
	fillSurface(expected, JUNK);
	EXPECT_EQ("", join(differingRows(screen, expected))) << "same palette";
	pal[7 * 3] ^= 0x20;
	_stub.setPalette(0, 16, pal.data());
	_stub.displayRect(0, 0, 320, 200, page.data(), 160);
	referenceDisplay(expected, pal.data(), page.data());
	EXPECT_EQ("", join(differingRows(screen, expected))) << "new palette";

	// A fresh surface is converted whole.
	fillSurface(screen, JUNK);
	_stub.setScreen(screen);
	_stub.displayRect(0, 0, 320, 200, page.data(), 160);
	EXPECT_EQ("", join(differingRows(screen, expected))) << "fresh surface";

	_stub.setScreen(video);
	SDL_FreeSurface(screen);
	SDL_FreeSurface(expected);
}

TEST_F(SDLStubTest, ScalersEnlargeEveryPixelOfThePicture) {
	std::vector<uint8> pal = randomBytes(11, 48, 0x3F);
	std::vector<uint8> page = randomBytes(12, 32000);
	for (int f = 2; f <= 3; ++f) {
		// Given the scale's video mode (Alt+2, Alt+3),
		SDL_Event ev;
		memset(&ev, 0, sizeof(ev));
		ev.type = SDL_KEYDOWN;
		ev.key.keysym.sym = (SDLKey)(SDLK_1 + f - 1);
		ev.key.keysym.mod = KMOD_LALT;
		ASSERT_EQ(0, SDL_PushEvent(&ev));
		_stub.pollEvents();
		ASSERT_EQ((uint32)f, _stub.scale());
		// and its message gone,
		_stub.aheadMs += OnScreenMessage::SHOW_MS;
		_stub.pollEvents();
		SDL_Surface *screen = _stub.screen();
		ASSERT_EQ(320 * f, screen->w);
		ASSERT_EQ(240 * f, screen->h);
		// when a page is shown,
		_stub.setPalette(0, 16, pal.data());
		_stub.displayRect(0, 0, 320, 200, page.data(), 160);
		// then each pixel of the unscaled picture is an f x f block.
		SDL_Surface *expected = SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 240, 16, screen->format->Rmask,
		                                             screen->format->Gmask, screen->format->Bmask, 0);
		referenceDisplay(expected, pal.data(), page.data());
		int bad = 0;
		for (int y = 0; y < 240 * f && bad < 5; ++y) {
			const uint16 *got = (const uint16 *)((const uint8 *)screen->pixels + y * screen->pitch);
			const uint16 *want = (const uint16 *)((const uint8 *)expected->pixels + (y / f) * expected->pitch);
			for (int x = 0; x < 320 * f && bad < 5; ++x) {
				if (got[x] != want[x / f]) {
					ADD_FAILURE() << f << "x pixel (" << x << ", " << y << ")";
					++bad;
				}
			}
		}
		SDL_FreeSurface(expected);
	}
}

TEST_F(SDLStubTest, AudioCallbackIsCalledAndFTogglesPause) {
	Counter c;
	c.calls = 0;
	_stub.startAudio(countingAudio, &c);
	EXPECT_TRUE(waitFor([&] { return c.calls > 0; }, 3000));
	EXPECT_EQ(SDL_AUDIO_PLAYING, SDL_GetAudioStatus());
	down(SDLK_f);
	EXPECT_TRUE(_stub.soundPaused());
	EXPECT_EQ(SDL_AUDIO_PAUSED, SDL_GetAudioStatus());
	down(SDLK_f);
	EXPECT_FALSE(_stub.soundPaused());
	EXPECT_EQ(SDL_AUDIO_PLAYING, SDL_GetAudioStatus());
	_stub.stopAudio();
	EXPECT_EQ(SDL_AUDIO_STOPPED, SDL_GetAudioStatus());
}

TEST_F(SDLStubTest, TimerFiresAndRemovesItselfFromItsCallback) {
	Counter c;
	c.calls = 0;
	c.stub = &_stub;
	c.removeAt = 3;
	c.mutex = _stub.createMutex();
	ASSERT_NE(nullptr, c.mutex);
	_stub.lockMutex(c.mutex); // the callback waits for the id to be stored
	c.timer = _stub.addTimer(10, countingTimer, &c);
	_stub.unlockMutex(c.mutex);
	ASSERT_NE(nullptr, c.timer);
	EXPECT_TRUE(waitFor([&] { return c.calls >= 3; }, 3000));
	_stub.sleep(200);
	EXPECT_EQ(3, c.calls.load());
	// Removing the ended timer again returns once its last callback has
	// returned (it still unlocks the mutex after removing itself), so the
	// mutex may go right after.
	_stub.removeTimer(c.timer);
	_stub.destroyMutex(c.mutex);
}

namespace {

struct SlowCallback {
	std::atomic<int> calls;
	std::atomic<bool> inside;
	std::atomic<bool> returned;
};

uint32 slowTimer(uint32 interval, void *param) {
	SlowCallback *s = static_cast<SlowCallback *>(param);
	++s->calls;
	s->inside = true;
	SDL_Delay(150);
	s->returned = true;
	return interval;
}

} // namespace

TEST_F(SDLStubTest, RemoveTimerWaitsForItsRunningCallback) {
	SlowCallback s;
	s.calls = 0;
	s.inside = false;
	s.returned = false;
	void *timer = _stub.addTimer(5, slowTimer, &s);
	ASSERT_NE(nullptr, timer);
	ASSERT_TRUE(waitFor([&] { return s.inside.load(); }, 3000));
	// Removed while its callback sleeps inside: the removal returns only
	// after the callback did, and the timer never fires again.
	_stub.removeTimer(timer);
	EXPECT_TRUE(s.returned.load());
	const int calls = s.calls.load();
	_stub.sleep(100);
	EXPECT_EQ(calls, s.calls.load());
	// An id whose timer is gone removes nothing, not even a timer that now
	// uses the same slot.
	Counter c;
	c.calls = 0;
	c.stub = &_stub;
	c.removeAt = 0;
	c.mutex = _stub.createMutex();
	void *second = _stub.addTimer(5, countingTimer, &c);
	ASSERT_NE(nullptr, second);
	EXPECT_NE(timer, second);
	_stub.removeTimer(timer);
	EXPECT_TRUE(waitFor([&] { return c.calls >= 2; }, 3000));
	_stub.removeTimer(second);
	_stub.destroyMutex(c.mutex);
}

TEST_F(SDLStubTest, CallbackReturningZeroEndsItsTimer) {
	SlowCallback s;
	s.calls = 0;
	void *timer = _stub.addTimer(
	    5,
	    [](uint32, void *param) -> uint32 {
		    ++static_cast<SlowCallback *>(param)->calls;
		    return 0;
	    },
	    &s);
	ASSERT_NE(nullptr, timer);
	EXPECT_TRUE(waitFor([&] { return s.calls > 0; }, 3000));
	_stub.sleep(100);
	EXPECT_EQ(1, s.calls.load());
	_stub.removeTimer(timer); // ended already: nothing to remove, nothing to wait for
}

TEST_F(SDLStubTest, TimeSeedIsTheWallClock) {
	const uint32 before = (uint32)time(0);
	const uint32 seed = _stub.getTimeSeed();
	EXPECT_GE(seed, before);
	EXPECT_LE(seed, (uint32)time(0));
}

TEST_F(SDLStubTest, SleepAndClock) {
	const uint32 t0 = _stub.getTimeMs();
	_stub.sleep(30);
	EXPECT_GE(_stub.getTimeMs() - t0, 30u);
}

TEST(SDLStub, CreateSystemStubGivesAnSDLStub) {
	SystemStub *stub = createSystemStub();
	EXPECT_NE(nullptr, dynamic_cast<SDLStub *>(stub));
	delete stub;
}

TEST(SDLStub, SetPaletteBeyondSixteenColoursAsserts) {
	SDLStub stub;
	uint8 pal[16 * 3] = {};
	EXPECT_DEATH(stub.setPalette(1, 16, pal), "frontend.cpp:[0-9]+: setPalette: Assertion `s \\+ n <= 16' failed");
}

// No sound device: a warning with SDL's reason, the message over the picture,
// and the engine's samples still pulled (by a timer) at the device's rate.
TEST(SDLStub, MissingAudioDevicePlaysWithoutSound) {
	setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
	setenv("SDL_VIDEODRIVER", "dummy", 1);
	SDLStub stub;
	stub.init("t");
	Counter c{};
	testing::internal::CaptureStderr();
	stub.startAudio(countingAudio, &c);
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(err.find("WARNING: SDLStub::openAudio() no sound device ("), std::string::npos) << err;
	EXPECT_NE(err.find("), playing without sound!"), std::string::npos) << err;
	EXPECT_STREQ(stub.message().text, "No sound device: playing without sound");
	EXPECT_TRUE(waitFor([&] { return c.calls > 0; }, 3000));
	stub.stopAudio();
	const int calls = c.calls;
	SDL_Delay(100);
	EXPECT_EQ(c.calls, calls) << "nothing is pulled once the sound stopped";
	stub.destroy();
	setenv("SDL_AUDIODRIVER", "dummy", 1);
}

// Only a silent sink that cannot start either (no timer left) ends the run.
TEST(SDLStub, NoSoundDeviceAndNoTimerIsFatal) {
	EXPECT_EXIT(
	    {
		    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
		    setenv("SDL_VIDEODRIVER", "dummy", 1);
		    SDLStub stub;
		    stub.init("t");
		    Counter c{};
		    while (stub.addTimer(
		        100000, [](uint32, void *) -> uint32 { return 100000; }, 0)) {
		    }
		    stub.startAudio(countingAudio, &c);
	    },
	    ::testing::ExitedWithCode(255), "ERROR: SDLStub::startAudio\\(\\) unable to open sound device!");
}

TEST(SDLStub, MissingVideoModeIsFatal) {
	EXPECT_EXIT(
	    {
		    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
		    SDLStub stub;
		    stub.init("t");
	    },
	    ::testing::ExitedWithCode(255), "ERROR: SDLStub::prepareGfxMode\\(\\) unable to allocate _screen buffer!");
}

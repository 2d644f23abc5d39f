// The SDL platform under SDL's dummy video and audio drivers (set by ctest).
#include "sdlstub.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

namespace {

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

	SDLStub _stub;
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
	ASSERT_NE(nullptr, _stub._screen);
	ASSERT_NE(nullptr, _stub._sclscreen);
	ASSERT_NE(nullptr, _stub._offscreen);
	EXPECT_EQ(320, _stub._screen->w);
	EXPECT_EQ(240, _stub._screen->h);
	EXPECT_EQ(16, _stub._screen->format->BitsPerPixel);
	EXPECT_EQ(_stub._screen->format->Rmask, _stub._sclscreen->format->Rmask);
	EXPECT_EQ(0, _stub._scalerIndex);
	EXPECT_FALSE(_stub._audioPaused);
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
	EXPECT_TRUE(_stub._audioPaused);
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
	const SDL_PixelFormat *fmt = _stub._screen->format;
	EXPECT_EQ(SDL_MapRGB(fmt, 255, 138, 16), _stub._palette[15]);
	EXPECT_EQ(SDL_MapRGB(fmt, 0, 255, 0), _stub._palette[0]);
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
	ASSERT_EQ(0, SDL_LockSurface(_stub._screen));
	int bad = 0;
	for (int y = 0; y < 240 && bad < 5; ++y) {
		const uint16 *row = (const uint16 *)((const uint8 *)_stub._screen->pixels + y * _stub._screen->pitch);
		const int srcRow = (int)((y * step) >> 16);
		++shown[srcRow];
		for (int x = 0; x < 320 && bad < 5; ++x) {
			const uint16 expect = _stub._palette[colourAt(x, srcRow)];
			if (row[x] != expect) {
				ADD_FAILURE() << "screen pixel (" << x << ", " << y << ") is " << row[x] << ", expected " << expect;
				++bad;
			}
		}
	}
	SDL_UnlockSurface(_stub._screen);
	int twice = 0;
	for (int r = 0; r < 200; ++r) {
		EXPECT_TRUE(shown[r] == 1 || shown[r] == 2) << "page row " << r << " shown " << shown[r] << " times";
		twice += shown[r] == 2;
	}
	EXPECT_EQ(40, twice);
	// The converted page sits in the top 200 rows of the offscreen buffer.
	EXPECT_EQ(_stub._palette[colourAt(317, 199)], _stub._offscreen[199 * 320 + 317]);
}

TEST_F(SDLStubTest, AudioCallbackIsCalledAndFTogglesPause) {
	Counter c;
	c.calls = 0;
	_stub.startAudio(countingAudio, &c);
	EXPECT_TRUE(waitFor([&] { return c.calls > 0; }, 3000));
	EXPECT_EQ(SDL_AUDIO_PLAYING, SDL_GetAudioStatus());
	down(SDLK_f);
	EXPECT_TRUE(_stub._audioPaused);
	EXPECT_EQ(SDL_AUDIO_PAUSED, SDL_GetAudioStatus());
	down(SDLK_f);
	EXPECT_FALSE(_stub._audioPaused);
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
	_stub.destroyMutex(c.mutex);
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

TEST(SDLStub, ScalersEnlargeEachPixel) {
	const uint16 src[2 * 2] = {1, 2, 3, 4};
	for (int s = 0; s < 3; ++s) {
		const Scaler &sc = scalerTable[s];
		const int f = sc.factor;
		ASSERT_EQ(s + 1, f) << sc.name;
		std::vector<uint16> dst(2 * f * 2 * f + 8, 0xFFFF);
		sc.proc(dst.data(), 2 * f * sizeof(uint16), src, 2, 2, 2);
		for (int y = 0; y < 2 * f; ++y) {
			for (int x = 0; x < 2 * f; ++x) {
				EXPECT_EQ(src[(y / f) * 2 + x / f], dst[y * 2 * f + x]) << sc.name << " at " << x << "," << y;
			}
		}
		EXPECT_EQ(0xFFFF, dst[2 * f * 2 * f]) << sc.name << " wrote past its block";
	}
	EXPECT_STREQ("Point1x", scalerTable[0].name);
	EXPECT_STREQ("Point2x", scalerTable[1].name);
	EXPECT_STREQ("Point3x", scalerTable[2].name);
}

TEST(SDLStub, SetPaletteBeyondSixteenColoursAsserts) {
	SDLStub stub;
	uint8 pal[16 * 3] = {};
	EXPECT_DEATH(stub.setPalette(1, 16, pal), "sdlstub.cpp:[0-9]+: setPalette: Assertion `s \\+ n <= 16' failed");
}

TEST(SDLStub, MissingAudioDeviceIsFatal) {
	EXPECT_EXIT(
	    {
		    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
		    setenv("SDL_VIDEODRIVER", "dummy", 1);
		    SDLStub stub;
		    stub.init("t");
		    stub.startAudio(countingAudio, 0);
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

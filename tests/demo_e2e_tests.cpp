// End-to-end runs of the demo game on the headless platform: the whole game
// from the title through every scene and back, what the frames show, what the
// sound does, the code-entry screen, and a quick save and load mid-scene.
#include "demo_fixture.h"
#include "font.h"
#include "png_io.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using demo::DemoRun;
using demo::FrameInfo;

// Variables the scenes keep their state in (see the demo's assembly sources).
enum {
	V_T = 0x10,       // most scenes: frames since the scene began
	V_X = 0x10,       // cave: Ember's x
	V_Y = 0x11,       // cave: Ember's y
	V_MIST = 0x15,    // cave: the mist counter
	V_TALLY_N = 0x10, // tally machine: the counter
	V_CODE_N = 0x10,  // code screen: letters typed
	V_VIA_TITLE = 0x40
};

const int VAR_MUSIC_MARK = 0xF4;
const int VAR_PAGE_SCROLL = 0xF9;

// Input scripts of the runs (tests/demo/*.txt).
std::string script(const char *name) {
	return demo::readFile(std::string(ORV_SOURCE_DIR) + "/tests/demo/" + name);
}

std::string g_dataDir;
std::string g_wavDir;

class DemoE2E : public ::testing::Test {
  protected:
	static void SetUpTestSuite() {
		g_dataDir = demo::buildDemo();
		ASSERT_FALSE(g_dataDir.empty());
		g_wavDir = testsupport::makeTempDir("orvdemowav");
		s_run = new DemoRun(g_dataDir, script("playthrough.txt"), g_wavDir + "/play.wav");
		s_run->run(1500);
		s_wav = demo::readFile(g_wavDir + "/play.wav");
	}
	void SetUp() override {
		ASSERT_NE(s_run, nullptr) << "the demo did not build";
	}
	static void TearDownTestSuite() {
		delete s_run;
		s_run = nullptr;
		testsupport::removeTree(g_wavDir);
	}

	static DemoRun *s_run;
	static std::string s_wav;

	static const FrameInfo &frame(uint32 n) {
		return s_run->frame(n);
	}
	// Frames [first, last] of a part, as (first, last); (0, 0) if absent.
	static std::pair<uint32, uint32> span(uint16 part, uint32 from = 1) {
		const uint32 first = s_run->firstFrameOf(part, from);
		if (first == 0) {
			return {0, 0};
		}
		uint32 last = first;
		while (last < s_run->frames.size() && frame(last + 1).part == part) {
			++last;
		}
		return {first, last};
	}
	// The scene's variables as they were while frame n was drawn: the scenes
	// draw first and update after the display, so these are the values at
	// the end of the frame before.
	static const std::vector<int16> &drawnVars(uint32 n) {
		return frame(n - 1).vars;
	}

	// The 8-bit WAV samples (unsigned, 128 = silence) from time a to time b.
	static std::vector<uint8> sound(uint64_t fromMs, uint64_t toMs) {
		const size_t data = findWavData();
		std::vector<uint8> out;
		const size_t a = data + fromMs * 44100 / 1000;
		const size_t b = data + toMs * 44100 / 1000;
		for (size_t i = a; i < b && i < s_wav.size(); ++i) {
			out.push_back((uint8)s_wav[i]);
		}
		return out;
	}
	static size_t findWavData() {
		size_t pos = 12;
		while (pos + 8 <= s_wav.size()) {
			const uint32 len = (uint8)s_wav[pos + 4] | (uint8)s_wav[pos + 5] << 8 | (uint8)s_wav[pos + 6] << 16 |
			                   (uint32)(uint8)s_wav[pos + 7] << 24;
			if (s_wav.compare(pos, 4, "data") == 0) {
				return pos + 8;
			}
			pos += 8 + len + (len & 1);
		}
		ADD_FAILURE() << "no data chunk in the WAV capture";
		return s_wav.size();
	}
	// Mean distance from silence.
	static double loudness(const std::vector<uint8> &s) {
		if (s.empty()) {
			return 0;
		}
		double sum = 0;
		for (uint8 v : s) {
			sum += v > 128 ? v - 128 : 128 - v;
		}
		return sum / s.size();
	}
};

DemoRun *DemoE2E::s_run = nullptr;
std::string DemoE2E::s_wav;

// How many set pixels of a built-in-font text differ from the colour, drawn
// at text column col, pixel row row.
int textMismatches(const FrameInfo &f, int col, int row, const char *text, int colour) {
	int bad = 0;
	for (int i = 0; text[i]; ++i) {
		const uint8 *glyph = &font[(text[i] - 0x20) * 8];
		for (int y = 0; y < 8; ++y) {
			for (int x = 0; x < 8; ++x) {
				if ((glyph[y] & (0x80 >> x)) && f.pixel((col + i) * 8 + x, row + y) != colour) {
					++bad;
				}
			}
		}
	}
	return bad;
}

orvkit::PngImage readArt(const char *name) {
	orvkit::PngImage img;
	std::string err;
	EXPECT_TRUE(orvkit::readPng(demo::sourceDir() + "/art/" + name, img, err)) << err;
	return img;
}

// How many sample points of a rectangle of the frame differ from the picture.
int pictureMismatches(const FrameInfo &f, const orvkit::PngImage &img, int x0, int y0, int x1, int y1) {
	int bad = 0;
	for (int y = y0; y <= y1; y += 6) {
		for (int x = x0; x <= x1; x += 6) {
			if (f.pixel(x, y) != img.pixels[y * img.width + x]) {
				++bad;
			}
		}
	}
	return bad;
}

TEST_F(DemoE2E, VisitsEveryPartInOrderAndReturnsToTheTitle) {
	std::vector<uint16> order;
	for (const FrameInfo &f : s_run->frames) {
		if (order.empty() || order.back() != f.part) {
			order.push_back(f.part);
		}
	}
	const std::vector<uint16> expected = {16000, 16001, 16002, 16003, 16004, 16005, 16006, 16007, 16000};
	EXPECT_EQ(order, expected);
}

TEST_F(DemoE2E, TitleFollowsTheMusicMarks) {
	const auto title = span(16000);
	ASSERT_GT(title.second, 100u);
	const orvkit::PngImage sky = readArt("title.png");
	uint32 emblemFull = 0, credits = 0, prompt = 0;
	for (uint32 n = title.first + 1; n <= title.second; ++n) {
		const FrameInfo &f = frame(n);
		const int mark = drawnVars(n)[VAR_MUSIC_MARK];
		const int zoom = drawnVars(n)[0x10];
		const bool creditsShown = textMismatches(f, 7, 167, "EMBER AND THE HOLLOW HILL", 13) == 0;
		if (mark < 1) {
			// Before the first mark only the picture is shown below the
			// prompt's line.
			EXPECT_EQ(pictureMismatches(f, sky, 0, 12, 319, 199), 0) << "frame " << n;
		}
		EXPECT_EQ(creditsShown, mark >= 2) << "frame " << n << " mark " << mark;
		if (zoom >= 64) {
			// The emblem's glass at full size, left of the flame.
			EXPECT_EQ(f.pixel(140, 91), 13) << "frame " << n;
			++emblemFull;
		}
		credits += creditsShown;
		prompt += textMismatches(f, 2, 4, "PRESS RETURN", 15) == 0;
	}
	EXPECT_GT(emblemFull, 0u);
	EXPECT_GT(credits, 0u);
	EXPECT_GT(prompt, 0u);
	// The emblem grows: small in the first frames after mark 1, full later.
	uint32 firstGrowing = 0;
	for (uint32 n = title.first + 1; n <= title.second && !firstGrowing; ++n) {
		if (drawnVars(n)[VAR_MUSIC_MARK] >= 1) {
			firstGrowing = n;
		}
	}
	ASSERT_NE(firstGrowing, 0u);
	EXPECT_LT(drawnVars(firstGrowing)[0x10], 16);
	EXPECT_NE(frame(firstGrowing).pixel(140, 91), 13);
	// The title music plays.
	EXPECT_GT(loudness(sound(frame(title.first + 20).timeMs, frame(title.second).timeMs)), 1.0);
}

TEST_F(DemoE2E, CaveShowsWindowBeamMistAndEmber) {
	const auto cave = span(16001);
	ASSERT_GT(cave.second, cave.first + 20);
	const orvkit::PngImage valley = readArt("valley.png");
	for (uint32 n = cave.first + 1; n <= cave.second; ++n) {
		const FrameInfo &f = frame(n);
		SCOPED_TRACE("frame " + std::to_string(n));
		// The window's pane shows page 0, where the valley picture lies.
		EXPECT_EQ(pictureMismatches(f, valley, 104, 74, 170, 110), 0);
		// Ember's head, at the position of this frame.
		const int x = drawnVars(n)[V_X], y = drawnVars(n)[V_Y];
		if (drawnVars(n)[0x13] == 0) {
			EXPECT_EQ(f.pixel(x, y - 26), 13);
		}
		// The mist page is copied scrolled down by VAR_PAGE_SCROLL: a stripe
		// (colour 2) at rows 1..5 of every 20, below it the fill (colour 1).
		const int s = f.vars[VAR_PAGE_SCROLL];
		EXPECT_EQ(s, f.vars[V_MIST] & 15);
		for (int k = 1; k <= 4; ++k) {
			EXPECT_EQ(f.pixel(300, 1 + 20 * k + s), 2) << "stripe " << k;
			EXPECT_EQ(f.pixel(300, 1 + 20 * k + s + 8), 1) << "stripe " << k;
		}
		// The beam brightens the mist under it (1 and 2 become 9 and 10).
		const int lit = f.pixel(236, 60);
		EXPECT_TRUE(lit == 9 || lit == 10) << lit;
		EXPECT_EQ(f.pixel(236, 60) & 7, f.pixel(300, 60));
		// The hint at the bottom.
		EXPECT_EQ(textMismatches(f, 1, 190, "Walk right. RETURN raises the lamp.", 15), 0);
	}
	// Holding right moves Ember 4 pixels a frame, holding down 2 pixels
	// (down is held from frame 206 to 210).
	EXPECT_EQ(frame(cave.first + 30).vars[V_X] - frame(cave.first + 25).vars[V_X], 20);
	EXPECT_EQ(frame(205).vars[V_Y], 150);
	EXPECT_EQ(frame(211).vars[V_Y], 160);
}

TEST_F(DemoE2E, CaveActionFlashesAndPlaysTheEffectOnChannel0) {
	// The action press lands in the frame after frame 220.
	const FrameInfo &before = frame(219), &flash = frame(222), &after = frame(235);
	ASSERT_EQ(flash.part, 16001);
	EXPECT_EQ(before.palette[0], 0);
	// Palette 1, colour 0 is #620: 6 -> 25, 2 -> 8, 0 -> 0 in 6 bits.
	EXPECT_EQ(flash.palette[0], 25);
	EXPECT_EQ(flash.palette[1], 8);
	EXPECT_EQ(after.palette[0], 0);
	// The music plays on channels 1 to 3 and leaves channel 0 alone; the
	// effect plays there.
	uint8 music = 0;
	for (uint32 n = s_run->firstFrameOf(16001); n <= 220; ++n) {
		EXPECT_EQ(frame(n).channelsActive & 1, 0) << "frame " << n;
		music |= frame(n).channelsActive;
	}
	EXPECT_EQ(music, 0x0E);
	EXPECT_EQ(flash.channelsActive & 1, 1);
}

TEST_F(DemoE2E, LampThreadsArePausedResumedAndRemoved) {
	const auto hall = span(16002);
	ASSERT_GT(hall.second, hall.first + 150);
	const int lampX[4] = {70, 140, 210, 280};
	uint32 checked = 0;
	bool chimed = false;
	for (uint32 n = hall.first + 2; n <= hall.second; ++n) {
		const FrameInfo &f = frame(n);
		const int t = drawnVars(n)[V_T];
		// The director posts a request at t = 40, 80 and 120; it takes effect
		// from the frame after.
		for (int i = 0; i < 4; ++i) {
			bool expected = true;
			if ((i == 1 || i == 2) && t >= 41 && t <= 80) {
				expected = false; // paused
			}
			if ((i == 0 || i == 3) && t >= 121) {
				expected = false; // removed
			}
			const bool drawn = f.pixel(lampX[i], 142) == 7; // the lamp's post
			if (t % 40 >= 2 && t % 40 <= 38) {
				EXPECT_EQ(drawn, expected) << "frame " << n << " t " << t << " lamp " << i + 1;
				++checked;
			}
		}
		chimed |= (f.channelsActive & 4) != 0;
	}
	EXPECT_GT(checked, 400u);
	EXPECT_TRUE(chimed);
	// The chime thread ended itself with halt; the removed lamps are gone.
	const std::vector<int16> &last = frame(hall.second).vars;
	EXPECT_GE(last[V_T], 150);
}

TEST_F(DemoE2E, TallyLightsShowEveryComparison) {
	const auto tally = span(16003);
	ASSERT_GT(tally.second, tally.first + 100);
	uint32 values = 0;
	for (uint32 n = tally.first + 1; n <= tally.second; ++n) {
		const int v = drawnVars(n)[V_TALLY_N];
		const bool expected[6] = {v == 5, v != 5, v > 5, v >= 5, v < 5, v <= 5};
		for (int i = 0; i < 6; ++i) {
			const int c = frame(n).pixel(40 + 48 * i, 70);
			EXPECT_EQ(c, expected[i] ? 14 : 8) << "frame " << n << " n " << v << " light " << i;
		}
		values |= 1 << v;
	}
	EXPECT_EQ(values, 0x7FFu); // n took every value 0..10
}

TEST_F(DemoE2E, GalleryShowsPicturesLoadedWhileThePartRuns) {
	const auto gallery = span(16004);
	ASSERT_GT(gallery.second, gallery.first + 150);
	const orvkit::PngImage lake = readArt("lake.png"), forest = readArt("forest.png");
	for (uint32 n = gallery.first + 1; n <= gallery.second; ++n) {
		const int t = drawnVars(n)[V_T];
		const orvkit::PngImage &pic = (t >= 60 && t < 120) ? forest : lake;
		EXPECT_EQ(pictureMismatches(frame(n), pic, 70, 30, 250, 130), 0) << "frame " << n << " t " << t;
	}
	// The sepia palette comes with the second showing of the lake: its
	// colour 15 is #FEC.
	const FrameInfo &late = frame(gallery.second);
	EXPECT_EQ(late.palette[45], 63);
	EXPECT_EQ(late.palette[46], 59);
	EXPECT_EQ(late.palette[47], 51);
}

TEST_F(DemoE2E, MusicBoxPlaysSpeedsUpStopsAndPlaysAgain) {
	const auto box = span(16005);
	ASSERT_GT(box.second, box.first + 300);
	auto timeAt = [&](int t) { return frame(box.first + t).timeMs; };
	const double playing = loudness(sound(timeAt(10), timeAt(95)));
	const double again = loudness(sound(timeAt(250), timeAt(310)));
	const std::vector<uint8> silence = sound(timeAt(195), timeAt(235));
	// After the music stops (t = 170) its looping hum goes on; load 0 at
	// t = 190 silences it.
	const double hum = loudness(sound(timeAt(175), timeAt(188)));
	EXPECT_GT(playing, 1.0);
	EXPECT_GT(hum, 1.0);
	EXPECT_GT(again, 1.0);
	ASSERT_FALSE(silence.empty());
	for (size_t i = 0; i < silence.size(); ++i) {
		ASSERT_EQ(silence[i], 128) << "sample " << i << " of the silent stretch";
	}
	// Between the two sequences the sounds were dropped: nothing plays.
	EXPECT_EQ(frame(box.first + 200).channelsActive, 0);
	// The quicker tempo: rows come faster, so more notes start per second.
	// Count note starts as jumps from quiet to loud in 10 ms windows.
	auto onsets = [&](uint64_t a, uint64_t b) {
		int count = 0;
		double prev = 100;
		for (uint64_t ms = a; ms + 10 <= b; ms += 10) {
			const double l = loudness(sound(ms, ms + 10));
			if (l > prev * 1.8 && l > 3) {
				++count;
			}
			prev = l;
		}
		return count;
	};
	const int slow = onsets(timeAt(20), timeAt(95));
	const int fast = onsets(timeAt(105), timeAt(165));
	const double slowRate = slow / double(timeAt(95) - timeAt(20));
	const double fastRate = fast / double(timeAt(165) - timeAt(105));
	EXPECT_GT(fastRate, slowRate * 1.4) << slow << " onsets slow, " << fast << " fast";
}

// Every scene but the lamp hall (whose only sound is its chime) has music
// from its first frames to its last.
TEST_F(DemoE2E, MusicPlaysThroughEachSceneWithASong) {
	for (uint16 part : {16001, 16003, 16004, 16006, 16007}) {
		const auto scene = span(part);
		ASSERT_GT(scene.second, scene.first + 20) << part;
		const uint64_t from = frame(scene.first + 5).timeMs, to = frame(scene.second).timeMs;
		for (uint64_t ms = from; ms + 1000 <= to; ms += 1000) {
			EXPECT_GT(loudness(sound(ms, ms + 1000)), 1.0) << "part " << part << " at " << ms << " ms";
		}
	}
	const auto hall = span(16002);
	EXPECT_EQ(loudness(sound(frame(hall.first + 5).timeMs, frame(hall.first + 100).timeMs)), 0.0);
}

TEST_F(DemoE2E, ClimbSwapsTheDisplayPairAndPlacesEveryDrawingForm) {
	const auto climb = span(16006);
	ASSERT_GT(climb.second, climb.first + 40);
	for (uint32 n = climb.first + 1; n <= climb.second; ++n) {
		const FrameInfo &f = frame(n);
		SCOPED_TRACE("frame " + std::to_string(n));
		EXPECT_NE(f.shownPage, frame(n - 1).shownPage); // display 0xFF swaps
		EXPECT_EQ(f.pixel(310, 100), 3);                // x above 255
		EXPECT_EQ(f.pixel(5, 100), 3);                  // x as a negative word
		EXPECT_EQ(f.pixel(131, 197), 7);                // short form past row 199
		const int rope = f.pixel(160, 150);             // the rope (5), or Ember on it
		EXPECT_TRUE(rope == 5 || rope == 4 || rope == 12 || rope == 13) << rope;
		EXPECT_EQ(f.pixel(30, 20), 15); // a star from the second shape data
	}
}

TEST_F(DemoE2E, EndingShowsTheTextsThenTheTitleReturns) {
	const auto end = span(16007);
	ASSERT_GT(end.second, end.first + 200);
	const orvkit::PngImage summit = readArt("summit.png");
	for (uint32 n = end.first + 1; n <= end.second; ++n) {
		const FrameInfo &f = frame(n);
		EXPECT_EQ(textMismatches(f, 16, 20, "THE END", 15), 0) << "frame " << n;
		if (drawnVars(n)[V_T] >= 40) {
			EXPECT_EQ(textMismatches(f, 3, 178, "Thank you for playing.", 15), 0) << "frame " << n;
		}
		// The way back is shown once the button is taken.
		const bool hint = textMismatches(f, 3, 189, "RETURN: back to the title", 11) == 0;
		EXPECT_EQ(hint, drawnVars(n)[V_T] >= 60) << "frame " << n;
	}
	EXPECT_EQ(pictureMismatches(frame(end.first), summit, 0, 0, 100, 100), 0);
	const auto title = span(16000, end.second);
	ASSERT_NE(title.first, 0u);
	EXPECT_EQ(pictureMismatches(frame(title.first), readArt("title.png"), 0, 12, 319, 199), 0);
}

// The title takes the action button from its first frame, with the prompt
// up; a press that is still held when the title starts (the end's Return)
// waits for its release.
TEST(DemoTitle, TakesTheButtonAtOnce) {
	const std::string dir = demo::buildDemo();
	ASSERT_FALSE(dir.empty());
	DemoRun run(dir, "2 press action\n");
	run.run(12);
	ASSERT_GE(run.frames.size(), 3u);
	EXPECT_EQ(textMismatches(run.frame(1), 2, 4, "PRESS RETURN", 15), 0);
	EXPECT_EQ(run.frame(1).part, 16000);
	EXPECT_NE(run.firstFrameOf(16001), 0u);
	EXPECT_LE(run.firstFrameOf(16001), 5u);

	DemoRun held(dir, "0 down action\n30 up action\n40 press action\n");
	held.run(50);
	ASSERT_GE(held.frames.size(), 45u);
	EXPECT_EQ(held.frame(35).part, 16000) << "a button held from the start does not count";
	EXPECT_NE(held.firstFrameOf(16001), 0u);
	EXPECT_LE(held.firstFrameOf(16001), 44u);
}

// The code screen: from the title (DOWN) to the lobby of part 16008, the code
// key to part 16009, a letter typed and erased, a wrong code, a right one.
class DemoCodes : public ::testing::Test {
  protected:
	static void SetUpTestSuite() {
		s_dir = demo::buildDemo();
	}
	void SetUp() override {
		ASSERT_FALSE(s_dir.empty()) << "the demo did not build";
	}
	static std::string s_dir;
};

std::string DemoCodes::s_dir;

TEST_F(DemoCodes, TypedLettersAppearAndCodesLeadToScenes) {
	DemoRun run(s_dir, script("codes.txt"));
	run.run(400);
	ASSERT_GE(run.frames.size(), 330u);
	const uint32 lobby = run.firstFrameOf(16008);
	const uint32 entry = run.firstFrameOf(16009);
	ASSERT_NE(lobby, 0u);
	ASSERT_GT(entry, lobby);
	EXPECT_EQ(run.frame(lobby).vars[V_VIA_TITLE], 0);
	EXPECT_EQ(textMismatches(run.frame(lobby + 1), 6, 52, "Press SPACE to enter a code.", 15), 0);
	EXPECT_EQ(textMismatches(run.frame(entry + 1), 14, 50, "ENTER A CODE", 15), 0);

	// Letter X in the first place: its top-left dot is set, the dot two to
	// the right is not. The place's letter sits at (90..109, 86..113).
	auto dot = [&](uint32 n, int place, int col, int row) {
		return run.frame(n).pixel(90 + 40 * place + col * 4 + 1, 86 + row * 4 + 1) == 14;
	};
	EXPECT_FALSE(dot(190, 0, 0, 0));
	EXPECT_TRUE(dot(192, 0, 0, 0));
	EXPECT_FALSE(dot(192, 0, 2, 0));
	EXPECT_TRUE(dot(192, 0, 2, 3));  // the middle of the X
	EXPECT_FALSE(dot(197, 0, 0, 0)); // backspace took it back
	EXPECT_EQ(run.frame(197).vars[V_CODE_N], 0);

	// A, B, C, D: the four letters, then the message.
	EXPECT_TRUE(dot(208, 0, 1, 0) && dot(208, 0, 0, 3) && !dot(208, 0, 0, 0)); // A
	EXPECT_TRUE(dot(208, 1, 0, 0) && !dot(208, 1, 4, 0));                      // B
	EXPECT_TRUE(dot(208, 2, 1, 0) && !dot(208, 2, 0, 0) && dot(208, 2, 0, 3)); // C
	EXPECT_TRUE(dot(208, 3, 0, 0) && dot(208, 3, 4, 3));                       // D
	EXPECT_EQ(textMismatches(run.frame(210), 15, 168, "WRONG CODE", 15), 0);
	EXPECT_EQ(run.frame(210).part, 16009);
	// The message clears the places after a while.
	EXPECT_EQ(run.frame(255).vars[V_CODE_N], 0);
	EXPECT_NE(textMismatches(run.frame(255), 15, 168, "WRONG CODE", 15), 0);

	// S, I, N, G leads to the music box.
	EXPECT_EQ(textMismatches(run.frame(270), 14, 168, "CODE ACCEPTED", 15), 0);
	const uint32 box = run.firstFrameOf(16005, entry);
	ASSERT_NE(box, 0u);
	EXPECT_GT(box, 268u);
	EXPECT_LT(box, 300u);
}

// Every code of the guide leads to its scene, typed from a scene's code key.
TEST_F(DemoCodes, EveryDocumentedCodeLeadsToItsScene) {
	const struct {
		const char *code;
		uint16 part;
	} codes[] = {
	    {"mist", 16001}, {"hall", 16002}, {"sums", 16003}, {"tint", 16004},
	    {"sing", 16005}, {"high", 16006}, {"hill", 16007},
	};
	// The code key as the input script gives it, and as the window's Space and
	// r keys give it: with the key's own character typed in the same poll,
	// which the code screen must not take as the code's first letter.
	const char *openers[] = {"190 code\n", "190 code\n190 char space\n", "190 code\n190 char r\n"};
	for (const char *opener : openers) {
		for (const auto &c : codes) {
			// In the window these letters are also quick keys (save, load, pause,
			// fast mode, audio, code key): typing a code must not press them.
			EXPECT_EQ(std::string(c.code).find_first_of("cdefopqr"), std::string::npos) << c.code;
			// Start the game, open the code screen from the cave, type the code.
			std::string keys = std::string("180 press action\n") + opener;
			for (int i = 0; i < 4; ++i) {
				keys += std::to_string(200 + 2 * i) + " char " + c.code[i] + "\n";
			}
			DemoRun run(s_dir, keys);
			run.run(260);
			const uint32 entry = run.firstFrameOf(16009);
			EXPECT_GT(entry, run.firstFrameOf(16001)) << c.code << " after " << opener;
			EXPECT_NE(run.firstFrameOf(c.part, entry), 0u)
			    << c.code << " after " << opener << " should lead to part " << c.part;
		}
	}
}

// A quick save in the middle of the cave, a walk, and a quick load: the
// frame after the load is the frame after the save.
TEST(DemoSaves, QuickLoadRestoresTheSceneSavedMidWalk) {
	const std::string dir = demo::buildDemo();
	ASSERT_FALSE(dir.empty());
	const char *saveScript = "180 press action\n"
	                         "200 down right\n"
	                         "215 up right\n"
	                         "216 save\n"
	                         "220 down right\n"
	                         "235 up right\n"
	                         "240 load\n"
	                         "250 quit\n";
	DemoRun run(dir, saveScript);
	run.run(300);
	ASSERT_TRUE(std::filesystem::exists(run.saveDir + "/orv.s00"));
	ASSERT_GE(run.frames.size(), 245u);
	const FrameInfo &saved = run.frame(217), &walked = run.frame(240), &loaded = run.frame(241);
	ASSERT_EQ(saved.part, 16001);
	EXPECT_EQ(loaded.part, 16001);
	EXPECT_GT(walked.vars[V_X], saved.vars[V_X] + 40);
	EXPECT_EQ(loaded.vars[V_X], saved.vars[V_X]);
	EXPECT_EQ(loaded.vars[V_MIST], saved.vars[V_MIST]);
	EXPECT_TRUE(loaded.page == saved.page) << "the frame after the load differs from the frame after the save";
	EXPECT_FALSE(walked.page == saved.page);
	// Later frames go on from the restored moment alike.
	EXPECT_TRUE(run.frame(242).page == run.frame(218).page);
}

} // namespace

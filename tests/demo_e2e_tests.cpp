// SPDX-License-Identifier: MIT
// End-to-end runs of the demo game on the headless platform: the whole game
// from the title through every scene and back, what the frames show, what the
// sound does, the code-entry screen, and a quick save and load mid-scene.
#include "demo_fixture.h"
#include "font.h"
#include "png_io.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using demo::DemoRun;
using demo::FrameInfo;

// Variables the scenes keep their state in (see the demo's assembly sources).
enum {
	V_X = 0x50,      // Ember's x
	V_Y = 0x51,      // Ember's y
	V_MIST = 0x27,   // cave: the mist counter
	V_CODE_N = 0x10, // code screen: letters typed
	V_VIA_TITLE = 0x40,
	V_SCENE_T = 0x20,   // every scene of the hill: frames since it began
	V_STATE = 0x21,     // 0 playing, 1 failed, 2 solved
	V_END_PHASE = 0x3E, // summit: 0 the ridge, 1 the valley wakes, 2 the end
	V_CLOCK = 0x60,     // the run's clock: frames of the current minute
	V_MINUTES = 0x61,
	V_RETRIES = 0x62,
	V_SECRET = 0x63,
	V_ROOM = 0x5E // a screen of several rooms: the room being played
};

const int VAR_MUSIC_MARK = 0xF4;

// Input scripts of the runs (tests/demo/*.txt).
std::string script(const char *name) {
	return demo::readFile(std::string(ORV_SOURCE_DIR) + "/tests/demo/" + name);
}

// The frame of a script's last event.
uint32 lastEventFrame(const std::string &keys) {
	uint32 last = 0;
	size_t pos = 0;
	while (pos < keys.size()) {
		const size_t end = keys.find('\n', pos);
		const std::string line = keys.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
		if (!line.empty() && line[0] >= '0' && line[0] <= '9') {
			last = std::max(last, (uint32)strtoul(line.c_str(), nullptr, 10));
		}
		pos = end == std::string::npos ? keys.size() : end + 1;
	}
	return last;
}

std::string g_dataDir;
std::string g_wavDir;

class DemoE2E : public ::testing::Test {
  protected:
	static void SetUpTestSuite() {
		g_dataDir = demo::buildDemo();
		ASSERT_FALSE(g_dataDir.empty());
		g_wavDir = testsupport::makeTempDir("orvdemowav");
		const std::string keys = script("playthrough.txt");
		s_run = new DemoRun(g_dataDir, keys, g_wavDir + "/play.wav");
		// A few seconds of the title after the run's last key.
		s_run->run(lastEventFrame(keys) + 160);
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

// The run that knows the way passes every checkpoint in order without a
// retry, reaches the end screen and goes back to the title.
TEST_F(DemoE2E, KnowingRunPassesEveryCheckpointInOrder) {
	std::vector<uint16> order;
	for (const FrameInfo &f : s_run->frames) {
		if (order.empty() || order.back() != f.part) {
			order.push_back(f.part);
		}
	}
	const std::vector<uint16> expected = {16000, 16001, 16002, 16003, 16004, 16005, 16006, 16007, 16000};
	EXPECT_EQ(order, expected);
	const auto summit = span(16007);
	ASSERT_NE(summit.first, 0u);
	const FrameInfo &last = frame(summit.second);
	EXPECT_EQ(last.vars[V_END_PHASE], 2) << "the end screen was not reached";
	EXPECT_EQ(last.vars[V_RETRIES], 0);
	// The end screen shows the time and the retries.
	EXPECT_EQ(textMismatches(last, 8, 104, "TIME", 13), 0);
	EXPECT_EQ(textMismatches(last, 8, 134, "RETRIES", 13), 0);
	EXPECT_EQ(textMismatches(last, 8, 160, "SECRET STAR: NOT FOUND", 7), 0);
	// The clock ran from the title's Return until the great lamp took fire,
	// on the summit: more frames than the way to the summit, fewer than to
	// the end screen's last frame.
	const uint32 clock = last.vars[V_MINUTES] * 1500 + last.vars[V_CLOCK];
	const uint32 cave = span(16001).first;
	EXPECT_GT(clock, summit.first - cave);
	EXPECT_LT(clock, summit.second - cave);
	EXPECT_LT(last.vars[V_CLOCK], 1500);
}

// A screen's rooms come one after the other in the knowing run: each is set
// up while the screen is dark (Ember back at its start: the left, or the
// right in the hall's last round), none fails on the way, and the cave's are
// left on their far side.
TEST_F(DemoE2E, TheRoomsOfAScreenFollowInOrder) {
	const struct {
		uint16 part;
		int rooms;
		bool farSide;  // a room ends where Ember walks out on the right
		int startX[4]; // where Ember starts in each room
	} screens[] = {{16001, 4, true, {30, 30, 30, 30}}, {16002, 4, false, {30, 30, 30, 290}}};
	for (const auto &c : screens) {
		SCOPED_TRACE(c.part);
		const auto screen = span(c.part);
		ASSERT_NE(screen.first, 0u);
		std::vector<int> rooms;
		for (uint32 n = screen.first; n <= screen.second; ++n) {
			const std::vector<int16> &v = frame(n).vars;
			if (n == screen.first || v[V_ROOM] != frame(n - 1).vars[V_ROOM]) {
				rooms.push_back(v[V_ROOM]);
				ASSERT_LT(v[V_ROOM], c.rooms);
				if (n > screen.first) {
					EXPECT_EQ(v[V_X], c.startX[v[V_ROOM]]) << "room " << v[V_ROOM];
					EXPECT_EQ(v[V_STATE], 4) << "room " << v[V_ROOM] << " is set up in the dark";
					if (c.farSide) {
						EXPECT_GE(frame(n - 1).vars[V_X], 306) << "room " << v[V_ROOM] - 1 << " left on its far side";
					}
				}
			}
			EXPECT_NE(v[V_STATE], 1) << "frame " << n;
		}
		std::vector<int> expected;
		for (int i = 0; i < c.rooms; ++i) {
			expected.push_back(i);
		}
		EXPECT_EQ(rooms, expected);
	}
}

// The hall's lamps (threads 1 to 6) burn only in the rounds that have them:
// round 1/4 never lights a fifth lamp, round 2/4 never a sixth. In round
// 4/4 the first lamp stands on the right.
TEST_F(DemoE2E, TheHallsRoundsHaveMoreLamps) {
	const auto hall = span(16002);
	ASSERT_NE(hall.first, 0u);
	int most[4] = {0, 0, 0, 0};
	for (uint32 n = hall.first + 1; n <= hall.second; ++n) {
		const std::vector<int16> &v = drawnVars(n);
		if (v[V_STATE] != 0) {
			continue;
		}
		int lit = 0;
		for (int i = 0; i < 6; ++i) {
			lit += v[0x30 + i] > 0;
		}
		const int room = v[V_ROOM];
		ASSERT_GE(room, 0);
		ASSERT_LT(room, 4);
		most[room] = std::max(most[room], lit);
		if (room == 3 && lit == 1) {
			EXPECT_GT(v[0x30], 0) << "frame " << n << ": the right lamp is the first lit";
			EXPECT_GT(v[V_X], 240) << "frame " << n;
		}
	}
	EXPECT_EQ(most[0], 4);
	EXPECT_EQ(most[1], 5);
	EXPECT_EQ(most[2], 6);
	EXPECT_EQ(most[3], 6);
}

// The cave's dark room of bats: a bat far from Ember shows nothing while
// the lamp is down; near it, or with the lamp raised, it shows (its eyes,
// colour 13, and its grey body).
TEST_F(DemoE2E, TheDarkRoomHidesTheFarBats) {
	const auto cave = span(16001);
	ASSERT_NE(cave.first, 0u);
	uint32 hidden = 0, seen = 0;
	for (uint32 n = cave.first + 1; n <= cave.second; ++n) {
		const std::vector<int16> &v = drawnVars(n);
		if (v[V_ROOM] != 3 || v[V_STATE] != 0) {
			continue;
		}
		for (int bat = 0; bat < 2; ++bat) {
			const int bx = v[0x37 + 4 * bat], by = v[0x38 + 4 * bat], flying = v[0x39 + 4 * bat] == 61;
			if (!flying || bx < 30 || bx > 290) {
				continue;
			}
			int lit = 0;
			for (int y = by - 6; y <= by + 6; ++y) {
				for (int x = bx - 18; x <= bx + 18; ++x) {
					lit += frame(n).pixel(x, y) != 0;
				}
			}
			const int apart = std::abs(bx - v[V_X]);
			if (apart > 60 && v[0x25] == 0) {
				EXPECT_EQ(lit, 0) << "frame " << n << " bat " << bat;
				++hidden;
			} else if (apart < 40) {
				EXPECT_GT(lit, 20) << "frame " << n << " bat " << bat;
				++seen;
			}
		}
	}
	EXPECT_GT(hidden, 5u);
	EXPECT_GT(seen, 0u);
}

// Each screen shows its checkpoint code, the password the code screen
// takes, when it is reached.
TEST_F(DemoE2E, EachScreenShowsItsCheckpointCode) {
	const char *codes[] = {"MIST", "HALL", "SUMS", "TINT", "SING", "HIGH", "HILL"};
	for (int i = 0; i < 7; ++i) {
		const auto s = span((uint16)(16001 + i));
		ASSERT_NE(s.first, 0u) << codes[i];
		const std::string line = std::string("Checkpoint code: ") + codes[i];
		EXPECT_EQ(textMismatches(frame(s.first + 10), 1, 2, line.c_str(), 15), 0) << codes[i];
	}
}

// The run's sound never sits flat at the top or bottom of the 8-bit range
// for more than two samples: nothing clips.
TEST_F(DemoE2E, TheMixNeverClips) {
	const size_t data = findWavData();
	ASSERT_GT(s_wav.size(), data + 44100 * 30);
	int runs = 0;
	for (size_t i = data; i < s_wav.size();) {
		const uint8 v = (uint8)s_wav[i];
		size_t j = i + 1;
		while (j < s_wav.size() && (uint8)s_wav[j] == v) {
			++j;
		}
		if ((v == 0 || v == 255) && j - i > 2) {
			++runs;
		}
		i = j;
	}
	EXPECT_EQ(runs, 0);
}

// The tally machine's six lights compare the lock with the secret: =, not
// =, >, >=, <, <=, lit (colour 14) or dark (8), while the lock is set; a
// light that does not show (its bit of variable 0x3D clear) is covered (7).
// Checks frames [from, to] of a run in the tally and returns a bit for each
// value the lock took in the given room.
uint32 checkTallyLights(const DemoRun &run, uint32 from, uint32 to, int room) {
	uint32 values = 0;
	for (uint32 n = from; n <= to; ++n) {
		if (run.frame(n).part != 16003 || run.frame(n - 1).part != 16003) {
			continue;
		}
		const std::vector<int16> &v = run.frame(n - 1).vars; // as drawn
		const int lock = v[0x30], secret = v[0x31], shows = v[0x3D];
		const bool expected[6] = {lock == secret, lock != secret, lock > secret,
		                          lock >= secret, lock < secret,  lock <= secret};
		for (int i = 0; i < 6; ++i) {
			const int colour = !(shows & (1 << i)) ? 7 : expected[i] ? 14 : 8;
			EXPECT_EQ(run.frame(n).pixel(40 + 48 * i, 70), colour)
			    << "frame " << n << " lock " << lock << " secret " << secret << " light " << i << " shows " << shows;
		}
		if (v[V_ROOM] == room) {
			values |= 1u << lock;
		}
	}
	return values;
}

// In the knowing run: lock 1/3 shows all six lights, lock 2/3 only > and <,
// lock 3/3 none (no look is taken).
TEST_F(DemoE2E, TallyLightsCompareTheLockWithTheSecret) {
	const auto tally = span(16003);
	ASSERT_GT(tally.second, tally.first + 40);
	EXPECT_EQ(checkTallyLights(*s_run, tally.first + 1, tally.second, 0), 0xFFFu); // the lock went from 0 to 11
	EXPECT_EQ(checkTallyLights(*s_run, tally.first + 1, tally.second, 1), 0x7Fu);  // 0 to 6
	std::set<int> shown[3];
	for (uint32 n = tally.first; n <= tally.second; ++n) {
		const std::vector<int16> &v = frame(n).vars;
		shown[v[V_ROOM]].insert(v[0x3D]);
	}
	EXPECT_EQ(shown[0], std::set<int>({0x3F}));
	EXPECT_EQ(shown[1], std::set<int>({0x14}));
	EXPECT_EQ(shown[2], std::set<int>({0}));
}

// Lock 3/3: RETURN at the machine shows the six lights for a moment, four
// times; the far left hides a star, which costs no look.
TEST(DemoTally, ALookShowsTheLightsForAMoment) {
	const std::string dir = demo::buildDemo();
	ASSERT_FALSE(dir.empty());
	// The code, lock 1/3 (11) and lock 2/3 (6) the knowing way: lock 3/3
	// starts at frame 162, Ember at x 120.
	std::string keys = "2 press action\n20 code\n30 char s\n32 char u\n34 char m\n36 char s\n";
	for (int i = 0; i < 11; ++i) {
		keys += std::to_string(69 + 3 * i) + " press up\n";
	}
	keys += "106 press action\n";
	for (int i = 0; i < 6; ++i) {
		keys += std::to_string(125 + 3 * i) + " press up\n";
	}
	keys += "144 press action\n";
	// Five looks, 30 frames apart, with the lock at 0, then 1 (below 13).
	keys += "170 press action\n200 press up\n205 press action\n240 press action\n270 press action\n"
	        "300 press action\n";
	// Left to the wall (24 steps of 4 pixels) and RETURN there.
	keys += "320 down left\n344 up left\n348 press action\n";
	DemoRun run(dir, keys);
	run.run(370);
	ASSERT_GE(run.frames.size(), 360u);
	ASSERT_EQ(run.frame(165).part, 16003);
	ASSERT_EQ(run.frame(165).vars[V_ROOM], 2);
	checkTallyLights(run, 165, 360, 2);
	// Covered before the first look, shown during it, covered after it.
	EXPECT_EQ(run.frame(168).vars[0x3D], 0);
	EXPECT_EQ(run.frame(172).vars[0x3D], 0x3F);
	EXPECT_EQ(run.frame(172).pixel(40 + 48 * 4, 70), 14) << "0 < 13";
	EXPECT_EQ(run.frame(198).vars[0x3D], 0);
	EXPECT_EQ(run.frame(208).vars[0x3D], 0x3F);
	// The fifth press finds no look left.
	EXPECT_EQ(run.frame(290).vars[0x40], 0);
	EXPECT_EQ(run.frame(303).vars[0x3D], 0);
	EXPECT_EQ(run.frame(303).vars[V_STATE], 0) << "a look is not a try";
	// The star at the wall.
	EXPECT_EQ(run.frame(346).vars[V_SECRET] & 4, 0);
	EXPECT_EQ(run.frame(350).vars[V_SECRET] & 4, 4);
	EXPECT_EQ(run.frame(350).vars[V_X], 24);
	EXPECT_EQ(textMismatches(run.frame(352), 1, 24, "A star by the machine! Ember keeps it.", 14), 0);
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

// Every challenge fails as its screen says, shows its fail state (the
// screen turns red, the message says why) and starts the screen again
// within two seconds, with one retry more, in the room where it failed.
// Screens past the cave are reached through their checkpoint codes, typed
// on the code screen opened from the cave; each starts at frame 63, and a
// later room is reached by solving the rooms before it.
TEST(DemoFailures, EachChallengeFailsAndRetriesAtItsScreen) {
	const std::string dir = demo::buildDemo();
	ASSERT_FALSE(dir.empty());
	// The knowing way through the cave's first rooms, from the title's
	// Return at frame 2: room 0 (the right arrow still held as it ends),
	// then room 1, and the arrow let go as room 2 starts.
	const std::string caveRoom0 = "10 down right\n60 up right\n62 press action\n76 down right\n";
	const std::string caveRoom1 = "118 press action\n147 press action\n176 press action\n209 press action\n";
	// The hall's first two rounds the knowing way, from its code (the hall
	// starts at frame 63).
	const std::string hallRound0 = "62 down right\n71 up right\n72 press action\n85 down right\n102 up right\n"
	                               "103 press action\n116 down right\n133 up right\n134 press action\n"
	                               "147 down right\n164 up right\n165 press action\n";
	// The tally's first two locks the knowing way, from its code (the
	// tally starts at frame 63): 11, then 6.
	std::string tallyLock0, tallyLock1;
	for (int i = 0; i < 11; ++i) {
		tallyLock0 += std::to_string(69 + 3 * i) + " press up\n";
	}
	tallyLock0 += "106 press action\n";
	for (int i = 0; i < 6; ++i) {
		tallyLock1 += std::to_string(125 + 3 * i) + " press up\n";
	}
	tallyLock1 += "144 press action\n";
	const std::string hallRound1 = "187 press action\n198 down right\n214 press action\n239 press action\n"
	                               "264 press action\n289 press action\n";
	const std::string hallRound2 = "310 press action\n333 press action\n356 press action\n379 press action\n"
	                               "402 press action\n425 press action\n426 up right\n";
	// The climb's first two pitches, each rope climbed as its rock has passed.
	const std::string climb0 = "64 down up\n86 up up\n87 press right\n90 down up\n114 up up\n";
	const std::string climb1 = "134 down up\n156 up up\n168 press right\n169 down up\n183 up up\n195 press right\n"
	                           "196 down up\n206 up up\n";
	const std::string climb2 = "224 down up\n243 up up\n255 press left\n256 down up\n270 up up\n278 press left\n"
	                           "279 down up\n293 up up\n";
	const std::string climb3 = "311 down up\n330 up up\n342 press right\n343 down up\n362 up up\n366 press right\n"
	                           "367 down up\n375 up up\n";
	const struct {
		uint16 part;
		const char *code;   // typed on the code screen, or "" for the cave
		std::string failIn; // the input that fails
		const char *message;
		int room;      // the room it fails in, and starts again in
		uint32 within; // frames from the screen's start to the fault, at most
	} cases[] = {
	    {16001, "", "10 down right\n27 up right\n", "A drip struck Ember. Again!", 0, 100}, // under a drip
	    // Into the dark stretch without lighting a wall lamp.
	    {16001, "", caveRoom0, "A pit in the dark! Ember fell. Again!", 1, 150},
	    // Standing still in the bats' room.
	    {16001, "", caveRoom0 + caveRoom1 + "252 up right\n", "A bat knocked Ember down. Again!", 2, 280},
	    // Standing still in the dark room of bats.
	    {16001, "", caveRoom0 + caveRoom1 + "265 press action\n304 press action\n329 press action\n380 up right\n",
	     "A bat knocked Ember down. Again!", 3, 420},
	    {16002, "hall", "80 press right\n", "The dark came in. Again!", 0, 100}, // no lamp lit
	    // A step in the second and in the third round, no lamp lit there.
	    {16002, "hall", hallRound0 + "187 press right\n", "The dark came in. Again!", 1, 200},
	    {16002, "hall", hallRound0 + hallRound1, "The dark came in. Again!", 2, 320},
	    {16002, "hall", hallRound0 + hallRound1 + hallRound2 + "450 press left\n", "The dark came in. Again!", 3, 460},
	    {16003, "sums", "80 press action\n", "Sparks! Wrong number. Again!", 0, 100}, // 0 is not 11
	    // Lock 2/3 left alone until its fuse is out.
	    {16003, "sums", tallyLock0, "The fuse burnt down! Sparks. Again!", 1, 300},
	    // Lock 3/3 tried at the lever with 0, not 13.
	    {16003, "sums", tallyLock0 + tallyLock1 + "163 down right\n203 up right\n204 press action\n",
	     "Sparks! Wrong number. Again!", 2, 180},
	    {16004, "tint", "80 press action\n", "The wrong picture! It fell. Again!", 0, 100}, // the lake
	    // The valley, then the forest where the lake is named first.
	    {16004, "tint", "170 press action\n240 press action\n", "The wrong picture! It fell. Again!", 1, 200},
	    // The two of the second view, then the lake where the summit is named.
	    {16004, "tint", "170 press action\n200 press action\n240 press action\n280 press action\n",
	     "The wrong picture! It fell. Again!", 2, 240},
	    // The first three views, then the forest where the lake is named first.
	    {16004, "tint",
	     "170 press action\n200 press action\n240 press action\n350 press action\n410 press action\n"
	     "440 press action\n500 press action\n",
	     "The wrong picture! It fell. Again!", 3, 460},
	    {16005, "sing", "80 press action\n", "Off the beat! The box jams. Again!", 0, 100}, // no beat
	    // The first verse, then a strike between two beats of the second.
	    {16005, "sing", "67 press action\n97 press action\n114 press action\n129 press action\n155 press action\n",
	     "Off the beat! The box jams. Again!", 1, 140},
	    // The first two verses, then a strike on the third verse's first blue note.
	    {16005, "sing",
	     "67 press action\n97 press action\n114 press action\n129 press action\n161 press action\n"
	     "176 press action\n191 press action\n206 press action\n221 press action\n236 press action\n"
	     "277 press action\n",
	     "Off the beat! The box jams. Again!", 2, 240},
	    // The first three verses, then a strike on the last verse's first blue note.
	    {16005, "sing",
	     "67 press action\n97 press action\n114 press action\n129 press action\n161 press action\n"
	     "176 press action\n191 press action\n206 press action\n221 press action\n236 press action\n"
	     "301 press action\n325 press action\n373 press action\n421 press action\n445 press action\n"
	     "480 press action\n",
	     "Off the beat! The box jams. Again!", 3, 440},
	    {16006, "high", "", "A rock! Ember falls. Again!", 0, 100}, // stays below
	    // The first pitch, then a wait at the foot of the second.
	    {16006, "high", climb0, "A rock! Ember falls. Again!", 1, 160},
	    // The first two pitches, then a wait at the foot of the third.
	    {16006, "high", climb0 + climb1, "A rock! Ember falls. Again!", 2, 240},
	    // The first three pitches, then a wait at the foot of the top one.
	    {16006, "high", climb0 + climb1 + climb2, "A rock! Ember falls. Again!", 3, 340},
	    // The first four pitches, then a wait at the foot of the last one.
	    {16006, "high", climb0 + climb1 + climb2 + climb3, "A rock! Ember falls. Again!", 4, 420},
	    {16007, "hill", "", "The wind threw Ember off. Again!", 0, 100}, // stays at the edge
	    // Walking on through the saddle's gust instead of standing in a lee.
	    {16007, "hill", "64 down right\n", "The wind threw Ember off. Again!", 1, 200},
	    // The ridge and the saddle, then standing still at the top's start.
	    {16007, "hill", "64 down right\n196 up right\n243 down right\n268 up right\n307 down right\n340 up right\n",
	     "The wind threw Ember off. Again!", 2, 360},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(std::to_string(c.part) + " room " + std::to_string(c.room));
		std::string keys = "2 press action\n";
		if (*c.code) {
			keys += "20 code\n";
			for (int i = 0; i < 4; ++i) {
				keys += std::to_string(30 + 2 * i) + " char " + c.code[i] + "\n";
			}
		}
		keys += c.failIn;
		DemoRun run(dir, keys);
		run.run(63 + c.within + 100);
		const uint32 first = run.firstFrameOf(c.part);
		ASSERT_NE(first, 0u);
		uint32 fault = 0;
		for (uint32 n = first; n <= run.frames.size() && !fault; ++n) {
			if (run.frame(n).part == c.part && run.frame(n).vars[V_STATE] == 1) {
				fault = n;
			}
		}
		ASSERT_NE(fault, 0u) << "the challenge did not fail";
		EXPECT_LT(fault, first + c.within);
		EXPECT_EQ(run.frame(fault).vars[V_ROOM], c.room);
		// The fail state: palette 7's dark red (#600) and the message.
		const FrameInfo &hurt = run.frame(fault + 2);
		EXPECT_EQ(hurt.palette[0], 25);
		EXPECT_EQ(hurt.palette[1], 0);
		EXPECT_EQ(textMismatches(hurt, 1, 12, c.message, 15), 0);
		EXPECT_EQ(hurt.vars[V_RETRIES], 0);
		// The retry: the screen starts again (its clock from 0) within 2 s,
		// in the same room.
		uint32 again = 0;
		for (uint32 n = fault + 1; n <= run.frames.size() && !again; ++n) {
			if (run.frame(n).part == c.part && run.frame(n).vars[V_SCENE_T] < run.frame(n - 1).vars[V_SCENE_T]) {
				again = n;
			}
		}
		ASSERT_NE(again, 0u) << "the screen did not start again";
		EXPECT_LE(run.frame(again).timeMs - run.frame(fault).timeMs, 2000u);
		EXPECT_EQ(run.frame(again).vars[V_STATE], 0);
		EXPECT_EQ(run.frame(again).vars[V_RETRIES], 1);
		EXPECT_EQ(run.frame(again + 10).part, c.part);
		if (c.room > 0) {
			EXPECT_EQ(run.frame(again + 10).vars[V_ROOM], c.room);
		}
	}
}

// The secret: the lamp raised in the cave's dark left corner finds a star,
// which the end screen counts.
TEST(DemoSecret, TheStarInTheCaveCorner) {
	const std::string dir = demo::buildDemo();
	ASSERT_FALSE(dir.empty());
	DemoRun run(dir, "2 press action\n10 press action\n40 press right\n");
	run.run(60);
	ASSERT_GE(run.frames.size(), 50u);
	EXPECT_EQ(run.frame(9).vars[V_SECRET], 0);
	EXPECT_EQ(run.frame(14).vars[V_SECRET], 1);
	EXPECT_EQ(textMismatches(run.frame(30), 1, 24, "A hidden star! Ember keeps it.", 14), 0);
	// A new game from the title forgets it.
	DemoRun fresh(dir, "2 press action\n");
	fresh.run(10);
	EXPECT_EQ(fresh.frame(8).vars[V_SECRET], 0);
}

// The hall's secret: the lamp raised under the dim star of the middle arch,
// in the first round, where no lamp stands; beside a lamp it only lights
// the lamp. Each secret has a bit of its own.
TEST(DemoSecret, TheStarInTheHallArch) {
	const std::string dir = demo::buildDemo();
	ASSERT_FALSE(dir.empty());
	const std::string toHall = "2 press action\n20 code\n30 char h\n32 char a\n34 char l\n36 char l\n";
	// 35 steps of 4 pixels from x 30: under the star; 27 steps: by lamp 2.
	DemoRun run(dir, toHall + "62 down right\n97 up right\n100 press action\n");
	run.run(110);
	ASSERT_GE(run.frames.size(), 105u);
	EXPECT_EQ(run.frame(99).vars[V_X], 170);
	EXPECT_EQ(run.frame(99).vars[V_SECRET], 0);
	EXPECT_EQ(run.frame(101).vars[V_SECRET], 2);
	EXPECT_EQ(textMismatches(run.frame(103), 1, 24, "A star in the arch! Ember keeps it.", 14), 0);
	DemoRun lamp(dir, toHall + "62 down right\n89 up right\n92 press action\n");
	lamp.run(110);
	ASSERT_GE(lamp.frames.size(), 105u);
	EXPECT_EQ(lamp.frame(91).vars[V_X], 138);
	EXPECT_GT(lamp.frame(94).vars[0x31], 0) << "lamp 2 burns";
	EXPECT_EQ(lamp.frame(105).vars[V_SECRET], 0);
}

// The title takes the action button from its first frame, with the prompt
// up; a press that is still held when the title starts (the end's Return)
// waits for its release.
// The climb's star waits at the foot of the second pitch's right rope,
// below the way up; the summit's at the far end of the top, past the great
// lamp. The end screen draws a star for each one found.
TEST(DemoSecret, TheStarsOfTheClimbAndTheSummit) {
	const std::string dir = demo::buildDemo();
	ASSERT_FALSE(dir.empty());
	// The first pitch and the second as far as its right rope, then down it.
	DemoRun climb(dir, "2 press action\n20 code\n30 char h\n32 char i\n34 char g\n36 char h\n"
	                   "64 down up\n86 up up\n87 press right\n90 down up\n114 up up\n134 down up\n156 up up\n"
	                   "168 press right\n169 down up\n183 up up\n195 press right\n196 down down\n214 up down\n");
	climb.run(220);
	ASSERT_GE(climb.frames.size(), 218u);
	EXPECT_EQ(climb.frame(212).vars[V_SECRET] & 8, 0);
	EXPECT_EQ(climb.frame(213).vars[V_Y], 120);
	EXPECT_EQ(climb.frame(213).vars[V_SECRET], 8);
	EXPECT_EQ(textMismatches(climb.frame(216), 1, 24, "A hidden star! Ember keeps it.", 14), 0);
	// The ridge, the saddle, then on past the lamp to the far end, back in
	// the calm after the gust, and the lamp lit: the end screen shows one
	// star.
	DemoRun summit(dir, "2 press action\n20 code\n30 char h\n32 char i\n34 char l\n36 char l\n"
	                    "64 down right\n196 up right\n243 down right\n268 up right\n307 down right\n"
	                    "450 up right\n497 down right\n511 up right\n512 down action\n540 up action\n");
	summit.run(740);
	ASSERT_GE(summit.frames.size(), 730u);
	EXPECT_EQ(summit.frame(447).vars[V_SECRET], 0);
	EXPECT_EQ(summit.frame(448).vars[V_X], 300);
	EXPECT_EQ(summit.frame(448).vars[V_SECRET], 16);
	const FrameInfo &end = summit.frame(730);
	ASSERT_EQ(end.vars[V_END_PHASE], 2);
	EXPECT_EQ(textMismatches(end, 8, 160, "STARS FOUND:", 14), 0);
	EXPECT_EQ(end.pixel(200, 163), 13) << "the star";
	EXPECT_NE(end.pixel(218, 163), 13) << "only one";
}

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
	                         "210 up right\n"
	                         "216 save\n"
	                         "220 down left\n"
	                         "228 up left\n"
	                         "240 load\n"
	                         "250 quit\n";
	DemoRun run(dir, saveScript);
	run.run(300);
	ASSERT_TRUE(std::filesystem::exists(run.saveDir + "/orv.s00"));
	ASSERT_GE(run.frames.size(), 245u);
	const FrameInfo &saved = run.frame(217), &walked = run.frame(240), &loaded = run.frame(241);
	ASSERT_EQ(saved.part, 16001);
	EXPECT_EQ(loaded.part, 16001);
	EXPECT_LT(walked.vars[V_X], saved.vars[V_X] - 20);
	EXPECT_EQ(loaded.vars[V_X], saved.vars[V_X]);
	EXPECT_EQ(loaded.vars[V_MIST], saved.vars[V_MIST]);
	EXPECT_TRUE(loaded.page == saved.page) << "the frame after the load differs from the frame after the save";
	EXPECT_FALSE(walked.page == saved.page);
	// Later frames go on from the restored moment alike.
	EXPECT_TRUE(run.frame(242).page == run.frame(218).page);
}

} // namespace

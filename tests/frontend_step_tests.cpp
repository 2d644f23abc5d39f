// SPDX-License-Identifier: MIT
// The frontend's menu and rewind hold the game's frames one frame at a time:
// the demo played on a frontend over a virtual clock, its keys pressed at
// set times, under the blocking frame loop (Game::run's runFrame) and under a
// stepping host (Game::step, as the browser's animation frames drive it)
// shows the same pages at the same times, holds the game while the menu is
// open, saves from the menu's slot list, and replays a recording from the
// menu with the frames it recorded.
#include "demo_fixture.h"
#include "memory_screen.h"
#include "rewind.h"
#include "timerlist.h"

#include <sys/stat.h>

namespace {

// A key going down or up at a time of the virtual clock.
struct TimedKey {
	uint32 atMs;
	uint16 key;
	bool down;
};

// A frontend over a screen in memory and a virtual clock that only sleep
// moves, firing the timers as it passes them (the sound is not mixed). Its
// events are the keys due by the time of each poll.
struct VirtualScreen : MemoryScreen {
	std::vector<TimedKey> keys;
	size_t nextKey = 0;
	uint64_t nowMs = 0;
	TimerList timers;
	// Each page shown: when, and the FNV-1a hash of its bytes and palette,
	// and of all pages so far.
	std::vector<uint64_t> shownAt;
	std::vector<uint64_t> pageHashes;
	uint64_t hash = 1469598103934665603ull;
	std::vector<std::string> messages;
	// The displays when the first recording started and stopped, and when
	// a replay started and ended, as the polls found them (0: not seen).
	uint32 recordFrom = 0, recordTo = 0, replayFrom = 0, replayTo = 0;
	uint8 palette[16 * 3] = {};
	// Each time the menu was open at a poll, and the displays by then.
	std::vector<uint64_t> menuPollsAt;
	std::vector<uint32> menuPollDisplays;
	bool menuSeenOnScreen = false;
	bool menuLeftOnScreen = false;

	void init(const char *) override {
		start();
	}
	void destroy() override {
		stopFrontend();
	}
	uint32 getTimeSeed() override {
		return 0; // the same turns in every run
	}
	void setPalette(uint8 s, uint8 n, const uint8 *buf) override {
		memcpy(palette + s * 3, buf + s * 3, n * 3);
		Frontend::setPalette(s, n, buf);
	}
	void displayRect(uint16 x, uint16 y, uint16 w, uint16 h, const uint8 *buf, uint32 pitch) override {
		Frontend::displayRect(x, y, w, h, buf, pitch);
		shownAt.push_back(nowMs);
		uint64_t page = 1469598103934665603ull;
		for (uint32 r = 0; r < PAGE_H; ++r) {
			for (uint32 i = 0; i < PAGE_PITCH; ++i) {
				page = (page ^ buf[r * pitch + i]) * 1099511628211ull;
			}
		}
		for (uint8 c : palette) {
			page = (page ^ c) * 1099511628211ull;
		}
		pageHashes.push_back(page);
		hash = (hash ^ page) * 1099511628211ull;
	}
	void showMessage(const char *text) override {
		messages.push_back(text);
		Frontend::showMessage(text);
	}
	void pollEvents() override {
		const uint32 displays = (uint32)shownAt.size();
		// A replay starts at the start of a frame, before its poll.
		if (replayingRecording() && !replayFrom) {
			replayFrom = displays;
		}
		const bool wasRecording = recording(), wasReplaying = replayingRecording();
		Frontend::pollEvents();
		uint32 &first = recording() ? recordFrom : recordTo;
		if (recording() != wasRecording && !first) {
			first = displays; // of the first recording
		}
		if (!replayingRecording() && wasReplaying) {
			replayTo = displays;
		}
	}
	void readEvents() override {
		// What the last poll drew: the menu while it is open, the picture
		// again once it has closed.
		if (menu().isOpen()) {
			menuPollsAt.push_back(nowMs);
			menuPollDisplays.push_back((uint32)shownAt.size());
			menuSeenOnScreen |= menuOnScreen();
		} else if (!menuPollsAt.empty()) {
			menuLeftOnScreen |= menuOnScreen();
		}
		for (; nextKey < keys.size() && keys[nextKey].atMs <= nowMs; ++nextKey) {
			keyEvent(keys[nextKey].key, 0, keys[nextKey].down);
		}
	}
	// The menu's panel colour at the left end of the screen's middle row.
	bool menuOnScreen() {
		uint16 p;
		memcpy(&p, pixels.data() + (SCREEN_H / 2 * SCREEN_W + 4) * 2, 2);
		return p == (uint16)mapColour(0x10, 0x18, 0x30);
	}

	void sleep(uint32 ms) override {
		const uint64_t target = nowMs + ms;
		while (TimerList::Timer *t = timers.earliestDue(target)) {
			nowMs = std::max(nowMs, t->dueMs);
			timers.fire(t, nowMs);
		}
		nowMs = target;
	}
	uint32 getTimeMs() override {
		return (uint32)nowMs;
	}
	void *addTimer(uint32 delay, TimerCallback callback, void *param) override {
		return timers.add(nowMs, delay, callback, param);
	}
	void removeTimer(void *id) override {
		timers.remove(id);
	}
};

struct Played {
	std::vector<uint64_t> shownAt;
	std::vector<uint64_t> pageHashes;
	std::vector<std::string> messages;
	uint32 recordFrom = 0, recordTo = 0, replayFrom = 0, replayTo = 0;
	uint64_t hash = 0;
	std::vector<uint64_t> menuPollsAt;
	std::vector<uint32> menuPollDisplays;
	bool menuSeenOnScreen = false; // while it was open
	bool menuLeftOnScreen = false; // after it closed
	uint32 rewindSteps = 0;
	bool slotSaved = false;        // orv.s00 written from the menu
	bool slotPictureSaved = false; // and its picture beside it
};

const uint16 F1 = KEYCODE_F1, F4 = KEYCODE_F1 + 3, F9 = KEYCODE_F1 + 8, LEFT = KEYCODE_LEFT, RIGHT = KEYCODE_RIGHT,
             DOWN = KEYCODE_DOWN, UP = KEYCODE_UP, RET = KEYCODE_RETURN;

Played play(const std::string &dataDir, const std::vector<TimedKey> &keys, bool stepped) {
	const std::string saveDir = testsupport::makeTempDir("orvfrontstep");
	Played out;
	{
		VirtualScreen screen;
		screen.keys = keys;
		screen.setPaths(dataDir.c_str(), saveDir.c_str());
		Game game(&screen, dataDir.c_str(), saveDir.c_str());
		Rewinder rewinder(&game);
		screen.attachGame(&game, &rewinder);
		g_lastFrameTime = 0;
		game.start();
		game._logic._stepping = stepped;
		// Bounded: a run that never quits fails instead of hanging.
		while (!screen._input.quit && screen.nowMs < 60000) {
			if (stepped) {
				if (game.step(1) == 0) {
					screen.sleep(game._logic._stepState == Logic::STEP_PAUSED ? 200 : 1);
				}
			} else {
				game.runFrame();
			}
		}
		EXPECT_TRUE(screen._input.quit) << "the menu's Quit ends the run";
		out.shownAt = screen.shownAt;
		out.pageHashes = screen.pageHashes;
		out.messages = screen.messages;
		out.recordFrom = screen.recordFrom;
		out.recordTo = screen.recordTo;
		out.replayFrom = screen.replayFrom;
		out.replayTo = screen.replayTo;
		out.hash = screen.hash;
		out.menuPollsAt = screen.menuPollsAt;
		out.menuPollDisplays = screen.menuPollDisplays;
		out.menuSeenOnScreen = screen.menuSeenOnScreen;
		out.menuLeftOnScreen = screen.menuLeftOnScreen;
		out.rewindSteps = rewinder.steps();
		game.stop();
	}
	struct stat st;
	out.slotSaved = stat((saveDir + "/orv.s00").c_str(), &st) == 0;
	char thumb[32];
	slotThumbName(0, thumb, sizeof(thumb));
	out.slotPictureSaved = stat((saveDir + "/" + thumb).c_str(), &st) == 0;
	testsupport::removeTree(saveDir);
	return out;
}

// The run blocking ([0]) and stepped ([1]), which show the same pages at the
// same times and look at the menu's events at the same times.
std::vector<Played> playBothWays(const std::string &dataDir, const std::vector<TimedKey> &keys) {
	std::vector<Played> runs;
	runs.push_back(play(dataDir, keys, false));
	runs.push_back(play(dataDir, keys, true));
	EXPECT_EQ(runs[1].shownAt, runs[0].shownAt);
	EXPECT_EQ(runs[1].hash, runs[0].hash);
	EXPECT_EQ(runs[1].menuPollsAt, runs[0].menuPollsAt);
	return runs;
}

class FrontendStep : public ::testing::Test {
  protected:
	static void SetUpTestSuite() {
		s_dataDir = demo::buildDemo();
	}
	static std::string s_dataDir;
};
std::string FrontendStep::s_dataDir;

// A key pressed and let go.
void press(std::vector<TimedKey> &keys, uint32 atMs, uint16 key) {
	keys.push_back({atMs, key, true});
	keys.push_back({atMs + 10, key, false});
}

TEST_F(FrontendStep, TheMenuAndRewindHoldTheSameFramesSteppedAsBlocking) {
	ASSERT_FALSE(s_dataDir.empty());
	// Into the cave and walking right; the menu opened there: Save, slot 0
	// (empty, so no question), which closes it and saves; a second of
	// rewind; then the menu again and its Quit (Up from Resume wraps round).
	const std::vector<TimedKey> keys = {
	    {7200, RET, true},   {7260, RET, false},   {8000, RIGHT, true}, {10000, F1, true},   {10010, F1, false},
	    {10500, DOWN, true}, {10510, DOWN, false}, {11000, RET, true},  {11010, RET, false}, {11500, RET, true},
	    {11510, RET, false}, {12000, F4, true},    {13000, F4, false},  {14000, F1, true},   {14010, F1, false},
	    {14500, UP, true},   {14510, UP, false},   {15000, RET, true},  {15010, RET, false},
	};
	const std::vector<Played> runs = playBothWays(s_dataDir, keys);
	for (const Played *p : {&runs[0], &runs[1]}) {
		const char *mode = p == &runs[0] ? "blocking" : "stepped";
		EXPECT_TRUE(p->menuSeenOnScreen) << mode;
		EXPECT_FALSE(p->menuLeftOnScreen) << mode << ": the picture comes back once the menu closes";
		EXPECT_TRUE(p->slotSaved) << mode;
		EXPECT_TRUE(p->slotPictureSaved) << mode;
		EXPECT_GT(p->rewindSteps, 20u) << mode;
		// The first time the menu was open (10 s to 11.5 s) it looked at the
		// events every MENU_POLL_MS, and no page was shown meanwhile.
		uint32 polls = 0;
		for (size_t i = 0; i < p->menuPollsAt.size() && p->menuPollsAt[i] < 12000; ++i, ++polls) {
			ASSERT_GE(p->menuPollsAt[i], 10000u) << mode;
			ASSERT_EQ(p->menuPollDisplays[i], p->menuPollDisplays[0]) << mode << ", poll " << i;
			if (i > 0) {
				ASSERT_EQ(p->menuPollsAt[i] - p->menuPollsAt[i - 1], (uint64_t)Frontend::MENU_POLL_MS) << mode;
			}
		}
		EXPECT_GE(polls, 1400u / Frontend::MENU_POLL_MS) << mode;
		// The game went on after it: pages shown past the rewind.
		ASSERT_FALSE(p->shownAt.empty()) << mode;
		EXPECT_GT(p->shownAt.back(), 13500u) << mode;
	}
}

// The game's own pause (p) holds it in the engine's wait, whose polls come
// every 200 ms: the menu opened there answers at each of them, and what it
// asks for (a save) is done once the pause is over.
TEST_F(FrontendStep, TheMenuWorksInTheGamesPause) {
	ASSERT_FALSE(s_dataDir.empty());
	// The hall, reached by its code (the title and the cave take no pause).
	std::vector<TimedKey> keys;
	press(keys, 1200, RET);
	press(keys, 4000, 'r');
	press(keys, 4400, 'h');
	press(keys, 4600, 'a');
	press(keys, 4800, 'l');
	press(keys, 5000, 'l');
	press(keys, 9000, 'p');
	press(keys, 10000, F1);
	press(keys, 10500, DOWN);
	press(keys, 11000, RET); // Save
	press(keys, 11500, RET); // slot 0
	press(keys, 12000, 'p');
	press(keys, 13000, F1);
	press(keys, 13100, UP);
	press(keys, 13200, RET); // Quit
	const std::vector<Played> runs = playBothWays(s_dataDir, keys);
	for (const Played *p : {&runs[0], &runs[1]}) {
		SCOPED_TRACE(p == &runs[0] ? "blocking" : "stepped");
		EXPECT_TRUE(p->menuSeenOnScreen);
		EXPECT_FALSE(p->menuLeftOnScreen);
		EXPECT_TRUE(p->slotSaved);
		// No page from the pause to its end; the menu looked at each of the
		// wait's polls.
		uint32 pausePolls = 0;
		for (size_t i = 0; i < p->menuPollsAt.size() && p->menuPollsAt[i] < 12000; ++i, ++pausePolls) {
			if (i > 0) {
				EXPECT_EQ(p->menuPollsAt[i] - p->menuPollsAt[i - 1], 200u) << i;
			}
		}
		EXPECT_GE(pausePolls, 7u);
		const auto shownBetween = [&](uint64_t from, uint64_t to) {
			return std::count_if(p->shownAt.begin(), p->shownAt.end(), [&](uint64_t t) { return t >= from && t < to; });
		};
		EXPECT_EQ(shownBetween(9500, 12000), 0);
		EXPECT_GT(shownBetween(12200, 13000), 10);
	}
}

// From `atMs` on, the menu's Replay page and its newest recording, which the
// page lists first.
void replayNewest(std::vector<TimedKey> &keys, uint32 atMs) {
	press(keys, atMs, F1);
	for (uint32 t = atMs + 100; t < atMs + 400; t += 100) {
		press(keys, t, DOWN);
	}
	press(keys, atMs + 500, RET);
	press(keys, atMs + 600, RET);
}

// The menu's Quit (Up from Resume wraps round to it).
void quitFromMenu(std::vector<TimedKey> &keys, uint32 atMs) {
	press(keys, atMs, F1);
	press(keys, atMs + 100, UP);
	press(keys, atMs + 200, RET);
}

TEST_F(FrontendStep, TheMenuReplaysARecordingWithTheFramesItRecorded) {
	ASSERT_FALSE(s_dataDir.empty());
	// Into the cave; F9 records a walk right, the action and a walk left,
	// then stops. The menu's Replay page lists it first; chosen, it plays
	// from its starting state, whatever the player does meanwhile; then
	// the menu's Quit.
	std::vector<TimedKey> base;
	press(base, 7200, RET);
	base.push_back({8000, RIGHT, true});
	press(base, 9000, F9);
	base.push_back({9500, RIGHT, false});
	press(base, 9600, RET);
	base.push_back({10000, LEFT, true});
	base.push_back({10500, LEFT, false});
	press(base, 11000, F9);
	replayNewest(base, 12000); // orv.r00
	quitFromMenu(base, 16000);
	struct Case {
		const char *what;
		std::vector<TimedKey> keys; // besides the base's
		bool replays;
		const char *said; // the message that shows how it went
	};
	std::vector<TimedKey> menuResumed;
	press(menuResumed, 13000, F1);
	press(menuResumed, 13500, RET); // Resume
	std::vector<TimedKey> recording;
	press(recording, 11800, F9);
	// Slot 0 saved from the menu before the recording, loaded from it
	// while recording: the load comes where the recording's frame had it.
	std::vector<TimedKey> menuLoad;
	for (const std::pair<uint32, uint16> &k : std::vector<std::pair<uint32, uint16>>{{8500, F1},
	                                                                                 {8600, DOWN},
	                                                                                 {8700, RET},
	                                                                                 {8800, RET},
	                                                                                 {10200, F1},
	                                                                                 {10300, DOWN},
	                                                                                 {10400, DOWN},
	                                                                                 {10600, RET},
	                                                                                 {10700, RET}}) {
		press(menuLoad, k.first, k.second);
	}
	const Case cases[] = {
	    {"the player's arrow and action during the replay",
	     {{13000, LEFT, true}, {13100, RET, true}, {13200, RET, false}, {13500, LEFT, false}},
	     true,
	     "Replay of orv.r00 ended"},
	    {"the menu opened and resumed during the replay", menuResumed, true, "Replay of orv.r00 ended"},
	    {"a recording running", recording, false, "No replay while recording"},
	    {"a load from the menu while recording", menuLoad, true, "Replay of orv.r00 ended"},
	};
	for (const Case &c : cases) {
		std::vector<TimedKey> keys = base;
		keys.insert(keys.end(), c.keys.begin(), c.keys.end());
		std::stable_sort(keys.begin(), keys.end(),
		                 [](const TimedKey &a, const TimedKey &b) { return a.atMs < b.atMs; });
		for (bool stepped : {false, true}) {
			SCOPED_TRACE(std::string(c.what) + (stepped ? ", stepped" : ", blocking"));
			const Played p = play(s_dataDir, keys, stepped);
			const auto said = [&](const char *text) {
				return std::find(p.messages.begin(), p.messages.end(), text) != p.messages.end();
			};
			EXPECT_TRUE(said("Recording orv.r00"));
			EXPECT_TRUE(said(c.said));
			ASSERT_GT(p.recordFrom, 0u);
			ASSERT_GT(p.recordTo, p.recordFrom);
			if (!c.replays) {
				EXPECT_EQ(p.replayFrom, 0u);
				EXPECT_FALSE(said("Replaying orv.r00"));
				continue;
			}
			EXPECT_TRUE(said("Replaying orv.r00"));
			ASSERT_GT(p.replayFrom, p.recordTo);
			const uint32 frames = p.recordTo - p.recordFrom;
			EXPECT_EQ(p.replayTo - p.replayFrom, frames) << "the replay ends where the recording did";
			ASSERT_GE(p.pageHashes.size(), p.replayFrom + frames);
			for (uint32 k = 1; k <= frames; ++k) {
				ASSERT_EQ(p.pageHashes[p.replayFrom + k - 1], p.pageHashes[p.recordFrom + k - 1])
				    << "frame " << k << " of " << frames;
			}
			// The recording walked the picture on: the frames compared differ.
			EXPECT_NE(p.pageHashes[p.recordFrom], p.pageHashes[p.recordTo - 1]);
		}
	}
}

TEST_F(FrontendStep, ARecordingFromTheStartReplaysFromTheGamesBeginning) {
	ASSERT_FALSE(s_dataDir.empty());
	// F9 before the first page: the recording has no starting state. The
	// title, the cave and a walk right; replayed from the menu, the game
	// goes back to its beginning and shows the same frames.
	std::vector<TimedKey> keys;
	press(keys, 0, F9);
	press(keys, 7200, RET);
	keys.push_back({8000, RIGHT, true});
	keys.push_back({9000, RIGHT, false});
	press(keys, 9500, F9);
	replayNewest(keys, 10000);
	quitFromMenu(keys, 22000);
	for (bool stepped : {false, true}) {
		SCOPED_TRACE(stepped ? "stepped" : "blocking");
		const Played p = play(s_dataDir, keys, stepped);
		EXPECT_EQ(p.recordFrom, 0u);
		ASSERT_GT(p.recordTo, 200u);
		ASSERT_GT(p.replayFrom, p.recordTo);
		EXPECT_EQ(p.replayTo - p.replayFrom, p.recordTo);
		ASSERT_GE(p.pageHashes.size(), p.replayFrom + p.recordTo);
		for (uint32 k = 1; k <= p.recordTo; ++k) {
			ASSERT_EQ(p.pageHashes[p.replayFrom + k - 1], p.pageHashes[k - 1]) << "frame " << k;
		}
		EXPECT_NE(p.pageHashes[p.replayFrom - 1], p.pageHashes[0]) << "the replay went back to the title";
		EXPECT_TRUE(std::find(p.messages.begin(), p.messages.end(), "Replay of orv.r00 ended") != p.messages.end());
	}
}

} // namespace

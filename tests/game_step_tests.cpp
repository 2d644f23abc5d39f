// SPDX-License-Identifier: MIT
// Stepped frames (Game::step, the browser's frame loop) against the blocking
// loop (Game::run's runFrame): the demo played both ways on the headless
// platform gives the same pages at the same virtual times, and the same sound,
// also while the rewind key steps back through the kept states.
#include "demo_fixture.h"
#include "rewind.h"

namespace {

// The headless platform noting the virtual clock at each page it shows.
struct TimedStub : HeadlessStub {
	std::vector<uint64_t> shownAt;
	void displayRect(uint16 x, uint16 y, uint16 w, uint16 h, const uint8 *buf, uint32 pitch) override {
		HeadlessStub::displayRect(x, y, w, h, buf, pitch);
		shownAt.push_back(nowMs());
	}
};

struct Played {
	std::vector<uint64_t> frameTimes; // the virtual clock at each page shown
	uint64_t hash = 0;
	uint32 frames = 0;
	std::string wav;
	bool pausedSeen = false; // a step came back with the game paused
};

// The host loop of a stepping platform: a turn, and the clock runs on
// whenever a turn showed nothing: by a millisecond, or while the game is
// paused by the 200 ms the blocking pause sleeps between two looks at the keys.
Played play(const std::string &dataDir, const std::string &script, uint32 maxFrames, bool stepped, bool rewind) {
	const std::string wavDir = testsupport::makeTempDir("orvstepwav");
	Played out;
	{
		TimedStub stub;
		std::string err;
		EXPECT_TRUE(stub.setInputScript(script, &err)) << err;
		stub.setWavPath((wavDir + "/out.wav").c_str());
		Game game(&stub, dataDir.c_str(), wavDir.c_str());
		Rewinder rewinder(&game);
		if (rewind) {
			game._frameHook = &rewinder;
		}
		stub.setFrameLimit(maxFrames);
		g_lastFrameTime = 0;
		game.start();
		game._logic._stepping = stepped;
		while (!stub._input.quit) {
			if (stepped) {
				if (game.step(1) == 0) {
					const bool paused = game._logic._stepState == Logic::STEP_PAUSED;
					out.pausedSeen |= paused;
					stub.sleep(paused ? 200 : 1);
				}
			} else {
				game.runFrame();
			}
		}
		out.frameTimes = stub.shownAt;
		out.hash = stub.frameHash();
		out.frames = stub.frameCount();
		game.stop();
	}
	out.wav = demo::readFile(wavDir + "/out.wav");
	testsupport::removeTree(wavDir);
	return out;
}

class GameStep : public ::testing::Test {
  protected:
	static void SetUpTestSuite() {
		s_dataDir = demo::buildDemo();
	}
	static std::string s_dataDir;
};
std::string GameStep::s_dataDir;

TEST_F(GameStep, SteppedFramesAreTheBlockingLoopsFramesAndSound) {
	ASSERT_FALSE(s_dataDir.empty());
	struct Case {
		const char *what;
		std::string script;
		uint32 frames;
		bool rewind; // the rewind hook installed
	};
	const Case cases[] = {
	    {"the playthrough", demo::readFile(std::string(ORV_SOURCE_DIR) + "/tests/demo/playthrough.txt"), 1200, false},
	    // A code typed on the code screen, a pause in the hall (the title and
	    // the cave take none), fast mode and the fast-forward key.
	    {"a code, a pause, fast mode and fast-forward",
	     "30 press action\n60 down right\n80 up right\n100 code\n110 char h\n114 char a\n118 char l\n"
	     "122 char l\n200 pause\n201 pause\n230 turbo\n300 turbo\n310 down fast\n360 up fast\n",
	     400, false},
	    // Rewind held in the cave and again back over the change from the
	    // title, each step a frame's time: the stepping host waits for it
	    // between its turns where the blocking loop sleeps.
	    {"rewinding",
	     "180 press action\n200 down right\n260 down rewind\n290 up rewind\n330 down rewind\n"
	     "420 up rewind\n",
	     500, true},
	};
	for (const Case &c : cases) {
		const Played blocking = play(s_dataDir, c.script, c.frames, false, c.rewind);
		const Played stepped = play(s_dataDir, c.script, c.frames, true, c.rewind);
		EXPECT_EQ(blocking.frames, c.frames) << c.what;
		EXPECT_EQ(stepped.frames, blocking.frames) << c.what;
		EXPECT_EQ(stepped.hash, blocking.hash) << c.what;
		EXPECT_EQ(stepped.frameTimes, blocking.frameTimes) << c.what;
		EXPECT_FALSE(blocking.wav.empty()) << c.what;
		EXPECT_TRUE(stepped.wav == blocking.wav) << c.what << ": the sound differs";
		EXPECT_EQ(stepped.pausedSeen, c.script.find("pause") != std::string::npos) << c.what;
	}
}

} // namespace

// SPDX-License-Identifier: MIT
// The Game's start-up, frame loop and shutdown, run on the headless platform
// over a tiny game directory written by the test.
#include "game.h"
#include "gamedir.h"
#include "child_process.h"
#include "commands.h"
#include "headlessstub.h"
#include "test_support.h"
#include "util.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// The test game's bytecode: every frame, fill page 0 with colour 1, or with
// colour 2 while the action button is held, show it, and yield.
const uint8 kBytecode[] = {
    0x00, 0xFF, 0x00, 0x01,             // 0x00 movConst v[0xFF] = 1 (20 ms a frame)
    0x0B, 0x00, 0x00,                   // 0x04 changePalette 0
    0x0E, 0x00, 0x01,                   // 0x07 fillPage 0, colour 1
    0x0A, 0x01, 0xFA, 0x01, 0x00, 0x13, // 0x0A condJmp v[0xFA] != 1 -> 0x13
    0x0E, 0x00, 0x02,                   // 0x10 fillPage 0, colour 2
    0x10, 0x00,                         // 0x13 updateDisplay 0
    0x06,                               // 0x15 break
    0x07, 0x00, 0x07,                   // 0x16 jmp 0x07
};

// Game part 16000 of the pausable game: ask for part 16002 (which runs kBytecode,
// and where the pause key holds the game), then idle.
const uint8 kSwitchTo16002[] = {
    0x19, 0x3E, 0x82, // 0x00 updateMemList 16002
    0x06,             // 0x03 break
    0x07, 0x00, 0x03, // 0x04 jmp 0x03
};

void setPart(std::vector<orvkit::CatalogueEntry> &entries, int first, const uint8 *code, size_t codeSize) {
	orvkit::CatalogueEntry &pal = entries[first];
	pal.type = 3;
	pal.data.assign(32 * 32, 0);
	pal.data[2] = 0x0F; // palette 0, colour 1: red
	pal.data[5] = 0xF0; // colour 2: green
	entries[first + 1].type = 4;
	entries[first + 1].data.assign(code, code + codeSize);
	entries[first + 2].type = 5;
	entries[first + 2].data.assign(16, 0);
}

// A game that never shows a page: every frame its one thread yields at once.
const uint8 kNeverDisplays[] = {
    0x06,             // 0x00 break
    0x07, 0x00, 0x00, // 0x01 jmp 0x00
};

// A game whose page shows whether the time-seed variable is 0x1234: colour 2
// if it is, colour 1 if not.
const uint8 kShowsTheSeed[] = {
    0x00, 0xFF, 0x00, 0x01,                   // 0x00 movConst v[0xFF] = 1
    0x0B, 0x00, 0x00,                         // 0x04 changePalette 0
    0x0E, 0x00, 0x01,                         // 0x07 fillPage 0, colour 1
    0x0A, 0x41, 0x3C, 0x12, 0x34, 0x00, 0x14, // 0x0A condJmp v[0x3C] != 0x1234 -> 0x14
    0x0E, 0x00, 0x02,                         // 0x11 fillPage 0, colour 2
    0x10, 0x00,                               // 0x14 updateDisplay 0
    0x06,                                     // 0x16 break
    0x07, 0x00, 0x07,                         // 0x17 jmp 0x07
};

// A thread that never yields: it shows a page and jumps back, for ever.
const uint8 kDisplaysWithoutYielding[] = {
    0x00, 0xFF, 0x00, 0x01, // 0x00 movConst v[0xFF] = 1
    0x0E, 0x00, 0x01,       // 0x04 fillPage 0, colour 1
    0x10, 0xFF,             // 0x07 updateDisplay 0xFF
    0x07, 0x00, 0x04,       // 0x09 jmp 0x04
};

// A thread that never yields nor displays.
const uint8 kLoopsWithoutDisplaying[] = {
    0x06,                   // 0x00 break
    0x03, 0x10, 0x00, 0x01, // 0x01 addConst v[0x10], 1
    0x07, 0x00, 0x01,       // 0x05 jmp 0x01
};

const uint8 kFillsWithoutDisplaying[] = {
    0x06,             // 0x00 break
    0x0E, 0x00, 0x00, // 0x01 fillPage 0, 0
    0x07, 0x00, 0x01, // 0x04 jmp 0x01
};

// Game part 16000 runs kBytecode (or the given code); with pausable, it moves
// on to part 16002 first.
std::string makeGameDir(bool pausable, const uint8 *code = kBytecode, size_t codeSize = sizeof(kBytecode)) {
	const std::string d = testsupport::makeTempDir("orv-game");
	if (d.empty()) {
		return "";
	}
	std::vector<orvkit::CatalogueEntry> entries(pausable ? 29 : 23);
	for (orvkit::CatalogueEntry &e : entries) {
		e.bank = 0; // never loaded unless set below
	}
	for (int i = 20; i < (int)entries.size(); ++i) {
		entries[i].bank = 1;
	}
	if (pausable) {
		setPart(entries, 20, kSwitchTo16002, sizeof(kSwitchTo16002));
		setPart(entries, 26, kBytecode, sizeof(kBytecode));
		entries[17].bank = 1; // the second shape set of part 16002
		entries[17].type = 5;
		entries[17].data.assign(16, 0);
	} else {
		setPart(entries, 20, code, codeSize);
	}
	std::string err;
	if (!orvkit::writeGameDirectory(d, entries, err)) {
		ADD_FAILURE() << err;
		return "";
	}
	return d;
}

// Records the platform calls that bracket a run.
class RecordingStub : public HeadlessStub {
  public:
	std::vector<std::string> calls;
	void init(const char *title) override {
		calls.push_back(std::string("init ") + title);
		HeadlessStub::init(title);
	}
	void destroy() override {
		calls.push_back("destroy");
		HeadlessStub::destroy();
	}
	void startAudio(AudioCallback cb, void *param) override {
		calls.push_back("startAudio");
		HeadlessStub::startAudio(cb, param);
	}
	void stopAudio() override {
		calls.push_back("stopAudio");
		HeadlessStub::stopAudio();
	}
	// Mutexes are named by creation order, so the log shows whose goes when.
	std::vector<void *> mutexes;
	void *createMutex() override {
		void *m = HeadlessStub::createMutex();
		mutexes.push_back(m);
		calls.push_back("createMutex " + std::to_string(mutexes.size()));
		return m;
	}
	void destroyMutex(void *m) override {
		for (size_t i = 0; i < mutexes.size(); ++i) {
			if (mutexes[i] == m) {
				calls.push_back("destroyMutex " + std::to_string(i + 1));
			}
		}
		HeadlessStub::destroyMutex(m);
	}
	void setPalette(uint8 s, uint8 n, const uint8 *buf) override {
		if (calls.empty() || calls.back() != "setPalette") {
			calls.push_back("setPalette");
		}
		HeadlessStub::setPalette(s, n, buf);
	}
};

class GameTest : public ::testing::Test {
  protected:
	static void SetUpTestSuite() {
		_dir = new std::string(makeGameDir(false));
	}
	static void TearDownTestSuite() {
		if (!_dir->empty()) {
			EXPECT_TRUE(testsupport::removeTree(*_dir)) << *_dir;
		}
		delete _dir;
	}
	void SetUp() override {
		ASSERT_FALSE(_dir->empty());
	}

	// Runs the game until the frame limit and returns the last page's first byte.
	static uint8 run(HeadlessStub &stub, uint32 frames, const char *script, const std::string *dir = 0) {
		if (script) {
			std::string err;
			EXPECT_TRUE(stub.setInputScript(script, &err)) << err;
		}
		stub.setFrameLimit(frames);
		// The frame pacing measures from the end of the last wait, a process-wide
		// time; each run here starts its own clock at 0.
		g_lastFrameTime = 0;
		const char *path = dir ? dir->c_str() : _dir->c_str();
		Game *game = new Game(&stub, path, _dir->c_str());
		game->run();
		delete game;
		return stub.lastPage()[0];
	}

	static std::string *_dir;
};

std::string *GameTest::_dir = 0;

} // namespace

TEST_F(GameTest, ConstructorStoresPathsAndStartsAtSlotZero) {
	HeadlessStub stub;
	const char *data = "some/dir";
	const char *save = "";
	Game game(&stub, data, save);
	EXPECT_EQ(&stub, game._system);
	EXPECT_EQ(data, game._dataPath); // the pointer itself, not a copy
	EXPECT_EQ(save, game._savePath);
	EXPECT_EQ(0, game._stateSlot);
	EXPECT_EQ(0u, stub.frameCount()); // nothing touched the platform
}

TEST_F(GameTest, RunBracketsThePlatformAndStopsAudioBeforeDestroy) {
	RecordingStub stub;
	run(stub, 3, 0);
	EXPECT_EQ(3u, stub.frameCount());
	// The mixer starts before the music player (mutex 1, then 2); at the end
	// the music player goes first, then the mixer stops audio and goes, and
	// the platform is destroyed last.
	const std::vector<std::string> expect = {"init Quenthar", "createMutex 1",  "startAudio",
	                                         "createMutex 2", "setPalette",     "destroyMutex 2",
	                                         "stopAudio",     "destroyMutex 1", "destroy"};
	EXPECT_EQ(expect, stub.calls);
}

TEST_F(GameTest, InputReachesTheScriptsOneFrameAfterItsFrame) {
	// The button goes down after the 3rd display and up after the 6th, so
	// frames 4 to 6 are drawn with it held.
	const char *script = "3 down action\n6 up action\n";
	struct Case {
		uint32 frames;
		uint8 firstByte;
	};
	const Case cases[] = {{3, 0x11}, {4, 0x22}, {6, 0x22}, {7, 0x11}};
	for (const Case &c : cases) {
		HeadlessStub stub;
		EXPECT_EQ(c.firstByte, run(stub, c.frames, script)) << c.frames << " frames";
		EXPECT_EQ(c.frames, stub.frameCount());
	}
}

TEST_F(GameTest, FramesArePacedByTheScriptOnTheVirtualClock) {
	HeadlessStub stub;
	run(stub, 10, 0);
	// v[0xFF] = 1: each display waits until 20 ms have passed since the last wait.
	EXPECT_GE(stub.nowMs(), 180u);
	EXPECT_LE(stub.nowMs(), 200u);
	// Palette 0, colour 1 is red 15 -> 63 in six bits.
	EXPECT_EQ(63, stub.palette()[3]);
	EXPECT_EQ(0, stub.palette()[4]);
}

TEST_F(GameTest, SameScriptTwiceGivesTheSameHash) {
	const char *script = "2 press action\n5 down action\n8 up action\n";
	HeadlessStub a, b, c;
	run(a, 12, script);
	run(b, 12, script);
	run(c, 12, "2 press action\n");
	EXPECT_EQ(a.frameHash(), b.frameHash());
	EXPECT_NE(a.frameHash(), c.frameHash());
}

TEST_F(GameTest, QuitFromTheScriptEndsTheLoop) {
	HeadlessStub stub;
	run(stub, 0, "5 quit\n");
	// The quit lands in the 6th frame's event draining; the first live thread
	// still runs its slice (and shows its page), then the loop ends.
	EXPECT_EQ(6u, stub.frameCount());
}

TEST_F(GameTest, PauseHoldsTheGameUntilTheNextPauseInTheScript) {
	const std::string dir = makeGameDir(true);
	ASSERT_FALSE(dir.empty());
	// The pause lands after the 2nd display and holds the 3rd; the wait takes
	// "5 down action", then "9 pause" ends it. The 3rd page was filled before
	// the button was seen; the 4th shows it. The wait polled three times and
	// slept 200 ms after each poll.
	const char *script = "2 pause\n5 down action\n9 pause\n";
	struct Case {
		uint32 frames;
		uint8 firstByte;
		uint64_t minMs;
	};
	const Case cases[] = {{2, 0x11, 0}, {3, 0x11, 600}, {4, 0x22, 600}};
	for (const Case &c : cases) {
		HeadlessStub stub;
		EXPECT_EQ(c.firstByte, run(stub, c.frames, script, &dir)) << c.frames << " frames";
		EXPECT_GE(stub.nowMs(), c.minMs) << c.frames << " frames";
		EXPECT_LT(stub.nowMs(), c.minMs + 100) << c.frames << " frames";
	}
	std::string cmd = "rm -rf '" + dir + "'";
	EXPECT_EQ(0, system(cmd.c_str()));
}

TEST(GameDeathTest, MissingCatalogueIsFatal) {
	EXPECT_EXIT(
	    {
		    HeadlessStub stub;
		    Game game(&stub, "/nonexistent-game-dir", ".");
		    game.run();
	    },
	    ::testing::ExitedWithCode(255), "ERROR: Resource::readEntries\\(\\) unable to open 'memlist.bin' file\n!");
}

namespace {

// Runs orvkit play in-process; returns its status and what it printed.
int play(std::vector<std::string> args, std::string *out, std::string *err) {
	std::vector<char *> argv;
	for (std::string &a : args) {
		argv.push_back(&a[0]);
	}
	const uint16 mask = g_debugMask;
	g_lastFrameTime = 0;
	testing::internal::CaptureStdout();
	testsupport::captureStderr();
	const int rc = orvkit::cmdPlay((int)argv.size(), argv.data());
	*out = testing::internal::GetCapturedStdout();
	*err = testsupport::capturedStderr();
	g_debugMask = mask;
	return rc;
}

} // namespace

TEST_F(GameTest, PlayRejectsBadUsage) {
	const std::vector<std::vector<std::string>> cases = {
	    {},
	    {"--frames", "3"},
	    {*_dir, "--frames"},
	    {*_dir, "--frames", "0"},
	    {*_dir, "--frames", "-4"},
	    {*_dir, "--frames", "12x"},
	    {*_dir, "--debug", "0x10000"},
	    {*_dir, "--idle-limit", "many"},
	    {*_dir, "--seed", "65536"},
	    {*_dir, "--seed", "-1"},
	    {"-v", *_dir},
	    {*_dir, "--frames", "0x"},
	    {*_dir, "--frames", " 3"},
	    {*_dir, "--frames", "99999999999"},
	    {*_dir, "--colour", "1"},
	    {*_dir, *_dir},
	};
	for (const std::vector<std::string> &args : cases) {
		std::string out, err;
		EXPECT_EQ(2, play(args, &out, &err)) << testing::PrintToString(args);
		EXPECT_NE(std::string::npos, err.find("Usage: orvkit play DIR")) << testing::PrintToString(args);
		EXPECT_EQ("", out);
	}
	std::string out, err;
	EXPECT_EQ(0, play({"--help"}, &out, &err));
	EXPECT_EQ(0u, out.find("Usage: orvkit play DIR"));
}

TEST_F(GameTest, PlayPrintsFramesAndTheHashOfTheSameRunAsTheStub) {
	const std::string script = *_dir + "/keys.txt";
	FILE *fp = fopen(script.c_str(), "w");
	ASSERT_NE(nullptr, fp);
	fputs("# hold the button for two frames\n2 down action\n4 up action\n", fp);
	fclose(fp);
	const std::string pngs = *_dir + "/frames";
	const std::string wav = *_dir + "/sound.wav";
	std::string out, err;
	ASSERT_EQ(0, play({*_dir, "--frames", "6", "--input", script, "--png-dir", pngs, "--wav", wav, "--savepath", *_dir},
	                  &out, &err))
	    << err;
	HeadlessStub stub;
	run(stub, 6, "2 down action\n4 up action\n");
	char expect[64];
	snprintf(expect, sizeof(expect), "frames 6 hash %016llx\n", (unsigned long long)stub.frameHash());
	EXPECT_EQ(expect, out);
	EXPECT_EQ("", err);
	EXPECT_EQ(0, access((pngs + "/frame-000006.png").c_str(), F_OK));
	EXPECT_NE(0, access((pngs + "/frame-000007.png").c_str(), F_OK));
	FILE *w = fopen(wav.c_str(), "rb");
	ASSERT_NE(nullptr, w);
	fseek(w, 0, SEEK_END);
	// 44-byte header, then one byte per sample of the run's virtual time.
	EXPECT_EQ(44 + (long)(stub.nowMs() * 441 / 10), ftell(w));
	fclose(w);
}

TEST_F(GameTest, PlayCountsAreDecimalOrHex) {
	// A leading zero is still decimal: "010" is ten frames, not eight.
	const char *const counts[] = {"10", "010", "0xA", "0x0a"};
	for (const char *count : counts) {
		std::string out, err;
		EXPECT_EQ(0, play({*_dir, "--frames", count}, &out, &err)) << count << ": " << err;
		EXPECT_EQ(0u, out.find("frames 10 hash ")) << count << ": " << out;
	}
}

TEST_F(GameTest, PlayReportsABadInputScript) {
	const std::string script = *_dir + "/bad.txt";
	FILE *fp = fopen(script.c_str(), "w");
	ASSERT_NE(nullptr, fp);
	fputs("1 press action\n2 hop\n", fp);
	fclose(fp);
	std::string out, err;
	EXPECT_EQ(1, play({*_dir, "--input", script}, &out, &err));
	EXPECT_EQ("orvkit play: " + script + ":2: unknown action 'hop'\n", err);
	// A NUL byte does not end the script early: it is an error of its line.
	fp = fopen(script.c_str(), "w");
	ASSERT_NE(nullptr, fp);
	fwrite("1 press action\n2 quit\0\n", 1, 23, fp);
	fclose(fp);
	EXPECT_EQ(1, play({*_dir, "--input", script}, &out, &err));
	EXPECT_EQ("orvkit play: " + script + ":2: a NUL byte\n", err);
	EXPECT_EQ(1, play({*_dir, "--input", *_dir + "/missing.txt"}, &out, &err));
	EXPECT_EQ("orvkit play: cannot open '" + *_dir + "/missing.txt': No such file or directory\n", err);
	EXPECT_EQ(1, play({*_dir, "--input", *_dir}, &out, &err));
	EXPECT_EQ("orvkit play: '" + *_dir + "' is a directory, not a file\n", err);
	EXPECT_EQ("", out);
}

// A script without a quit (a recording cut short) ends its replay 500
// frames after its last event instead of running for ever; a quit or
// --frames decides where there is one.
TEST_F(GameTest, AScriptWithoutAQuitEndsAfterItsLastEventAndATail) {
	struct Case {
		const char *script;
		std::vector<std::string> extra;
		const char *frames; // the closing line's start
	};
	const Case cases[] = {
	    {"10 press action\n", {}, "frames 511 hash "}, // the release at 11 is the last event
	    {"# only a comment\n", {}, "frames 500 hash "},
	    {"10 press action\n30 quit\n", {}, "frames 31 hash "},
	    {"10 press action\n", {"--frames", "20"}, "frames 20 hash "},
	};
	const std::string script = *_dir + "/cut.txt";
	for (const Case &c : cases) {
		FILE *fp = fopen(script.c_str(), "w");
		ASSERT_NE(nullptr, fp);
		fputs(c.script, fp);
		fclose(fp);
		const ChildResult r = runInChild(
		    [&] {
			    std::vector<std::string> args = {*_dir, "--input", script};
			    args.insert(args.end(), c.extra.begin(), c.extra.end());
			    std::string out, err;
			    const int rc = play(args, &out, &err);
			    fprintf(stderr, "%s", out.c_str());
			    return rc;
		    },
		    60);
		EXPECT_FALSE(r.timedOut) << c.script;
		EXPECT_EQ(0, r.status) << c.script;
		EXPECT_EQ(0u, r.err.find(c.frames)) << c.script << r.err;
	}
}

// The WAV and the frames are written only as regular files of their own: a
// FIFO or a planted link at --wav is refused before the run (without
// waiting for a reader), and a link where a frame goes is not written
// through (the run reports the failed frame).
TEST_F(GameTest, PlayWritesNoOutputThroughALinkOrIntoAFifo) {
	const std::string target = *_dir + "/target.txt";
	FILE *fp = fopen(target.c_str(), "w");
	ASSERT_NE(nullptr, fp);
	fputs("mine\n", fp);
	fclose(fp);
	const std::string fifo = *_dir + "/fifo.wav", link = *_dir + "/link.wav";
	ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
	ASSERT_EQ(0, symlink(target.c_str(), link.c_str()));
	const std::string frames = *_dir + "/frames";
	ASSERT_EQ(0, mkdir(frames.c_str(), 0777));
	ASSERT_EQ(0, symlink(target.c_str(), (frames + "/frame-000001.png").c_str()));
	struct Case {
		std::vector<std::string> args;
		const char *message;
	};
	const Case cases[] = {
	    {{"--wav", fifo}, "it is a link, FIFO or device, not a regular file"},
	    {{"--wav", link}, "it is a link, FIFO or device, not a regular file"},
	    {{"--png-dir", frames}, "writing the frames or the sound failed"},
	};
	for (const Case &c : cases) {
		const ChildResult r = runInChild(
		    [&] {
			    std::vector<std::string> args = {*_dir, "--frames", "3"};
			    args.insert(args.end(), c.args.begin(), c.args.end());
			    std::string out, err;
			    const int rc = play(args, &out, &err);
			    fprintf(stderr, "%s", err.c_str());
			    return rc;
		    },
		    20);
		EXPECT_FALSE(r.timedOut) << c.args[1];
		EXPECT_EQ(1, r.status) << c.args[1];
		EXPECT_NE(std::string::npos, r.err.find(c.message)) << r.err;
	}
	fp = fopen(target.c_str(), "r");
	ASSERT_NE(nullptr, fp);
	char line[16] = "";
	EXPECT_NE(nullptr, fgets(line, sizeof(line), fp));
	fclose(fp);
	EXPECT_STREQ("mine\n", line);
}

TEST_F(GameTest, PlayRefusesADataPathThatIsNoDirectory) {
	std::string out, err;
	EXPECT_EQ(1, play({*_dir + "/memlist.bin", "--frames", "1"}, &out, &err));
	EXPECT_EQ("orvkit play: '" + *_dir + "/memlist.bin' is not a directory\n", err);
	EXPECT_EQ(1, play({*_dir, "--frames", "1", "--png-dir", *_dir + "/memlist.bin"}, &out, &err));
	EXPECT_EQ("orvkit play: '" + *_dir + "/memlist.bin' is not a directory\n", err);
	EXPECT_EQ("", out);
}

TEST(GamePlay, SeedSetsTheTimeSeedVariableAndDefaultsToZero) {
	const std::string dir = makeGameDir(false, kShowsTheSeed, sizeof(kShowsTheSeed));
	ASSERT_FALSE(dir.empty());
	struct Case {
		std::vector<std::string> seedArgs;
		bool showsSeed; // the page shows that v0x3C is 0x1234
	};
	const Case cases[] = {
	    {{}, false},
	    {{"--seed", "0"}, false},
	    {{"--seed", "4660"}, true},
	    {{"--seed", "0x1234"}, true},
	    {{"--seed", "4661"}, false},
	};
	// The reference hashes: the same game on the stub with the variable at 0 and at 0x1234.
	std::string hashOf[2];
	for (int i = 0; i < 2; ++i) {
		HeadlessStub stub;
		stub.setTimeSeed(i ? 0x1234 : 0);
		stub.setFrameLimit(3);
		g_lastFrameTime = 0;
		Game game(&stub, dir.c_str(), dir.c_str());
		game.run();
		char line[64];
		snprintf(line, sizeof(line), "frames 3 hash %016llx\n", (unsigned long long)stub.frameHash());
		hashOf[i] = line;
	}
	ASSERT_NE(hashOf[0], hashOf[1]);
	for (const Case &c : cases) {
		std::vector<std::string> args = {dir, "--frames", "3"};
		args.insert(args.end(), c.seedArgs.begin(), c.seedArgs.end());
		std::string out, err;
		EXPECT_EQ(0, play(args, &out, &err)) << testing::PrintToString(args) << err;
		EXPECT_EQ(hashOf[c.showsSeed ? 1 : 0], out) << testing::PrintToString(args);
	}
	std::string cmd = "rm -rf '" + dir + "'";
	EXPECT_EQ(0, system(cmd.c_str()));
}

TEST(GamePlay, FrameLimitEndsASliceThatNeverYields) {
	const std::string dir = makeGameDir(false, kDisplaysWithoutYielding, sizeof(kDisplaysWithoutYielding));
	ASSERT_FALSE(dir.empty());
	std::string out, err;
	EXPECT_EQ(0, play({dir, "--frames", "10"}, &out, &err)) << err;
	EXPECT_EQ(0u, out.find("frames 10 hash ")) << out;
	EXPECT_EQ("", err);
	std::string cmd = "rm -rf '" + dir + "'";
	EXPECT_EQ(0, system(cmd.c_str()));
}

TEST(GamePlayDeathTest, ASliceThatRunsPastItsBudgetIsFatal) {
	const std::string dir = makeGameDir(false, kLoopsWithoutDisplaying, sizeof(kLoopsWithoutDisplaying));
	ASSERT_FALSE(dir.empty());
	// The loop's first instruction after the yield is at 0x1; 2^24 instructions later
	// (a whole number of 2-instruction rounds after the first one) it is at 0x1 again.
	std::string arg = dir;
	char *argv[] = {&arg[0]};
	EXPECT_EXIT(orvkit::cmdPlay(1, argv), ::testing::ExitedWithCode(255),
	            "ERROR: Logic::executeScript\\(\\) ec=0xFFC thread 0 ran past its budget of 16777216 instructions "
	            "without a display or a yield, at 0x5!");
	std::string cmd = "rm -rf '" + dir + "'";
	EXPECT_EQ(0, system(cmd.c_str()));
}

// Page fills take 1024 of the budget each, so a loop of them ends after
// 16,368 rounds at the fill (0x1), not after 2^24 instructions at the jump
// (0x4): a loop of loads or fills would otherwise run for hours.
TEST(GamePlayDeathTest, HeavyInstructionsTakeMoreOfTheBudget) {
	const std::string dir = makeGameDir(false, kFillsWithoutDisplaying, sizeof(kFillsWithoutDisplaying));
	ASSERT_FALSE(dir.empty());
	std::string arg = dir;
	char *argv[] = {&arg[0]};
	EXPECT_EXIT(orvkit::cmdPlay(1, argv), ::testing::ExitedWithCode(255),
	            "ec=0xFFC thread 0 ran past its budget of 16777216 instructions without a display or a yield, at 0x1!");
	std::string cmd = "rm -rf '" + dir + "'";
	EXPECT_EQ(0, system(cmd.c_str()));
}

TEST(GamePlay, AGameThatNeverShowsAPageStopsAtTheIdleLimit) {
	const std::string dir = makeGameDir(false, kNeverDisplays, sizeof(kNeverDisplays));
	ASSERT_FALSE(dir.empty());
	std::string out, err;
	EXPECT_EQ(1, play({dir, "--idle-limit", "500"}, &out, &err));
	EXPECT_EQ(0u, out.find("frames 0 hash "));
	EXPECT_NE(std::string::npos,
	          err.find("WARNING: HeadlessStub::pollEvents() no page displayed in 500 polls, quitting!\n"))
	    << err;
	EXPECT_NE(std::string::npos, err.find("orvkit play: stopped after 500 frames in a row without a page shown\n"))
	    << err;
	// The default limit ends such a run as well; a game that shows pages is
	// never stopped by it.
	EXPECT_EQ(1, play({dir}, &out, &err));
	EXPECT_EQ(0u, out.find("frames 0 hash "));
	std::string cmd = "rm -rf '" + dir + "'";
	EXPECT_EQ(0, system(cmd.c_str()));
}

// SPDX-License-Identifier: MIT
// The window's input recorder: the script it writes, read back by the parser.
#include "recorder.h"

#include "child_process.h"
#include "recording_model.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using recordingmodel::readFile;

// The replay command quotes a path only when a shell would split or expand
// it, so that a save path with a space (or a quote) replays as written.
TEST(Recorder, ReplayCommandQuotesPathsForTheShell) {
	struct Case {
		const char *data, *save, *state;
		std::string command;
	};
	const Case cases[] = {
	    {"/g/demo", "/s", 0, "orvkit play /g/demo --savepath /s --input /s/orv.r02 --seed 7"},
	    {"/g/my game", "/s/my saves", 0,
	     "orvkit play '/g/my game' --savepath '/s/my saves' --input '/s/my saves/orv.r02' --seed 7"},
	    {"/g/it's", "/s/$HOME", 0,
	     "orvkit play '/g/it'\\''s' --savepath '/s/$HOME' --input '/s/$HOME/orv.r02' --seed 7"},
	    {"/g/demo", "/s/my saves", "orv.r02.state",
	     "orvkit play /g/demo --savepath '/s/my saves' --state '/s/my saves/orv.r02.state' --input '/s/my "
	     "saves/orv.r02' --seed 7"},
	};
	for (const Case &c : cases) {
		const std::string cmd = Recorder::replayCommand(c.data, c.save, "orv.r02", 7, c.state);
		EXPECT_EQ(c.command, cmd);
		// A shell splits it back into the words it was made of.
		const std::string words = "set -- " + cmd.substr(7) + "; for a; do printf '[%s]' \"$a\"; done";
		std::string quoted;
		for (const char ch : words) {
			quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
		}
		FILE *p = popen(("sh -c '" + quoted + "'").c_str(), "r");
		ASSERT_NE(nullptr, p);
		std::string got;
		char buf[512];
		size_t n;
		while ((n = fread(buf, 1, sizeof(buf), p)) > 0) {
			got.append(buf, n);
		}
		pclose(p);
		const std::string state = c.state ? "[--state][" + std::string(c.save) + "/" + c.state + "]" : "";
		EXPECT_EQ("[play][" + std::string(c.data) + "][--savepath][" + c.save + "]" + state + "[--input][" + c.save +
		              "/orv.r02][--seed][7]",
		          got);
	}
}

class RecorderTest : public ::testing::Test {
  protected:
	const testsupport::TempDir _tmp{"orvrec"};
	const std::string _dir = _tmp.path;
	const std::string _path = _dir + "/orv.r03";
};

} // namespace

TEST_F(RecorderTest, FromTheStartFramesAreTheWindowsDisplays) {
	Recorder r;
	ASSERT_TRUE(r.start(_path.c_str(), "orvkit play G --input orv.r03", 0, 0));
	r.beginPoll(0, false);
	r.event(InputScript::EV_DOWN, InputScript::KEY_RIGHT);
	r.beginPoll(5, false);
	r.event(InputScript::EV_UP, InputScript::KEY_RIGHT);
	r.event(InputScript::EV_CHAR, 's');
	r.event(InputScript::EV_CHAR, 20); // an arrow's character: not in the script's alphabet
	r.comment("orv-shot-0001.png shows frame 5");
	r.beginPoll(9, false);
	ASSERT_TRUE(r.stop());
	EXPECT_FALSE(r.recording());
	EXPECT_EQ("# orvkit play G --input orv.r03\n"
	          "0 down right\n"
	          "5 up right\n"
	          "5 char s\n"
	          "# orv-shot-0001.png shows frame 5\n"
	          "9 quit\n",
	          readFile(_path));
}

TEST_F(RecorderTest, FromTheMiddleTheReplayStartsFromTheStateBesideIt) {
	Recorder r;
	// Started after 100 displays with right and action held: the replay
	// starts from the state saved then (--state), its display 1 the window's
	// display 101.
	const uint8 held = (1 << InputScript::KEY_RIGHT) | (1 << InputScript::KEY_ACTION);
	ASSERT_TRUE(r.start(_path.c_str(), "cmd", 100, held));
	EXPECT_EQ(0u, r.replayFrame(100));
	EXPECT_EQ(1u, r.replayFrame(101));
	r.beginPoll(104, false);
	r.event(InputScript::EV_PAUSE, 0);
	// The pause holds the game: no display, and the wait's polls with
	// something in them each start with a `poll` line, its empty ones leave
	// nothing.
	r.beginPoll(104, true);
	r.beginPoll(104, true);
	r.event(InputScript::EV_DOWN, InputScript::KEY_LEFT);
	r.beginPoll(104, true);
	r.beginPoll(104, true);
	r.event(InputScript::EV_PAUSE, 0);
	// The first poll after the pause has the frame of its display.
	r.beginPoll(105, false);
	r.event(InputScript::EV_UP, InputScript::KEY_ACTION);
	r.beginPoll(110, false);
	r.event(InputScript::EV_QUIT, 0);
	ASSERT_TRUE(r.stop());
	const std::string text = readFile(_path);
	EXPECT_EQ("# cmd\n"
	          "# Recorded from the middle of a run: the replay starts from the state\n"
	          "# saved beside it at the start (--state).\n"
	          "0 down right\n"
	          "0 down action\n"
	          "4 pause\n"
	          "4 poll\n"
	          "4 down left\n"
	          "4 poll\n"
	          "4 pause\n"
	          "5 up action\n"
	          "10 quit\n",
	          text);
	std::vector<InputScript::Event> events;
	std::string err;
	EXPECT_TRUE(InputScript::parse(text.c_str(), "orv.r03", events, &err)) << err;
	EXPECT_EQ(9u, events.size());
}

// A recording replays the input the player gave, at the polls that took it:
// the model game sees the same in the replay as in the recorded run.
TEST_F(RecorderTest, TheReplaySeesWhatTheRecordedRunSaw) {
	typedef InputScript S;
	const S::Event pause = {0, S::EV_PAUSE, 0};
	const S::Event leftDown = {0, S::EV_DOWN, S::KEY_LEFT}, leftUp = {0, S::EV_UP, S::KEY_LEFT};
	const S::Event rightDown = {0, S::EV_DOWN, S::KEY_RIGHT}, rightUp = {0, S::EV_UP, S::KEY_RIGHT};
	const S::Event charA = {0, S::EV_CHAR, 'a'}, charK = {0, S::EV_CHAR, 'k'};
	const S::Event code = {0, S::EV_CODE, 0}, save = {0, S::EV_SAVE, 0}, slotUp = {0, S::EV_SLOT, 1};
	struct Case {
		const char *what;
		std::vector<uint8> pages; // per frame, in turn
		std::vector<recordingmodel::PollEvents> polls;
	};
	const Case cases[] = {
	    // Several wait polls with keys, then keys in the first polls after
	    // the wait: they must neither join the wait's last group nor come
	    // before it.
	    {"keys in a long pause and right after it",
	     {1},
	     {{}, {pause}, {}, {leftDown}, {rightDown}, {}, {pause}, {leftUp}, {rightUp}, {charA}}},
	    {"a pause ended at the wait's first poll", {1}, {{}, {pause}, {pause}, {leftDown}, {leftUp}}},
	    {"two pauses in a row", {1}, {{pause}, {charK}, {pause}, {pause}, {}, {}, {pause}, {rightDown}, {slotUp}}},
	    {"the code key and a save in a pause", {1}, {{pause}, {code}, {save, slotUp}, {pause}, {charK}}},
	    // Frames that display no page poll again at the same frame number.
	    {"frames without a page", {1, 0, 0}, {{leftDown}, {}, {rightDown}, {leftUp}, {}, {}, {rightUp}}},
	    {"a pause taken frames after its key", {0, 0, 1}, {{pause}, {leftDown}, {}, {charA}, {}, {pause}, {leftUp}}},
	};
	for (const Case &c : cases) {
		const recordingmodel::Outcome out = recordingmodel::recordAndReplay(_path, c.pages, c.polls);
		ASSERT_TRUE(out.recorded) << c.what;
		ASSERT_TRUE(out.parsed) << c.what << ": " << out.error;
		EXPECT_EQ(out.live, out.replayed) << c.what << ", the recording:\n" << out.recording;
		EXPECT_NE(std::string::npos, out.live.find("quit 1")) << c.what;
	}
}

TEST_F(RecorderTest, AFileThatCannotBeCreatedStartsNothing) {
	Recorder r;
	EXPECT_FALSE(r.start((_dir + "/missing/orv.r00").c_str(), "cmd", 0, 0));
	EXPECT_FALSE(r.recording());
	r.event(InputScript::EV_SAVE, 0); // ignored
	EXPECT_TRUE(r.stop());
}

// A FIFO or a planted link at the recording's name is replaced by the new
// recording, never opened or written through; and the recording is on disk
// line by line as it goes, so a crash (kill -9) keeps what was recorded.
TEST_F(RecorderTest, ALinkOrFifoAtTheNameIsReplacedAndLinesGoOutAtOnce) {
	const std::string target = _dir + "/target.txt";
	FILE *fp = fopen(target.c_str(), "w");
	ASSERT_NE(nullptr, fp);
	fputs("mine\n", fp);
	fclose(fp);
	for (const bool fifo : {true, false}) {
		unlink(_path.c_str());
		ASSERT_EQ(0, fifo ? mkfifo(_path.c_str(), 0600) : symlink(target.c_str(), _path.c_str()));
		const ChildResult r = runInChild(
		    [&] {
			    Recorder rec;
			    if (!rec.start(_path.c_str(), "cmd", 0, 0)) {
				    return 1;
			    }
			    rec.beginPoll(3, false);
			    rec.event(InputScript::EV_DOWN, InputScript::KEY_LEFT);
			    // Killed while recording: nothing is closed or flushed by hand.
			    kill(getpid(), SIGKILL);
			    return 2;
		    },
		    10);
		EXPECT_FALSE(r.timedOut) << fifo;
		EXPECT_EQ(-1, r.status) << fifo << " (killed)";
		struct stat st;
		ASSERT_EQ(0, lstat(_path.c_str(), &st)) << fifo;
		EXPECT_TRUE(S_ISREG(st.st_mode)) << fifo;
		EXPECT_EQ("# cmd\n3 down left\n", readFile(_path)) << fifo;
		EXPECT_EQ("mine\n", readFile(target));
	}
}

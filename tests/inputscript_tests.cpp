// SPDX-License-Identifier: MIT
// The input-script parser on its own: text in, plain event list out.
#include "inputscript.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

typedef InputScript S;

// Turns events into text, so one string comparison checks their number, order and fields, and a
// mismatch prints readably. Kinds appear as their enum numbers: a pause at frame 3 gives "3:6:0 ".
// An empty list gives an empty string.
std::string describe(const std::vector<S::Event> &events) {
	std::string s;
	for (const S::Event &e : events) {
		s += std::to_string(e.frame) + ":" + std::to_string((int)e.kind) + ":" + std::to_string(e.arg) + " ";
	}
	return s;
}

// Lets a table row spell its expected events as a braced list. They go through describe() too, so
// both sides of a comparison have the same form.
std::string events(std::initializer_list<S::Event> list) {
	return describe(std::vector<S::Event>(list));
}

} // namespace

TEST(InputScript, GoodLinesGiveTheirEvents) {
	struct Case {
		const char *script;
		std::string events;
	};
	// A press stands for two events, down at its frame and up one frame later, which is why "2
	// press right" yields frames 2 and 3. Such a release is sorted in by its own frame: the one
	// from "1 press up" comes before a character that a later line gives for frame 2.
	const Case cases[] = {
	    {"", ""},
	    {"# only a comment\n\n   \t\n", ""},
	    {"0 down left   # held from the start\n", events({{0, S::EV_DOWN, S::KEY_LEFT}})},
	    {"7 up action\r\n", events({{7, S::EV_UP, S::KEY_ACTION}})},
	    {"2 press right", events({{2, S::EV_DOWN, S::KEY_RIGHT}, {3, S::EV_UP, S::KEY_RIGHT}})},
	    {"1 char k\n1 char space\n1 char backspace\n1 char return\n",
	     events({{1, S::EV_CHAR, 'k'}, {1, S::EV_CHAR, 32}, {1, S::EV_CHAR, 8}, {1, S::EV_CHAR, 13}})},
	    {"3 slot +2\n3 slot -127\n3 slot +0x7F\n",
	     events({{3, S::EV_SLOT, 2}, {3, S::EV_SLOT, -127}, {3, S::EV_SLOT, 127}})},
	    {"\t4\tsave\n5 load\n6 turbo\n7 pause\n8 code\n9 quit\n", events({{4, S::EV_SAVE, 0},
	                                                                      {5, S::EV_LOAD, 0},
	                                                                      {6, S::EV_TURBO, 0},
	                                                                      {7, S::EV_PAUSE, 0},
	                                                                      {8, S::EV_CODE, 0},
	                                                                      {9, S::EV_QUIT, 0}})},
	    // Frames in the number grammar: a leading zero is decimal, 0x is hex.
	    {"010 quit\n0x10 quit\n", events({{10, S::EV_QUIT, 0}, {16, S::EV_QUIT, 0}})},
	    // The last frame leaves room for the release of a press.
	    {"4294967294 quit\n", events({{4294967294u, S::EV_QUIT, 0}})},
	    // Sorted by frame; within a frame the script order holds.
	    {"4 quit\n1 press up\n1 char x\n2 char backspace", events({{1, S::EV_DOWN, S::KEY_UP},
	                                                               {1, S::EV_CHAR, 'x'},
	                                                               {2, S::EV_UP, S::KEY_UP},
	                                                               {2, S::EV_CHAR, 8},
	                                                               {4, S::EV_QUIT, 0}})},
	    // Several runs to merge, ties among them.
	    {"3 char a\n1 char b\n2 char c\n1 char d\n3 char e\n0 char f\n2 char g\n", events({{0, S::EV_CHAR, 'f'},
	                                                                                       {1, S::EV_CHAR, 'b'},
	                                                                                       {1, S::EV_CHAR, 'd'},
	                                                                                       {2, S::EV_CHAR, 'c'},
	                                                                                       {2, S::EV_CHAR, 'g'},
	                                                                                       {3, S::EV_CHAR, 'a'},
	                                                                                       {3, S::EV_CHAR, 'e'}})},
	};
	for (const Case &c : cases) {
		std::vector<S::Event> got;
		std::string err;
		// The error text is streamed after the parse has run, so a failing row prints the parser's
		// own message.
		EXPECT_TRUE(S::parse(c.script, "keys.txt", got, &err)) << c.script << ": " << err;
		EXPECT_EQ(c.events, describe(got)) << c.script;
	}
}

TEST(InputScript, BadLinesNameFileAndLine) {
	struct Case {
		// A std::string built with an explicit length can hold a NUL byte; a plain C string would
		// end there and the rows about NUL bytes would test nothing.
		std::string script;
		const char *message;
	};
	const Case cases[] = {
	    // A NUL byte does not end the script early, wherever it is.
	    {std::string("1 press action\n2 quit\0\n3 quit\n", 31), "keys.txt:2: a NUL byte"},
	    {std::string("1 press action\n\n# \0 in a comment\n", 33), "keys.txt:3: a NUL byte"},
	    {std::string("\0", 1), "keys.txt:1: a NUL byte"},
	    {"0 quit\nx quit\n", "keys.txt:2: bad frame number 'x'"},
	    {"-1 quit\n", "keys.txt:1: bad frame number '-1'"},
	    {"+1 quit\n", "keys.txt:1: bad frame number '+1'"},
	    {"1x quit\n", "keys.txt:1: bad frame number '1x'"},
	    {"0x quit\n", "keys.txt:1: bad frame number '0x'"},
	    {"4294967295 quit\n", "keys.txt:1: bad frame number '4294967295'"},
	    {"99999999999 quit\n", "keys.txt:1: bad frame number '99999999999'"},
	    {"5\n", "keys.txt:1: missing action"},
	    {"# c\n\n3 jump\n", "keys.txt:3: unknown action 'jump'"},
	    {"1 down\n", "keys.txt:1: 'down' needs a key: left, right, up, down or action"},
	    {"1 press fire\n", "keys.txt:1: 'press' needs a key: left, right, up, down or action"},
	    {"1 quit now\n", "keys.txt:1: 'quit' takes no argument"},
	    {"1 down left right\n", "keys.txt:1: unexpected 'right' after the action"},
	    {"1 slot 3\n", "keys.txt:1: 'slot' needs +N or -N with N below 128"},
	    {"1 slot +200\n", "keys.txt:1: 'slot' needs +N or -N with N below 128"},
	    {"1 slot -128\n", "keys.txt:1: 'slot' needs +N or -N with N below 128"},
	    {"1 slot +\n", "keys.txt:1: 'slot' needs +N or -N with N below 128"},
	    {"1 slot\n", "keys.txt:1: 'slot' needs +N or -N with N below 128"},
	    {"1 char\n", "keys.txt:1: 'char' needs a character"},
	    {"1 char ab\n", "keys.txt:1: 'char' takes one character or space, backspace, return, not 'ab'"},
	};
	for (const Case &c : cases) {
		// The list starts with an event in it, so finding it empty afterwards shows that a failed
		// parse clears what the caller passed in.
		std::vector<S::Event> got = {{0, S::EV_QUIT, 0}};
		std::string err;
		EXPECT_FALSE(S::parse(c.script, "keys.txt", got, &err)) << c.script;
		EXPECT_EQ(c.message, err) << c.script;
		// Good lines before the bad one leave nothing behind either: "0 quit" followed by "x quit"
		// gives no events.
		EXPECT_TRUE(got.empty()) << c.script;
	}
	// The message is optional.
	std::vector<S::Event> got;
	EXPECT_FALSE(S::parse("x\n", "keys.txt", got, nullptr));
}

// Every event the format can spell comes back from parse as itself; the
// characters it cannot spell are refused, not written wrongly.
TEST(InputScript, FormatWritesLinesThatParseReadsBack) {
	// There is no row for press: parse turns it into a down and an up, so format writes those two
	// as lines of their own kind.
	const struct {
		S::Event ev;
		const char *line;
	} rows[] = {
	    {{0, S::EV_DOWN, S::KEY_LEFT}, "0 down left\n"},
	    {{7, S::EV_UP, S::KEY_ACTION}, "7 up action\n"},
	    {{12, S::EV_CHAR, 's'}, "12 char s\n"},
	    {{12, S::EV_CHAR, 'Z'}, "12 char Z\n"},
	    {{3, S::EV_CHAR, 32}, "3 char space\n"},
	    {{3, S::EV_CHAR, 8}, "3 char backspace\n"},
	    {{3, S::EV_CHAR, 13}, "3 char return\n"},
	    {{4294967294u, S::EV_SAVE, 0}, "4294967294 save\n"},
	    {{1, S::EV_LOAD, 0}, "1 load\n"},
	    {{1, S::EV_TURBO, 0}, "1 turbo\n"},
	    {{1, S::EV_PAUSE, 0}, "1 pause\n"},
	    {{1, S::EV_CODE, 0}, "1 code\n"},
	    {{1, S::EV_QUIT, 0}, "1 quit\n"},
	    {{0, S::EV_SLOT, 12}, "0 slot +12\n"},
	    {{0, S::EV_SLOT, -1}, "0 slot -1\n"},
	    {{5, S::EV_POLL, 0}, "5 poll\n"},
	};
	for (const auto &row : rows) {
		char buf[64];
		// ASSERT rather than EXPECT, because the lines below read the buffer and mean nothing if
		// format failed.
		ASSERT_TRUE(S::format(row.ev, buf, sizeof(buf))) << row.line;
		EXPECT_STREQ(row.line, buf);
		std::vector<S::Event> back;
		std::string err;
		ASSERT_TRUE(S::parse(buf, "t", back, &err)) << err;
		// Compares the whole list, so a line that read back as two events would fail as well.
		EXPECT_EQ(events({row.ev}), describe(back)) << row.line;
	}
	// '#' would start a comment when read back; 20, 127 and 200 are not printable ASCII and have
	// no word such as "space". A slot step of 0 and key 9 are refused too.
	const S::Event refused[] = {{0, S::EV_CHAR, '#'}, {0, S::EV_CHAR, 20}, {0, S::EV_CHAR, 127},
	                            {0, S::EV_CHAR, 200}, {0, S::EV_SLOT, 0},  {0, S::EV_DOWN, 9}};
	for (const S::Event &ev : refused) {
		char buf[64];
		EXPECT_FALSE(S::format(ev, buf, sizeof(buf))) << ev.kind << " " << ev.arg;
	}
	// "100 save" with its newline and terminator takes 10 bytes. In 6 the call must fail rather
	// than hand back a cut line that might parse as something else.
	char tiny[6];
	EXPECT_FALSE(S::format({100, S::EV_SAVE, 0}, tiny, sizeof(tiny)));
}

// InputReplay hands out a script's events poll by poll: a `poll` line parts a
// frame's events between the polls at that frame, the first taking those
// before it; without `poll` lines a pause wait's later polls each take the
// next frame's group, whatever its number.
TEST(InputReplay, PollsTakeTheirGroups) {
	// One call of replay.poll(): the frame number passed in, whether the call comes from a pause
	// wait, and what it must hand out. The same frame may be polled several times in a row.
	struct Poll {
		uint32 displays;
		bool pauseWait;
		const char *got; // the events applied, as describe() gives them
	};
	struct Case {
		const char *what, *script;
		std::vector<Poll> polls;
	};
	// In the first case the second poll at frame 3 gets nothing, since it is no pause wait; the
	// next two are, and take frames 5 and 9 while the display count stays at 3. In the second,
	// three poll lines part frame 3 into four groups: a pause, nothing, down left, a pause. In the
	// third, frame 4 collects both groups left from frame 3 before its own event, in script order.
	const Case cases[] = {
	    {"a pause wait without poll lines",
	     "3 pause\n5 down right\n9 pause\n",
	     {{3, false, "3:6:0 "}, {3, false, ""}, {3, true, "5:0:1 "}, {3, true, "9:6:0 "}, {4, false, ""}}},
	    {"poll lines: one group per later poll at the frame, an empty one included",
	     "3 pause\n3 poll\n3 poll\n3 down left\n3 poll\n3 pause\n4 up left\n",
	     {{3, false, "3:6:0 "}, {3, false, ""}, {3, true, "3:0:0 "}, {3, true, "3:6:0 "}, {4, false, "4:1:0 "}}},
	    {"groups no poll took apply at the next frame's first poll",
	     "3 down left\n3 poll\n3 down right\n3 poll\n3 up left\n4 up right\n",
	     {{3, false, "3:0:0 "}, {4, false, "3:0:1 3:1:0 4:1:1 "}}},
	    {"a wait poll passes a poll line that starts a later frame's group",
	     "2 pause\n6 poll\n6 pause\n",
	     {{2, false, "2:6:0 "}, {2, true, "6:6:0 "}}},
	};
	for (const Case &c : cases) {
		// A replay remembers how far it has got, so a case starts with a new one and runs its
		// polls in the order listed.
		InputReplay replay;
		std::string err;
		ASSERT_TRUE(replay.load(c.script, "keys.txt", &err)) << c.what << ": " << err;
		for (size_t i = 0; i < c.polls.size(); ++i) {
			std::vector<S::Event> got;
			// The result is true even for a poll that hands out no events, so it does not tell
			// whether there were some; the callback's list does.
			EXPECT_TRUE(replay.poll(c.polls[i].displays, c.polls[i].pauseWait,
			                        [&got](const S::Event &ev) { got.push_back(ev); }));
			EXPECT_EQ(c.polls[i].got, describe(got)) << c.what << ", poll " << i;
		}
		// After the last poll no event may be left over, which catches a group that was held back
		// and never handed out.
		EXPECT_TRUE(replay.finished()) << c.what;
	}
}

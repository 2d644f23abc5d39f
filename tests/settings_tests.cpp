// SPDX-License-Identifier: MIT
// The window's settings file: parsing, its problems, and a round trip.
#include "settings.h"
#include "keynames.h"

#include "child_process.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace {

std::string describe(const Settings &s) {
	char buf[160];
	snprintf(buf, sizeof(buf), "fullscreen=%d scale=%d volume=%d mute=%d pad=%d/%d/%d", s.fullscreen, s.scale, s.volume,
	         s.muted, s.padAction, s.padCode, s.padPause);
	std::string out = buf;
	for (int i = 0; i < s.numOverlayVars; ++i) {
		snprintf(buf, sizeof(buf), "%s%02X", i ? "," : " overlay=", s.overlayVars[i]);
		out += buf;
	}
	return out;
}

} // namespace

TEST(Settings, DefaultsAreFullScreenAtOneTimesAndFullVolume) {
	const Settings s;
	EXPECT_EQ("fullscreen=1 scale=0 volume=100 mute=0 pad=0/1/2", describe(s));
}

TEST(Settings, ParseTakesEachKeyAndNamesEachBadLine) {
	const struct {
		const char *text;
		const char *expect;
		const char *problems;
	} rows[] = {
	    {"fullscreen = no\n", "fullscreen=0 scale=0 volume=100 mute=0 pad=0/1/2", ""},
	    {"  scale=3   # a comment\n", "fullscreen=1 scale=3 volume=100 mute=0 pad=0/1/2", ""},
	    {"scale = auto\r\n", "fullscreen=1 scale=0 volume=100 mute=0 pad=0/1/2", ""},
	    {"volume = 40\nmute = yes\n", "fullscreen=1 scale=0 volume=40 mute=1 pad=0/1/2", ""},
	    {"pad_action = 3\npad_code = 0x4\npad_pause = 31", "fullscreen=1 scale=0 volume=100 mute=0 pad=3/4/31", ""},
	    {"# only a comment\n\n", "fullscreen=1 scale=0 volume=100 mute=0 pad=0/1/2", ""},
	    {"scale = 17\n", "fullscreen=1 scale=0 volume=100 mute=0 pad=0/1/2",
	     "orv.cfg:1: scale takes 1 to 16 or auto, not '17'\n"},
	    {"scale = 7\n", "fullscreen=1 scale=7 volume=100 mute=0 pad=0/1/2", ""},
	    {"\nvolume = 45\n", "fullscreen=1 scale=0 volume=100 mute=0 pad=0/1/2",
	     "orv.cfg:2: volume takes 0 to 100 in steps of 10, not '45'\n"},
	    {"fullscreen = maybe\nmute = 1\n", "fullscreen=1 scale=0 volume=100 mute=0 pad=0/1/2",
	     "orv.cfg:1: fullscreen takes yes or no, not 'maybe'\norv.cfg:2: mute takes yes or no, not '1'\n"},
	    {"pad_code = 32\n", "fullscreen=1 scale=0 volume=100 mute=0 pad=0/1/2",
	     "orv.cfg:1: pad_code takes a button number from 0 to 31, not '32'\n"},
	    {"overlay_vars = 0x3c, 0xF7,16\n", "fullscreen=1 scale=0 volume=100 mute=0 pad=0/1/2 overlay=3C,F7,10", ""},
	    {"overlay_vars = 3\noverlay_vars =\n", "fullscreen=1 scale=0 volume=100 mute=0 pad=0/1/2", ""},
	    {"overlay_vars = 1, 2, 3, 4, 5, 6, 7, 8, 9\noverlay_vars = 0x100\noverlay_vars = 1,,2\n",
	     "fullscreen=1 scale=0 volume=100 mute=0 pad=0/1/2",
	     "orv.cfg:1: overlay_vars takes up to 8 variable numbers 0 to 255 separated by commas, not '1, 2, 3, 4, 5, 6, "
	     "7, 8, 9'\norv.cfg:2: overlay_vars takes up to 8 variable numbers 0 to 255 separated by commas, not "
	     "'0x100'\norv.cfg:3: overlay_vars takes up to 8 variable numbers 0 to 255 separated by commas, not "
	     "'1,,2'\n"},
	    {"colour = red\nscale 2\nscale = 2\n", "fullscreen=1 scale=2 volume=100 mute=0 pad=0/1/2",
	     "orv.cfg:1: unknown setting 'colour'\norv.cfg:2: expected 'key = value', not 'scale 2'\n"},
	};
	for (const auto &row : rows) {
		Settings s;
		std::string problems;
		s.parse(row.text, "orv.cfg", &problems);
		EXPECT_EQ(row.expect, describe(s)) << row.text;
		EXPECT_EQ(row.problems, problems) << row.text;
	}
}

TEST(Settings, FormatReadsBackAndSaveLoadRoundTrips) {
	Settings s;
	s.fullscreen = false;
	s.scale = 2;
	s.volume = 70;
	s.muted = true;
	s.padAction = 5;
	s.padCode = 6;
	s.padPause = 9;
	s.overlayVars[0] = 0x3C;
	s.overlayVars[1] = 0xFF;
	s.numOverlayVars = 2;
	Settings back;
	std::string problems;
	back.parse(s.format().c_str(), "orv.cfg", &problems);
	EXPECT_EQ("", problems);
	EXPECT_EQ(describe(s), describe(back));

	const testsupport::TempDir tmp("orvsettings");
	const char *dir = tmp.path.c_str();
	Settings loaded;
	EXPECT_FALSE(loaded.load(dir)); // no file yet: the defaults stay
	EXPECT_EQ(describe(Settings()), describe(loaded));
	ASSERT_TRUE(s.save(dir));
	EXPECT_TRUE(loaded.load(dir));
	EXPECT_EQ(describe(s), describe(loaded));
	const std::string path = std::string(dir) + "/orv.cfg";
	remove(path.c_str());
	rmdir(dir);
	EXPECT_FALSE(s.save("/nonexistent-dir/x"));
}

// A NUL byte does not end the file: its line is named, and the lines after
// it still count.
TEST(Settings, ANulByteIsAProblemOfItsLineAndTheRestIsRead) {
	Settings s;
	std::string problems;
	const char text[] = "volume = 40\nscale = 2\0junk\nmute = yes\n";
	s.parse(std::string(text, sizeof(text) - 1), "orv.cfg", &problems);
	EXPECT_EQ("orv.cfg:2: a NUL byte\n", problems);
	EXPECT_EQ(40, s.volume);
	EXPECT_TRUE(s.muted);
}

// orv.cfg is read only as a regular file (a FIFO there is refused at once,
// with a warning, and the defaults stay) and written beside and renamed: a
// link planted at the name is replaced, the file it names is not written,
// and a write that fails (the file size limit standing for a full disk)
// keeps the earlier settings.
TEST(Settings, FifosLinksAndFailedWritesLeaveEverythingElseAlone) {
	const testsupport::TempDir tmp("orvsettings");
	const std::string dir = tmp.path;
	const std::string path = dir + "/orv.cfg";
	ASSERT_EQ(0, mkfifo(path.c_str(), 0600));
	const ChildResult r = runInChild(
	    [&] {
		    Settings s;
		    return s.load(dir.c_str()) ? 1 : 0;
	    },
	    10);
	EXPECT_FALSE(r.timedOut);
	EXPECT_EQ(0, r.status);
	EXPECT_NE(std::string::npos, r.err.find("is not a regular file")) << r.err;
	unlink(path.c_str());

	const std::string target = dir + "/target.txt";
	FILE *fp = fopen(target.c_str(), "w");
	ASSERT_NE(nullptr, fp);
	fputs("mine\n", fp);
	fclose(fp);
	ASSERT_EQ(0, symlink(target.c_str(), path.c_str()));
	Settings s;
	s.volume = 30;
	ASSERT_TRUE(s.save(dir.c_str()));
	struct stat st;
	ASSERT_EQ(0, lstat(path.c_str(), &st));
	EXPECT_TRUE(S_ISREG(st.st_mode)) << "the link is replaced by the settings file";
	fp = fopen(target.c_str(), "r");
	ASSERT_NE(nullptr, fp);
	char line[16] = "";
	EXPECT_NE(nullptr, fgets(line, sizeof(line), fp));
	fclose(fp);
	EXPECT_STREQ("mine\n", line);

	const pid_t pid = fork();
	if (pid == 0) {
		signal(SIGXFSZ, SIG_IGN);
		struct rlimit rl = {16, 16};
		setrlimit(RLIMIT_FSIZE, &rl);
		freopen("/dev/null", "w", stderr);
		Settings other;
		other.volume = 90;
		_exit(other.save(dir.c_str()) ? 1 : 0);
	}
	int status = 0;
	ASSERT_EQ(pid, waitpid(pid, &status, 0));
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save fails";
	Settings back;
	EXPECT_TRUE(back.load(dir.c_str()));
	EXPECT_EQ(30, back.volume) << "the earlier settings are kept";
}

namespace {

// The keys of `c` as orv.cfg names them.
std::string keysOf(const KeyMap &map, PlayerCommand c) {
	char text[KeyMap::KEYS_TEXT_MAX];
	map.keysText(c, text, sizeof(text));
	return text;
}

} // namespace

// key_ lines bind keys by name: several to a line, any case, with
// modifiers; a key named for one command leaves the command that had it;
// unknown names are named at their line and left out, and a line of only
// unknown names keeps the command's keys.
TEST(Settings, KeyLinesBindKeysByName) {
	const struct {
		const char *text;
		PlayerCommand command;
		const char *keys;
		PlayerCommand other; // a second command the line changes, or CMD_NONE
		const char *otherKeys;
		const char *problems;
	} rows[] = {
	    {"", CMD_UP, "Up, Minus", CMD_FULLSCREEN, "Alt+Return", ""},
	    {"key_left = a\n", CMD_LEFT, "a", CMD_NONE, "", ""},
	    {"key_left = Left, A ,kp4\n", CMD_LEFT, "Left, a, KP4", CMD_NONE, "", ""},
	    {"key_fast_forward = shift+tab\n", CMD_FAST_FORWARD, "Shift+Tab", CMD_NONE, "", ""},
	    {"key_action = d\n", CMD_ACTION, "d", CMD_SAVE, "o", ""},
	    {"key_save = Ctrl+s, F8\nkey_load = Ctrl+l", CMD_SAVE, "Ctrl+s, F8", CMD_LOAD, "Ctrl+l", ""},
	    {"key_turbo =\n", CMD_TURBO, "", CMD_NONE, "", ""},
	    {"key_menu = F10  # the menu\n", CMD_MENU, "F10", CMD_NONE, "", ""},
	    // A later line takes a key from an earlier one.
	    {"key_right = x\nkey_left = x\n", CMD_RIGHT, "", CMD_LEFT, "x", ""},
	    {"key_up = w, Jump\n", CMD_UP, "w", CMD_NONE, "", "orv.cfg:1: key_up: unknown key 'Jump' (left out)\n"},
	    {"\nkey_up = Hyper+w, F99\n", CMD_UP, "Up, Minus", CMD_NONE, "",
	     "orv.cfg:2: key_up: unknown key 'Hyper+w', 'F99' (its keys stay as they were)\n"},
	    {"key_turbo = a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p, q, Foo, s\n", CMD_TURBO,
	     "a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p", CMD_LEFT, "Left",
	     "orv.cfg:1: key_turbo: unknown key 'Foo' (left out); a command takes 16 keys at most, 'q' and those after "
	     "it are left out\n"},
	    {"key_down = ,\n", CMD_DOWN, "Down", CMD_NONE, "",
	     "orv.cfg:1: key_down: unknown key '', '' (its keys stay as they were)\n"},
	    {"key_jump = j\nkey_volume-up = j\nkey_ = j\n", CMD_VOLUME_UP, "F6", CMD_NONE, "",
	     "orv.cfg:1: unknown setting 'key_jump'\norv.cfg:2: unknown setting 'key_volume-up'\norv.cfg:3: unknown "
	     "setting 'key_'\n"},
	};
	for (const auto &r : rows) {
		Settings s;
		std::string problems;
		s.parse(r.text, "orv.cfg", &problems);
		EXPECT_EQ(r.keys, keysOf(s.keys, r.command)) << r.text;
		if (r.other != CMD_NONE) {
			EXPECT_EQ(r.otherKeys, keysOf(s.keys, r.other)) << r.text;
		}
		EXPECT_EQ(r.problems, problems) << r.text;
	}
}

TEST(Settings, TheDefaultKeysAreTheKeyMapAndEveryCommandIsWrittenInOrder) {
	Settings s;
	std::string problems;
	s.parse("# nothing but a comment\n", "orv.cfg", &problems);
	EXPECT_TRUE(s.keys.sameAs(KeyMap()));
	const std::string text = Settings().format();
	// One line per command, in the order of the commands.
	size_t at = 0;
	for (int c = CMD_NONE + 1; c < CMD_COUNT; ++c) {
		const std::string name = "\n" + Settings::keySettingName((PlayerCommand)c) + " =";
		const size_t found = text.find(name, at);
		EXPECT_NE(std::string::npos, found) << name;
		at = found == std::string::npos ? at : found + 1;
	}
	EXPECT_NE(std::string::npos, text.find("\nkey_up = Up, Minus\n"));
	EXPECT_NE(std::string::npos, text.find("\nkey_code = Space, r\n"));
	EXPECT_NE(std::string::npos, text.find("\nkey_fullscreen = Alt+Return\n"));
	EXPECT_NE(std::string::npos, text.find("\nkey_fast_forward = Tab\n"));
	Settings back;
	back.parse(text, "orv.cfg", &problems);
	EXPECT_EQ("", problems);
	EXPECT_TRUE(back.keys.sameAs(KeyMap()));
}

// Rebound keys survive a save and a load, and so does what a key lets go of:
// Space, bound back to code entry, lets go of the action button again.
TEST(Settings, ReboundKeysRoundTrip) {
	Settings s;
	s.keys.unbindAll(CMD_LEFT);
	ASSERT_TRUE(s.keys.bind(CMD_LEFT, {'a', 0}));
	ASSERT_TRUE(s.keys.bind(CMD_LEFT, {KEYCODE_KP0 + 4, KEYMOD_SHIFT}));
	ASSERT_TRUE(s.keys.bind(CMD_ACTION, {'d', 0}));
	s.keys.unbindAll(CMD_MUTE);
	s.keys.unbindAll(CMD_CODE);
	ASSERT_TRUE(s.keys.bind(CMD_CODE, {'r', 0}));
	ASSERT_TRUE(s.keys.bind(CMD_CODE, {KEYCODE_SPACE, 0}));
	const testsupport::TempDir tmp("orvkeys");
	ASSERT_TRUE(s.save(tmp.path.c_str()));
	Settings back;
	ASSERT_TRUE(back.load(tmp.path.c_str()));
	EXPECT_TRUE(back.keys.sameAs(s.keys));
	EXPECT_EQ("a, Shift+KP4", keysOf(back.keys, CMD_LEFT));
	EXPECT_EQ("Return, Plus, d", keysOf(back.keys, CMD_ACTION));
	EXPECT_EQ("o", keysOf(back.keys, CMD_SAVE));
	EXPECT_EQ("", keysOf(back.keys, CMD_MUTE));
	EXPECT_EQ("r, Space", keysOf(back.keys, CMD_CODE));
	EXPECT_EQ(CMD_ACTION, back.keys.upRelease(KEYCODE_SPACE));
	EXPECT_EQ(s.format(), back.format());
}

// Every command with its sixteen keys at once still writes and reads back as
// itself; so does a file whose first commands hold many keys and whose later
// ones none, which reading passes through with the key map's keys still on
// the later commands.
TEST(Settings, AsManyKeysAsEveryCommandTakesRoundTrip) {
	for (int lastFull : {CMD_COUNT - 1, 8}) {
		Settings s;
		int n = 0;
		for (int c = CMD_NONE + 1; c < CMD_COUNT; ++c) {
			s.keys.unbindAll((PlayerCommand)c);
			for (int j = 0; c <= lastFull && j < KeyMap::MAX_KEYS_PER_COMMAND; ++j, ++n) {
				const KeyChord k = {KEY_NAMES[n % KEY_NAMES_SIZE].code, (uint8)(n / KEY_NAMES_SIZE)};
				ASSERT_TRUE(s.keys.bind((PlayerCommand)c, k)) << c << " " << j;
			}
		}
		KeyChord k[KeyMap::MAX_KEYS_PER_COMMAND + 1];
		EXPECT_EQ(KeyMap::MAX_KEYS_PER_COMMAND, s.keys.keysOf(CMD_LEFT, k, KeyMap::MAX_KEYS_PER_COMMAND + 1));
		Settings back;
		std::string problems;
		back.parse(s.format(), "orv.cfg", &problems);
		EXPECT_EQ("", problems);
		EXPECT_TRUE(back.keys.sameAs(s.keys)) << lastFull;
		EXPECT_EQ(s.format(), back.format());
	}
}

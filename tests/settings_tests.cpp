// The window's settings file: parsing, its problems, and a round trip.
#include "settings.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string>

namespace {

// Settings are parsed from text, formatted back and passed through a file in a temporary
// directory, with the result compared as one string. This helper builds that string from all seven
// fields, so each check also catches a change to a setting that should have stayed as it was.
// Problems are collected in a separate string, one line for each rejected input line.
std::string describe(const Settings &s) {
	char buf[160];
	snprintf(buf, sizeof(buf), "fullscreen=%d scale=%d volume=%d mute=%d pad=%d/%d/%d", s.fullscreen, s.scale, s.volume,
	         s.muted, s.padAction, s.padCode, s.padPause);
	return buf;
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
	    {"scale = 4\n", "fullscreen=1 scale=0 volume=100 mute=0 pad=0/1/2",
	     "orv.cfg:1: scale takes 1, 2, 3 or auto, not '4'\n"},
	    {"\nvolume = 45\n", "fullscreen=1 scale=0 volume=100 mute=0 pad=0/1/2",
	     "orv.cfg:2: volume takes 0 to 100 in steps of 10, not '45'\n"},
	    {"fullscreen = maybe\nmute = 1\n", "fullscreen=1 scale=0 volume=100 mute=0 pad=0/1/2",
	     "orv.cfg:1: fullscreen takes yes or no, not 'maybe'\norv.cfg:2: mute takes yes or no, not '1'\n"},
	    {"pad_code = 32\n", "fullscreen=1 scale=0 volume=100 mute=0 pad=0/1/2",
	     "orv.cfg:1: pad_code takes a button number from 0 to 31, not '32'\n"},
	    {"colour = red\nscale 2\nscale = 2\n", "fullscreen=1 scale=2 volume=100 mute=0 pad=0/1/2",
	     "orv.cfg:1: unknown setting 'colour'\norv.cfg:2: expected 'key = value', not 'scale 2'\n"},
	};
	for (const auto &row : rows) {
		// A new object for each row, so that every expectation starts from the defaults.
		Settings s;
		std::string problems;
		s.parse(row.text, "orv.cfg", &problems);
		EXPECT_EQ(row.expect, describe(s)) << row.text;
		EXPECT_EQ(row.problems, problems) << row.text;
	}
}

TEST(Settings, FormatReadsBackAndSaveLoadRoundTrips) {
	Settings s;
	// Every field gets a value other than its default, so a key lost in format or parse shows as a
	// difference.
	s.fullscreen = false;
	s.scale = 2;
	s.volume = 70;
	s.muted = true;
	s.padAction = 5;
	s.padCode = 6;
	s.padPause = 9;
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
	// The file goes first, since rmdir removes only an empty directory.
	remove(path.c_str());
	rmdir(dir);
	EXPECT_FALSE(s.save("/nonexistent-dir/x"));
}

// SPDX-License-Identifier: MIT
// The player's menu: its views and what the commands and taps choose, the
// slot pictures beside the state files, and the slot list drawn with them.
#include "menu.h"
#include "slotthumbs.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <stdio.h>

#include <string>
#include <vector>

namespace {

class MenuTest : public ::testing::Test {
  protected:
	void SetUp() override {
		_dir = testsupport::makeTempDir("orvmenu");
	}
	void TearDown() override {
		testsupport::removeTree(_dir);
	}
	// A file in the directory (its contents do not matter to the lists).
	void makeFile(const char *format, int n) {
		char name[64];
		snprintf(name, sizeof(name), format, n);
		FILE *f = fopen((_dir + "/" + name).c_str(), "wb");
		ASSERT_NE(f, nullptr);
		fputs("file", f);
		fclose(f);
	}
	// A state file for `slot`.
	void makeState(int slot) {
		makeFile("orv.s%02d", slot);
	}
	std::string _dir;
};

Menu::Command commandOf(char c) {
	switch (c) {
		case 'u':
			return Menu::CMD_UP;
		case 'd':
			return Menu::CMD_DOWN;
		case 'l':
			return Menu::CMD_LEFT;
		case 'r':
			return Menu::CMD_RIGHT;
		case 'b':
			return Menu::CMD_BACK;
		default:
			return Menu::CMD_SELECT;
	}
}

TEST_F(MenuTest, CommandsLeadThroughTheViews) {
	makeState(2);
	struct Case {
		const char *keys; // u d l r = arrows, s = select, b = back
		Menu::View view;
		int selected;
		Menu::ActionKind last; // the action of the last command
		int value;
	} cases[] = {
	    {"s", Menu::VIEW_CLOSED, 0, Menu::ACTION_RESUME, 0},
	    {"b", Menu::VIEW_CLOSED, 0, Menu::ACTION_RESUME, 0},
	    {"u", Menu::VIEW_MAIN, 5, Menu::ACTION_NONE, 0}, // the list wraps round
	    {"uus", Menu::VIEW_OPTIONS, 0, Menu::ACTION_NONE, 0},
	    {"dus", Menu::VIEW_CLOSED, 0, Menu::ACTION_RESUME, 0},
	    {"ds", Menu::VIEW_SAVE, 1, Menu::ACTION_NONE, 0}, // at the current slot
	    {"dss", Menu::VIEW_CLOSED, 0, Menu::ACTION_SAVE, 1},
	    {"dsrs", Menu::VIEW_CONFIRM, 0, Menu::ACTION_NONE, 0}, // slot 2 is used: asks
	    {"dsrss", Menu::VIEW_SAVE, 2, Menu::ACTION_NONE, 0},   // No is the first answer
	    {"dsrsrs", Menu::VIEW_CLOSED, 0, Menu::ACTION_SAVE, 2},
	    {"dsrsb", Menu::VIEW_SAVE, 2, Menu::ACTION_NONE, 0},
	    {"dds", Menu::VIEW_LOAD, 1, Menu::ACTION_NONE, 0},
	    {"ddss", Menu::VIEW_LOAD, 1, Menu::ACTION_NONE, 0}, // slot 1 is empty: nothing to load
	    {"ddsrs", Menu::VIEW_CLOSED, 0, Menu::ACTION_LOAD, 2},
	    {"ddsrrrrrd", Menu::VIEW_LOAD, 9, Menu::ACTION_NONE, 0}, // down: a row of three
	    {"ddslll", Menu::VIEW_LOAD, 0, Menu::ACTION_NONE, 0},    // no slot below 0
	    {"ddsb", Menu::VIEW_MAIN, 0, Menu::ACTION_NONE, 0},
	    {"ddds", Menu::VIEW_REPLAY, 0, Menu::ACTION_NONE, 0},
	    {"dddss", Menu::VIEW_REPLAY, 0, Menu::ACTION_NONE, 0}, // no recordings: nothing to choose
	    {"dddsb", Menu::VIEW_MAIN, 0, Menu::ACTION_NONE, 0},
	    {"dddds", Menu::VIEW_OPTIONS, 0, Menu::ACTION_NONE, 0},
	    {"ddddss", Menu::VIEW_OPTIONS, 0, Menu::ACTION_FULLSCREEN, 0},
	    {"ddddsdr", Menu::VIEW_OPTIONS, 1, Menu::ACTION_SCALE, 1},
	    {"ddddsddl", Menu::VIEW_OPTIONS, 2, Menu::ACTION_VOLUME, -1},
	    {"ddddsddds", Menu::VIEW_KEYS, 0, Menu::ACTION_NONE, 0},
	    {"ddddsdddsb", Menu::VIEW_OPTIONS, 3, Menu::ACTION_NONE, 0}, // back at Keys
	    {"ddddsdddds", Menu::VIEW_MAIN, 4, Menu::ACTION_NONE, 0},
	    {"ddddds", Menu::VIEW_CLOSED, 0, Menu::ACTION_QUIT, 0},
	};
	for (const Case &c : cases) {
		Menu m;
		m.open(_dir.c_str(), 1);
		Menu::Action a = {Menu::ACTION_NONE, 0};
		for (const char *k = c.keys; *k; ++k) {
			a = m.command(commandOf(*k));
		}
		EXPECT_EQ(m.view(), c.view) << c.keys;
		if (c.view != Menu::VIEW_CLOSED) {
			EXPECT_EQ(m.selected(), c.selected) << c.keys;
		}
		EXPECT_EQ(a.kind, c.last) << c.keys;
		EXPECT_EQ(a.value, c.value) << c.keys;
	}
}

TEST_F(MenuTest, ASlotPictureIsTheSavedPageAQuarterItsSize) {
	// Left half colour 1 (red), right half colour 2 (blue), the top row 3.
	std::vector<uint8> page(160 * 200, 0x11);
	for (int y = 0; y < 200; ++y) {
		for (int x = 80; x < 160; ++x) {
			page[y * 160 + x] = 0x22;
		}
	}
	for (int x = 0; x < 160; ++x) {
		page[x] = 0x33;
	}
	uint8 palette[16 * 3] = {0};
	palette[3] = 63;     // colour 1: red
	palette[6 + 2] = 63; // colour 2: blue
	palette[9 + 1] = 63; // colour 3: green
	ASSERT_TRUE(writeSlotThumb(_dir.c_str(), 7, page.data(), palette));
	SlotThumb t;
	readSlotThumb(_dir.c_str(), 7, t);
	EXPECT_FALSE(t.used) << "a picture without its state file is not a used slot";
	makeState(7);
	readSlotThumb(_dir.c_str(), 7, t);
	ASSERT_TRUE(t.used);
	ASSERT_TRUE(t.hasImage);
	EXPECT_EQ(std::string(t.when).size(), 11u) << t.when;
	auto rgb = [&](int x, int y) {
		const uint8 *p = t.rgb + (y * SlotThumb::W + x) * 3;
		return (p[0] << 16) | (p[1] << 8) | p[2];
	};
	EXPECT_EQ(rgb(0, 0), 0x00FF00);
	EXPECT_EQ(rgb(10, 1), 0xFF0000);
	EXPECT_EQ(rgb(39, 49), 0xFF0000);
	EXPECT_EQ(rgb(40, 49), 0x0000FF);
	EXPECT_EQ(rgb(79, 20), 0x0000FF);
	// A slot with a state file and no picture is used, without one.
	makeState(8);
	readSlotThumb(_dir.c_str(), 8, t);
	EXPECT_TRUE(t.used);
	EXPECT_FALSE(t.hasImage);
}

TEST_F(MenuTest, TheSlotListShowsEachSlotsPictureAndMarksUsedSlots) {
	std::vector<uint8> page(160 * 200, 0x11);
	uint8 palette[16 * 3] = {0};
	palette[3] = 63; // colour 1: red
	makeState(7);
	ASSERT_TRUE(writeSlotThumb(_dir.c_str(), 7, page.data(), palette));
	Menu m;
	m.open(_dir.c_str(), 7);
	m.command(Menu::CMD_DOWN);
	m.command(Menu::CMD_DOWN);
	m.command(Menu::CMD_SELECT); // Load: the page of slots 6 to 11
	ASSERT_EQ(m.view(), Menu::VIEW_LOAD);
	EXPECT_TRUE(m.changed());
	std::vector<uint32> canvas(Menu::SCREEN_W * Menu::SCREEN_H);
	m.render(canvas.data());
	EXPECT_FALSE(m.changed());
	// Inside slot 7's cell (entry 1) the red picture; slot 6's cell has none.
	auto redIn = [&](int entry) {
		int x, y, w, h;
		m.entryRect(entry, x, y, w, h);
		int red = 0;
		for (int j = y; j < y + h; ++j) {
			for (int i = x; i < x + w; ++i) {
				red += canvas[j * Menu::SCREEN_W + i] == 0xFFFF0000u;
			}
		}
		return red;
	};
	EXPECT_EQ(redIn(1), SlotThumb::W * SlotThumb::H);
	EXPECT_EQ(redIn(0), 0);
	EXPECT_TRUE(m.thumb(7).used);
	EXPECT_FALSE(m.thumb(6).used);
	// Closed, it draws nothing over the picture.
	m.command(Menu::CMD_BACK);
	m.command(Menu::CMD_BACK);
	ASSERT_FALSE(m.isOpen());
	m.render(canvas.data());
	for (uint32 p : canvas) {
		ASSERT_EQ(p, 0u);
	}
}

TEST_F(MenuTest, ATapChoosesTheEntryUnderIt) {
	makeState(4);
	Menu m;
	m.open(_dir.c_str(), 0);
	int x, y, w, h;
	m.entryRect(2, x, y, w, h); // Load
	Menu::Action a = m.tap(x + w / 2, y + h / 2);
	EXPECT_EQ(a.kind, Menu::ACTION_NONE);
	ASSERT_EQ(m.view(), Menu::VIEW_LOAD);
	m.entryRect(5, x, y, w, h); // slot 5: empty, nothing happens
	EXPECT_EQ(m.tap(x + 1, y + 1).kind, Menu::ACTION_NONE);
	EXPECT_EQ(m.view(), Menu::VIEW_LOAD);
	m.tap(10, 10); // < Back
	ASSERT_EQ(m.view(), Menu::VIEW_MAIN);
	m.entryRect(2, x, y, w, h);
	m.tap(x + 1, y + 1);
	m.entryRect(4, x, y, w, h); // slot 4, used
	a = m.tap(x + w - 2, y + h - 2);
	EXPECT_EQ(a.kind, Menu::ACTION_LOAD);
	EXPECT_EQ(a.value, 4);
	EXPECT_FALSE(m.isOpen());
	// The next page of slots, then a tap outside every entry.
	m.open(_dir.c_str(), 0);
	m.command(Menu::CMD_DOWN);
	m.command(Menu::CMD_SELECT);
	m.tap(Menu::SCREEN_W - 10, Menu::SCREEN_H - 10);
	EXPECT_EQ(m.selected(), 6);
	EXPECT_EQ(m.tap(Menu::SCREEN_W - 2, 30).kind, Menu::ACTION_NONE);
	EXPECT_EQ(m.view(), Menu::VIEW_SAVE);
}

// The replay page: each recording, the newest first, marked when it has no
// starting state beside it; choosing one asks for its replay. A list longer
// than the rows shown scrolls with the entry chosen, and a tap reaches only
// the rows on the screen.
TEST_F(MenuTest, TheReplayPageListsTheRecordingsNewestFirst) {
	makeFile("orv.r%02d", 0);
	makeFile("orv.r%02d", 3);
	makeFile("orv.r%02d.state", 3);
	makeFile("orv.r%02d", 7);
	makeFile("orv.r%02d.state", 9); // a state without its recording is none
	Menu m;
	m.open(_dir.c_str(), 0);
	for (int i = 0; i < 3; ++i) {
		m.command(Menu::CMD_DOWN);
	}
	m.command(Menu::CMD_SELECT);
	ASSERT_EQ(m.view(), Menu::VIEW_REPLAY);
	const RecordingList &list = m.recordings();
	ASSERT_EQ(list.count, 3);
	const int numbers[] = {7, 3, 0};
	const bool states[] = {false, true, false};
	for (int i = 0; i < 3; ++i) {
		EXPECT_EQ(list.items[i].number, numbers[i]) << i;
		EXPECT_EQ(list.items[i].hasState, states[i]) << i;
		EXPECT_EQ(std::string(list.items[i].when).size(), 11u) << i;
	}
	m.command(Menu::CMD_DOWN);
	const Menu::Action a = m.command(Menu::CMD_SELECT);
	EXPECT_EQ(a.kind, Menu::ACTION_REPLAY);
	EXPECT_EQ(a.value, 3);
	EXPECT_FALSE(m.isOpen());

	// Fifteen recordings: the page shows ten rows at a time.
	for (int n = 10; n < 22; ++n) {
		makeFile("orv.r%02d", n);
	}
	m.open(_dir.c_str(), 0);
	m.enter(Menu::VIEW_REPLAY);
	ASSERT_EQ(m.entryCount(), 15);
	int x, y, w, h;
	m.entryRect(9, x, y, w, h);
	EXPECT_GT(h, 0);
	m.entryRect(10, x, y, w, h);
	EXPECT_EQ(h, 0) << "below the rows shown";
	for (int i = 0; i < 12; ++i) {
		m.command(Menu::CMD_DOWN);
	}
	EXPECT_EQ(m.selected(), 12);
	m.entryRect(2, x, y, w, h);
	EXPECT_EQ(h, 0) << "scrolled out above";
	m.entryRect(12, x, y, w, h);
	ASSERT_GT(h, 0);
	int ox, oy, ow, oh;
	m.entryRect(3, ox, oy, ow, oh);
	EXPECT_GT(oh, 0) << "entry 3 is the first row shown";
	EXPECT_LT(oy, y);
	m.entryRect(13, ox, oy, ow, oh);
	EXPECT_EQ(oh, 0) << "entry 12 is the last";
	std::vector<uint32> canvas(Menu::SCREEN_W * Menu::SCREEN_H);
	m.render(canvas.data()); // the rows shown draw within the screen
	const Menu::Action t = m.tap(x + w / 2, y + h / 2);
	EXPECT_EQ(t.kind, Menu::ACTION_REPLAY);
	EXPECT_EQ(t.value, 7) << "the 13th newest of orv.r21 ... orv.r10, r07, r03, r00";
}

} // namespace

// SPDX-License-Identifier: MIT
// The menu's keys page: choosing a command waits for a key, which replaces
// or joins the command's keys; Escape and Back cancel; modifier keys and
// keys without a name wait on; the page shows the keys it was given.
#include "keynames.h"
#include "menu.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class KeysPageTest : public ::testing::Test {
  protected:
	void SetUp() override {
		_dir = testsupport::makeTempDir("orvkeyspage");
		_menu.open(_dir.c_str(), 0);
		_menu.setKeys(KeyMap());
		// Options, then Keys.
		for (Menu::Command c : {Menu::CMD_DOWN, Menu::CMD_DOWN, Menu::CMD_DOWN, Menu::CMD_DOWN, Menu::CMD_SELECT,
		                        Menu::CMD_DOWN, Menu::CMD_DOWN, Menu::CMD_DOWN, Menu::CMD_SELECT}) {
			_menu.command(c);
		}
		ASSERT_EQ(Menu::VIEW_KEYS, _menu.view());
	}
	void TearDown() override {
		testsupport::removeTree(_dir);
	}
	std::string _dir;
	Menu _menu;
};

// The canvas pixels of entry `i`'s row.
std::vector<uint32> rowPixels(const std::vector<uint32> &canvas, const Menu &m, int i) {
	int x, y, w, h;
	m.entryRect(i, x, y, w, h);
	std::vector<uint32> out;
	for (int j = y; j < y + h; ++j) {
		for (int k = x; k < x + w; ++k) {
			out.push_back(canvas[j * Menu::SCREEN_W + k]);
		}
	}
	return out;
}

// Rows: every command but CMD_NONE, in their order, then Reset and Back.
enum { RESET_ROW = CMD_COUNT - 1, BACK_ROW = CMD_COUNT };

} // namespace

TEST_F(KeysPageTest, AKeyPressedReplacesOrJoinsTheCommandsKeys) {
	EXPECT_FALSE(_menu.waitingForKey());
	EXPECT_EQ(Menu::ACTION_NONE, _menu.key('a', 0).kind) << "no key is taken before a row is chosen";
	EXPECT_EQ(Menu::ACTION_NONE, _menu.command(Menu::CMD_SELECT).kind); // Left
	EXPECT_TRUE(_menu.waitingForKey());
	const Menu::Action set = _menu.key('a', 0);
	EXPECT_EQ(Menu::ACTION_SET_KEY, set.kind);
	EXPECT_EQ(CMD_LEFT, set.value);
	EXPECT_EQ('a', set.key.key);
	EXPECT_EQ(0, set.key.mods);
	EXPECT_FALSE(_menu.waitingForKey());
	EXPECT_EQ(Menu::VIEW_KEYS, _menu.view());

	// Right on a row adds; a modifier key alone waits on, and is part of the
	// key pressed with it.
	_menu.command(Menu::CMD_DOWN);
	_menu.command(Menu::CMD_DOWN);
	_menu.command(Menu::CMD_DOWN);
	_menu.command(Menu::CMD_DOWN); // Action
	_menu.command(Menu::CMD_RIGHT);
	ASSERT_TRUE(_menu.waitingForKey());
	EXPECT_EQ(Menu::ACTION_NONE, _menu.key(KEYCODE_LCTRL, KEYMOD_CTRL).kind);
	EXPECT_EQ(Menu::ACTION_NONE, _menu.key(200, 0).kind) << "a key without a name cannot be written to orv.cfg";
	EXPECT_TRUE(_menu.waitingForKey());
	const Menu::Action add = _menu.key('x', KEYMOD_CTRL);
	EXPECT_EQ(Menu::ACTION_ADD_KEY, add.kind);
	EXPECT_EQ(CMD_ACTION, add.value);
	EXPECT_EQ('x', add.key.key);
	EXPECT_EQ(KEYMOD_CTRL, add.key.mods);
}

TEST_F(KeysPageTest, EscapeAndBackCancelAndThenLeave) {
	_menu.command(Menu::CMD_SELECT);
	EXPECT_EQ(Menu::ACTION_NONE, _menu.key(KEYCODE_ESCAPE, 0).kind);
	EXPECT_FALSE(_menu.waitingForKey());
	EXPECT_EQ(Menu::VIEW_KEYS, _menu.view());
	_menu.command(Menu::CMD_SELECT);
	_menu.command(Menu::CMD_BACK); // the pad's back button
	EXPECT_FALSE(_menu.waitingForKey());
	EXPECT_EQ(Menu::VIEW_KEYS, _menu.view());
	// While it waits, the arrows do not move the choice.
	_menu.command(Menu::CMD_SELECT);
	_menu.command(Menu::CMD_DOWN);
	EXPECT_EQ(0, _menu.selected());
	_menu.command(Menu::CMD_BACK);
	_menu.command(Menu::CMD_BACK);
	EXPECT_EQ(Menu::VIEW_OPTIONS, _menu.view());
}

// The list wraps round to its last rows, Back and Reset, scrolling to show
// them; Back leads to the options.
TEST_F(KeysPageTest, TheLastRowsResetAndGoBack) {
	EXPECT_EQ(BACK_ROW + 1, _menu.entryCount());
	_menu.command(Menu::CMD_UP);
	EXPECT_EQ(BACK_ROW, _menu.selected());
	int x, y, w, h;
	_menu.entryRect(BACK_ROW, x, y, w, h);
	EXPECT_GT(w, 0) << "the row chosen is shown";
	_menu.entryRect(0, x, y, w, h);
	EXPECT_EQ(0, w) << "the first row is scrolled out of sight";
	_menu.command(Menu::CMD_UP);
	EXPECT_EQ(RESET_ROW, _menu.selected());
	EXPECT_EQ(Menu::ACTION_RESET_KEYS, _menu.command(Menu::CMD_SELECT).kind);
	EXPECT_FALSE(_menu.waitingForKey());
	_menu.command(Menu::CMD_RIGHT); // nothing to add to
	EXPECT_FALSE(_menu.waitingForKey());
	_menu.command(Menu::CMD_DOWN);
	EXPECT_EQ(Menu::ACTION_NONE, _menu.command(Menu::CMD_SELECT).kind);
	EXPECT_EQ(Menu::VIEW_OPTIONS, _menu.view());
	EXPECT_EQ(3, _menu.selected());
}

TEST_F(KeysPageTest, ATapOnARowWaitsForItsKey) {
	int x, y, w, h;
	_menu.entryRect(2, x, y, w, h); // Up
	EXPECT_EQ(Menu::ACTION_NONE, _menu.tap(x + w / 2, y + h / 2).kind);
	EXPECT_EQ(2, _menu.selected());
	ASSERT_TRUE(_menu.waitingForKey());
	EXPECT_EQ(CMD_UP, _menu.key('w', 0).value);
	_menu.tap(x + w / 2, y + h / 2);
	// While it waits, a tap on a row is not taken; "< Back" stops the wait,
	// and then leaves.
	_menu.tap(x + w / 2, y + h / 2);
	ASSERT_TRUE(_menu.waitingForKey());
	_menu.entryRect(4, x, y, w, h);
	_menu.tap(x + 1, y + 1);
	EXPECT_EQ(2, _menu.selected());
	_menu.tap(10, 10);
	EXPECT_FALSE(_menu.waitingForKey());
	EXPECT_EQ(Menu::VIEW_KEYS, _menu.view());
	_menu.tap(10, 10);
	EXPECT_EQ(Menu::VIEW_OPTIONS, _menu.view());
}

// The page shows the keys it was given: a new key for Left changes Left's
// row and no other; waiting shows in the row.
TEST_F(KeysPageTest, ThePageShowsTheKeysItWasGiven) {
	std::vector<uint32> before(Menu::SCREEN_W * Menu::SCREEN_H);
	_menu.command(Menu::CMD_DOWN); // Right chosen: Left's row is drawn plain
	_menu.render(before.data());
	KeyMap keys;
	keys.unbindAll(CMD_LEFT);
	ASSERT_TRUE(keys.bind(CMD_LEFT, {'a', 0}));
	_menu.setKeys(keys);
	EXPECT_TRUE(_menu.changed());
	std::vector<uint32> after(Menu::SCREEN_W * Menu::SCREEN_H);
	_menu.render(after.data());
	EXPECT_NE(rowPixels(before, _menu, 0), rowPixels(after, _menu, 0));
	for (int i = 1; i < Menu::LIST_ROWS; ++i) {
		EXPECT_EQ(rowPixels(before, _menu, i), rowPixels(after, _menu, i)) << "row " << i;
	}
	_menu.command(Menu::CMD_SELECT);
	std::vector<uint32> waiting(Menu::SCREEN_W * Menu::SCREEN_H);
	_menu.render(waiting.data());
	EXPECT_NE(rowPixels(after, _menu, 1), rowPixels(waiting, _menu, 1));
	EXPECT_EQ(rowPixels(after, _menu, 0), rowPixels(waiting, _menu, 0));
}

// SPDX-License-Identifier: MIT
// The menu's keys page (Options, Keys): every command with its keys, one a
// row, then a row that puts back the key map's keys, and Back. Choosing a
// command waits for a key: the key pressed becomes the command's one key
// (Return, a tap) or joins its keys (Right); Escape cancels. Modifiers held
// with it are part of the binding (Ctrl+x); keys that are only modifiers
// wait on, and so does a key the names table lacks, which orv.cfg could not
// hold. The page only decides: the binding comes back as an Action, and the
// frontend makes it, saves orv.cfg and gives the menu the keys again.
#include "keynames.h"
#include "menu_page.h"

#include <stdio.h>
#include <string.h>

namespace {

const char *const LABELS[CMD_COUNT] = {
    "",         "Left",        "Right",      "Up",         "Down",      "Action",       "Code screen",
    "Pause",    "Quit",        "Quick save", "Quick load", "Fast mode", "Sound",        "Slot down",
    "Slot up",  "Volume down", "Volume up",  "Mute",       "Record",    "Screenshot",   "Full screen",
    "Scale 1x", "Scale 2x",    "Scale 3x",   "Menu",       "Rewind",    "Fast-forward", "Overlay",
};

bool onlyAModifier(uint16 key) {
	return (key >= KEYCODE_NUMLOCK && key <= KEYCODE_RSUPER);
}

struct KeysPage : MenuPage {
	enum {
		COMMANDS = CMD_COUNT - 1, // every command but CMD_NONE, in their order
		RESET = COMMANDS,
		BACK,
		COUNT,
		LABEL_CHARS = 12,
		ROW_CHARS = 38
	};
	static PlayerCommand commandOf(int i) {
		return (PlayerCommand)(i + 1);
	}

	bool wide() const override {
		return true;
	}
	void title(const Menu &m, char *buf, size_t size) const override {
		snprintf(buf, size, "%s", m.waitingForKey() ? "Press a key (Escape cancels)" : "Keys: Return sets, Right adds");
	}
	int count(const Menu &) const override {
		return COUNT;
	}
	void text(const Menu &m, int i, char *buf, size_t size) const override {
		if (i == RESET) {
			snprintf(buf, size, "Reset to the key map");
			return;
		}
		if (i == BACK) {
			snprintf(buf, size, "Back");
			return;
		}
		char keys[KeyMap::KEYS_TEXT_MAX];
		if (m.waitingForKey() && m.selected() == i) {
			snprintf(keys, sizeof(keys), "%s",
			         m.keyWait() == Menu::KEY_WAIT_ADD ? "press a key to add" : "press the new key");
		} else {
			m.keys().keysText(commandOf(i), keys, sizeof(keys));
		}
		snprintf(buf, size, "%-*s %s", (int)LABEL_CHARS, LABELS[commandOf(i)], keys[0] ? keys : "-");
		// A long list of keys ends in ".." where the row does.
		if (strlen(buf) > ROW_CHARS && size > ROW_CHARS) {
			buf[ROW_CHARS - 2] = buf[ROW_CHARS - 1] = '.';
			buf[ROW_CHARS] = 0;
		}
	}
	Menu::Action choose(Menu &m, int i) const override {
		if (i == RESET) {
			return action(Menu::ACTION_RESET_KEYS);
		}
		if (i == BACK) {
			return back(m);
		}
		m.waitForKey(Menu::KEY_WAIT_SET);
		return none();
	}
	// Right waits for a key to add.
	Menu::Action step(Menu &m, int i, int delta) const override {
		if (i < COMMANDS && delta > 0) {
			m.waitForKey(Menu::KEY_WAIT_ADD);
		}
		return none();
	}
	Menu::Action back(Menu &m) const override {
		m.enter(Menu::VIEW_OPTIONS, OPTIONS_ENTRY_KEYS);
		return none();
	}
	Menu::Action key(Menu &m, int i, uint16 key, uint8 mods) const override {
		if (key == KEYCODE_ESCAPE) {
			m.waitForKey(Menu::KEY_WAIT_NONE);
			return none();
		}
		if (onlyAModifier(key) || !keyName(key) || i >= COMMANDS) {
			return none();
		}
		Menu::Action a =
		    action(m.keyWait() == Menu::KEY_WAIT_ADD ? Menu::ACTION_ADD_KEY : Menu::ACTION_SET_KEY, commandOf(i));
		a.key.key = key;
		a.key.mods = mods;
		m.waitForKey(Menu::KEY_WAIT_NONE);
		return a;
	}
};

const KeysPage s_keys;

} // namespace

const MenuPage &keysMenuPage() {
	return s_keys;
}

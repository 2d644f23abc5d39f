// SPDX-License-Identifier: MIT
#include "keymap.h"
#include "keynames.h"

#include <stdio.h>

// clang-format off
const KeyBinding KEY_MAP[] = {
	// key                 mods         down               up           documents
	{KEYCODE_LEFT,         0,           CMD_LEFT,          CMD_LEFT,    "arrow keys"},
	{KEYCODE_RIGHT,        0,           CMD_RIGHT,         CMD_RIGHT,   "arrow keys"},
	{KEYCODE_UP,           0,           CMD_UP,            CMD_UP,      "arrow keys"},
	{KEYCODE_MINUS,        0,           CMD_UP,            CMD_UP,      "minus"},
	{KEYCODE_DOWN,         0,           CMD_DOWN,          CMD_DOWN,    "arrow keys"},
	{KEYCODE_RETURN,       KEYMOD_ALT,  CMD_FULLSCREEN,    CMD_ACTION,  "Alt+Return"},
	{KEYCODE_RETURN,       0,           CMD_ACTION,        CMD_ACTION,  "Return"},
	{KEYCODE_PLUS,         0,           CMD_ACTION,        CMD_ACTION,  "plus"},
	// Space starts code entry on its way down but lets go of the action
	// button on its way up.
	{KEYCODE_SPACE,        0,           CMD_CODE,          CMD_ACTION,  "Space"},
	{'r',                  0,           CMD_CODE,          CMD_NONE,    "r"},
	{KEYCODE_PAUSE,        0,           CMD_PAUSE,         CMD_NONE,    "Pause"},
	{'p',                  0,           CMD_PAUSE,         CMD_NONE,    "p"},
	{KEYCODE_ESCAPE,       0,           CMD_QUIT,          CMD_NONE,    "Escape"},
	{'d',                  0,           CMD_SAVE,          CMD_NONE,    "d"},
	{'o',                  0,           CMD_SAVE,          CMD_NONE,    "o"},
	{'c',                  0,           CMD_LOAD,          CMD_NONE,    "c"},
	{'q',                  0,           CMD_LOAD,          CMD_NONE,    "q"},
	{'e',                  0,           CMD_TURBO,         CMD_NONE,    "e"},
	{'f',                  0,           CMD_SOUND,         CMD_NONE,    "f"},
	{KEYCODE_F1 + 1,       0,           CMD_SLOT_DOWN,     CMD_NONE,    "F2"},
	{KEYCODE_F1 + 2,       0,           CMD_SLOT_UP,       CMD_NONE,    "F3"},
	{KEYCODE_F1 + 4,       0,           CMD_VOLUME_DOWN,   CMD_NONE,    "F5"},
	{KEYCODE_F1 + 5,       0,           CMD_VOLUME_UP,     CMD_NONE,    "F6"},
	{KEYCODE_F1 + 6,       0,           CMD_MUTE,          CMD_NONE,    "F7"},
	{KEYCODE_F1 + 8,       0,           CMD_RECORD,        CMD_NONE,    "F9"},
	{KEYCODE_F1 + 10,      0,           CMD_OVERLAY,       CMD_NONE,    "F11"},
	{KEYCODE_F1 + 11,      0,           CMD_SCREENSHOT,    CMD_NONE,    "F12"},
	{KEYCODE_1,            KEYMOD_ALT,  CMD_SCALE_1,       CMD_NONE,    "Alt+1"},
	{KEYCODE_1 + 1,        KEYMOD_ALT,  CMD_SCALE_2,       CMD_NONE,    "Alt+2"},
	{KEYCODE_1 + 2,        KEYMOD_ALT,  CMD_SCALE_3,       CMD_NONE,    "Alt+3"},
	{KEYCODE_F1,           0,           CMD_MENU,          CMD_NONE,    "F1"},
	{KEYCODE_F1 + 3,       0,           CMD_REWIND,        CMD_REWIND,  "F4"},
	{KEYCODE_TAB,          0,           CMD_FAST_FORWARD,  CMD_FAST_FORWARD, "Tab"},
};
// clang-format on
const int KEY_MAP_SIZE = sizeof(KEY_MAP) / sizeof(KEY_MAP[0]);

const PadBinding PAD_MAP[] = {
    {"pad_action", CMD_ACTION},
    {"pad_code", CMD_CODE},
    {"pad_pause", CMD_PAUSE},
    {"pad_menu", CMD_MENU},
};
// Computed beside the table because the header declares the array without a length, so other files
// can't take its size.
const int PAD_MAP_SIZE = sizeof(PAD_MAP) / sizeof(PAD_MAP[0]);

namespace {

// The command a key lets go of on its way up when bound to `c`: its own for a
// held command, else nothing; a plain key of the defined map keeps what the
// map has for it (Space starts code entry, and lets go of the action button).
PlayerCommand releaseOf(KeyChord k, PlayerCommand c) {
	// Space bound to CMD_CODE finds its defined row and releases CMD_ACTION; 's' bound to CMD_CODE
	// finds none and releases nothing, while 's' bound to CMD_LEFT releases CMD_LEFT. The command
	// must match as well, so Space moved to CMD_PAUSE doesn't keep the action release.
	if (k.mods == 0) {
		for (int i = 0; i < KEY_MAP_SIZE; ++i) {
			if (KEY_MAP[i].key == k.key && KEY_MAP[i].mods == 0 && KEY_MAP[i].command == c) {
				return KEY_MAP[i].release;
			}
		}
	}
	return isHeldCommand(c) ? c : CMD_NONE;
}

} // namespace

// Copies the defined rows in order, which becomes the order of each command's keys. Commands are
// stored as bytes, so CMD_COUNT must stay within 256.
KeyMap::KeyMap() : _size(0) {
	for (int i = 0; i < KEY_MAP_SIZE; ++i) {
		Row &r = _rows[_size++];
		r.key = KEY_MAP[i].key;
		r.mods = KEY_MAP[i].mods;
		r.command = (uint8)KEY_MAP[i].command;
		r.release = (uint8)KEY_MAP[i].release;
	}
}

PlayerCommand KeyMap::findDown(uint16 key, uint8 mods) const {
	// Of the rows that match, the one that needs the most modifiers.
	const Row *best = 0;
	// Below zero, so that a row needing no modifiers can still be the first match.
	int bestMods = -1;
	for (int i = 0; i < _size; ++i) {
		const Row &r = _rows[i];
		// Skips a row that needs a modifier not held: an Alt row (4) with nothing held leaves 4,
		// but with Shift and Alt held (5) leaves 0 and matches.
		if (r.key != key || (r.mods & ~mods) != 0) {
			continue;
		}
		int n = 0;
		// Counts the modifiers: each step clears the lowest set bit, so 5 goes to 4, then 0, and n
		// is 2.
		for (uint8 m = r.mods; m; m = (uint8)(m & (m - 1))) {
			++n;
		}
		// Strictly greater, so between rows needing equally many modifiers the earlier one wins.
		if (n > bestMods) {
			best = &r;
			bestMods = n;
		}
	}
	return best ? (PlayerCommand)best->command : CMD_NONE;
}

PlayerCommand KeyMap::upRelease(uint16 key) const {
	// A key bound only with modifiers lets go of what that row holds.
	PlayerCommand withMods = CMD_NONE;
	for (int i = 0; i < _size; ++i) {
		const Row &r = _rows[i];
		if (r.key != key) {
			continue;
		}
		// A plain row settles the matter wherever it stands, even when it releases nothing. Rows
		// with modifiers only supply a fallback, the first of them that releases something.
		if (r.mods == 0) {
			return (PlayerCommand)r.release;
		}
		if (withMods == CMD_NONE) {
			withMods = (PlayerCommand)r.release;
		}
	}
	return withMods;
}

// Row order is binding order, since bind appends and removeRow keeps the rest in sequence. `out`
// needs room for `max` entries.
int KeyMap::keysOf(PlayerCommand c, KeyChord *out, int max) const {
	int n = 0;
	for (int i = 0; i < _size && n < max; ++i) {
		if (_rows[i].command == c) {
			out[n].key = _rows[i].key;
			out[n].mods = _rows[i].mods;
			++n;
		}
	}
	return n;
}

void KeyMap::keysText(PlayerCommand c, char *out, size_t size) const {
	static_assert(KEYS_TEXT_MAX >= MAX_KEYS_PER_COMMAND * (KEY_CHORD_MAX + 2), "room for every key's name");
	size_t n = 0;
	// `size` must be at least 1: this byte is written even when the command has no keys, and size
	// - 1 is used below.
	out[0] = 0;
	for (int i = 0; i < _size; ++i) {
		if (_rows[i].command != c) {
			continue;
		}
		char name[KEY_CHORD_MAX];
		formatKeyChord(_rows[i].key, _rows[i].mods, name, sizeof(name));
		const int w = snprintf(out + n, size - n, "%s%s", n ? ", " : "", name);
		// Keeps n at the terminating NUL, at most size - 1. With size 8, "Up" gives n = 2; ",
		// Minus" then needs 7 characters where 5 fit, so n becomes 7 and the text ends as "Up,
		// Min".
		n = w < 0 || (size_t)w >= size - n ? size - 1 : n + (size_t)w;
		if (n == size - 1) {
			return;
		}
	}
}

// Shifts the later rows down instead of moving the last one into the gap, because the order of a
// command's keys has meaning to keysOf and sameAs. `i` must be a row in use.
void KeyMap::removeRow(int i) {
	for (int j = i + 1; j < _size; ++j) {
		_rows[j - 1] = _rows[j];
	}
	--_size;
}

bool KeyMap::bind(PlayerCommand c, KeyChord k) {
	int taken = -1;
	int ofCommand = 0;
	for (int i = 0; i < _size; ++i) {
		// The chord's own row isn't counted, even if it already belongs to `c`. A command with 16
		// keys can thus have one of them bound again, which moves it to the end.
		if (_rows[i].key == k.key && _rows[i].mods == k.mods) {
			taken = i;
		} else if (_rows[i].command == c) {
			++ofCommand;
		}
	}
	// Tested before any row changes, so a refusal leaves the map as it was. A full table matters
	// only for a new chord, as a taken one frees its row first; that keeps a chord to one row.
	if (ofCommand >= MAX_KEYS_PER_COMMAND || (taken < 0 && _size == MAX_ROWS)) {
		return false;
	}
	if (taken >= 0) {
		removeRow(taken);
	}
	Row &r = _rows[_size++];
	r.key = k.key;
	r.mods = k.mods;
	r.command = (uint8)c;
	r.release = (uint8)releaseOf(k, c);
	return true;
}

void KeyMap::unbindAll(PlayerCommand c) {
	// Runs backwards because removeRow moves later rows down by one: those have been checked
	// already, while a forward loop would skip the row that slides into `i`.
	for (int i = _size - 1; i >= 0; --i) {
		if (_rows[i].command == c) {
			removeRow(i);
		}
	}
}

bool KeyMap::sameAs(const KeyMap &o) const {
	// Compares command by command, so how rows of different commands interleave makes no
	// difference: removing Pause's keys and binding them again in the same order still compares
	// equal. Releases aren't compared.
	for (int c = CMD_NONE + 1; c < CMD_COUNT; ++c) {
		KeyChord a[MAX_KEYS_PER_COMMAND], b[MAX_KEYS_PER_COMMAND];
		const int na = keysOf((PlayerCommand)c, a, MAX_KEYS_PER_COMMAND);
		const int nb = o.keysOf((PlayerCommand)c, b, MAX_KEYS_PER_COMMAND);
		if (na != nb) {
			return false;
		}
		for (int i = 0; i < na; ++i) {
			if (a[i].key != b[i].key || a[i].mods != b[i].mods) {
				return false;
			}
		}
	}
	return true;
}

bool isHeldCommand(PlayerCommand c) {
	// The range relies on CMD_LEFT to CMD_ACTION staying adjacent in the enum; a command inserted
	// between them would count as held.
	return (c >= CMD_LEFT && c <= CMD_ACTION) || c == CMD_REWIND || c == CMD_FAST_FORWARD;
}

const char *commandName(PlayerCommand c) {
	// Indexed by the command's value, so the names must follow the enum's order. A name left out
	// would still compile, shifting those after it and leaving a null at the end.
	static const char *const NAMES[CMD_COUNT] = {
	    "none",    "left",        "right",     "up",   "down",   "action",       "code",
	    "pause",   "quit",        "save",      "load", "turbo",  "sound",        "slot-down",
	    "slot-up", "volume-down", "volume-up", "mute", "record", "screenshot",   "fullscreen",
	    "scale-1", "scale-2",     "scale-3",   "menu", "rewind", "fast-forward", "overlay",
	};
	return (c >= 0 && c < CMD_COUNT) ? NAMES[c] : "?";
}

PlayerCommand commandNamed(const std::string &name) {
	std::string n = name;
	for (char &ch : n) {
		// Lets a settings-style name match: "slot_down" is compared as "slot-down". Case still
		// counts.
		ch = ch == '_' ? '-' : ch;
	}
	// The search starts after CMD_NONE; "none" and an unknown name give the same result.
	for (int c = CMD_NONE + 1; c < CMD_COUNT; ++c) {
		if (n == commandName((PlayerCommand)c)) {
			return (PlayerCommand)c;
		}
	}
	return CMD_NONE;
}

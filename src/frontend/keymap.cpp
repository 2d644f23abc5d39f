// SPDX-License-Identifier: MIT
#include "keymap.h"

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
const int PAD_MAP_SIZE = sizeof(PAD_MAP) / sizeof(PAD_MAP[0]);

const KeyBinding *findKeyDown(uint16 key, uint8 mods) {
	for (int i = 0; i < KEY_MAP_SIZE; ++i) {
		const KeyBinding &b = KEY_MAP[i];
		if (b.key == key && (b.mods & ~mods) == 0) {
			return &b;
		}
	}
	return 0;
}

PlayerCommand keyUpRelease(uint16 key) {
	// Modifiers play no part on the way up: Return lets go of the action
	// button even when Alt went down with it.
	for (int i = 0; i < KEY_MAP_SIZE; ++i) {
		if (KEY_MAP[i].key == key && KEY_MAP[i].mods == 0) {
			return KEY_MAP[i].release;
		}
	}
	return CMD_NONE;
}

bool isHeldCommand(PlayerCommand c) {
	return (c >= CMD_LEFT && c <= CMD_ACTION) || c == CMD_REWIND || c == CMD_FAST_FORWARD;
}

const char *commandName(PlayerCommand c) {
	static const char *const NAMES[CMD_COUNT] = {
	    "none",    "left",        "right",     "up",   "down",   "action",       "code",
	    "pause",   "quit",        "save",      "load", "turbo",  "sound",        "slot-down",
	    "slot-up", "volume-down", "volume-up", "mute", "record", "screenshot",   "fullscreen",
	    "scale-1", "scale-2",     "scale-3",   "menu", "rewind", "fast-forward", "overlay",
	};
	return (c >= 0 && c < CMD_COUNT) ? NAMES[c] : "?";
}

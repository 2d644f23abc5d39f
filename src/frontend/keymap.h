// SPDX-License-Identifier: MIT
// The one key and gamepad map of every platform: which key gives which
// player command. Platforms translate their own key events into the key
// codes below and hand them to the frontend, which looks them up here; the
// documents' key tables are checked against this table (tests/keymap_tests).
//
// The key codes are the numbers the window's SDL 1.2 gives its keys (the
// character for a printable key, 256 and up for the others), because the game
// sees the low byte of the code of every key it is given as the typed
// character: the browser translates its keys to these codes, so it types
// what the window types.
#ifndef ORV_KEYMAP_H
#define ORV_KEYMAP_H

#include "intern.h"

#include <string>

enum KeyCode {
	KEYCODE_NONE = 0,
	KEYCODE_BACKSPACE = 8,
	KEYCODE_TAB = 9,
	KEYCODE_RETURN = 13,
	KEYCODE_PAUSE = 19,
	KEYCODE_ESCAPE = 27,
	KEYCODE_SPACE = 32,
	KEYCODE_PLUS = 43,
	KEYCODE_MINUS = 45,
	KEYCODE_0 = 48, // the digits follow in order
	KEYCODE_1 = 49,
	KEYCODE_A = 97, // the letters follow in order, lower case
	KEYCODE_DELETE = 127,
	KEYCODE_KP0 = 256, // the keypad: 0..9, then these
	KEYCODE_KP_PERIOD = 266,
	KEYCODE_KP_DIVIDE = 267,
	KEYCODE_KP_MULTIPLY = 268,
	KEYCODE_KP_MINUS = 269,
	KEYCODE_KP_PLUS = 270,
	KEYCODE_KP_ENTER = 271,
	KEYCODE_KP_EQUALS = 272,
	KEYCODE_UP = 273,
	KEYCODE_DOWN = 274,
	KEYCODE_RIGHT = 275,
	KEYCODE_LEFT = 276,
	KEYCODE_INSERT = 277,
	KEYCODE_HOME = 278,
	KEYCODE_END = 279,
	KEYCODE_PAGEUP = 280,
	KEYCODE_PAGEDOWN = 281,
	KEYCODE_F1 = 282, // F1..F15 follow in order
	KEYCODE_NUMLOCK = 300,
	KEYCODE_CAPSLOCK = 301,
	KEYCODE_SCROLLOCK = 302,
	KEYCODE_RSHIFT = 303,
	KEYCODE_LSHIFT = 304,
	KEYCODE_RCTRL = 305,
	KEYCODE_LCTRL = 306,
	KEYCODE_RALT = 307,
	KEYCODE_LALT = 308,
	KEYCODE_RMETA = 309,
	KEYCODE_LMETA = 310,
	KEYCODE_LSUPER = 311,
	KEYCODE_RSUPER = 312,
	KEYCODE_MENU = 319
};

inline uint16 keyCodeF(int n) {
	return (uint16)(KEYCODE_F1 + n - 1);
}
inline uint16 keyCodeLetter(char c) {
	return (uint16)(KEYCODE_A + (c - 'a'));
}

// Modifier keys held with a key.
enum { KEYMOD_SHIFT = 1 << 0, KEYMOD_CTRL = 1 << 1, KEYMOD_ALT = 1 << 2, KEYMOD_META = 1 << 3 };

// What a key or button asks for. The first group is the game's (fields of
// PlayerInput); the sound key is part of the game's key map as well. The rest
// are the frontend's own: the game never sees those keys, not even as a
// typed character.
enum PlayerCommand {
	CMD_NONE,
	CMD_LEFT,
	CMD_RIGHT,
	CMD_UP,
	CMD_DOWN,
	CMD_ACTION,
	CMD_CODE,
	CMD_PAUSE,
	CMD_QUIT,
	CMD_SAVE,
	CMD_LOAD,
	CMD_TURBO,
	CMD_SOUND,
	CMD_SLOT_DOWN,
	CMD_SLOT_UP,
	CMD_FIRST_FRONTEND, // the frontend's own commands from here on
	CMD_VOLUME_DOWN = CMD_FIRST_FRONTEND,
	CMD_VOLUME_UP,
	CMD_MUTE,
	CMD_RECORD,
	CMD_SCREENSHOT,
	CMD_FULLSCREEN,
	CMD_SCALE_1,
	CMD_SCALE_2,
	CMD_SCALE_3,
	CMD_MENU,         // opens and closes the menu
	CMD_REWIND,       // held: steps back through the last frames
	CMD_FAST_FORWARD, // held: the game runs at most FAST_FORWARD_FACTOR times as fast
	CMD_OVERLAY,
	CMD_COUNT
};

// One row of the key map. A row without modifiers matches its key with any
// modifiers held; a row with KEYMOD_ALT only while Alt is held, and comes
// before the plain row of the same key. On the way up a key lets go of the
// held command in `release` (the arrows and the action keys).
struct KeyBinding {
	uint16 key;
	uint8 mods;
	PlayerCommand command;
	PlayerCommand release;
	const char *docName; // as the key tables of the documents name it
};

// The defined key map, KEY_MAP_SIZE rows: the bindings a KeyMap starts with.
extern const KeyBinding KEY_MAP[];
extern const int KEY_MAP_SIZE;

// A key with the modifiers it needs.
struct KeyChord {
	uint16 key;
	uint8 mods;
};

// The keys bound now: the defined key map, changed by orv.cfg's key_ lines
// and the menu's keys page. A key with its modifiers gives one command at
// most; a command may have several keys, kept in the order they were bound.
class KeyMap {
  public:
	enum {
		MAX_KEYS_PER_COMMAND = 16,
		// Room for every command's keys at once, so that only a command's
		// own count limits what it takes.
		MAX_ROWS = (CMD_COUNT - 1) * MAX_KEYS_PER_COMMAND,
		KEYS_TEXT_MAX = MAX_KEYS_PER_COMMAND * 34 // KEY_CHORD_MAX and ", " for each
	};

	KeyMap(); // the defined key map

	// The command of a key going down with `mods` held. A row matches when
	// the modifiers it needs are held (a row without any matches the key
	// with any held); of those the row that needs the most wins, so
	// Alt+Return is not Return. CMD_NONE for a key bound to nothing.
	PlayerCommand findDown(uint16 key, uint8 mods) const;
	// The held command a key coming up lets go of (CMD_NONE for most keys).
	// Modifiers play no part on the way up: Return lets go of the action
	// button even when Alt went down with it.
	PlayerCommand upRelease(uint16 key) const;
	// The keys of `c` in their order, at most `max`; returns how many.
	int keysOf(PlayerCommand c, KeyChord *out, int max) const;
	// The names of `c`'s keys (keynames.h) separated by ", ", as orv.cfg
	// has them ("Up, Minus"; "" for none), into `out`, cut to `size`.
	void keysText(PlayerCommand c, char *out, size_t size) const;
	// Binds the chord to `c` after its other keys, taking it from any other
	// command it had. False (and nothing changed) when the command has
	// MAX_KEYS_PER_COMMAND keys already.
	bool bind(PlayerCommand c, KeyChord k);
	// `c` keeps no key.
	void unbindAll(PlayerCommand c);
	// The same keys for every command, in the same order.
	bool sameAs(const KeyMap &o) const;

  private:
	struct Row {
		uint16 key;
		uint8 mods;
		uint8 command; // PlayerCommand
		uint8 release; // PlayerCommand let go of on the way up
	};
	void removeRow(int i);
	Row _rows[MAX_ROWS];
	int _size;
};

// The gamepad: the directions of the hat and of the left stick, and three
// buttons whose numbers the settings file chooses (pad_action, pad_code,
// pad_pause).
enum { PAD_AXIS_THRESHOLD = 16384 };
struct PadBinding {
	const char *setting; // the settings file's key
	PlayerCommand command;
};
extern const PadBinding PAD_MAP[];
extern const int PAD_MAP_SIZE;

// True for the commands held while their key is (directions, action,
// rewind, fast-forward).
bool isHeldCommand(PlayerCommand c);
// The command's short name as a document or a test prints it ("left",
// "volume-down", ...).
const char *commandName(PlayerCommand c);
// The command whose name is `name` ("volume-down"; '_' stands for '-'), or
// CMD_NONE.
PlayerCommand commandNamed(const std::string &name);

#endif

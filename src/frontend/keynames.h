// SPDX-License-Identifier: MIT
// The names of the keys, the same on every platform: orv.cfg binds keys by
// these names, the menu's keys page shows them, and each platform turns its
// own key events into the key codes of keymap.h through this one table.
//
// A key is named by a word ("Left", "Return", "F4", "KP7", "Comma") or, for
// the letters and digits, by its character ("a", "7"). Reading takes any
// case; writing gives the table's spelling. A binding may need modifiers
// held: "Alt+Return", "Ctrl+Shift+s".
#ifndef ORV_KEYNAMES_H
#define ORV_KEYNAMES_H

#include "intern.h"

#include <string>

struct KeyName {
	uint16 code;     // KeyCode (keymap.h)
	uint16 usbUsage; // the key's number on the USB keyboard page, 0 for a key typed as its character
	const char *name;
};

// Every named key, KEY_NAMES_SIZE rows, no code twice.
extern const KeyName KEY_NAMES[];
extern const int KEY_NAMES_SIZE;

// The key's name, or null for a code the table does not have.
const char *keyName(uint16 code);
// The code of the key named `name` (any case), or KEYCODE_NONE.
uint16 keyCodeNamed(const std::string &name);
// The key with USB usage `usage` (a platform that numbers its keys by where
// they are, as the browser's scan codes do), or KEYCODE_NONE.
uint16 keyCodeOfUsbUsage(uint16 usage);

// A key with the modifiers it needs (KEYMOD_ bits): "Alt+Return".
// parseKeyChord returns false for an unknown key or modifier name.
bool parseKeyChord(const std::string &text, uint16 &key, uint8 &mods);
// The chord as parseKeyChord reads it, modifiers in the order Ctrl, Alt,
// Shift, Meta, into `out` (cut to `size`); "" for a key without a name.
enum { KEY_CHORD_MAX = 32 }; // the longest chord with its NUL
void formatKeyChord(uint16 key, uint8 mods, char *out, size_t size);

#endif

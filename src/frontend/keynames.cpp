// SPDX-License-Identifier: MIT
#include "keynames.h"
#include "keymap.h"

#include <string.h>

// clang-format off
const KeyName KEY_NAMES[] = {
	// The keys the game reads and the frontend's, first.
	{KEYCODE_LEFT, 80, "Left"},
	{KEYCODE_RIGHT, 79, "Right"},
	{KEYCODE_UP, 82, "Up"},
	{KEYCODE_DOWN, 81, "Down"},
	{KEYCODE_RETURN, 0, "Return"},
	{KEYCODE_SPACE, 0, "Space"},
	{KEYCODE_TAB, 0, "Tab"},
	{KEYCODE_ESCAPE, 0, "Escape"},
	{KEYCODE_BACKSPACE, 0, "Backspace"},
	{KEYCODE_DELETE, 0, "Delete"},
	{KEYCODE_PAUSE, 72, "Pause"},
	{KEYCODE_INSERT, 73, "Insert"},
	{KEYCODE_HOME, 74, "Home"},
	{KEYCODE_END, 77, "End"},
	{KEYCODE_PAGEUP, 75, "PageUp"},
	{KEYCODE_PAGEDOWN, 78, "PageDown"},
	{KEYCODE_F1, 58, "F1"},
	{KEYCODE_F1 + 1, 59, "F2"},
	{KEYCODE_F1 + 2, 60, "F3"},
	{KEYCODE_F1 + 3, 61, "F4"},
	{KEYCODE_F1 + 4, 62, "F5"},
	{KEYCODE_F1 + 5, 63, "F6"},
	{KEYCODE_F1 + 6, 64, "F7"},
	{KEYCODE_F1 + 7, 65, "F8"},
	{KEYCODE_F1 + 8, 66, "F9"},
	{KEYCODE_F1 + 9, 67, "F10"},
	{KEYCODE_F1 + 10, 68, "F11"},
	{KEYCODE_F1 + 11, 69, "F12"},
	{KEYCODE_F1 + 12, 104, "F13"},
	{KEYCODE_F1 + 13, 105, "F14"},
	{KEYCODE_F1 + 14, 106, "F15"},
	// The printable keys, typed as their characters: the letters and
	// digits are named by them, the others by a word (a comma, '#' and '+'
	// could not stand in a list of keys).
	{'a', 0, "a"}, {'b', 0, "b"}, {'c', 0, "c"}, {'d', 0, "d"}, {'e', 0, "e"}, {'f', 0, "f"}, {'g', 0, "g"},
	{'h', 0, "h"}, {'i', 0, "i"}, {'j', 0, "j"}, {'k', 0, "k"}, {'l', 0, "l"}, {'m', 0, "m"}, {'n', 0, "n"},
	{'o', 0, "o"}, {'p', 0, "p"}, {'q', 0, "q"}, {'r', 0, "r"}, {'s', 0, "s"}, {'t', 0, "t"}, {'u', 0, "u"},
	{'v', 0, "v"}, {'w', 0, "w"}, {'x', 0, "x"}, {'y', 0, "y"}, {'z', 0, "z"},
	{'0', 0, "0"}, {'1', 0, "1"}, {'2', 0, "2"}, {'3', 0, "3"}, {'4', 0, "4"},
	{'5', 0, "5"}, {'6', 0, "6"}, {'7', 0, "7"}, {'8', 0, "8"}, {'9', 0, "9"},
	{KEYCODE_PLUS, 0, "Plus"},
	{KEYCODE_MINUS, 0, "Minus"},
	{'!', 0, "Exclaim"},
	{'"', 0, "DoubleQuote"},
	{'#', 0, "Hash"},
	{'$', 0, "Dollar"},
	{'&', 0, "Ampersand"},
	{'\'', 0, "Quote"},
	{'(', 0, "LeftParen"},
	{')', 0, "RightParen"},
	{'*', 0, "Asterisk"},
	{',', 0, "Comma"},
	{'.', 0, "Period"},
	{'/', 0, "Slash"},
	{':', 0, "Colon"},
	{';', 0, "Semicolon"},
	{'<', 0, "Less"},
	{'=', 0, "Equals"},
	{'>', 0, "Greater"},
	{'?', 0, "Question"},
	{'@', 0, "At"},
	{'[', 0, "LeftBracket"},
	{'\\', 0, "Backslash"},
	{']', 0, "RightBracket"},
	{'^', 0, "Caret"},
	{'_', 0, "Underscore"},
	{'`', 0, "Backquote"},
	// The keypad.
	{KEYCODE_KP0, 98, "KP0"},
	{KEYCODE_KP0 + 1, 89, "KP1"},
	{KEYCODE_KP0 + 2, 90, "KP2"},
	{KEYCODE_KP0 + 3, 91, "KP3"},
	{KEYCODE_KP0 + 4, 92, "KP4"},
	{KEYCODE_KP0 + 5, 93, "KP5"},
	{KEYCODE_KP0 + 6, 94, "KP6"},
	{KEYCODE_KP0 + 7, 95, "KP7"},
	{KEYCODE_KP0 + 8, 96, "KP8"},
	{KEYCODE_KP0 + 9, 97, "KP9"},
	{KEYCODE_KP_PERIOD, 99, "KPPeriod"},
	{KEYCODE_KP_DIVIDE, 84, "KPDivide"},
	{KEYCODE_KP_MULTIPLY, 85, "KPMultiply"},
	{KEYCODE_KP_MINUS, 86, "KPMinus"},
	{KEYCODE_KP_PLUS, 87, "KPPlus"},
	{KEYCODE_KP_ENTER, 88, "KPEnter"},
	{KEYCODE_KP_EQUALS, 103, "KPEquals"},
	// The locks and the modifier keys themselves.
	{KEYCODE_NUMLOCK, 83, "NumLock"},
	{KEYCODE_CAPSLOCK, 57, "CapsLock"},
	{KEYCODE_SCROLLOCK, 71, "ScrollLock"},
	{KEYCODE_LSHIFT, 225, "LShift"},
	{KEYCODE_RSHIFT, 229, "RShift"},
	{KEYCODE_LCTRL, 224, "LCtrl"},
	{KEYCODE_RCTRL, 228, "RCtrl"},
	{KEYCODE_LALT, 226, "LAlt"},
	{KEYCODE_RALT, 230, "RAlt"},
	{KEYCODE_LMETA, 0, "LMeta"},
	{KEYCODE_RMETA, 0, "RMeta"},
	{KEYCODE_LSUPER, 227, "LSuper"},
	{KEYCODE_RSUPER, 231, "RSuper"},
	{KEYCODE_MENU, 101, "Menu"},
};
// clang-format on
const int KEY_NAMES_SIZE = sizeof(KEY_NAMES) / sizeof(KEY_NAMES[0]);

namespace {

// `b` need not end at `n`: it may point into the middle of a longer text, so its length comes
// separately. The strlen test comes first so that neither array is read past its end. For
// "Alt+Return" the first part is compared with `n` 3, and the '+' behind it is not looked at.
bool sameName(const char *a, const char *b, size_t n) {
	if (strlen(a) != n) {
		return false;
	}
	for (size_t i = 0; i < n; ++i) {
		// Only the ASCII capitals are folded, 'R' (82) to 'r' (114), so the result does not depend
		// on the locale. Other bytes must match exactly.
		const char x = a[i] >= 'A' && a[i] <= 'Z' ? (char)(a[i] + 32) : a[i];
		const char y = b[i] >= 'A' && b[i] <= 'Z' ? (char)(b[i] + 32) : b[i];
		if (x != y) {
			return false;
		}
	}
	return true;
}

// The order of the rows is the order formatKeyChord writes the modifiers in. parseKeyChord takes
// them in any order.
const struct {
	uint8 bit;
	const char *name;
} MODIFIERS[] = {{KEYMOD_CTRL, "Ctrl"}, {KEYMOD_ALT, "Alt"}, {KEYMOD_SHIFT, "Shift"}, {KEYMOD_META, "Meta"}};

// The first row that matches wins. An empty name finds nothing, since no row has an empty name.
uint16 codeNamed(const char *name, size_t n) {
	for (int i = 0; i < KEY_NAMES_SIZE; ++i) {
		if (sameName(KEY_NAMES[i].name, name, n)) {
			return KEY_NAMES[i].code;
		}
	}
	return KEYCODE_NONE;
}

} // namespace

// The pointer is to the table's own literal: it stays valid for the whole run and must not be
// freed.
const char *keyName(uint16 code) {
	for (int i = 0; i < KEY_NAMES_SIZE; ++i) {
		if (KEY_NAMES[i].code == code) {
			return KEY_NAMES[i].name;
		}
	}
	return 0;
}

uint16 keyCodeNamed(const std::string &name) {
	return codeNamed(name.data(), name.size());
}

uint16 keyCodeOfUsbUsage(uint16 usage) {
	// Many rows hold 0 as their usage, so 0 must be refused before the search: it would otherwise
	// match the first such row, Return.
	for (int i = 0; usage != 0 && i < KEY_NAMES_SIZE; ++i) {
		if (KEY_NAMES[i].usbUsage == usage) {
			return KEY_NAMES[i].code;
		}
	}
	return KEYCODE_NONE;
}

// Walks the text from '+' to '+', `at` being the start of the current part. "ctrl+Shift+s" gives
// "ctrl" (0 to 4), "Shift" (5 to 10) and then "s" from 11 as the key. `key` and `mods` are written
// only on success, so a caller keeps its old values when the text is refused.
bool parseKeyChord(const std::string &text, uint16 &key, uint8 &mods) {
	uint8 m = 0;
	size_t at = 0;
	// Every part before the last '+' names a modifier.
	for (size_t plus = text.find('+'); plus != std::string::npos; plus = text.find('+', at)) {
		bool found = false;
		for (const auto &mod : MODIFIERS) {
			if (sameName(mod.name, text.data() + at, plus - at)) {
				// A modifier named twice sets the same bit again: "Ctrl+Ctrl+a" reads as "Ctrl+a".
				m |= mod.bit;
				found = true;
			}
		}
		if (!found) {
			// An empty part ends here too, as in "+a", and so does one with a space in it, as in
			// "Ctrl +a".
			return false;
		}
		at = plus + 1;
	}
	// What follows the last '+', or the whole text if there is none. It is empty for "Ctrl+",
	// which is refused; the plus key itself has to be written "Plus".
	const uint16 k = codeNamed(text.data() + at, text.size() - at);
	if (k == KEYCODE_NONE) {
		return false;
	}
	key = k;
	mods = m;
	return true;
}

// `size` must be at least 1, since the closing NUL is written in any case.
void formatKeyChord(uint16 key, uint8 mods, char *out, size_t size) {
	size_t n = 0;
	// Appends at `n`, which the calls share, and keeps one byte for the NUL. With `size` 6,
	// "Alt+Return" becomes "Alt+R".
	auto put = [&](const char *text) {
		while (*text && n + 1 < size) {
			out[n++] = *text++;
		}
		out[n] = 0;
	};
	// Makes `out` an empty string before the key is looked up, so the early return below leaves ""
	// and not a lone "Ctrl+", which could not be read back.
	put("");
	const char *name = keyName(key);
	if (!name) {
		return;
	}
	for (const auto &mod : MODIFIERS) {
		if (mods & mod.bit) {
			put(mod.name);
			put("+");
		}
	}
	put(name);
}

// SPDX-License-Identifier: MIT
// The one key map, and the documents that list its keys: the README's key
// table, the manual page's KEYS section, the browser page's key list and
// docs/web.md must each name every key the map has.
#include "keymap.h"
#include "keynames.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string readSource(const std::string &name) {
	std::ifstream in(std::string(ORV_SOURCE_DIR) + "/" + name);
	std::stringstream ss;
	ss << in.rdbuf();
	return ss.str();
}

std::vector<std::string> lines(const std::string &text) {
	std::vector<std::string> out;
	std::stringstream ss(text);
	std::string line;
	while (std::getline(ss, line)) {
		out.push_back(line);
	}
	return out;
}

// The first cells of the markdown table whose header row starts with
// "| key |".
std::vector<std::string> markdownKeyCells(const std::string &text) {
	std::vector<std::string> cells;
	bool in = false;
	for (const std::string &l : lines(text)) {
		if (l.rfind("| key |", 0) == 0) {
			in = true;
			continue;
		}
		if (in && l.rfind("|", 0) != 0) {
			break;
		}
		if (in && l.rfind("|---", 0) != 0) {
			cells.push_back(l.substr(1, l.find('|', 1) - 1));
		}
	}
	return cells;
}

// The terms of the manual page's KEYS section (the lines before ": ...").
std::vector<std::string> manKeyTerms(const std::string &text) {
	std::vector<std::string> terms;
	bool in = false;
	for (const std::string &l : lines(text)) {
		if (l.rfind("# ", 0) == 0) {
			in = l == "# KEYS";
			continue;
		}
		if (in && !l.empty() && l[0] != ':' && l[0] != ' ') {
			terms.push_back(l);
		}
	}
	return terms;
}

// The first cells of the page's key table rows.
std::vector<std::string> htmlKeyCells(const std::string &text) {
	std::vector<std::string> cells;
	const std::string open = "<tr><td>";
	for (size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
		const size_t start = at + open.size();
		cells.push_back(text.substr(start, text.find("</td>", start) - start));
	}
	return cells;
}

bool isNameChar(char c) {
	return isalnum((unsigned char)c) || c == '+';
}

std::string lower(std::string s) {
	for (char &c : s) {
		c = (char)tolower((unsigned char)c);
	}
	return s;
}

// True when `name` stands in `cell` as a word of its own ("r" in "Space or
// r", not in "arrow"; "Return" not in "Alt+Return"). A name of one letter is
// that letter's key, so its case counts; longer names may start a sentence.
bool names(const std::string &cellText, const std::string &nameText) {
	const std::string cell = nameText.size() > 1 ? lower(cellText) : cellText;
	const std::string name = nameText.size() > 1 ? lower(nameText) : nameText;
	for (size_t at = cell.find(name); at != std::string::npos; at = cell.find(name, at + 1)) {
		const bool left = at == 0 || !isNameChar(cell[at - 1]);
		const size_t end = at + name.size();
		const bool right = end == cell.size() || !isNameChar(cell[end]);
		if (left && right) {
			return true;
		}
	}
	return false;
}

} // namespace

TEST(KeyMap, EveryDocumentNamesEveryKeyOfTheMap) {
	struct Doc {
		const char *file;
		std::vector<std::string> (*keys)(const std::string &);
	};
	const Doc docs[] = {
	    {"README.md", markdownKeyCells},
	    {"docs/web.md", markdownKeyCells},
	    {"man/orv.1.md", manKeyTerms},
	    {"web/orv.html", htmlKeyCells},
	};
	for (const Doc &doc : docs) {
		const std::vector<std::string> cells = doc.keys(readSource(doc.file));
		if (cells.empty()) {
			ADD_FAILURE() << doc.file << " has no key table";
			continue;
		}
		for (int i = 0; i < KEY_MAP_SIZE; ++i) {
			bool found = false;
			for (const std::string &cell : cells) {
				found = found || names(cell, KEY_MAP[i].docName);
			}
			EXPECT_TRUE(found) << doc.file << " does not list " << KEY_MAP[i].docName << " ("
			                   << commandName(KEY_MAP[i].command) << ")";
		}
	}
}

TEST(KeyMap, NoTwoRowsOfTheMapAreTheSameKey) {
	// A key and its modifiers name one row.
	for (int i = 0; i < KEY_MAP_SIZE; ++i) {
		for (int j = i + 1; j < KEY_MAP_SIZE; ++j) {
			const KeyBinding &a = KEY_MAP[i];
			const KeyBinding &b = KEY_MAP[j];
			EXPECT_FALSE(a.key == b.key && a.mods == b.mods)
			    << a.docName << " and " << b.docName << " are the same key";
		}
	}
}

TEST(KeyMap, LookUpTakesTheRowOfTheModifiersHeld) {
	const KeyMap map;
	const struct {
		uint16 key;
		uint8 mods;
		PlayerCommand down;
	} rows[] = {
	    {KEYCODE_RETURN, 0, CMD_ACTION},
	    {KEYCODE_RETURN, KEYMOD_ALT, CMD_FULLSCREEN},
	    {KEYCODE_RETURN, KEYMOD_ALT | KEYMOD_SHIFT, CMD_FULLSCREEN},
	    {KEYCODE_1 + 1, KEYMOD_ALT, CMD_SCALE_2},
	    {KEYCODE_1 + 1, 0, CMD_NONE},          // a plain 2 is only a typed character
	    {KEYCODE_1 + 3, KEYMOD_ALT, CMD_NONE}, // there is no fourth scale
	    {'d', KEYMOD_CTRL, CMD_SAVE},          // a plain row takes any modifiers
	    {keyCodeF(12), KEYMOD_SHIFT, CMD_SCREENSHOT},
	    {'a', 0, CMD_NONE},
	};
	for (const auto &r : rows) {
		EXPECT_EQ(commandName(r.down), commandName(map.findDown(r.key, r.mods))) << r.key << " mods " << (int)r.mods;
	}
	// On the way up, Return and Space let go of the action button whatever
	// was held with them, the arrows of their direction, other keys of nothing.
	EXPECT_EQ(CMD_ACTION, map.upRelease(KEYCODE_RETURN));
	EXPECT_EQ(CMD_ACTION, map.upRelease(KEYCODE_SPACE));
	EXPECT_EQ(CMD_UP, map.upRelease(KEYCODE_MINUS));
	EXPECT_EQ(CMD_NONE, map.upRelease('p'));
}

namespace {

// The keys of `c` as orv.cfg names them.
std::string keysOf(const KeyMap &map, PlayerCommand c) {
	char text[KeyMap::KEYS_TEXT_MAX];
	map.keysText(c, text, sizeof(text));
	return text;
}

} // namespace

// A key bound to a command is taken from the command that had it; a held
// command's key lets go of it on the way up; a plain key of the defined map
// bound back keeps what it lets go of (Space: the action button).
TEST(KeyMap, BindingMovesAKeyAndKeepsWhatItLetsGoOf) {
	KeyMap map;
	EXPECT_TRUE(map.bind(CMD_LEFT, {'a', 0}));
	EXPECT_EQ("Left, a", keysOf(map, CMD_LEFT));
	EXPECT_EQ(CMD_LEFT, map.findDown('a', KEYMOD_SHIFT));
	EXPECT_EQ(CMD_LEFT, map.upRelease('a'));

	EXPECT_TRUE(map.bind(CMD_ACTION, {'d', 0})); // d was a save key
	EXPECT_EQ("o", keysOf(map, CMD_SAVE));
	EXPECT_EQ(CMD_ACTION, map.findDown('d', 0));
	EXPECT_EQ(CMD_ACTION, map.upRelease('d'));

	// Bound with Ctrl, x gives its command only with Ctrl, and lets go of it
	// on the way up whatever is held by then.
	EXPECT_TRUE(map.bind(CMD_RIGHT, {'x', KEYMOD_CTRL}));
	EXPECT_EQ(CMD_NONE, map.findDown('x', 0));
	EXPECT_EQ(CMD_RIGHT, map.findDown('x', KEYMOD_CTRL | KEYMOD_ALT));
	EXPECT_EQ(CMD_RIGHT, map.upRelease('x'));

	map.unbindAll(CMD_CODE);
	EXPECT_EQ("", keysOf(map, CMD_CODE));
	EXPECT_EQ(CMD_NONE, map.upRelease(KEYCODE_SPACE));
	EXPECT_TRUE(map.bind(CMD_CODE, {KEYCODE_SPACE, 0}));
	EXPECT_EQ(CMD_ACTION, map.upRelease(KEYCODE_SPACE));
	// A non-held command's key lets go of nothing.
	EXPECT_TRUE(map.bind(CMD_PAUSE, {KEYCODE_RETURN, 0}));
	EXPECT_EQ(CMD_NONE, map.upRelease(KEYCODE_RETURN));
	EXPECT_EQ("Alt+Return", keysOf(map, CMD_FULLSCREEN));

	EXPECT_FALSE(map.sameAs(KeyMap()));
	EXPECT_TRUE(KeyMap().sameAs(KeyMap()));
}

TEST(KeyMap, ACommandTakesSixteenKeysAtMost) {
	KeyMap map;
	map.unbindAll(CMD_TURBO);
	for (int i = 0; i < KeyMap::MAX_KEYS_PER_COMMAND; ++i) {
		ASSERT_TRUE(map.bind(CMD_TURBO, {keyCodeLetter((char)('g' + i)), KEYMOD_META}));
	}
	EXPECT_FALSE(map.bind(CMD_TURBO, {'z', KEYMOD_META}));
	EXPECT_EQ(CMD_NONE, map.findDown('z', KEYMOD_META));
	// Binding one it already has again keeps the count.
	EXPECT_TRUE(map.bind(CMD_TURBO, {'g', KEYMOD_META}));
}

// Every key has one name and one code, and every key of the defined map has
// a name, so orv.cfg can write any binding the map starts with.
TEST(KeyNames, NamesAndCodesAreOneToOne) {
	for (int i = 0; i < KEY_NAMES_SIZE; ++i) {
		const KeyName &k = KEY_NAMES[i];
		EXPECT_EQ(k.code, keyCodeNamed(k.name)) << k.name;
		EXPECT_STREQ(k.name, keyName(k.code)) << k.name;
		EXPECT_EQ(k.code, keyCodeNamed(lower(k.name))) << k.name;
		if (k.usbUsage != 0) {
			EXPECT_EQ(k.code, keyCodeOfUsbUsage(k.usbUsage)) << k.name;
		}
		for (int j = i + 1; j < KEY_NAMES_SIZE; ++j) {
			EXPECT_NE(lower(k.name), lower(KEY_NAMES[j].name));
			EXPECT_NE(k.code, KEY_NAMES[j].code) << k.name << " " << KEY_NAMES[j].name;
		}
	}
	for (int i = 0; i < KEY_MAP_SIZE; ++i) {
		EXPECT_NE(nullptr, keyName(KEY_MAP[i].key)) << KEY_MAP[i].docName;
	}
	EXPECT_EQ(KEYCODE_NONE, keyCodeOfUsbUsage(0));
	EXPECT_EQ(KEYCODE_NONE, keyCodeOfUsbUsage(4)); // a, typed as its character
	EXPECT_EQ(nullptr, keyName(KEYCODE_NONE));
}

TEST(KeyNames, ChordsReadAndWriteBack) {
	const struct {
		const char *text;
		bool ok;
		uint16 key;
		uint8 mods;
		const char *written;
	} rows[] = {
	    {"Left", true, KEYCODE_LEFT, 0, "Left"},
	    {"alt+return", true, KEYCODE_RETURN, KEYMOD_ALT, "Alt+Return"},
	    {"Shift+Ctrl+S", true, 's', KEYMOD_SHIFT | KEYMOD_CTRL, "Ctrl+Shift+s"},
	    {"Meta+kp7", true, KEYCODE_KP0 + 7, KEYMOD_META, "Meta+KP7"},
	    {"F15", true, keyCodeF(15), 0, "F15"},
	    {"Comma", true, ',', 0, "Comma"},
	    {"Plus", true, KEYCODE_PLUS, 0, "Plus"},
	    {"Z", true, 'z', 0, "z"},
	    {"F16", false, 0, 0, ""},
	    {"Hyper+x", false, 0, 0, ""},
	    {"Alt+", false, 0, 0, ""},
	    {"+", false, 0, 0, ""},
	    {",", false, 0, 0, ""},
	    {"Alt+Alt", false, 0, 0, ""},
	    {"", false, 0, 0, ""},
	    {"Left ", false, 0, 0, ""},
	};
	for (const auto &r : rows) {
		uint16 key = 0xFFFF;
		uint8 mods = 0xFF;
		EXPECT_EQ(r.ok, parseKeyChord(r.text, key, mods)) << r.text;
		if (!r.ok) {
			EXPECT_EQ(0xFFFF, key) << "a failed read changes nothing: " << r.text;
			continue;
		}
		EXPECT_EQ(r.key, key) << r.text;
		EXPECT_EQ(r.mods, mods) << r.text;
		char out[KEY_CHORD_MAX];
		formatKeyChord(key, mods, out, sizeof(out));
		EXPECT_STREQ(r.written, out) << r.text;
	}
	// The longest chord fits; a short buffer is cut, never overrun.
	char out[KEY_CHORD_MAX];
	formatKeyChord(KEYCODE_KP_MULTIPLY, KEYMOD_CTRL | KEYMOD_ALT | KEYMOD_SHIFT | KEYMOD_META, out, sizeof(out));
	EXPECT_STREQ("Ctrl+Alt+Shift+Meta+KPMultiply", out);
	char small[6];
	formatKeyChord(KEYCODE_RETURN, KEYMOD_ALT, small, sizeof(small));
	EXPECT_STREQ("Alt+R", small);
	formatKeyChord(KEYCODE_NONE, 0, out, sizeof(out));
	EXPECT_STREQ("", out);
}

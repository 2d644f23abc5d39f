// SPDX-License-Identifier: MIT
// The one key map, and the documents that list its keys: the README's key
// table, the manual page's KEYS section, the browser page's key list and
// docs/web.md must each name every key the map has.
#include "keymap.h"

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

TEST(KeyMap, ARowWithAltComesBeforeThePlainRowOfItsKey) {
	// A key and its modifiers name one row, and a row that needs Alt is met
	// before the plain row of the same key, which would match it too.
	for (int i = 0; i < KEY_MAP_SIZE; ++i) {
		for (int j = i + 1; j < KEY_MAP_SIZE; ++j) {
			const KeyBinding &a = KEY_MAP[i];
			const KeyBinding &b = KEY_MAP[j];
			if (a.key != b.key) {
				continue;
			}
			EXPECT_NE(a.mods, b.mods) << a.docName << " and " << b.docName << " are the same key";
			EXPECT_NE(0, a.mods) << b.docName << " can never match: " << a.docName << " comes first";
		}
	}
}

TEST(KeyMap, LookUpTakesTheRowOfTheModifiersHeld) {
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
		const KeyBinding *b = findKeyDown(r.key, r.mods);
		EXPECT_EQ(commandName(r.down), commandName(b ? b->command : CMD_NONE)) << r.key << " mods " << (int)r.mods;
	}
	// On the way up, Return and Space let go of the action button whatever
	// was held with them, the arrows of their direction, other keys of nothing.
	EXPECT_EQ(CMD_ACTION, keyUpRelease(KEYCODE_RETURN));
	EXPECT_EQ(CMD_ACTION, keyUpRelease(KEYCODE_SPACE));
	EXPECT_EQ(CMD_UP, keyUpRelease(KEYCODE_MINUS));
	EXPECT_EQ(CMD_NONE, keyUpRelease('p'));
}

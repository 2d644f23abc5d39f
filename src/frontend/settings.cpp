// SPDX-License-Identifier: MIT
#include "settings.h"
#include "keynames.h"
#include "file.h"
#include "lineerror.h"
#include "numbers.h"
#include "util.h"

#include <stdio.h>
#include <string.h>

#include <vector>

const char SETTINGS_FILE_NAME[] = "orv.cfg";

Settings::Settings()
    : fullscreen(true), scale(SCALE_AUTO), volume(VOLUME_MAX), muted(false), padAction(0), padCode(1), padPause(2),
      padMenu(9), numOverlayVars(0) {}

uint8 Settings::padButton(PlayerCommand c) const {
	switch (c) {
		case CMD_ACTION:
			return padAction;
		case CMD_CODE:
			return padCode;
		case CMD_PAUSE:
			return padPause;
		case CMD_MENU:
			return padMenu;
		default:
			return 255;
	}
}

namespace {

std::string trim(const std::string &s) {
	size_t a = 0;
	size_t b = s.size();
	while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r')) {
		++a;
	}
	while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) {
		--b;
	}
	return s.substr(a, b - a);
}

bool parseYesNo(const std::string &v, bool &out) {
	if (v == "yes") {
		out = true;
		return true;
	}
	if (v == "no") {
		out = false;
		return true;
	}
	return false;
}

const char *yesNo(bool b) {
	return b ? "yes" : "no";
}

// The items of a list separated by commas, each trimmed; none for "".
std::vector<std::string> commaItems(const std::string &value) {
	std::vector<std::string> items;
	size_t at = 0;
	while (!value.empty() && at <= value.size()) {
		size_t comma = value.find(',', at);
		if (comma == std::string::npos) {
			comma = value.size();
		}
		items.push_back(trim(value.substr(at, comma - at)));
		at = comma + 1;
	}
	return items;
}

// The command of a key_ setting ("key_fast_forward"), else CMD_NONE.
PlayerCommand keyCommand(const std::string &setting) {
	if (setting.compare(0, 4, "key_") != 0) {
		return CMD_NONE;
	}
	const PlayerCommand c = commandNamed(setting.substr(4));
	return c != CMD_NONE && Settings::keySettingName(c) == setting ? c : CMD_NONE;
}

} // namespace

// A list of variable numbers separated by commas, or nothing; the message
// of what is wrong, else "".
std::string Settings::parseOverlayVars(const std::string &value) {
	uint8 vars[MAX_OVERLAY_VARS];
	int n = 0;
	for (const std::string &item : commaItems(value)) {
		if (n == MAX_OVERLAY_VARS || !parseNumberIn(item, 0, 255, vars[n])) {
			return "overlay_vars takes up to 8 variable numbers 0 to 255 separated by commas, not '" + value + "'";
		}
		++n;
	}
	memcpy(overlayVars, vars, (size_t)n);
	numOverlayVars = (uint8)n;
	return "";
}

std::string Settings::keySettingName(PlayerCommand c) {
	std::string name = std::string("key_") + commandName(c);
	for (char &ch : name) {
		ch = ch == '-' ? '_' : ch;
	}
	return name;
}

// Key chords separated by commas, or nothing (the command keeps no key).
// An unknown name is named in the message and left out; a line of unknown
// names only leaves the command's keys as they were.
std::string Settings::parseKeys(PlayerCommand c, const std::string &setting, const std::string &value) {
	KeyChord chords[KeyMap::MAX_KEYS_PER_COMMAND];
	int n = 0;
	std::string unknown; // the names not known, quoted
	std::string over;    // the first key past the limit
	for (const std::string &item : commaItems(value)) {
		KeyChord k;
		if (!parseKeyChord(item, k.key, k.mods)) {
			unknown += (unknown.empty() ? "'" : ", '") + item + "'";
		} else if (n < KeyMap::MAX_KEYS_PER_COMMAND) {
			chords[n++] = k;
		} else if (over.empty()) {
			over = item;
		}
	}
	if (n == 0 && !unknown.empty()) {
		return setting + ": unknown key " + unknown + " (its keys stay as they were)";
	}
	// At most MAX_KEYS_PER_COMMAND, into a command that has none now: every
	// bind takes.
	keys.unbindAll(c);
	for (int i = 0; i < n; ++i) {
		keys.bind(c, chords[i]);
	}
	std::string why;
	if (!unknown.empty()) {
		why = setting + ": unknown key " + unknown + " (left out)";
	}
	if (!over.empty()) {
		why += (why.empty() ? setting + ": " : "; ") + "a command takes 16 keys at most, '" + over +
		       "' and those after it are left out";
	}
	return why;
}

void Settings::parse(const std::string &text, const char *name, std::string *problems) {
	int lineNo = 0;
	size_t p = 0;
	while (p < text.size()) {
		const size_t end = text.find('\n', p);
		std::string line = text.substr(p, end == std::string::npos ? std::string::npos : end - p);
		p = end == std::string::npos ? text.size() : end + 1;
		++lineNo;
		// A NUL byte does not end the file: its line is reported and left
		// out, and the lines after it are read as usual.
		if (line.find('\0') != std::string::npos) {
			if (problems) {
				*problems += lineError(name, lineNo, "a NUL byte") + "\n";
			}
			continue;
		}
		const size_t hash = line.find('#');
		if (hash != std::string::npos) {
			line.erase(hash);
		}
		line = trim(line);
		if (line.empty()) {
			continue;
		}
		std::string why;
		const size_t eq = line.find('=');
		if (eq == std::string::npos) {
			why = "expected 'key = value', not '" + line + "'";
		} else {
			const std::string key = trim(line.substr(0, eq));
			const std::string value = trim(line.substr(eq + 1));
			uint8 n = 0;
			if (key == "fullscreen") {
				if (!parseYesNo(value, fullscreen)) {
					why = "fullscreen takes yes or no, not '" + value + "'";
				}
			} else if (key == "scale") {
				if (value == "auto") {
					scale = SCALE_AUTO;
				} else if (parseNumberIn(value, 1, MAX_SCALE, n)) {
					scale = n;
				} else {
					why = "scale takes 1 to 16 or auto, not '" + value + "'";
				}
			} else if (key == "volume") {
				if (parseNumberIn(value, 0, VOLUME_MAX, n) && n % VOLUME_STEP == 0) {
					volume = n;
				} else {
					why = "volume takes 0 to 100 in steps of 10, not '" + value + "'";
				}
			} else if (key == "mute") {
				if (!parseYesNo(value, muted)) {
					why = "mute takes yes or no, not '" + value + "'";
				}
			} else if (key == "pad_action" || key == "pad_code" || key == "pad_pause" || key == "pad_menu") {
				if (parseNumberIn(value, 0, MAX_PAD_BUTTON, n)) {
					(key == "pad_action"  ? padAction
					 : key == "pad_code"  ? padCode
					 : key == "pad_pause" ? padPause
					                      : padMenu) = n;
				} else {
					why = key + " takes a button number from 0 to 31, not '" + value + "'";
				}
			} else if (key == "overlay_vars") {
				why = parseOverlayVars(value);
			} else if (keyCommand(key) != CMD_NONE) {
				why = parseKeys(keyCommand(key), key, value);
			} else {
				why = "unknown setting '" + key + "'";
			}
		}
		if (!why.empty() && problems) {
			*problems += lineError(name, lineNo, why) + "\n";
		}
	}
}

std::string Settings::format() const {
	char buf[512];
	char scaleText[8];
	if (scale == SCALE_AUTO) {
		snprintf(scaleText, sizeof(scaleText), "auto");
	} else {
		snprintf(scaleText, sizeof(scaleText), "%d", scale);
	}
	snprintf(buf, sizeof(buf),
	         "# Orv's window settings (docs/settings.md). Orv rewrites this file\n"
	         "# when they change in the window.\n"
	         "fullscreen = %s\n"
	         "scale = %s\n"
	         "volume = %d\n"
	         "mute = %s\n"
	         "pad_action = %d\n"
	         "pad_code = %d\n"
	         "pad_pause = %d\n"
	         "pad_menu = %d\n",
	         yesNo(fullscreen), scaleText, volume, yesNo(muted), padAction, padCode, padPause, padMenu);
	std::string out = buf;
	if (numOverlayVars > 0) {
		out += "overlay_vars = ";
		for (int i = 0; i < numOverlayVars; ++i) {
			char v[8];
			snprintf(v, sizeof(v), "%s0x%02X", i ? ", " : "", overlayVars[i]);
			out += v;
		}
		out += "\n";
	}
	// Every command's keys, in the order of the commands and of its keys.
	for (int c = CMD_NONE + 1; c < CMD_COUNT; ++c) {
		char names[KeyMap::KEYS_TEXT_MAX];
		keys.keysText((PlayerCommand)c, names, sizeof(names));
		out += keySettingName((PlayerCommand)c) + (names[0] ? " = " : " =") + names + "\n";
	}
	return out;
}

static std::string settingsPath(const char *dir) {
	return std::string(dir) + "/" + SETTINGS_FILE_NAME;
}

bool Settings::load(const char *dir) {
	const std::string path = settingsPath(dir);
	// File opens a regular file only, without waiting: a FIFO or a device
	// there is refused with a warning and the defaults stay.
	File f;
	if (!f.open(SETTINGS_FILE_NAME, dir, "rb")) {
		return false;
	}
	// A settings file is a few lines; anything beyond 64 KiB is not one.
	static char buf[65536];
	const uint32 n = f.readUpTo(buf, sizeof(buf));
	const std::string text(buf, n);
	std::string problems;
	parse(text, path.c_str(), &problems);
	size_t start = 0;
	while (start < problems.size()) {
		const size_t end = problems.find('\n', start);
		warning("%s", problems.substr(start, end - start).c_str());
		start = end + 1;
	}
	return true;
}

bool Settings::save(const char *dir) const {
	const std::string path = settingsPath(dir);
	const std::string text = format();
	// Written beside and renamed over the old file once complete: a failed
	// write (a full disk) keeps the earlier settings, and a link planted at
	// the name is replaced, never written through.
	const bool ok = File::writeAtomically(dir, SETTINGS_FILE_NAME, text.data(), (uint32)text.size(), false) ==
	                File::ATOMIC_WRITE_OK;
	if (!ok) {
		warning("Unable to save the settings file '%s'", path.c_str());
	}
	return ok;
}

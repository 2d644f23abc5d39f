// SPDX-License-Identifier: MIT
// The frontend's settings: window or full screen, scale, volume, the keys
// and the gamepad's buttons, kept in `orv.cfg` in the save directory as plain
// "key = value" lines (docs/settings.md). They belong to the platform alone:
// nothing of them reaches the game's pages, state files or frames.
#ifndef ORV_SETTINGS_H
#define ORV_SETTINGS_H

#include "intern.h"
#include "keymap.h"

#include <string>

struct Settings {
	enum {
		SCALE_AUTO = 0,
		MAX_SCALE = 16,
		VOLUME_MAX = 100,
		VOLUME_STEP = 10,
		MAX_PAD_BUTTON = 31,
		MAX_OVERLAY_VARS = 8
	};

	bool fullscreen; // default: full screen
	uint8 scale;     // 1..MAX_SCALE, or SCALE_AUTO: the largest that fits the screen
	uint8 volume;    // percent, 0..VOLUME_MAX in steps of VOLUME_STEP
	bool muted;
	uint8 padAction; // gamepad button numbers
	uint8 padCode;
	uint8 padPause;
	uint8 padMenu;
	// The keys: the defined key map unless key_ lines change it.
	KeyMap keys;
	// The variables the machine overlay (F11) shows, in order.
	uint8 overlayVars[MAX_OVERLAY_VARS];
	uint8 numOverlayVars;

	Settings();

	// The pad button that gives a command of PAD_MAP, or 255 (no button)
	// for any other command.
	uint8 padButton(PlayerCommand c) const;

	// Reads "key = value" lines; '#' starts a comment. An unknown key or a bad
	// value is named in `problems` (one "NAME:LINE: why" line each) and
	// leaves that setting as it was.
	// A line with a NUL byte is a problem of its own; parsing goes on.
	void parse(const std::string &text, const char *name, std::string *problems);
	// The settings as a file that parse reads back to the same values.
	std::string format() const;

	// The file `dir`/orv.cfg. load returns false when there is none (the
	// defaults stay) and reports bad lines with warning(); save reports a
	// failure with warning() and returns false.
	bool load(const char *dir);
	bool save(const char *dir) const;

	// The setting's name in the file of command `c`'s keys ("key_left",
	// "key_volume_down").
	static std::string keySettingName(PlayerCommand c);

  private:
	std::string parseOverlayVars(const std::string &value);
	std::string parseKeys(PlayerCommand c, const std::string &setting, const std::string &value);
};

extern const char SETTINGS_FILE_NAME[]; // "orv.cfg"

#endif

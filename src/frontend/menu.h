// SPDX-License-Identifier: MIT
// The player's menu, drawn by the frontend over the picture (never into the
// game's pages): resume, save and load with a list of the state slots (each
// with its picture, its time and whether it is used; saving over a used slot
// asks first), the recordings to replay, the options, and quit. It is steered
// with six commands (the arrow keys, Return and Escape, or a gamepad's) or by
// touch and mouse: a tap on an entry chooses it.
//
// The menu is a set of pages (menu_page.h), one table of them: each page
// says its title, its entries and what choosing one does, and the menu does
// the rest (moving, scrolling, drawing, taps). Pages and what leads between
// them:
//
//	page     | entries                                 | back goes to
//	closed   | -                                       | -
//	main     | Resume, Save, Load, Replay, Options,    | closed (resume)
//	         | Quit                                    |
//	save     | the slots, six a page                   | main
//	load     | the slots                               | main
//	confirm  | No, Yes (overwrite the slot chosen)     | save
//	options  | Full screen, Scale, Volume, Keys, Back  | main
//	keys     | each command with its keys, Reset, Back | options
//	replay   | the recordings orv.rNN, newest first    | main
//
// The menu only decides; what is chosen comes back as an Action that the
// platform carries out (a save, a load, a setting, a replay).
#ifndef ORV_MENU_H
#define ORV_MENU_H

#include "keymap.h"
#include "pagepixels.h"
#include "recordings.h"
#include "slotthumbs.h"

#include <string>

class Menu {
  public:
	enum {
		SCREEN_W = PIXELS_SCREEN_W,
		SCREEN_H = PIXELS_SCREEN_H,
		NUM_SLOTS = 100,
		SLOT_COLUMNS = 3,
		SLOT_ROWS = 2,
		SLOTS_PER_PAGE = SLOT_COLUMNS * SLOT_ROWS,
		// A list page shows this many entries at a time and scrolls.
		LIST_ROWS = 10
	};
	enum Command { CMD_UP, CMD_DOWN, CMD_LEFT, CMD_RIGHT, CMD_SELECT, CMD_BACK };
	// The pages, the index of each in the page table (menu_pages.cpp).
	enum View {
		VIEW_CLOSED,
		VIEW_MAIN,
		VIEW_SAVE,
		VIEW_LOAD,
		VIEW_CONFIRM,
		VIEW_OPTIONS,
		VIEW_REPLAY,
		VIEW_KEYS,
		NUM_VIEWS
	};
	enum ActionKind {
		ACTION_NONE,
		ACTION_RESUME,     // the menu closed
		ACTION_SAVE,       // value: the slot
		ACTION_LOAD,       // value: the slot
		ACTION_FULLSCREEN, // switch full screen and window
		ACTION_SCALE,      // value: +1 or -1
		ACTION_VOLUME,     // value: +1 or -1 (a step)
		ACTION_REPLAY,     // value: the recording's number (orv.rNN)
		ACTION_QUIT,
		ACTION_SET_KEY,   // value: a PlayerCommand, whose one key is now `key`
		ACTION_ADD_KEY,   // value: a PlayerCommand, which has `key` as well now
		ACTION_RESET_KEYS // every command has the key map's keys again
	};
	struct Action {
		ActionKind kind;
		int value;
		KeyChord key = {0, 0}; // of ACTION_SET_KEY and ACTION_ADD_KEY
	};
	// What a page waits for a key to do (the keys page).
	enum KeyWait { KEY_WAIT_NONE, KEY_WAIT_SET, KEY_WAIT_ADD };
	// The settings the options page shows, as the platform has them.
	struct Options {
		bool fullscreen;
		int scale;
		int volume;
		bool muted;
	};

	Menu();

	// Opens the main page, the slot list at `currentSlot`, reading the
	// slots and recordings of `saveDir`.
	void open(const char *saveDir, uint8 currentSlot);
	void close();
	bool isOpen() const {
		return _view != VIEW_CLOSED;
	}
	View view() const {
		return _view;
	}
	// The entry chosen in the page (for the slot pages: the slot).
	int selected() const {
		return slotPage() ? _slot : _entry;
	}
	void setOptions(const Options &o);
	const Options &options() const {
		return _options;
	}
	// The keys bound now, which the keys page shows.
	void setKeys(const KeyMap &keys);
	const KeyMap &keys() const {
		return _keys;
	}
	// A page waits for a key: every key pressed goes to key() (Escape
	// there, or the back command, stops the wait).
	bool waitingForKey() const {
		return _keyWait != KEY_WAIT_NONE;
	}
	Action key(uint16 key, uint8 mods);

	Action command(Command c);
	// A tap or click at (x, y) on the 320 x 240 screen.
	Action tap(int x, int y);

	// True when the menu looks different since the last render.
	bool changed() const {
		return _changed;
	}
	// Draws the menu on a 320 x 240 canvas of 0xAARRGGBB pixels; where the
	// alpha is 0 the picture shows through. Nothing is drawn when closed.
	void render(uint32 *canvas);

	// What the slot list shows of slot `slot` (one of the page shown).
	const SlotThumb &thumb(int slot) const {
		return _thumbs[slot % SLOTS_PER_PAGE];
	}

	// Where entry `i` of the page lies on the screen (for taps and tests);
	// an entry of a list scrolled out of sight has no size.
	void entryRect(int i, int &x, int &y, int &w, int &h) const;
	int entryCount() const;

	// For the pages (menu_page.h): goes to page `v` at entry `entry`, the
	// slot being chosen, the directory read.
	void enter(View v, int entry = 0);
	int slot() const {
		return _slot;
	}
	const std::string &saveDir() const {
		return _saveDir;
	}
	// The recordings the replay page lists, read again when it is entered.
	void readRecordings();
	const RecordingList &recordings() const {
		return _recordings;
	}
	// Makes every key pressed go to the page's key(), until it returns or
	// the page is left.
	void waitForKey(KeyWait w) {
		_keyWait = w;
		_changed = true;
	}
	KeyWait keyWait() const {
		return _keyWait;
	}

  private:
	bool slotPage() const;
	void readPage();
	void moveSlot(int delta);
	void scrollTo(int entry);

	View _view;
	int _entry;
	int _top; // of a list page: the first entry shown
	int _slot;
	int _page; // slot page read into _thumbs
	bool _changed;
	std::string _saveDir;
	Options _options;
	KeyMap _keys;
	KeyWait _keyWait;
	SlotThumb _thumbs[SLOTS_PER_PAGE];
	RecordingList _recordings;
};

#endif

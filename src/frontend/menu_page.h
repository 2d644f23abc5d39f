// SPDX-License-Identifier: MIT
// A page of the menu: what it shows and what its entries do. The menu
// (menu.h) moves between the entries, scrolls a long list, draws the page
// and takes taps; a page only answers for its own entries.
//
// A page comes in two forms: a list (its entries one a line, LIST_ROWS
// lines at a time) or the slot grid (the state slots with their pictures,
// where the entry is the slot). A new page is a MenuPage in a file of its
// own, a View for it in menu.h and its line in the page table
// (menu_pages.cpp); an entry of another page leads to it through
// Menu::enter.
#ifndef ORV_MENU_PAGE_H
#define ORV_MENU_PAGE_H

#include "menu.h"

#include <stddef.h>

struct MenuPage {
	virtual ~MenuPage() {}
	// Called as the page is entered, before it is shown (to read what it
	// lists).
	virtual void entered(Menu &m) const {}
	// The slot grid rather than a list.
	virtual bool slotGrid() const {
		return false;
	}
	// The title over the page, into `buf`.
	virtual void title(const Menu &m, char *buf, size_t size) const = 0;
	// A list's entries, and the text of entry `i`.
	virtual int count(const Menu &m) const = 0;
	virtual void text(const Menu &m, int i, char *buf, size_t size) const = 0;
	// Return, Space, the action button or a tap on entry `i` (the slot of
	// the grid).
	virtual Menu::Action choose(Menu &m, int i) const = 0;
	// Left and right on entry `i` of a list (`delta` -1 or +1). An entry
	// that steps a value says so with steps(), and a tap on its left half
	// steps down, on its right half up.
	virtual bool steps(const Menu &m, int i) const {
		return false;
	}
	virtual Menu::Action step(Menu &m, int i, int delta) const {
		return none();
	}
	// Escape, Backspace, "< Back": the page to go to (the menu closes, as
	// a resume, from the main page).
	virtual Menu::Action back(Menu &m) const {
		m.enter(Menu::VIEW_MAIN);
		return none();
	}
	// A list whose rows take the width of the screen, their text from the
	// left (the keys page), rather than a narrow centred column.
	virtual bool wide() const {
		return false;
	}
	// A key pressed on entry `i` while the page waits for one
	// (Menu::waitForKey), with the KEYMOD_ bits held.
	virtual Menu::Action key(Menu &m, int i, uint16 key, uint8 mods) const {
		m.waitForKey(Menu::KEY_WAIT_NONE);
		return none();
	}

	static Menu::Action none() {
		const Menu::Action a = {Menu::ACTION_NONE, 0};
		return a;
	}
	static Menu::Action action(Menu::ActionKind kind, int value = 0) {
		const Menu::Action a = {kind, value};
		return a;
	}
};

// The page table: the page of each view but VIEW_CLOSED.
const MenuPage &menuPage(Menu::View v);
// The options page's entry that leads to the keys page, where going back
// from there lands.
enum { OPTIONS_ENTRY_KEYS = 3 };

// The pages in files of their own, for the table.
const MenuPage &keysMenuPage();

#endif

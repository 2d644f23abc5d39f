// SPDX-License-Identifier: MIT
// The menu's own pages (main, the slot grids, the overwrite question, the
// options) and the page table.
#include "menu_page.h"

#include <stdio.h>

namespace {

// The enum gives the rows their order, and count(), text() and choose() all go by it. A new entry
// needs its place in the enum, in the names and in the switch.
struct MainPage : MenuPage {
	enum { RESUME, SAVE, LOAD, REPLAY, OPTIONS, QUIT, COUNT };
	void title(const Menu &, char *buf, size_t size) const override {
		snprintf(buf, size, "Menu");
	}
	int count(const Menu &) const override {
		return COUNT;
	}
	void text(const Menu &, int i, char *buf, size_t size) const override {
		static const char *const names[COUNT] = {"Resume", "Save", "Load", "Replay", "Options", "Quit"};
		snprintf(buf, size, "%s", names[i]);
	}
	Menu::Action choose(Menu &m, int i) const override {
		switch (i) {
			case SAVE:
				m.enter(Menu::VIEW_SAVE);
				return none();
			case LOAD:
				m.enter(Menu::VIEW_LOAD);
				return none();
			case REPLAY:
				m.enter(Menu::VIEW_REPLAY);
				return none();
			case OPTIONS:
				m.enter(Menu::VIEW_OPTIONS);
				return none();
			case QUIT:
				m.close();
				return action(Menu::ACTION_QUIT);
			// Resume is the entry left over. The menu is closed before the Action goes back, so
			// the platform carries it out with no page open.
			default:
				m.close();
				return action(Menu::ACTION_RESUME);
		}
	}
	// The inherited back() enters the main page, which from here would never close the menu.
	Menu::Action back(Menu &m) const override {
		m.close();
		return action(Menu::ACTION_RESUME);
	}
};

// The slots to save to: a used one asks first.
struct SavePage : MenuPage {
	bool slotGrid() const override {
		return true;
	}
	void title(const Menu &, char *buf, size_t size) const override {
		snprintf(buf, size, "Save to slot");
	}
	int count(const Menu &) const override {
		return Menu::SLOTS_PER_PAGE;
	}
	// The grid's labels are drawn by Menu::render from the thumbnails, so there is no text to
	// give.
	void text(const Menu &, int, char *buf, size_t size) const override {
		buf[0] = 0;
	}
	// `slot` is the whole slot number and must be on the page last read, because thumb() looks
	// only at its place: slot 8 is place 2 of page 1. The question page gets no slot passed; it
	// asks for m.slot(), which enter() does not change.
	Menu::Action choose(Menu &m, int slot) const override {
		if (m.thumb(slot).used) {
			m.enter(Menu::VIEW_CONFIRM);
			return none();
		}
		m.close();
		return action(Menu::ACTION_SAVE, slot);
	}
};

// The slots to load: an empty one has nothing to load, the list stays.
struct LoadPage : SavePage {
	// The grid, the count and the way back to the main page come from SavePage; only the title and
	// the choice differ.
	void title(const Menu &, char *buf, size_t size) const override {
		snprintf(buf, size, "Load slot");
	}
	Menu::Action choose(Menu &m, int slot) const override {
		if (!m.thumb(slot).used) {
			return none();
		}
		m.close();
		return action(Menu::ACTION_LOAD, slot);
	}
};

// No is entry 0, where the page opens by default, so pressing Return twice on a used slot does not
// overwrite it.
struct ConfirmPage : MenuPage {
	enum { NO, YES, COUNT };
	void title(const Menu &m, char *buf, size_t size) const override {
		snprintf(buf, size, "Save over slot %d?", m.slot());
	}
	int count(const Menu &) const override {
		return COUNT;
	}
	void text(const Menu &, int i, char *buf, size_t size) const override {
		snprintf(buf, size, "%s", i == YES ? "Yes" : "No");
	}
	Menu::Action choose(Menu &m, int i) const override {
		if (i != YES) {
			// Entering the grid reads its thumbnails again and keeps the same slot chosen.
			m.enter(Menu::VIEW_SAVE);
			return none();
		}
		m.close();
		return action(Menu::ACTION_SAVE, m.slot());
	}
	// Left and right move between the two answers.
	Menu::Action step(Menu &m, int i, int) const override {
		// With two answers either direction means the other one, 1 - 0 or 1 - 1, so the delta is
		// ignored. Entering the page again moves the choice and marks the change.
		m.enter(Menu::VIEW_CONFIRM, 1 - i);
		return none();
	}
	Menu::Action back(Menu &m) const override {
		m.enter(Menu::VIEW_SAVE);
		return none();
	}
};

struct OptionsPage : MenuPage {
	enum { FULLSCREEN, SCALE, VOLUME, KEYS, BACK, COUNT };
	// The casts are there because the two names belong to different enums.
	static_assert((int)KEYS == (int)OPTIONS_ENTRY_KEYS, "the keys page goes back to its entry");
	void title(const Menu &, char *buf, size_t size) const override {
		snprintf(buf, size, "Options");
	}
	int count(const Menu &) const override {
		return COUNT;
	}
	// Shows the values last given to Menu::setOptions. A step only returns an Action, so the text
	// changes once the platform hands back new options.
	void text(const Menu &m, int i, char *buf, size_t size) const override {
		const Menu::Options &o = m.options();
		switch (i) {
			case FULLSCREEN:
				snprintf(buf, size, "Full screen %s", o.fullscreen ? "on" : "off");
				break;
			case SCALE:
				snprintf(buf, size, "< Scale %dx >", o.scale);
				break;
			case VOLUME:
				if (o.muted) {
					snprintf(buf, size, "< Muted >");
				} else {
					snprintf(buf, size, "< Volume %d%% >", o.volume);
				}
				break;
			case KEYS:
				snprintf(buf, size, "Keys");
				break;
			default:
				snprintf(buf, size, "Back");
				break;
		}
	}
	// Scale and volume do nothing when chosen; they change through step(). Full screen returns its
	// Action with the page still open.
	Menu::Action choose(Menu &m, int i) const override {
		if (i == FULLSCREEN) {
			return action(Menu::ACTION_FULLSCREEN);
		}
		if (i == KEYS) {
			m.enter(Menu::VIEW_KEYS);
		} else if (i == BACK) {
			// Lands on the Options entry of the main page, while the back command uses the
			// inherited back() and lands on Resume.
			m.enter(Menu::VIEW_MAIN, MainPage::OPTIONS);
		}
		return none();
	}
	// Without this a tap on these entries would go to choose(), which has nothing for them.
	bool steps(const Menu &, int i) const override {
		return i == SCALE || i == VOLUME;
	}
	Menu::Action step(Menu &, int i, int delta) const override {
		if (i == SCALE || i == VOLUME) {
			// The delta goes out as it came, -1 or +1. No limits are applied here.
			return action(i == SCALE ? Menu::ACTION_SCALE : Menu::ACTION_VOLUME, delta);
		}
		return none();
	}
};

// The recordings, newest first; choosing one replays it.
struct ReplayPage : MenuPage {
	// Runs inside Menu::enter before the first count, so the rows match what was just read.
	void entered(Menu &m) const override {
		m.readRecordings();
	}
	void title(const Menu &m, char *buf, size_t size) const override {
		snprintf(buf, size, "%s", m.recordings().count ? "Replay a recording" : "No recordings yet (F9 records)");
	}
	int count(const Menu &m) const override {
		return m.recordings().count;
	}
	void text(const Menu &m, int i, char *buf, size_t size) const override {
		// `i` must be below the count; with no recordings the menu asks for no text and allows no
		// choice.
		const RecordingInfo &r = m.recordings().items[i];
		char name[16];
		recordingName(r.number, name, sizeof(name));
		snprintf(buf, size, "%s %s%s", name, r.when, r.hasState ? "" : " (start)");
	}
	Menu::Action choose(Menu &m, int i) const override {
		m.close();
		// The value is the recording's own number, not its row. The list can still be read here
		// because close() does not empty it.
		return action(Menu::ACTION_REPLAY, m.recordings().items[i].number);
	}
};

// The pages hold no state of their own: what changes is kept in Menu and passed in. One constant
// object of each kind is therefore enough, and the table can point to it for the whole run.
const MainPage s_main;
const SavePage s_save;
const LoadPage s_load;
const ConfirmPage s_confirm;
const OptionsPage s_options;
const ReplayPage s_replay;

// Indexed by Menu::View; VIEW_CLOSED has the main page, never shown.
const MenuPage *const s_pages[Menu::NUM_VIEWS] = {&s_main,    &s_main,    &s_save,   &s_load,
                                                  &s_confirm, &s_options, &s_replay, &keysMenuPage()};

} // namespace

const MenuPage &menuPage(Menu::View v) {
	// A view past the end gets the main page instead of reading beyond the table.
	return *s_pages[v < Menu::NUM_VIEWS ? v : Menu::VIEW_MAIN];
}

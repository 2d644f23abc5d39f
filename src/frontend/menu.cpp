// SPDX-License-Identifier: MIT
#include "menu.h"
#include "font.h"
#include "menu_page.h"

#include <stdio.h>
#include <string.h>

namespace {

// Colours are 0xAARRGGBB. The panel's alpha of 0xE0 lets a little of the picture through; the
// others are opaque. PANEL is also the ink on a highlighted entry.
const uint32 PANEL = 0xE0101830;
const uint32 TEXT = 0xFFFFFFFF;
const uint32 DIM = 0xFF9098A8;
const uint32 HIGHLIGHT = 0xFFE0B030;
const uint32 USED = 0xFF50C060;

// Layout, in screen pixels.
enum {
	// The numbers fit a 320 x 240 screen: 48 + 224 + 48 centres the list, and ten rows of 16 from
	// 70 end at 230, just above the bottom edge. The second row of cells ends at 36 + 88 + 84 =
	// 208, clear of the strip from 216 down that turns the slot pages.
	LIST_X = 48,
	LIST_Y = 70,
	LIST_W = 224,
	WIDE_X = 4, // a wide page's rows run from here to as far from the right
	LINE_H = 16,
	CELL_X = 10,
	CELL_Y = 36,
	CELL_W = 100,
	CELL_H = 84,
	THUMB_DX = 10,
	THUMB_DY = 4
};

// Clips to the canvas. The far edge is still counted from the unclipped corner, so x -3 with w 10
// fills columns 0 to 6. A width or height of 0 draws nothing.
void fillRect(uint32 *c, int x, int y, int w, int h, uint32 colour) {
	for (int j = y < 0 ? 0 : y; j < y + h && j < Menu::SCREEN_H; ++j) {
		for (int i = x < 0 ? 0 : x; i < x + w && i < Menu::SCREEN_W; ++i) {
			c[j * Menu::SCREEN_W + i] = colour;
		}
	}
}

void frameRect(uint32 *c, int x, int y, int w, int h, uint32 colour) {
	fillRect(c, x, y, w, 1, colour);
	fillRect(c, x, y + h - 1, w, 1, colour);
	fillRect(c, x, y, 1, h, colour);
	fillRect(c, x + w - 1, y, 1, h, colour);
}

// Draws one line, 8 pixels a character, without wrapping. A character the font lacks is skipped
// but keeps its column, because the position comes from `n`.
void drawText(uint32 *c, int x, int y, const char *s, uint32 colour) {
	for (int n = 0; s[n]; ++n) {
		// Unsigned, so that a byte above 127 does not turn negative and index before the font.
		const uint8 ch = (uint8)s[n];
		if (ch < FONT_FIRST_CHAR || ch >= FONT_FIRST_CHAR + FONT_NUM_GLYPHS) {
			continue;
		}
		const uint8 *glyph = font + (ch - FONT_FIRST_CHAR) * 8;
		for (int gy = 0; gy < 8; ++gy) {
			for (int gx = 0; gx < 8; ++gx) {
				const int px = x + n * 8 + gx;
				const int py = y + gy;
				// The high bit of a glyph row is its leftmost pixel. Clear bits leave the
				// background as it is.
				if ((glyph[gy] & (0x80 >> gx)) && px >= 0 && px < Menu::SCREEN_W && py >= 0 && py < Menu::SCREEN_H) {
					c[py * Menu::SCREEN_W + px] = colour;
				}
			}
		}
	}
}

// "Menu" is 32 pixels wide and starts at 144. A text wider than the screen gets a negative x and
// is cut at both ends.
void drawCentred(uint32 *c, int y, const char *s, uint32 colour) {
	drawText(c, (Menu::SCREEN_W - (int)strlen(s) * 8) / 2, y, s, colour);
}

} // namespace

Menu::Menu() : _view(VIEW_CLOSED), _entry(0), _top(0), _slot(0), _page(-1), _changed(false), _keyWait(KEY_WAIT_NONE) {
	_options.fullscreen = false;
	_options.scale = 1;
	_options.volume = 100;
	_options.muted = false;
}

// A null directory means the current one, and a slot out of range becomes slot 0. The directory
// and slot are set before enter(), since the pages read from them.
void Menu::open(const char *saveDir, uint8 currentSlot) {
	_saveDir = saveDir ? saveDir : ".";
	_slot = currentSlot < NUM_SLOTS ? currentSlot : 0;
	_page = -1;
	enter(VIEW_MAIN);
}

// The slot, the directory and the recordings stay as they are, so a page may close the menu first
// and still read them for its Action. Marking a change gets the canvas cleared by the next render.
void Menu::close() {
	_view = VIEW_CLOSED;
	_keyWait = KEY_WAIT_NONE;
	_changed = true;
}

void Menu::setOptions(const Options &o) {
	_options = o;
	_changed = true;
}

void Menu::setKeys(const KeyMap &keys) {
	_keys = keys;
	_changed = true;
}

// Keys count only while a page waits for one; at other times the menu is steered by command(). The
// page decides whether the key ends the wait.
Menu::Action Menu::key(uint16 key, uint8 mods) {
	if (_view == VIEW_CLOSED || !waitingForKey()) {
		return MenuPage::none();
	}
	_changed = true;
	return menuPage(_view).key(*this, _entry, key, mods);
}

// VIEW_CLOSED is tested first because the page table gives a page for it as well.
bool Menu::slotPage() const {
	return _view != VIEW_CLOSED && menuPage(_view).slotGrid();
}

// The order matters: the view is set before slotPage() asks about it, and entered() runs before
// the entries are counted or drawn, so that the page can read its list. `_top` starts at 0, so
// entry 12 scrolls to 3. A slot grid ignores `entry` and keeps `_slot`, which is how the overwrite
// question finds its slot.
void Menu::enter(View v, int entry) {
	_view = v;
	_entry = entry;
	_top = 0;
	_keyWait = KEY_WAIT_NONE;
	_changed = true;
	if (v != VIEW_CLOSED) {
		menuPage(v).entered(*this);
	}
	if (slotPage()) {
		readPage();
	} else {
		scrollTo(entry);
	}
}

void Menu::readRecordings() {
	_recordings.read(_saveDir.c_str());
}

// The slots are read again whenever a page is shown, so a save made since
// shows.
void Menu::readPage() {
	_page = _slot / SLOTS_PER_PAGE;
	for (int i = 0; i < SLOTS_PER_PAGE; ++i) {
		const int s = _page * SLOTS_PER_PAGE + i;
		if (s < NUM_SLOTS) {
			readSlotThumb(_saveDir.c_str(), (uint8)s, _thumbs[i]);
		} else {
			// The last page starts at slot 96 and has only four slots. Its other two places are
			// blanked, so they don't keep the thumbnails of the page before.
			_thumbs[i] = SlotThumb();
		}
	}
}

void Menu::moveSlot(int delta) {
	int s = _slot + delta;
	// Stops at the ends instead of wrapping: three down from slot 98 gives 99.
	s = s < 0 ? 0 : s >= NUM_SLOTS ? NUM_SLOTS - 1 : s;
	_slot = s;
	if (_slot / SLOTS_PER_PAGE != _page) {
		readPage();
	}
	_changed = true;
}

// A list longer than LIST_ROWS shows the rows around the entry chosen.
void Menu::scrollTo(int entry) {
	// Scrolls no further than needed: with `_top` 0, entry 10 makes it 1.
	if (entry < _top) {
		_top = entry;
	} else if (entry >= _top + LIST_ROWS) {
		_top = entry - LIST_ROWS + 1;
	}
}

int Menu::entryCount() const {
	if (_view == VIEW_CLOSED) {
		return 0;
	}
	// A slot page counts six even when it is the last one; tap() and render() leave out the places
	// past the last slot.
	return slotPage() ? (int)SLOTS_PER_PAGE : menuPage(_view).count(*this);
}

// On a slot page `i` is the place in the page, 0 to 5, not the slot number. Place 4 is column 1,
// row 1, at x 111, y 124.
void Menu::entryRect(int i, int &x, int &y, int &w, int &h) const {
	if (slotPage()) {
		x = CELL_X + (i % SLOT_COLUMNS) * (CELL_W + 1);
		y = CELL_Y + (i / SLOT_COLUMNS) * (CELL_H + 4);
		w = CELL_W - 2;
		h = CELL_H;
		return;
	}
	const bool wide = menuPage(_view).wide();
	x = wide ? WIDE_X : LIST_X;
	y = LIST_Y + (i - _top) * LINE_H;
	w = wide ? SCREEN_W - 2 * WIDE_X : LIST_W;
	h = LINE_H - 2;
	if (i < _top || i >= _top + LIST_ROWS) {
		w = h = 0;
	}
}

Menu::Action Menu::command(Command c) {
	if (_view == VIEW_CLOSED) {
		return MenuPage::none();
	}
	const MenuPage &page = menuPage(_view);
	const bool slots = slotPage();
	if (waitingForKey()) {
		// Only the back command (the pad's, or a tap on "< Back") stops
		// the wait; the keys themselves go to key().
		if (c == CMD_BACK) {
			waitForKey(KEY_WAIT_NONE);
		}
		return MenuPage::none();
	}
	switch (c) {
		case CMD_UP:
		case CMD_DOWN: {
			const int d = c == CMD_UP ? -1 : 1;
			if (slots) {
				moveSlot(d * SLOT_COLUMNS);
			} else if (const int n = entryCount()) {
				// Adding `n` keeps the sum from going negative: up from entry 0 of 6 gives 5. An
				// empty list never gets here, where it would divide by zero.
				_entry = (_entry + d + n) % n;
				scrollTo(_entry);
				_changed = true;
			}
			return MenuPage::none();
		}
		case CMD_LEFT:
		case CMD_RIGHT: {
			const int d = c == CMD_LEFT ? -1 : 1;
			if (slots) {
				moveSlot(d);
				return MenuPage::none();
			}
			return page.step(*this, _entry, d);
		}
		case CMD_SELECT:
			// The replay page without recordings has entry 0 and a count of 0, so choosing would
			// read an item that is not there.
			if (!slots && _entry >= entryCount()) {
				return MenuPage::none(); // an empty list
			}
			return page.choose(*this, slots ? _slot : _entry);
		case CMD_BACK:
			return page.back(*this);
	}
	return MenuPage::none();
}

// The order of the tests is part of the behaviour: the back corner comes before the wait, so a tap
// can cancel it, and the bottom strip comes before the cells.
Menu::Action Menu::tap(int x, int y) {
	if (_view == VIEW_CLOSED) {
		return MenuPage::none();
	}
	const MenuPage &page = menuPage(_view);
	const bool slots = slotPage();
	// "< Back" in the top left corner of every page, and the arrows beside
	// the slot pages.
	if (y < 24 && x < 80) {
		return command(CMD_BACK);
	}
	if (waitingForKey()) {
		return MenuPage::none();
	}
	if (slots && y >= SCREEN_H - 24) {
		if (x < SCREEN_W / 2) {
			moveSlot(-SLOTS_PER_PAGE);
		} else {
			moveSlot(SLOTS_PER_PAGE);
		}
		return MenuPage::none();
	}
	for (int i = 0; i < entryCount(); ++i) {
		int ex, ey, ew, eh;
		entryRect(i, ex, ey, ew, eh);
		if (x >= ex && x < ex + ew && y >= ey && y < ey + eh) {
			if (slots) {
				_slot = _page * SLOTS_PER_PAGE + i;
				// The fifth and sixth places of the last page give 100 and 101, which are no
				// slots, so nothing is chosen.
				if (_slot >= NUM_SLOTS) {
					_slot = NUM_SLOTS - 1;
					return MenuPage::none();
				}
			} else {
				_entry = i;
			}
			_changed = true;
			// A value's entry: the left half steps down, the right half up.
			if (!slots && page.steps(*this, i)) {
				// In the narrow list, which starts at 48 and is 224 wide, x below 160 steps down.
				return page.step(*this, i, x < ex + ew / 2 ? -1 : 1);
			}
			return page.choose(*this, slots ? _slot : i);
		}
	}
	return MenuPage::none();
}

// `canvas` must hold SCREEN_W * SCREEN_H pixels. It is cleared to alpha 0 even when the menu is
// closed, which takes the last drawn page off the picture.
void Menu::render(uint32 *canvas) {
	_changed = false;
	memset(canvas, 0, SCREEN_W * SCREEN_H * sizeof(uint32));
	if (_view == VIEW_CLOSED) {
		return;
	}
	const MenuPage &page = menuPage(_view);
	fillRect(canvas, 0, 0, SCREEN_W, SCREEN_H, PANEL);
	if (_view != VIEW_MAIN) {
		drawText(canvas, 6, 8, "< Back", DIM);
	}
	char line[48];
	page.title(*this, line, sizeof(line));
	if (!slotPage()) {
		drawCentred(canvas, 40, line, TEXT);
		const int n = entryCount();
		for (int i = _top; i < n && i < _top + LIST_ROWS; ++i) {
			// Room for 39 characters. The 38 of a keys row take 304 pixels from x 8, inside the
			// wide row that ends at 316.
			char text[40];
			page.text(*this, i, text, sizeof(text));
			int x, y, w, h;
			entryRect(i, x, y, w, h);
			if (i == _entry) {
				fillRect(canvas, x, y, w, h, HIGHLIGHT);
			}
			// A wide page's rows start at the left, a narrow one's are centred.
			const int tx = page.wide() ? x + 4 : x + (w - (int)strlen(text) * 8) / 2;
			drawText(canvas, tx, y + (h - 8) / 2, text, i == _entry ? PANEL : TEXT);
		}
		// More above or below the rows shown.
		if (_top > 0) {
			drawCentred(canvas, LIST_Y - 12, "^", DIM);
		}
		if (_top + LIST_ROWS < n) {
			drawCentred(canvas, LIST_Y + LIST_ROWS * LINE_H, "v", DIM);
		}
		return;
	}
	drawCentred(canvas, 8, line, TEXT);
	for (int i = 0; i < SLOTS_PER_PAGE; ++i) {
		const int s = _page * SLOTS_PER_PAGE + i;
		if (s >= NUM_SLOTS) {
			break;
		}
		const SlotThumb &t = _thumbs[i];
		int x, y, w, h;
		entryRect(i, x, y, w, h);
		if (s == _slot) {
			fillRect(canvas, x, y, w, h, HIGHLIGHT);
		}
		// The frame lies one pixel outside the thumbnail, so the picture drawn next does not cover
		// it.
		frameRect(canvas, x + THUMB_DX - 1, y + THUMB_DY - 1, SlotThumb::W + 2, SlotThumb::H + 2, t.used ? USED : DIM);
		if (t.hasImage) {
			for (int ty = 0; ty < SlotThumb::H; ++ty) {
				for (int tx = 0; tx < SlotThumb::W; ++tx) {
					const uint8 *p = t.rgb + (ty * SlotThumb::W + tx) * 3;
					// Packs three bytes into an opaque pixel: 0x12, 0x34, 0x56 become 0xFF123456.
					// Nothing is clipped here, so the layout must keep the whole thumbnail on the
					// screen.
					canvas[(y + THUMB_DY + ty) * SCREEN_W + x + THUMB_DX + tx] =
					    0xFF000000u | ((uint32)p[0] << 16) | ((uint32)p[1] << 8) | p[2];
				}
			}
		}
		const uint32 ink = s == _slot ? PANEL : TEXT;
		snprintf(line, sizeof(line), "%sSlot %d", t.used ? "* " : "", s);
		drawText(canvas, x + 6, y + THUMB_DY + SlotThumb::H + 6, line, ink);
		drawText(canvas, x + 6, y + THUMB_DY + SlotThumb::H + 18, t.used ? t.when : "empty", s == _slot ? PANEL : DIM);
	}
	// Rounds up: 100 slots at six a page make 17 pages. `_page` counts from 0, the text from 1.
	snprintf(line, sizeof(line), "< page %d of %d >", _page + 1, (NUM_SLOTS + SLOTS_PER_PAGE - 1) / SLOTS_PER_PAGE);
	drawCentred(canvas, SCREEN_H - 16, line, DIM);
}

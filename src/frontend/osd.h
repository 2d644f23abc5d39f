// SPDX-License-Identifier: MIT
// The on-screen message of every platform: one short line of text over the picture for
// about two seconds. It is drawn onto the screen surface after the page has
// been converted, never into the game's pages, so frames, hashes and state
// files do not see it.
#ifndef ORV_OSD_H
#define ORV_OSD_H

#include "intern.h"
#include "pagepixels.h"

// Lines of text, light on a dark box of `margin` pixels around them, with
// the first character's top left at (x, y) in screen pixels at 1x: drawn
// onto a surface of 320 f x 240 f pixels of bytesPerPixel (2 or 4) bytes
// (pitch in bytes), enlarged by f. Characters the font lacks show as blanks.
void drawTextBox(uint8 *pixels, uint32 pitch, uint32 f, uint32 bytesPerPixel, int x, int y, int margin,
                 const char *const *lines, int numLines, uint32 textColour, uint32 boxColour);
// The box's rectangle in screen pixels for scale f.
void textBoxBounds(uint32 f, int x, int y, int margin, const char *const *lines, int numLines, int &bx, int &by,
                   int &bw, int &bh);

struct OnScreenMessage {
	enum {
		MAX_LENGTH = 38, // characters; longer texts are cut
		SHOW_MS = 2000,
		// In screen pixels at 1x (a 320 x 240 screen): the text's place and the box around it.
		TEXT_X = 8,
		TEXT_Y = PIXELS_SCREEN_H - 18,
		BOX_MARGIN = 3
	};

	char text[MAX_LENGTH + 1];
	uint32 untilMs; // shown while the clock is before this
	bool onScreen;  // drawn on the screen now (so its going needs a redraw)

	OnScreenMessage();

	void set(const char *message, uint32 nowMs);
	bool active(uint32 nowMs) const;

	// Draws the text, light on a dark box, onto a surface of 320 f x 240 f
	// pixels of bytesPerPixel (2 or 4) bytes (pitch in bytes), enlarged by f.
	void draw(uint8 *pixels, uint32 pitch, uint32 f, uint32 bytesPerPixel, uint32 textColour, uint32 boxColour) const;
	// The box's rectangle in screen pixels for scale f.
	void bounds(uint32 f, int &x, int &y, int &w, int &h) const;
};

#endif

// SPDX-License-Identifier: MIT
// The machine overlay of the window (F11): the running threads and a chosen
// set of variables, in a box over the top left of the picture, for a game's
// author. Like the on-screen message it is drawn onto the screen surface
// after the page has been converted, never into the game's pages, so
// frames, hashes and state files do not see it.
#ifndef ORV_OVERLAY_H
#define ORV_OVERLAY_H

#include "intern.h"

struct Game;

struct MachineOverlay {
	enum {
		MAX_LINES = 20,
		MAX_COLUMNS = 38,
		THREADS_PER_LINE = 4,
		VARS_PER_LINE = 3,
		// In screen pixels at 1x: the first character's place and the box's margin.
		TEXT_X = 6,
		TEXT_Y = 5,
		BOX_MARGIN = 3
	};

	char text[MAX_LINES][MAX_COLUMNS + 1];
	const char *lines[MAX_LINES];
	int numLines;

	MachineOverlay();

	// The text for the game's machine as it stands: each live thread as
	// "N:POS" (POS the byte offset in hexadecimal it runs from in this frame,
	// "p" after it while paused), then each of the variables as "vXX=VALUE".
	void build(const Game &game, const uint8 *vars, int numVars);
	void draw(uint8 *pixels, uint32 pitch, uint32 f, uint32 bytesPerPixel, uint32 textColour, uint32 boxColour) const;
	// The box's rectangle in screen pixels for scale f.
	void bounds(uint32 f, int &x, int &y, int &w, int &h) const;
};

#endif

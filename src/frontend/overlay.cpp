// SPDX-License-Identifier: MIT
#include "overlay.h"

#include "game.h"
#include "osd.h"

#include <stdio.h>
#include <string.h>

// Turns the state of a game's machine into rows of text and paints them as one box. build refills
// the rows and numLines, and draw and bounds show whatever the last build left. The pointers in
// lines are set only here and point into this object's own text, so a plain copy would still refer
// to the original's rows.
MachineOverlay::MachineOverlay() : numLines(0) {
	for (int i = 0; i < MAX_LINES; ++i) {
		text[i][0] = 0;
		lines[i] = text[i];
	}
}

namespace {

// Appends an item to the overlay's lines, `perLine` items a line.
struct LineFiller {
	MachineOverlay &o;
	int perLine;
	int onLine;

	bool add(const char *item) {
		if (onLine == 0) {
			// Only starting a row can fail; a row already begun takes items until it holds
			// perLine.
			if (o.numLines == MachineOverlay::MAX_LINES) {
				return false;
			}
			o.text[o.numLines++][0] = 0;
		}
		char *line = o.text[o.numLines - 1];
		const size_t len = strlen(line);
		// The size left in the row bounds the write, so an overlong item is cut.
		snprintf(line + len, sizeof(o.text[0]) - len, "%s%s", onLine ? " " : "", item);
		onLine = (onLine + 1) % perLine;
		return true;
	}
};

} // namespace

void MachineOverlay::build(const Game &game, const uint8 *vars, int numVars) {
	numLines = 0;
	const Logic &logic = game._logic;
	LineFiller threads = {*this, THREADS_PER_LINE, 0};
	int live = 0;
	for (int i = 0; i < VM_NUM_THREADS; ++i) {
		const uint16 pos = logic._threadPos[0][i];
		if (pos == THREAD_INACTIVE) {
			continue;
		}
		char item[16];
		snprintf(item, sizeof(item), "%2d:%04X%c", i, pos, logic._threadPaused[0][i] ? 'p' : ' ');
		++live;
		if (!threads.add(item)) {
			break;
		}
	}
	if (live == 0) {
		threads.add("no thread runs");
	}
	// A new filler starts at onLine 0, so variables begin on a fresh row.
	LineFiller values = {*this, VARS_PER_LINE, 0};
	for (int i = 0; i < numVars; ++i) {
		char item[16];
		snprintf(item, sizeof(item), "v%02X=%d", vars[i], logic._scriptVars[vars[i]]);
		// Once the rows run out, further variables are dropped.
		values.add(item);
	}
}

void MachineOverlay::draw(uint8 *pixels, uint32 pitch, uint32 f, uint32 bytesPerPixel, uint32 textColour,
                          uint32 boxColour) const {
	drawTextBox(pixels, pitch, f, bytesPerPixel, TEXT_X, TEXT_Y, BOX_MARGIN, lines, numLines, textColour, boxColour);
}

void MachineOverlay::bounds(uint32 f, int &x, int &y, int &w, int &h) const {
	textBoxBounds(f, TEXT_X, TEXT_Y, BOX_MARGIN, lines, numLines, x, y, w, h);
}

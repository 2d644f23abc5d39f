// SPDX-License-Identifier: MIT
// Steady indicators: a short label for each state that lasts (paused,
// recording, fast-forward, rewinding, muted, a recording replayed), shown in the top right corner
// over the picture for as long as the state lasts, unlike a message, which
// goes after two seconds.
#ifndef ORV_INDICATORS_H
#define ORV_INDICATORS_H

#include "intern.h"

struct Indicators {
	enum Flag {
		PAUSED = 1 << 0,
		RECORDING = 1 << 1,
		FAST_FORWARD = 1 << 2,
		REWINDING = 1 << 3,
		MUTED = 1 << 4,
		REPLAYING = 1 << 5
	};
	enum { NUM_FLAGS = 6, SCREEN_W = 320, SCREEN_H = 240, TOP = 4, RIGHT = 316, MARGIN = 2, GAP = 4 };

	uint32 flags;

	Indicators() : flags(0) {}

	void set(Flag f, bool on) {
		flags = on ? (flags | f) : (flags & ~(uint32)f);
	}
	static const char *label(Flag f);

	// Draws the labels of the flags set, right to left in flag order, on a
	// 320 x 240 canvas of 0xAARRGGBB pixels (see Menu::render); the rest of
	// the canvas is left as it is.
	void render(uint32 *canvas) const;
	// The rectangle all labels take together (width 0 when none is set).
	void bounds(int &x, int &y, int &w, int &h) const;
};

#endif

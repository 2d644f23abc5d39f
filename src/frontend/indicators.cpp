// SPDX-License-Identifier: MIT
#include "indicators.h"
#include "font.h"

#include <string.h>

namespace {

// Both colours have a full alpha byte, 0xFF.
const uint32 BOX = 0xFF000000;
const uint32 INK = 0xFFFFD040;

} // namespace

const char *Indicators::label(Flag f) {
	switch (f) {
		case PAUSED:
			return "PAUSED";
		case RECORDING:
			return "REC";
		case FAST_FORWARD:
			return "FAST x4";
		case REWINDING:
			return "REWIND";
		case MUTED:
			return "MUTED";
		case REPLAYING:
			return "REPLAY";
	}
	return "";
}

void Indicators::bounds(int &x, int &y, int &w, int &h) const {
	int width = 0;
	for (int i = 0; i < NUM_FLAGS; ++i) {
		if (flags & (1u << i)) {
			// Must add up the same widths and gaps as render: "PAUSED" takes 6 * 8 + 4 = 52 and
			// "REC" 28, so both give 52 + 4 + 28 = 84 and x = 232. The gap is added only once a
			// label precedes.
			width += (int)strlen(label((Flag)(1u << i))) * 8 + 2 * MARGIN + (width ? GAP : 0);
		}
	}
	x = RIGHT - width;
	y = TOP;
	w = width;
	h = 8 + 2 * MARGIN;
}

void Indicators::render(uint32 *canvas) const {
	int right = RIGHT;
	for (int i = 0; i < NUM_FLAGS; ++i) {
		const Flag f = (Flag)(1u << i);
		if (!(flags & f)) {
			continue;
		}
		const char *text = label(f);
		const int n = (int)strlen(text);
		// The box grows leftwards from its right edge: "REC" alone spans x 288 to 315. All six
		// labels take 308 pixels, so the leftmost box starts at x = 8, still on the canvas.
		const int x0 = right - n * 8 - 2 * MARGIN;
		for (int y = TOP; y < TOP + 8 + 2 * MARGIN; ++y) {
			for (int x = x0; x < right; ++x) {
				canvas[y * SCREEN_W + x] = BOX;
			}
		}
		for (int c = 0; c < n; ++c) {
			const uint8 *glyph = font + ((uint8)text[c] - FONT_FIRST_CHAR) * 8;
			for (int gy = 0; gy < 8; ++gy) {
				for (int gx = 0; gx < 8; ++gx) {
					// The top bit is the leftmost pixel.
					if (glyph[gy] & (0x80 >> gx)) {
						canvas[(TOP + MARGIN + gy) * SCREEN_W + x0 + MARGIN + c * 8 + gx] = INK;
					}
				}
			}
		}
		right = x0 - GAP;
	}
}

// SPDX-License-Identifier: MIT
#include "osd.h"
#include "font.h"

#include <string.h>

// Keeps one short message with its deadline and paints boxes of text into pixel surfaces. set
// stores the text and the deadline, and active tests both; draw does not look at the clock, so its
// caller has to ask active first. Painting and measuring share textBoxBounds, so the rectangle
// from bounds is exactly the one draw fills.
OnScreenMessage::OnScreenMessage() : untilMs(0), onScreen(false) {
	text[0] = 0;
}

void OnScreenMessage::set(const char *message, uint32 nowMs) {
	size_t n = 0;
	// A 40-character message keeps its first 38; the terminator then lands in text[38], the last
	// element.
	for (; message[n] && n < MAX_LENGTH; ++n) {
		const uint8 c = (uint8)message[n];
		// Only what the font has; anything else shows as a space.
		text[n] = (c >= FONT_FIRST_CHAR && c < FONT_FIRST_CHAR + FONT_NUM_GLYPHS) ? (char)c : ' ';
	}
	text[n] = 0;
	// The sum may wrap: set at 0xFFFFFF00 gives 0x6D0, and at 0xFFFFFFF0 active still sees 1760 ms
	// left.
	untilMs = nowMs + SHOW_MS;
}

bool OnScreenMessage::active(uint32 nowMs) const {
	// A signed difference, so that the clock wrapping round does not keep it up.
	return text[0] != 0 && (int32)(untilMs - nowMs) > 0;
}

void textBoxBounds(uint32 f, int x, int y, int margin, const char *const *lines, int numLines, int &bx, int &by,
                   int &bw, int &bh) {
	int width = 0;
	for (int i = 0; i < numLines; ++i) {
		const int len = (int)strlen(lines[i]);
		width = len > width ? len : width;
	}
	bx = (x - margin) * (int)f;
	by = (y - margin) * (int)f;
	// Ten characters with margin 3 at f = 2 give (80 + 6) * 2 = 172 pixels.
	bw = (width * 8 + 2 * margin) * (int)f;
	bh = (numLines * 8 + 2 * margin) * (int)f;
}

namespace {

// Nothing is clipped here, so the caller must pass a box that lies wholly on the surface.
template <typename Pixel>
void drawTextLines(uint8 *pixels, uint32 pitch, uint32 f, int x, int y, int margin, const char *const *lines,
                   int numLines, Pixel textColour, Pixel boxColour) {
	int bx, by, bw, bh;
	textBoxBounds(f, x, y, margin, lines, numLines, bx, by, bw, bh);
	for (int row = 0; row < bh; ++row) {
		Pixel *p = (Pixel *)(pixels + (by + row) * pitch) + bx;
		for (int col = 0; col < bw; ++col) {
			p[col] = boxColour;
		}
	}
	for (int line = 0; line < numLines; ++line) {
		for (int i = 0; lines[line][i]; ++i) {
			const uint8 c = (uint8)lines[line][i];
			if (c < FONT_FIRST_CHAR || c >= FONT_FIRST_CHAR + FONT_NUM_GLYPHS) {
				// The column still advances, leaving a blank cell of box colour.
				continue;
			}
			const uint8 *glyph = font + (c - FONT_FIRST_CHAR) * 8;
			for (int gy = 0; gy < 8; ++gy) {
				for (int gx = 0; gx < 8; ++gx) {
					// The top bit of a glyph row is its leftmost pixel.
					if (!(glyph[gy] & (0x80 >> gx))) {
						continue;
					}
					const int x0 = (x + i * 8 + gx) * (int)f;
					const int y0 = (y + line * 8 + gy) * (int)f;
					for (uint32 dy = 0; dy < f; ++dy) {
						// The row offset is added before the cast because pitch counts bytes, not
						// pixels.
						Pixel *p = (Pixel *)(pixels + (y0 + dy) * pitch) + x0;
						for (uint32 dx = 0; dx < f; ++dx) {
							p[dx] = textColour;
						}
					}
				}
			}
		}
	}
}

} // namespace

void drawTextBox(uint8 *pixels, uint32 pitch, uint32 f, uint32 bytesPerPixel, int x, int y, int margin,
                 const char *const *lines, int numLines, uint32 textColour, uint32 boxColour) {
	// Any size other than 2 is drawn as 4-byte pixels.
	if (bytesPerPixel == 2) {
		drawTextLines<uint16>(pixels, pitch, f, x, y, margin, lines, numLines, (uint16)textColour, (uint16)boxColour);
	} else {
		drawTextLines<uint32>(pixels, pitch, f, x, y, margin, lines, numLines, textColour, boxColour);
	}
}

void OnScreenMessage::bounds(uint32 f, int &x, int &y, int &w, int &h) const {
	const char *const lines[1] = {text};
	textBoxBounds(f, TEXT_X, TEXT_Y, BOX_MARGIN, lines, 1, x, y, w, h);
}

void OnScreenMessage::draw(uint8 *pixels, uint32 pitch, uint32 f, uint32 bytesPerPixel, uint32 textColour,
                           uint32 boxColour) const {
	const char *const lines[1] = {text};
	drawTextBox(pixels, pitch, f, bytesPerPixel, TEXT_X, TEXT_Y, BOX_MARGIN, lines, 1, textColour, boxColour);
}

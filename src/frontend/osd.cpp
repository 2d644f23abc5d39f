#include "osd.h"
#include "font.h"

#include <string.h>

OnScreenMessage::OnScreenMessage() : untilMs(0), onScreen(false) {
	text[0] = 0;
}

void OnScreenMessage::set(const char *message, uint32 nowMs) {
	size_t n = 0;
	for (; message[n] && n < MAX_LENGTH; ++n) {
		const uint8 c = (uint8)message[n];
		// Only what the font has; anything else shows as a space.
		text[n] = (c >= FONT_FIRST_CHAR && c < FONT_FIRST_CHAR + FONT_NUM_GLYPHS) ? (char)c : ' ';
	}
	text[n] = 0;
	untilMs = nowMs + SHOW_MS;
}

bool OnScreenMessage::active(uint32 nowMs) const {
	// A signed difference, so that the clock wrapping round does not keep it up.
	return text[0] != 0 && (int32)(untilMs - nowMs) > 0;
}

void OnScreenMessage::bounds(uint32 f, int &x, int &y, int &w, int &h) const {
	const int len = (int)strlen(text);
	x = (TEXT_X - BOX_MARGIN) * (int)f;
	y = (TEXT_Y - BOX_MARGIN) * (int)f;
	w = (len * 8 + 2 * BOX_MARGIN) * (int)f;
	h = (8 + 2 * BOX_MARGIN) * (int)f;
}

namespace {

template <typename Pixel>
void drawText(const OnScreenMessage &m, uint8 *pixels, uint32 pitch, uint32 f, Pixel textColour, Pixel boxColour) {
	int bx, by, bw, bh;
	m.bounds(f, bx, by, bw, bh);
	for (int y = 0; y < bh; ++y) {
		Pixel *row = (Pixel *)(pixels + (by + y) * pitch) + bx;
		for (int x = 0; x < bw; ++x) {
			row[x] = boxColour;
		}
	}
	for (int i = 0; m.text[i]; ++i) {
		const uint8 *glyph = font + ((uint8)m.text[i] - FONT_FIRST_CHAR) * 8;
		for (int gy = 0; gy < 8; ++gy) {
			for (int gx = 0; gx < 8; ++gx) {
				if (!(glyph[gy] & (0x80 >> gx))) {
					continue;
				}
				const int x0 = (OnScreenMessage::TEXT_X + i * 8 + gx) * (int)f;
				const int y0 = (OnScreenMessage::TEXT_Y + gy) * (int)f;
				for (uint32 dy = 0; dy < f; ++dy) {
					Pixel *p = (Pixel *)(pixels + (y0 + dy) * pitch) + x0;
					for (uint32 dx = 0; dx < f; ++dx) {
						p[dx] = textColour;
					}
				}
			}
		}
	}
}

} // namespace

void OnScreenMessage::draw(uint8 *pixels, uint32 pitch, uint32 f, uint32 bytesPerPixel, uint32 textColour,
                           uint32 boxColour) const {
	if (bytesPerPixel == 2) {
		drawText<uint16>(*this, pixels, pitch, f, (uint16)textColour, (uint16)boxColour);
	} else {
		drawText<uint32>(*this, pixels, pitch, f, textColour, boxColour);
	}
}

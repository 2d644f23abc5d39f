// SPDX-License-Identifier: MIT
// The built-in 8x8 font: 96 glyphs for the characters 0x20..0x7F.
#ifndef ORV_FONT_H
#define ORV_FONT_H

#include "intern.h"

enum { FONT_FIRST_CHAR = 0x20, FONT_NUM_GLYPHS = 96 };

// 8 bytes per glyph, top row first; bit 7 is the leftmost pixel.
extern const uint8 (&font)[FONT_NUM_GLYPHS * 8];

#endif

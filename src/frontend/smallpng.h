// SPDX-License-Identifier: MIT
// A small PNG coder over zlib for pictures of a few thousand pixels (the
// slots' pictures), where there is no PNG library (the browser). It writes
// 8-bit indexed pictures and reads back non-interlaced 8-bit indexed, RGB,
// grey or grey-and-alpha ones of a size the caller expects, with any row
// filter, so it reads what libpng writes for the same picture. Buffers are
// the caller's or on the stack: nothing is allocated.
#ifndef ORV_SMALLPNG_H
#define ORV_SMALLPNG_H

#include "intern.h"

#include <stddef.h>

enum {
	SMALL_PNG_MAX_PIXELS = 80 * 50, // the largest picture either way
	// What a picture of SMALL_PNG_MAX_PIXELS may take as a file, as written
	// and as read (a bigger file is not one of these pictures).
	SMALL_PNG_MAX_BYTES = 16384
};

// Encodes w x h pixels of one byte each (`pitch` bytes a row), indices into
// `numColours` RGB triples, as a PNG file into out (`capacity` bytes).
// Returns its size, 0 when the picture is too big or out is too small.
size_t encodeIndexedPng(int w, int h, const uint8 *pixels, uint32 pitch, const uint8 *paletteRgb, int numColours,
                        uint8 *out, size_t capacity);

// Decodes the PNG file in data into w x h RGB triples; false when it is not
// a PNG of that size in one of the forms read, or is damaged.
bool decodePngRgb(const uint8 *data, size_t size, int w, int h, uint8 *rgb);

#endif

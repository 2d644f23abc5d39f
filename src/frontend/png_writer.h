// SPDX-License-Identifier: MIT
// Writing an indexed PNG: the one writer behind the headless platform's frame
// capture, the window's screenshots and the toolkit's picture output.
#ifndef ORV_PNG_WRITER_H
#define ORV_PNG_WRITER_H

#include "intern.h"

enum PngWriteResult {
	PNG_WRITE_OK,
	PNG_WRITE_CANNOT_CREATE, // the open failed, or the path is a link or no regular file
	PNG_WRITE_OUT_OF_MEMORY,
	PNG_WRITE_FAILED // writing or closing the file failed
};

// Writes `height` rows of `width` palette indices at `bitDepth` bits each
// (8, or 4 with the left pixel in the high nibble, as PNG packs them), row y
// starting at rows + y * pitch, with `numColours` (at most 256) 8-bit RGB
// triples as the palette.
PngWriteResult writeIndexedPngFile(const char *path, int width, int height, int bitDepth, const uint8 *rows,
                                   uint32 pitch, const uint8 *paletteRgb, int numColours);

// A game page as shown: 320 x 200, two pixels a byte (the left one in the
// high nibble, which is PNG's 4-bit layout, so rows go out unconverted), 160
// bytes a row, with its 16 colours of 6-bit components widened to 8 bits.
// The headless frames and the window's screenshots both come from here, so
// the same page gives the same file.
PngWriteResult writePagePngFile(const char *path, const uint8 *page, const uint8 *palette6);

#endif

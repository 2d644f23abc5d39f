// SPDX-License-Identifier: MIT
// The page-to-pixels conversion of every platform: the game's 320 x 200
// page of 4-bit colour indices becomes a 320 x 240 screen (times a whole
// scale) of 16-bit or 32-bit pixels, the 200 page rows stretched to 240 by
// one row map.
#ifndef ORV_PAGEPIXELS_H
#define ORV_PAGEPIXELS_H

#include "intern.h"
#include "systemstub.h"

enum {
	PIXELS_SCREEN_W = SYS_PAGE_W,
	PIXELS_SCREEN_H = 240, // the page's 200 rows stretched to the screen's 4:3
	PIXELS_PAGE_H = SYS_PAGE_H,
	PIXELS_PAGE_PITCH = SYS_PAGE_PITCH
};

// The low bits repeated, so that 63 becomes 255.
inline uint8 paletteComponent8(uint8 c6) {
	return (uint8)(((c6 << 2) | (c6 & 3)) & 0xFF);
}

// The page row shown on each of dstRows screen rows when srcRows page rows
// are stretched to fill them: 16.16 fixed-point steps, the position starting
// one whole row in, as SDL 1.2's software stretch steps, so that the picture
// matches a stretch blit row for row. Screen row y shows page row
// (y * ((srcRows << 16) / dstRows)) >> 16.
void stretchRowMap(uint8 *map, uint32 srcRows, uint32 dstRows);

// The screen row -> page row map of every platform (200 rows onto 240).
const uint8 *screenRowMap();

// A page byte's two pixels on the screen, the left one first in memory, for
// 2-byte and 4-byte pixels; one store writes both.
struct PixelPairs {
	uint32 bytesPerPixel; // 2 or 4
	uint32 pairs2[256];
	uint64_t pairs4[256];
	// For 2-byte pixels, the low and the high byte of each colour's pixel,
	// for converting sixteen page bytes at once where the CPU can look up
	// sixteen bytes in a 16-byte table.
	uint8 lowBytes[16];
	uint8 highBytes[16];

	// From the 16 colours as the screen's pixel values.
	void make(const uint32 *colours, uint32 bytesPerPixel);
};

// Where and how convertPage writes: `rows` screen rows (before scaling) of
// pixels, screen row y showing page row rowMap[y], every pixel enlarged by
// `scale`. `rowBuffer` holds one row of PIXELS_SCREEN_W pixels for scales
// above 1, aligned for the pixels it holds.
struct ScreenTarget {
	uint8 *pixels;
	uint32 pitch; // bytes
	uint32 bytesPerPixel;
	uint32 scale;
	const uint8 *rowMap;
	uint32 rows;
	uint8 *rowBuffer;
};

// The bytes [first, end) of a page row that changed and are converted;
// first == end when the row is left alone.
struct ByteSpan {
	uint8 first;
	uint8 end;
};

// A run of screen rows written by convertPage, in rows before scaling, and
// the bytes of page row [x0, x1) that hold every byte written in them.
struct RowSpan {
	uint16 first;
	uint16 count;
	uint16 x0;
	uint16 x1;
};

// Converts the bytes rowBytes[r] of each page row r into every screen row
// that shows it; the rest of the screen is left alone. Stores the runs of
// screen rows written in `spans` (room for target.rows) and returns their
// number.
uint32 convertPage(const uint8 *page, uint32 pagePitch, const ByteSpan *rowBytes, const PixelPairs &pairs,
                   const ScreenTarget &target, RowSpan *spans);

// Copies `h` rows of `w` pixels (of `bytesPerPixel` bytes), each pixel
// becoming a `factor` x `factor` block. Pitches are in bytes.
void scalePixels(uint8 *dst, uint32 dstPitch, const uint8 *src, uint32 srcPitch, uint32 w, uint32 h,
                 uint32 bytesPerPixel, uint32 factor);

// Where `page` differs from `shown`, row by row over rows [y0, y1) and bytes
// [bx0, bx1) (rows pagePitch and PIXELS_PAGE_PITCH bytes apart): each row's span from
// its first to its last differing byte goes into rowBytes and is copied into
// `shown`; with `all`, every row's bytes [bx0, bx1) do. Other rows get an
// empty span. Returns true when any row changed.
bool findChangedBytes(const uint8 *page, uint32 pagePitch, uint8 *shown, uint32 y0, uint32 y1, uint32 bx0, uint32 bx1,
                      bool all, ByteSpan *rowBytes);

#endif

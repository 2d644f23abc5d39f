// SPDX-License-Identifier: MIT
// The page-to-pixels conversion every platform shares: the one row map and
// the conversion into 16-bit (the window) and 32-bit (the browser) pixels.
#include "pagepixels.h"
#include "samebytes.h"

#include <gtest/gtest.h>

#include <string.h>
#include <string>
#include <vector>

namespace {

std::vector<uint8> noise(uint32 seed, size_t n) {
	std::vector<uint8> v(n);
	for (auto &b : v) {
		seed = seed * 1103515245u + 12345u;
		b = (uint8)(seed >> 16);
	}
	return v;
}

// The colour index of page pixel (x, row).
int indexAt(const std::vector<uint8> &page, int x, int row) {
	const uint8 b = page[row * 160 + x / 2];
	return (x & 1) ? (b & 15) : (b >> 4);
}

// Converts the whole page onto a 320 s x 240 s screen of `bpp`-byte pixels
// whose colour i is `colours[i]`, and returns the screen.
std::vector<uint8> convert(const std::vector<uint8> &page, const uint32 *colours, uint32 bpp, uint32 s) {
	PixelPairs pairs;
	pairs.make(colours, bpp);
	const uint32 pitch = 320 * s * bpp;
	std::vector<uint8> screen(pitch * 240 * s, 0xA5);
	std::vector<uint8> rowBuffer(320 * 4);
	ByteSpan all[200];
	for (ByteSpan &b : all) {
		b.first = 0;
		b.end = 160;
	}
	RowSpan spans[240];
	const ScreenTarget target = {screen.data(), pitch, bpp, s, screenRowMap(), 240, rowBuffer.data()};
	const uint32 n = convertPage(page.data(), 160, all, pairs, target, spans);
	EXPECT_EQ(1u, n);
	EXPECT_EQ(0, spans[0].first);
	EXPECT_EQ(240, spans[0].count);
	EXPECT_EQ(0, spans[0].x0);
	EXPECT_EQ(160, spans[0].x1);
	return screen;
}

uint32 pixelAt(const std::vector<uint8> &screen, uint32 bpp, uint32 s, int x, int y) {
	const uint8 *p = screen.data() + (size_t)y * 320 * s * bpp + (size_t)x * bpp;
	if (bpp == 2) {
		uint16 v;
		memcpy(&v, p, 2);
		return v;
	}
	uint32 v;
	memcpy(&v, p, 4);
	return v;
}

} // namespace

// Screen row y shows page row floor(5 y / 6), except every sixth row from
// row 6 on, which shows the row above that (5 y / 6 - 1): the 16.16 steps
// fall just short of each sixth row. These 39 rows are where a rounded
// y * 200 / 240 differs.
TEST(PagePixels, TheRowMapStepsInFixedPoint) {
	const uint8 *map = screenRowMap();
	int shownTwice = 0;
	int differ = 0;
	std::vector<int> shown(200, 0);
	for (int y = 0; y < 240; ++y) {
		const int exact = y * 5 / 6;
		const int expect = (y % 6 == 0 && y > 0) ? exact - 1 : exact;
		EXPECT_EQ(expect, map[y]) << "screen row " << y;
		differ += map[y] != y * 200 / 240;
		++shown[map[y]];
	}
	for (int r = 0; r < 200; ++r) {
		EXPECT_TRUE(shown[r] == 1 || shown[r] == 2) << "page row " << r << " shown " << shown[r] << " times";
		shownTwice += shown[r] == 2;
	}
	EXPECT_EQ(199, map[239]);
	EXPECT_EQ(39, differ);
	EXPECT_EQ(40, shownTwice);
}

// The window (16-bit pixels) and the browser (32-bit) convert with the same
// code: for the same page and palette both screens show, pixel for pixel, the
// colour of the page pixel the row map and the scale select.
TEST(PagePixels, SixteenAndThirtyTwoBitScreensShowTheSamePicture) {
	const std::vector<uint8> page = noise(1, 32000);
	uint32 colours16[16], colours32[16];
	for (int i = 0; i < 16; ++i) {
		colours16[i] = (uint32)(0x1000 + i * 0x0111); // any 16 distinct values
		colours32[i] = 0xFF000000u | (uint32)(i * 0x00101010);
	}
	for (uint32 s = 1; s <= 3; ++s) {
		const std::vector<uint8> window = convert(page, colours16, 2, s);
		const std::vector<uint8> browser = convert(page, colours32, 4, s);
		int bad = 0;
		for (int y = 0; y < (int)(240 * s) && bad < 5; ++y) {
			const int row = y / (int)s;
			const int pageRow = (row % 6 == 0 && row > 0) ? row * 5 / 6 - 1 : row * 5 / 6;
			for (int x = 0; x < (int)(320 * s) && bad < 5; ++x) {
				const int idx = indexAt(page, x / (int)s, pageRow);
				if (pixelAt(window, 2, s, x, y) != colours16[idx] || pixelAt(browser, 4, s, x, y) != colours32[idx]) {
					ADD_FAILURE() << "scale " << s << ", pixel (" << x << ", " << y << ")";
					++bad;
				}
			}
		}
	}
}

// Each row's span of bytes is converted, every length and place of it (the
// wide path takes sixteen bytes at a time, the last group overlapping), and
// nothing outside it is written.
TEST(PagePixels, OnlyEachRowsSpanOfBytesIsConverted) {
	const std::vector<uint8> page = noise(2, 32000);
	uint32 colours[16];
	for (int i = 0; i < 16; ++i) {
		colours[i] = (uint32)(0x1000 + i * 0x0111);
	}
	PixelPairs pairs;
	pairs.make(colours, 2);
	std::vector<uint8> rowBuffer(320 * 4);
	for (uint32 first : {0u, 1u, 15u, 16u, 100u}) {
		for (uint32 len = 1; first + len <= 160 && len <= 60; ++len) {
			std::vector<uint8> screen(640 * 240, 0xA5);
			ByteSpan bytes[200] = {};
			bytes[100].first = (uint8)first;
			bytes[100].end = (uint8)(first + len);
			RowSpan spans[240];
			const ScreenTarget target = {screen.data(), 640, 2, 1, screenRowMap(), 240, rowBuffer.data()};
			ASSERT_EQ(1u, convertPage(page.data(), 160, bytes, pairs, target, spans));
			EXPECT_EQ(first, spans[0].x0);
			EXPECT_EQ(first + len, spans[0].x1);
			int bad = 0;
			for (int y = 0; y < 240 && bad < 3; ++y) {
				for (int x = 0; x < 320 && bad < 3; ++x) {
					const bool inside = screenRowMap()[y] == 100 && x >= (int)first * 2 && x < (int)(first + len) * 2;
					const uint32 want = inside ? colours[indexAt(page, x, 100)] : 0xA5A5;
					if (pixelAt(screen, 2, 1, x, y) != want) {
						ADD_FAILURE() << "span " << first << "+" << len << ": pixel (" << x << ", " << y << ")";
						++bad;
					}
				}
			}
		}
	}
}

TEST(PagePixels, ScalingMakesEachPixelABlock) {
	const uint32 src32[2 * 2] = {0x11111111, 0x22222222, 0x33333333, 0x44444444};
	const uint16 src16[2 * 2] = {1, 2, 3, 4};
	for (uint32 bpp : {2u, 4u}) {
		for (uint32 f = 1; f <= 4; ++f) {
			const uint8 *src = bpp == 2 ? (const uint8 *)src16 : (const uint8 *)src32;
			const uint32 pitch = 2 * f * bpp;
			std::vector<uint8> dst(pitch * 2 * f + 8, 0xEE);
			scalePixels(dst.data(), pitch, src, 2 * bpp, 2, 2, bpp, f);
			for (uint32 y = 0; y < 2 * f; ++y) {
				for (uint32 x = 0; x < 2 * f; ++x) {
					EXPECT_EQ(0, memcmp(dst.data() + y * pitch + x * bpp, src + ((y / f) * 2 + x / f) * bpp, bpp))
					    << bpp << " bytes, " << f << "x, at " << x << "," << y;
				}
			}
			EXPECT_EQ(0xEE, dst[pitch * 2 * f]) << bpp << " bytes, " << f << "x: wrote past its block";
		}
	}
}

// One changed byte anywhere in the first rows and the last (whole groups of
// rows are compared at once, in blocks of many bytes): only its row gets a
// span, of that one byte, and the shown copy takes it. Two in a row span
// from the first to the last; an unchanged page gives no span at all.
TEST(PagePixels, ChangedBytesAreFoundWhereverTheyLie) {
	const std::vector<uint8> page = noise(3, 32000);
	ByteSpan spans[200];
	std::vector<uint8> shown = page;
	EXPECT_FALSE(findChangedBytes(page.data(), 160, shown.data(), 0, 200, 0, 160, false, spans));
	for (const ByteSpan &s : spans) {
		EXPECT_EQ(s.first, s.end);
	}
	std::vector<uint32> places;
	for (uint32 i = 0; i < 17 * 160; ++i) {
		places.push_back(i);
	}
	for (uint32 i = 191 * 160; i < 32000; ++i) {
		places.push_back(i);
	}
	int bad = 0;
	for (uint32 at : places) {
		std::vector<uint8> changed = page;
		changed[at] ^= 0x5A;
		shown = page;
		const bool any = findChangedBytes(changed.data(), 160, shown.data(), 0, 200, 0, 160, false, spans);
		bool right = any && shown == changed;
		for (uint32 r = 0; r < 200; ++r) {
			const bool here = r == at / 160;
			right = right && spans[r].first == (here ? at % 160 : spans[r].end) &&
			        spans[r].end == (here ? at % 160 + 1 : spans[r].first);
		}
		if (!right && bad++ < 5) {
			ADD_FAILURE() << "one byte changed at " << at;
		}
	}
	std::vector<uint8> changed = page;
	changed[50 * 160 + 3] ^= 1;
	changed[50 * 160 + 140] ^= 1;
	shown = page;
	EXPECT_TRUE(findChangedBytes(changed.data(), 160, shown.data(), 0, 200, 0, 160, false, spans));
	EXPECT_EQ(3, spans[50].first);
	EXPECT_EQ(141, spans[50].end);
	EXPECT_EQ(shown, changed);
}

// Every length around the block sizes the comparison takes at once, and a
// page's: one differing byte anywhere within the length is seen, one just
// past it is not.
TEST(SameBytes, OneDifferingByteAnywhereIsSeenAndNoneBeyond) {
	const std::vector<uint8> a = noise(4, 4200);
	int bad = 0;
	for (uint32 n : {0u, 1u, 7u, 15u, 16u, 17u, 31u, 63u, 64u, 65u, 100u, 127u, 128u, 129u, 160u, 1280u, 4096u}) {
		std::vector<uint8> b = a;
		b[n] ^= 0x80; // just past the length
		if (!sameBytes(a.data(), b.data(), n) && bad++ < 5) {
			ADD_FAILURE() << "length " << n << ": the same bytes seen as different";
		}
		for (uint32 at = 0; at < n; ++at) {
			b[at] ^= 0x01;
			if (sameBytes(a.data(), b.data(), n) && bad++ < 5) {
				ADD_FAILURE() << "length " << n << ": byte " << at << " differs unseen";
			}
			b[at] ^= 0x01;
		}
	}
}

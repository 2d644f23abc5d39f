// SPDX-License-Identifier: MIT
#include "pagepixels.h"

#include "cpu_os.h"
#include "pagepixels_neon.h"
#include "samebytes.h"

#include <string.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// x86 CPUs with SSSE3 convert sixteen page bytes at once (chosen at run time).
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#include <tmmintrin.h>
#define ORV_PIXELS_SSSE3 1
#else
#define ORV_PIXELS_SSSE3 0
#endif

void stretchRowMap(uint8 *map, uint32 srcRows, uint32 dstRows) {
	// A source row is taken once the position has passed a whole row; the
	// position starts one whole row in, so the first screen row shows row 0.
	const uint32 inc = (srcRows << 16) / dstRows;
	uint32 pos = 0x10000;
	int32 row = -1;
	for (uint32 y = 0; y < dstRows; ++y) {
		while (pos >= 0x10000) {
			++row;
			pos -= 0x10000;
		}
		map[y] = (uint8)row;
		pos += inc;
	}
}

namespace {

struct RowMap {
	uint8 map[PIXELS_SCREEN_H];
	RowMap() {
		stretchRowMap(map, PIXELS_PAGE_H, PIXELS_SCREEN_H);
	}
};

template <typename Pixel>
void scaleRows(uint8 *dst, uint32 dstPitch, const uint8 *src, uint32 srcPitch, uint32 w, uint32 h, uint32 factor) {
	for (uint32 y = 0; y < h; ++y) {
		Pixel *row = (Pixel *)dst;
		const Pixel *in = (const Pixel *)src;
		for (uint32 x = 0; x < w; ++x) {
			for (uint32 k = 0; k < factor; ++k) {
				row[x * factor + k] = in[x];
			}
		}
		for (uint32 k = 1; k < factor; ++k) {
			memcpy(dst + k * dstPitch, row, w * factor * sizeof(Pixel));
		}
		dst += factor * dstPitch;
		src += srcPitch;
	}
}

template <typename Pair> inline void convertRow(uint8 *dst, const uint8 *src, uint32 n, const Pair *pairs) {
	for (uint32 i = 0; i < n; ++i) {
		memcpy(dst + sizeof(Pair) * i, &pairs[src[i]], sizeof(Pair));
	}
}

#if ORV_PIXELS_SSSE3
// Sixteen page bytes at a time into 2-byte pixels: their 32 colour indices,
// the left pixel's first, look up the low and the high bytes of the pixels
// in two 16-byte tables, and the two are interleaved into little-endian
// pixels. Returns the bytes converted: all of them, or none below sixteen.
__attribute__((target("ssse3"))) uint32 convertRow16Ssse3(uint8 *dst, const uint8 *src, uint32 n,
                                                          const PixelPairs &pp) {
	const __m128i lowTable = _mm_loadu_si128((const __m128i *)pp.lowBytes);
	const __m128i highTable = _mm_loadu_si128((const __m128i *)pp.highBytes);
	const __m128i nibble = _mm_set1_epi8(0x0F);
	if (n < 16) {
		return 0;
	}
	// The last sixteen bytes are converted as one group too, overlapping the
	// one before: the same bytes give the same pixels.
	for (uint32 i = 0; i < n; i += 16) {
		if (i + 16 > n) {
			i = n - 16;
		}
		const __m128i b = _mm_loadu_si128((const __m128i *)(src + i));
		const __m128i left = _mm_and_si128(_mm_srli_epi16(b, 4), nibble);
		const __m128i right = _mm_and_si128(b, nibble);
		const __m128i index0 = _mm_unpacklo_epi8(left, right);
		const __m128i index1 = _mm_unpackhi_epi8(left, right);
		const __m128i low0 = _mm_shuffle_epi8(lowTable, index0), high0 = _mm_shuffle_epi8(highTable, index0);
		const __m128i low1 = _mm_shuffle_epi8(lowTable, index1), high1 = _mm_shuffle_epi8(highTable, index1);
		_mm_storeu_si128((__m128i *)(dst + 4 * i), _mm_unpacklo_epi8(low0, high0));
		_mm_storeu_si128((__m128i *)(dst + 4 * i + 16), _mm_unpackhi_epi8(low0, high0));
		_mm_storeu_si128((__m128i *)(dst + 4 * i + 32), _mm_unpacklo_epi8(low1, high1));
		_mm_storeu_si128((__m128i *)(dst + 4 * i + 48), _mm_unpackhi_epi8(low1, high1));
	}
	return n;
}

// The same with 32-byte registers, thirty-two page bytes at a time. The
// look-ups and interleaves work within each 16-byte half, so the bytes are
// first arranged to give each half the four-byte groups whose pixels it
// stores: the low half groups 0, 2, 4, 6 and the high half 1, 3, 5, 7; each
// store then takes eight consecutive page bytes. Returns the bytes
// converted: all of them, or none below thirty-two.
__attribute__((target("avx2"))) uint32 convertRow32Avx2(uint8 *dst, const uint8 *src, uint32 n, const PixelPairs &pp) {
	if (n < 32) {
		return 0;
	}
	const __m256i lowTable = _mm256_broadcastsi128_si256(_mm_loadu_si128((const __m128i *)pp.lowBytes));
	const __m256i highTable = _mm256_broadcastsi128_si256(_mm_loadu_si128((const __m128i *)pp.highBytes));
	const __m256i nibble = _mm256_set1_epi8(0x0F);
	const __m256i groups = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
	for (uint32 i = 0; i < n; i += 32) {
		if (i + 32 > n) {
			i = n - 32; // the last group overlaps the one before
		}
		const __m256i b = _mm256_permutevar8x32_epi32(_mm256_loadu_si256((const __m256i *)(src + i)), groups);
		const __m256i left = _mm256_and_si256(_mm256_srli_epi16(b, 4), nibble);
		const __m256i right = _mm256_and_si256(b, nibble);
		const __m256i index0 = _mm256_unpacklo_epi8(left, right);
		const __m256i index1 = _mm256_unpackhi_epi8(left, right);
		const __m256i low0 = _mm256_shuffle_epi8(lowTable, index0), high0 = _mm256_shuffle_epi8(highTable, index0);
		const __m256i low1 = _mm256_shuffle_epi8(lowTable, index1), high1 = _mm256_shuffle_epi8(highTable, index1);
		_mm256_storeu_si256((__m256i *)(dst + 4 * i), _mm256_unpacklo_epi8(low0, high0));
		_mm256_storeu_si256((__m256i *)(dst + 4 * i + 32), _mm256_unpackhi_epi8(low0, high0));
		_mm256_storeu_si256((__m256i *)(dst + 4 * i + 64), _mm256_unpacklo_epi8(low1, high1));
		_mm256_storeu_si256((__m256i *)(dst + 4 * i + 96), _mm256_unpackhi_epi8(low1, high1));
	}
	return n;
}

const bool HAVE_SSSE3 = __builtin_cpu_supports("ssse3");
const bool HAVE_AVX2 = __builtin_cpu_supports("avx2");
#endif
#if ORV_PIXELS_NEON
const bool HAVE_NEON = osCpuHasNeon();
#endif

inline void convertRow(uint8 *dst, const uint8 *src, uint32 n, const PixelPairs &pp, uint32 bytesPerPixel) {
	if (bytesPerPixel == 4) {
		convertRow(dst, src, n, pp.pairs4);
		return;
	}
	uint32 done = 0;
#if ORV_PIXELS_SSSE3
	if (HAVE_AVX2) {
		done = convertRow32Avx2(dst, src, n, pp);
	}
	if (done == 0 && HAVE_SSSE3) {
		done = convertRow16Ssse3(dst, src, n, pp);
	}
#endif
#if ORV_PIXELS_NEON
	if (HAVE_NEON) {
		done = convertRow16Neon(dst, src, n, pp.lowBytes, pp.highBytes);
	}
#endif
	convertRow(dst + 4 * done, src + done, n - done, pp.pairs2);
}

template <typename Pixel, typename Pair>
uint32 convertWith(const uint8 *page, uint32 pagePitch, const ByteSpan *rowBytes, const PixelPairs &pairs,
                   const ScreenTarget &target, RowSpan *spans) {
	const uint32 f = target.scale;
	uint32 numSpans = 0;
	int32 lastWritten = -1; // the page row the screen row above got, if it was written
	for (uint32 y = 0; y < target.rows; ++y) {
		const uint32 r = target.rowMap[y];
		const uint32 bx0 = rowBytes[r].first;
		const uint32 n = rowBytes[r].end - bx0;
		if (n == 0) {
			lastWritten = -1;
			continue;
		}
		uint8 *dst = target.pixels + y * f * target.pitch + bx0 * sizeof(Pair) * f;
		if ((int32)r == lastWritten) {
			// A page row shown twice: the second copy is the row above.
			for (uint32 k = 0; k < f; ++k) {
				memcpy(dst + k * target.pitch, dst - target.pitch, n * sizeof(Pair) * f);
			}
		} else if (f == 1) {
			convertRow(dst, page + r * pagePitch + bx0, n, pairs, sizeof(Pixel));
		} else {
			uint8 *row = target.rowBuffer + bx0 * sizeof(Pair);
			convertRow(row, page + r * pagePitch + bx0, n, pairs, sizeof(Pixel));
			scaleRows<Pixel>(dst, target.pitch, row, 0, 2 * n, 1, f);
		}
		lastWritten = (int32)r;
		RowSpan *last = numSpans ? &spans[numSpans - 1] : 0;
		if (last && last->first + last->count == y) {
			++last->count;
			last->x0 = bx0 < last->x0 ? (uint16)bx0 : last->x0;
			last->x1 = bx0 + n > last->x1 ? (uint16)(bx0 + n) : last->x1;
		} else {
			spans[numSpans].first = (uint16)y;
			spans[numSpans].count = 1;
			spans[numSpans].x0 = (uint16)bx0;
			spans[numSpans].x1 = (uint16)(bx0 + n);
			++numSpans;
		}
	}
	return numSpans;
}

// Sixteen (with SSE2; from the front also with NEON) or eight bytes at a
// time while they are the same, from the front or from the back: the number
// of equal bytes.
inline uint32 sameFromFront(const uint8 *a, const uint8 *b, uint32 n) {
#if ORV_PIXELS_NEON
	if (HAVE_NEON) {
		return firstDifferenceNeon(a, b, 0, n);
	}
#endif
	uint32 i = 0;
#if defined(__SSE2__)
	for (; i + 16 <= n; i += 16) {
		const uint32 same = (uint32)_mm_movemask_epi8(
		    _mm_cmpeq_epi8(_mm_loadu_si128((const __m128i *)(a + i)), _mm_loadu_si128((const __m128i *)(b + i))));
		if (same != 0xFFFF) {
			return i + (uint32)__builtin_ctz(~same);
		}
	}
#endif
	for (uint64_t x, y; i + 8 <= n; i += 8) {
		memcpy(&x, a + i, 8);
		memcpy(&y, b + i, 8);
		if (x != y) {
			break;
		}
	}
	while (i < n && a[i] == b[i]) {
		++i;
	}
	return i;
}

inline uint32 sameFromBack(const uint8 *a, const uint8 *b, uint32 n) {
	uint32 i = n;
#if defined(__SSE2__)
	for (; i >= 16; i -= 16) {
		const uint32 same = (uint32)_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128((const __m128i *)(a + i - 16)),
		                                                             _mm_loadu_si128((const __m128i *)(b + i - 16))));
		if (same != 0xFFFF) {
			// The highest differing byte of the sixteen ends the equal tail.
			return n - (i - 16 + 32 - (uint32)__builtin_clz(~same & 0xFFFF));
		}
	}
#endif
	for (uint64_t x, y; i >= 8; i -= 8) {
		memcpy(&x, a + i - 8, 8);
		memcpy(&y, b + i - 8, 8);
		if (x != y) {
			break;
		}
	}
	while (i > 0 && a[i - 1] == b[i - 1]) {
		--i;
	}
	return n - i;
}

} // namespace

const uint8 *screenRowMap() {
	static const RowMap rows;
	return rows.map;
}

void PixelPairs::make(const uint32 *colours, uint32 bpp) {
	bytesPerPixel = bpp;
	for (int c = 0; c < 16; ++c) {
		lowBytes[c] = (uint8)colours[c];
		highBytes[c] = (uint8)(colours[c] >> 8);
	}
	for (int b = 0; b < 256; ++b) {
		if (bpp == 2) {
			const uint16 two[2] = {(uint16)colours[b >> 4], (uint16)colours[b & 0x0F]};
			memcpy(&pairs2[b], two, sizeof(two));
		} else {
			const uint32 two[2] = {colours[b >> 4], colours[b & 0x0F]};
			memcpy(&pairs4[b], two, sizeof(two));
		}
	}
}

void scalePixels(uint8 *dst, uint32 dstPitch, const uint8 *src, uint32 srcPitch, uint32 w, uint32 h,
                 uint32 bytesPerPixel, uint32 factor) {
	if (bytesPerPixel == 2) {
		scaleRows<uint16>(dst, dstPitch, src, srcPitch, w, h, factor);
	} else {
		scaleRows<uint32>(dst, dstPitch, src, srcPitch, w, h, factor);
	}
}

uint32 convertPage(const uint8 *page, uint32 pagePitch, const ByteSpan *rowBytes, const PixelPairs &pairs,
                   const ScreenTarget &target, RowSpan *spans) {
	if (target.bytesPerPixel == 2) {
		return convertWith<uint16, uint32>(page, pagePitch, rowBytes, pairs, target, spans);
	}
	return convertWith<uint32, uint64_t>(page, pagePitch, rowBytes, pairs, target, spans);
}

bool findChangedBytes(const uint8 *page, uint32 pagePitch, uint8 *shown, uint32 y0, uint32 y1, uint32 bx0, uint32 bx1,
                      bool all, ByteSpan *rowBytes) {
	enum { ROWS_PER_CHECK = 8 }; // page rows compared at once: most groups of most frames are unchanged
	memset(rowBytes, 0, PIXELS_PAGE_H * sizeof(ByteSpan));
	if (bx0 >= bx1) {
		return false;
	}
	const uint32 n = bx1 - bx0;
	const uint32 group = (n == PIXELS_PAGE_PITCH && pagePitch == PIXELS_PAGE_PITCH && !all) ? ROWS_PER_CHECK : 1;
	bool any = false;
	for (uint32 row = y0; row < y1; row += group) {
		const uint32 rows = y1 - row < group ? y1 - row : group;
		if (rows > 1 && sameBytes(page + row * pagePitch, shown + row * PIXELS_PAGE_PITCH, rows * n)) {
			continue;
		}
		for (uint32 r = row; r < row + rows; ++r) {
			const uint8 *src = page + r * pagePitch + bx0;
			uint8 *dst = shown + r * PIXELS_PAGE_PITCH + bx0;
			uint32 first = 0, end = n;
			if (!all) {
				if (rows > 1 && sameBytes(src, dst, n)) {
					continue; // most rows of a group that changed are the same
				}
				first = sameFromFront(src, dst, n);
				if (first == n) {
					continue;
				}
				end = n - sameFromBack(src + first, dst + first, n - first);
			}
			memcpy(dst + first, src + first, end - first);
			rowBytes[r].first = (uint8)(bx0 + first);
			rowBytes[r].end = (uint8)(bx0 + end);
			any = true;
		}
	}
	return any;
}

// SPDX-License-Identifier: MIT
// The polygon rasteriser: the band walk that fills a polygon row by row and
// the three kinds of span (plain colour, brightened, page 0 shown through).
#include "raster.h"

#include <string.h>

#include "util.h"
#include "video.h"

void Polygon::init(const uint8 *p, uint16 zoom) {
	width = (uint16)(((uint32)p[0] * zoom) >> 6);
	height = (uint16)(((uint32)p[1] * zoom) >> 6);
	numPoints = p[2];
	// The caller checks the count against the record; a count outside the
	// format still never reads or stores more than MAX_POINTS points.
	if ((numPoints & 1) != 0 || numPoints >= MAX_POINTS) {
		numPoints = 0;
		return;
	}
	p += 3;
	for (int i = 0; i < numPoints; ++i) {
		points[i].x = (int16)(((uint32)p[0] * zoom) >> 6);
		points[i].y = (int16)(((uint32)p[1] * zoom) >> 6);
		p += 2;
	}
}

bool Video::checkPolygonEdges() const {
	const int n = _polygon.numPoints;
	for (int i = 1; i < n / 2; ++i) {
		const int hA = _polygon.points[i].y - _polygon.points[i - 1].y;
		const int hB = _polygon.points[n - 1 - i].y - _polygon.points[n - i].y;
		if (hA < 0 || hA > 1023 || hB < 0 || hB > 1023) {
			return false;
		}
	}
	return true;
}

namespace {

// The page: WIDTH by HEIGHT pixels, two to a byte, rows PITCH bytes apart.
constexpr int WIDTH = Video::VID_PAGE_WIDTH;
constexpr int HEIGHT = Video::VID_PAGE_HEIGHT;
constexpr int PITCH = Video::VID_PAGE_PITCH;
constexpr int LAST_COLUMN = WIDTH - 1;
constexpr int LAST_ROW = HEIGHT - 1;

// Edge positions are 16.16 fixed point; additions wrap like the 32-bit
// registers they model, without signed overflow.
inline int32 addFixed(int32 a, int32 b) {
	return (int32)((uint32)a + (uint32)b);
}

inline int16 pixelOf(int32 v) {
	return (int16)((uint32)v >> 16);
}

// What a span does to its pixels: colours 0..15 paint that colour, 16
// brightens (sets the top bit of each pixel), every colour above shows the
// pixels of page 0 underneath.
enum SpanKind { SPAN_PLAIN, SPAN_BRIGHTEN, SPAN_PAGE0 };

inline SpanKind kindOf(uint8 color) {
	return color < 16 ? SPAN_PLAIN : (color == 16 ? SPAN_BRIGHTEN : SPAN_PAGE0);
}

// The pixels of `mask` (0x0F the right one, 0xF0 the left one, 0xFF both) of
// byte `old`, page 0's same byte being `src` and the plain colour in both
// pixels `fill`.
template <int KIND> inline uint8 spanByte(uint8 old, uint8 src, uint8 fill, uint8 mask) {
	if (KIND == SPAN_PLAIN) {
		return (uint8)((old & ~mask) | (fill & mask));
	} else if (KIND == SPAN_BRIGHTEN) {
		return (uint8)(old | (0x88 & mask));
	}
	return (uint8)((old & ~mask) | (src & mask));
}

// Kept out of line so that the compiler calls the C library's memset and
// memcpy, which are much faster for runs of whole rows than the inline
// string instructions it picks when it can bound the length.
__attribute__((noinline)) void setBytes(uint8 *dst, uint8 value, int count) {
	memset(dst, value, count);
}

__attribute__((noinline)) void copyBytes(uint8 *dst, const uint8 *src, int count) {
	memcpy(dst, src, count);
}

// Blocks of N bytes, loaded and stored whole. The 32-byte type is a plain
// vector type, so that code compiled for CPUs without 32-byte registers
// still gets it right (as two 16-byte stores); only the wide walk below,
// compiled for such registers, stores each block at once.
typedef uint8 Bytes16 __attribute__((vector_size(16)));
typedef uint8 Bytes32 __attribute__((vector_size(32)));
// clang-format off
template <int N> struct Block;
template <> struct Block<1>  { typedef uint8 T; };
template <> struct Block<2>  { typedef uint16 T; };
template <> struct Block<4>  { typedef uint32 T; };
template <> struct Block<8>  { typedef uint64_t T; };
template <> struct Block<16> { typedef Bytes16 T; };
template <> struct Block<32> { typedef Bytes32 T; };
// clang-format on

// The bytes a polygon or span call stores, worked out once per call.
struct SpanFill {
	uint8 byte; // the plain colour in both pixels of a byte
	alignas(32) uint8 bytes[32];

	explicit SpanFill(uint8 color) : byte((uint8)((color & 0x0F) * 0x11)) {
		memset(bytes, byte, sizeof(bytes));
	}
};

alignas(32) const uint8 kBrighten[32] = {0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88,
                                         0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88,
                                         0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88};

#define ORV_INLINE inline __attribute__((always_inline))

// The whole bytes at offset o of a span, N of them, in the span's kind:
// `pattern` holds the plain colour or the brightening bits. Doing a byte
// twice gives what doing it once does, so the blocks of a span may overlap.
template <int KIND, int N> ORV_INLINE void block(uint8 *dst, const uint8 *src, ptrdiff_t o, const Bytes32 &pattern) {
	typedef typename Block<N>::T T;
	T v;
	if (KIND == SPAN_PLAIN) {
		memcpy(&v, &pattern, N);
	} else if (KIND == SPAN_BRIGHTEN) {
		T m;
		memcpy(&v, dst + o, N);
		memcpy(&m, &pattern, N);
		v |= m;
	} else {
		memcpy(&v, src + o, N);
	}
	memcpy(dst + o, &v, N);
}

// `count` whole bytes (at least 1) at `dst` in the span's kind, page 0's
// same bytes at `src`. Blocks come from both ends and the last ones
// overlap: a span under 16 bytes takes two stores of the widest size that
// fits (one for a single byte). WIDE picks 32-byte blocks; both variants
// give the same bytes.
template <int KIND, bool WIDE> ORV_INLINE void spanBytes(uint8 *dst, const uint8 *src, int n, const SpanFill &f) {
	// Loaded once into a register: the stores of the span could reach `f`
	// as far as the compiler knows.
	Bytes32 p;
	memcpy(&p, KIND == SPAN_BRIGHTEN ? kBrighten : f.bytes, 32);
	// Offsets as wide as pointers, so that none needs widening per store.
	const ptrdiff_t count = n;
	ptrdiff_t o = 0;
	if (WIDE && count >= 32) {
		// Two blocks from each end cover up to 128 bytes; longer spans
		// (a row is 160) first step 64 bytes at a time from the start. The
		// length changes little from row to row, so the branches predict.
		if (count > 64) {
			for (; count - o > 128; o += 64) {
				block<KIND, 32>(dst, src, o, p);
				block<KIND, 32>(dst, src, o + 32, p);
			}
			block<KIND, 32>(dst, src, o + 32, p);
			block<KIND, 32>(dst, src, count - 64, p);
		}
		block<KIND, 32>(dst, src, o, p);
		block<KIND, 32>(dst, src, count - 32, p);
	} else if (!WIDE && count >= 64) {
		for (; count - o > 64; o += 64) {
			block<KIND, 16>(dst, src, o, p);
			block<KIND, 16>(dst, src, o + 16, p);
			block<KIND, 16>(dst, src, o + 32, p);
			block<KIND, 16>(dst, src, o + 48, p);
		}
		block<KIND, 16>(dst, src, count - 64, p);
		block<KIND, 16>(dst, src, count - 48, p);
		block<KIND, 16>(dst, src, count - 32, p);
		block<KIND, 16>(dst, src, count - 16, p);
	} else if (count >= 16) {
		for (; o < count - 16; o += 16) {
			block<KIND, 16>(dst, src, o, p);
		}
		block<KIND, 16>(dst, src, count - 16, p);
	} else if (count >= 8) {
		block<KIND, 8>(dst, src, 0, p);
		block<KIND, 8>(dst, src, count - 8, p);
	} else if (count >= 4) {
		block<KIND, 4>(dst, src, 0, p);
		block<KIND, 4>(dst, src, count - 4, p);
	} else if (count >= 2) {
		block<KIND, 2>(dst, src, 0, p);
		block<KIND, 2>(dst, src, count - 2, p);
	} else {
		block<KIND, 1>(dst, src, 0, p);
	}
}

// One span of a row (page 0's same row in `src`): it covers bytes l / 2 ..
// r / 2; an odd left column changes only the right pixel of the first byte,
// an even right column only the left pixel of the last. The columns come in
// order, l <= r.
template <int KIND, bool WIDE>
ORV_INLINE void fillOrderedSpan(uint8 *row, const uint8 *src, int l, int r, const SpanFill &f) {
	if (KIND == SPAN_PAGE0 && row == src) {
		return; // page 0 shown on itself
	}
	int b = l >> 1, e = r >> 1;
	if (l & 1) {
		row[b] = spanByte<KIND>(row[b], src[b], f.byte, 0x0F);
		++b;
	}
	if (!(r & 1)) {
		row[e] = spanByte<KIND>(row[e], src[e], f.byte, 0xF0);
		--e;
	}
	if (b <= e) {
		spanBytes<KIND, WIDE>(row + b, src + b, e - b + 1, f);
	}
}

template <int KIND, bool WIDE>
ORV_INLINE void fillSpan(uint8 *row, const uint8 *src, int x1, int x2, const SpanFill &f) {
	fillOrderedSpan<KIND, WIDE>(row, src, x1 < x2 ? x1 : x2, x1 < x2 ? x2 : x1, f);
}

// The bands of `_polygon`, side A from point 0 down, side B from the last
// point up. `next` starts a band: both steps, the band's row count (from
// side A) and the fractions of the edge positions reset.
struct Bands {
	Video &v;
	int i, j, left;

	explicit Bands(Video &video)
	    : v(video), i(1), j(video._polygon.numPoints - 2), left(video._polygon.numPoints / 2 - 1) {}

	bool next(int32 &xA, int32 &xB, int32 &stepA, int32 &stepB, uint16 &h) {
		if (left <= 0) {
			return false;
		}
		--left;
		const Polygon &pg = v._polygon;
		stepB = v.edgeStep(pg.points[j + 1], pg.points[j], h);
		stepA = v.edgeStep(pg.points[i - 1], pg.points[i], h);
		++i;
		--j;
		xA = (int32)(((uint32)xA & 0xFFFF0000u) | 0x8000);
		xB = (int32)(((uint32)xB & 0xFFFF0000u) | 0x7FFF);
		return true;
	}
};

// How the walk's spans reach the page: stored straight into it. `span`
// takes one row's span with both columns on the page (ORDERED: l <= r),
// `wholeRows` consecutive rows filled from column 0 to 319, which lie back
// to back and are filled in one go.
template <int KIND, bool WIDE> struct StoredSpans {
	uint8 *const page;
	const uint8 *const page0;
	const SpanFill fill;

	StoredSpans(uint8 *p, const uint8 *p0, uint8 color) : page(p), page0(p0), fill(color) {}

	template <bool ORDERED> ORV_INLINE void span(int y, int l, int r) {
		if (ORDERED) {
			fillOrderedSpan<KIND, WIDE>(page + y * PITCH, page0 + y * PITCH, l, r, fill);
		} else {
			fillSpan<KIND, WIDE>(page + y * PITCH, page0 + y * PITCH, l, r, fill);
		}
	}

	void wholeRows(int y, int count) {
		uint8 *const dst = page + y * PITCH;
		const int n = count * PITCH;
		if (KIND == SPAN_PLAIN) {
			setBytes(dst, fill.byte, n);
		} else if (KIND == SPAN_BRIGHTEN) {
			spanBytes<KIND, false>(dst, page0 + y * PITCH, n, fill);
		} else if (dst != page0 + y * PITCH) {
			copyBytes(dst, page0 + y * PITCH, n);
		}
	}
};

// The same spans through the drawLine routines, row by row, so that with
// the video debug channel on every span prints its line.
template <int KIND> struct TracedSpans {
	Video &v;
	const uint8 color;

	template <bool ORDERED> void span(int y, int l, int r) {
		v._scanline = (int16)y;
		if (KIND == SPAN_PLAIN) {
			v.drawLineN((int16)l, (int16)r, color);
		} else if (KIND == SPAN_BRIGHTEN) {
			v.drawLineT((int16)l, (int16)r, color);
		} else {
			v.drawLineP((int16)l, (int16)r, color);
		}
	}

	void wholeRows(int y, int count) {
		for (int row = y; row < y + count; ++row) {
			span<true>(row, 0, LAST_COLUMN);
		}
	}
};

// Whether an edge starting at `x` and moving by `step` stays within columns
// 0..319 on all of `rows` rows. The positions move in a straight line as
// long as the 32-bit sums do not wrap, so both ends tell.
inline bool insideColumns(int32 x, int32 step, int rows) {
	const int64_t last = (int64_t)x + (int64_t)step * (rows - 1);
	return x >= 0 && x < (WIDTH << 16) && last >= 0 && last < (WIDTH << 16);
}

// The one walk over the bands of `_polygon`, from row `_scanline` down;
// `out` writes the spans. Rows above the page are passed in one step (the
// edges move on as if each row had been walked: the 32-bit sums wrap
// alike), and the walk stops after row 199. Rows are independent, so rows
// filled across the whole width wait in a run and go to `out` together
// when the run ends.
template <class Spans> inline void walkBands(Video &v, Spans &out, int32 xA, int32 xB) {
	int y = v._scanline;
	int runStart = -1; // first row of the pending run of whole rows, or -1
	auto endRun = [&out, &runStart](int row) {
		if (runStart >= 0) {
			out.wholeRows(runStart, row - runStart);
			runStart = -1;
		}
	};
	// The span from the left edge's pixel pb to the right edge's pixel pa,
	// clipped to the row, on rows row .. row + count - 1.
	auto put = [&out, &runStart, &endRun ](int row, int count, int16 pb, int16 pa) __attribute__((always_inline)) {
		const bool drawn = pb <= LAST_COLUMN && pa >= 0;
		const int l = pb < 0 ? 0 : pb;
		const int r = pa > LAST_COLUMN ? LAST_COLUMN : pa;
		if (drawn && l == 0 && r == LAST_COLUMN) {
			if (runStart < 0) {
				runStart = row;
			}
			return;
		}
		endRun(row);
		if (drawn) {
			Spans rowOut = out;
			for (const int end = row + count; row < end; ++row) {
				rowOut.template span<false>(row, l, r);
			}
		}
	};
	Bands bands(v);
	int32 stepA, stepB;
	uint16 h;
	while (bands.next(xA, xB, stepA, stepB, h)) {
		if (h == 0) {
			xA = addFixed(xA, stepA);
			xB = addFixed(xB, stepB);
			continue;
		}
		int rows = h;
		if (y < 0) {
			const int skip = -y < rows ? -y : rows;
			xA = (int32)((uint32)xA + (uint32)skip * (uint32)stepA);
			xB = (int32)((uint32)xB + (uint32)skip * (uint32)stepB);
			y += skip;
			rows -= skip;
			if (rows == 0) {
				continue;
			}
		}
		// y lies in 0..199 here.
		const bool lastBand = y + rows >= HEIGHT;
		if (lastBand) {
			rows = HEIGHT - y;
		}
		if (stepA == 0 && stepB == 0) {
			// Upright sides: every row of the band has the same span.
			put(y, rows, pixelOf(xB), pixelOf(xA));
			y += rows;
		} else if (insideColumns(xB, stepB, rows) && insideColumns(xA, stepA, rows)) {
			// Both sides stay on the page for the whole band: no row needs
			// clipping, and rows are filled without the checks.
			endRun(y);
			// Columns 0..319 here, so the whole upper half is the column. The
			// sides move in straight lines, so when side B is left of side A
			// (or on it) on the first and the last row, it is on every row.
			const bool ordered =
			    xB <= xA && (int64_t)xB + (int64_t)stepB * (rows - 1) <= (int64_t)xA + (int64_t)stepA * (rows - 1);
			// A copy that nothing else refers to, so that the compiler can
			// keep the writer's pages and fill in registers across the rows.
			Spans rowOut = out;
			if (ordered) {
				for (; rows != 0; --rows, ++y) {
					rowOut.template span<true>(y, (int)((uint32)xB >> 16), (int)((uint32)xA >> 16));
					xB = addFixed(xB, stepB);
					xA = addFixed(xA, stepA);
				}
			}
			for (; rows != 0; --rows, ++y) {
				rowOut.template span<false>(y, (int)((uint32)xB >> 16), (int)((uint32)xA >> 16));
				xB = addFixed(xB, stepB);
				xA = addFixed(xA, stepA);
			}
		} else {
			for (; rows != 0; --rows, ++y) {
				put(y, 1, pixelOf(xB), pixelOf(xA));
				xB = addFixed(xB, stepB);
				xA = addFixed(xA, stepA);
			}
		}
		if (lastBand) {
			break;
		}
	}
	endRun(y);
	v._scanline = (int16)y;
}

template <int KIND, bool WIDE> inline void walkStored(Video &v, uint8 color, int32 xA, int32 xB) {
	// A local writer, because the span stores could alias the members of
	// `v` as far as the compiler knows.
	StoredSpans<KIND, WIDE> out(v._pagePtr1, v._pages[0], color);
	walkBands(v, out, xA, xB);
}

#if defined(__x86_64__) || defined(__i386__)
#define ORV_WIDE_FILL 1
// The plain walk compiled for CPUs with 32-byte registers; flatten pulls the
// walk and its span stores into this one function, so that they are
// compiled for those registers too.
__attribute__((target("avx2"), flatten, noinline)) void walkPlainWide(Video &v, uint8 color, int32 xA, int32 xB) {
	walkStored<SPAN_PLAIN, true>(v, color, xA, xB);
}

Video::FillPath bestFillPath() {
	__builtin_cpu_init();
	return __builtin_cpu_supports("avx2") ? Video::FILL_WIDE : Video::FILL_PORTABLE;
}
#else
#define ORV_WIDE_FILL 0

Video::FillPath bestFillPath() {
	return Video::FILL_PORTABLE;
}
#endif

// Picked once when the program starts; tests switch it with setFillPath.
Video::FillPath g_fillPath = bestFillPath();

template <int KIND> void fillBands(Video &v, uint8 color, int32 xA, int32 xB) {
	if (g_debugMask & DEBUG_VIDEO) {
		TracedSpans<KIND> out = {v, color};
		walkBands(v, out, xA, xB);
		return;
	}
#if ORV_WIDE_FILL
	if (KIND == SPAN_PLAIN && g_fillPath == Video::FILL_WIDE) {
		walkPlainWide(v, color, xA, xB);
		return;
	}
#endif
	walkStored<KIND, false>(v, color, xA, xB);
}

// One span of row `_scanline`, for the drawLine routines.
template <int KIND> void drawLine(Video &v, int16 x1, int16 x2, uint8 color) {
	const int off = v._scanline * PITCH;
	fillSpan<KIND, false>(v._pagePtr1 + off, v._pages[0] + off, x1, x2, SpanFill(color));
}

} // namespace

bool Video::fillPathSupported(FillPath path) {
	return path == FILL_PORTABLE || (path == FILL_WIDE && bestFillPath() == FILL_WIDE);
}

bool Video::setFillPath(FillPath path) {
	if (!fillPathSupported(path)) {
		return false;
	}
	g_fillPath = path;
	return true;
}

Video::FillPath Video::fillPath() {
	return g_fillPath;
}

void Video::drawPolygon(uint8 color, const Point &pt) {
	const Polygon &pg = _polygon;
	if (pg.width == 0 && pg.height == 1 && pg.numPoints == 4) {
		drawPoint(color, pt.x, pt.y);
		return;
	}
	const int16 x1 = (int16)(pt.x - (int16)(pg.width >> 1));
	const int16 x2 = (int16)(pt.x + (int16)(pg.width >> 1));
	const int16 y1 = (int16)(pt.y - (int16)(pg.height >> 1));
	const int16 y2 = (int16)(pt.y + (int16)(pg.height >> 1));
	if (x1 > LAST_COLUMN || x2 < 0 || y1 > LAST_ROW || y2 < 0) {
		return;
	}
	// The work is that of the box clipped to the page: one unit a row, and
	// one more per 256 pixels of its width (the rows are filled in wide
	// stores), plus the points.
	const int n = pg.numPoints;
	const uint32 rows = (uint32)((y2 > LAST_ROW ? LAST_ROW : y2) - (y1 < 0 ? 0 : y1) + 1);
	const uint32 cols = (uint32)((x2 > LAST_COLUMN ? LAST_COLUMN : x2) - (x1 < 0 ? 0 : x1) + 1);
	_work += (uint32)n + rows + rows * cols / 256;
	if (n < 4) {
		return;
	}
	if (!checkPolygonEdges()) {
		warning("Video::drawPolygon() an edge runs upwards or is taller than 1023 rows");
		return;
	}
	_scanline = y1;
	const int32 xA = (int32)((uint32)(uint16)(int16)(pg.points[0].x + x1) << 16);
	const int32 xB = (int32)((uint32)(uint16)(int16)(pg.points[n - 1].x + x1) << 16);
	switch (kindOf(color)) {
		case SPAN_PLAIN:
			fillBands<SPAN_PLAIN>(*this, color, xA, xB);
			break;
		case SPAN_BRIGHTEN:
			fillBands<SPAN_BRIGHTEN>(*this, color, xA, xB);
			break;
		case SPAN_PAGE0:
			fillBands<SPAN_PAGE0>(*this, color, xA, xB);
			break;
	}
}

int32 Video::edgeStep(const Point &p1, const Point &p2, uint16 &dy) {
	dy = (uint16)(p2.y - p1.y);
	// Heights beyond the table break the format; drawPolygon rejects such
	// polygons first, and the index is kept inside the table regardless.
	const uint16 r = _reciprocals[dy & 1023];
	return (int32)((int64_t)r * (p2.x - p1.x) * 4);
}

void Video::drawLineN(int16 x1, int16 x2, uint8 color) {
	debug(DEBUG_VIDEO, "drawLineN(%d, %d, %d)", x1, x2, color);
	drawLine<SPAN_PLAIN>(*this, x1, x2, color);
}

void Video::drawLineT(int16 x1, int16 x2, uint8 color) {
	debug(DEBUG_VIDEO, "drawLineT(%d, %d, %d)", x1, x2, color);
	drawLine<SPAN_BRIGHTEN>(*this, x1, x2, color);
}

void Video::drawLineP(int16 x1, int16 x2, uint8 color) {
	debug(DEBUG_VIDEO, "drawLineP(%d, %d, %d)", x1, x2, color);
	drawLine<SPAN_PAGE0>(*this, x1, x2, color);
}

void Video::drawPoint(uint8 color, int16 x, int16 y) {
	debug(DEBUG_VIDEO, "drawPoint(%d, %d, %d)", color, x, y);
	if (x < 0 || x > LAST_COLUMN || y < 0 || y > LAST_ROW) {
		return;
	}
	const int off = y * PITCH + x / 2;
	const uint8 mask = (x & 1) ? 0x0F : 0xF0;
	uint8 &b = _pagePtr1[off];
	const uint8 src = _pages[0][off];
	const uint8 fill = (uint8)((color & 0x0F) * 0x11);
	switch (kindOf(color)) {
		case SPAN_PLAIN:
			b = spanByte<SPAN_PLAIN>(b, src, fill, mask);
			break;
		case SPAN_BRIGHTEN:
			b = spanByte<SPAN_BRIGHTEN>(b, src, fill, mask);
			break;
		case SPAN_PAGE0:
			b = spanByte<SPAN_PAGE0>(b, src, fill, mask);
			break;
	}
}

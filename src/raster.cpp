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

// Edge positions are 16.16 fixed point; additions wrap like the 32-bit
// registers they model, without signed overflow.
static inline int32 addFixed(int32 a, int32 b) {
	return (int32)((uint32)a + (uint32)b);
}

static inline int16 pixelOf(int32 v) {
	return (int16)((uint32)v >> 16);
}

namespace {

enum SpanKind { SPAN_PLAIN, SPAN_BRIGHTEN, SPAN_PAGE0 };

// Kept out of line so that the compiler calls the C library's memset and
// memcpy, which are much faster for runs of whole rows than the inline
// string instructions it picks when it can bound the length.
__attribute__((noinline)) void setBytes(uint8 *dst, uint8 value, int count) {
	memset(dst, value, count);
}

__attribute__((noinline)) void copyBytes(uint8 *dst, const uint8 *src, int count) {
	memcpy(dst, src, count);
}

// Spans of up to a row: 16-byte stores, four to a step and the last ones
// overlapping, beat a library call at these lengths.
typedef uint8 Bytes16 __attribute__((vector_size(16)));
// The wide path's 32-byte blocks. Written as a plain vector type, so that
// code compiled for CPUs without 32-byte registers still gets it right (as
// two 16-byte stores); only the wide walk below, compiled for such
// registers, stores each block at once.
typedef uint8 Bytes32 __attribute__((vector_size(32)));

// The bytes of a plain span, worked out once per polygon or span call.
struct PlainFill {
	uint8 byte; // the colour in both pixels of a byte
	Bytes16 block;
	Bytes32 wide;

	explicit PlainFill(uint8 color) : byte((uint8)((color & 0x0F) * 0x11)) {
		for (int i = 0; i < 16; ++i) {
			block[i] = byte;
		}
		for (int i = 0; i < 32; ++i) {
			wide[i] = byte;
		}
	}
};

// `count` bytes (at least 1, at most a row) of the fill at `dst`. WIDE picks
// the 32-byte blocks; both variants store exactly the same bytes.
template <bool WIDE> inline void setSpanBytes(uint8 *dst, const PlainFill &f, int count) {
	if (WIDE && count >= 32) {
		// Two blocks from each end cover up to 128 bytes; longer spans
		// (a row is 160) first step 64 bytes at a time from the start. The
		// length changes little from row to row, so the branches predict.
		uint8 *const end = dst + count;
		if (count > 64) {
			for (; end - dst > 128; dst += 64) {
				memcpy(dst, &f.wide, 32);
				memcpy(dst + 32, &f.wide, 32);
			}
			memcpy(dst + 32, &f.wide, 32);
			memcpy(end - 64, &f.wide, 32);
		}
		memcpy(dst, &f.wide, 32);
		memcpy(end - 32, &f.wide, 32);
	} else if (!WIDE && count >= 64) {
		uint8 *const end = dst + count;
		for (; end - dst > 64; dst += 64) {
			memcpy(dst, &f.block, 16);
			memcpy(dst + 16, &f.block, 16);
			memcpy(dst + 32, &f.block, 16);
			memcpy(dst + 48, &f.block, 16);
		}
		memcpy(end - 64, &f.block, 16);
		memcpy(end - 48, &f.block, 16);
		memcpy(end - 32, &f.block, 16);
		memcpy(end - 16, &f.block, 16);
	} else if (count >= 16) {
		uint8 *const lastBlock = dst + count - 16;
		for (; dst < lastBlock; dst += 16) {
			memcpy(dst, &f.block, 16);
		}
		memcpy(lastBlock, &f.block, 16);
	} else {
		for (int i = 0; i < count; ++i) {
			dst[i] = f.byte;
		}
	}
}

// One span of row `row` (page 0's same row in `src`), shared by the three
// drawLine routines and the filler's inlined row loop. It covers bytes
// left / 2 .. right / 2; an odd left column changes only the low nibble of
// the first byte, an even right column only the high nibble of the last.
// fillOrderedSpan takes the columns already in order, l <= r.
template <int KIND, bool WIDE>
inline void fillOrderedSpan(uint8 *row, const uint8 *src, int l, int r, const PlainFill &fill) {
	int b = l >> 1, e = r >> 1;
	if (KIND == SPAN_PLAIN) {
		if (l & 1) {
			row[b] = (uint8)((row[b] & 0xF0) | (fill.byte & 0x0F));
			++b;
		}
		if (!(r & 1)) {
			row[e] = (uint8)((row[e] & 0x0F) | (fill.byte & 0xF0));
			--e;
		}
		if (b <= e) {
			setSpanBytes<WIDE>(row + b, fill, e - b + 1);
		}
	} else if (KIND == SPAN_BRIGHTEN) {
		if (l & 1) {
			row[b++] |= 0x08;
		}
		if (!(r & 1)) {
			row[e--] |= 0x80;
		}
		for (; b <= e; ++b) {
			row[b] |= 0x88;
		}
	} else {
		if (l & 1) {
			row[b] = (uint8)((row[b] & 0xF0) | (src[b] & 0x0F));
			++b;
		}
		if (!(r & 1)) {
			row[e] = (uint8)((row[e] & 0x0F) | (src[e] & 0xF0));
			--e;
		}
		if (b <= e && row != src) {
			copyBytes(row + b, src + b, e - b + 1);
		}
	}
}

template <int KIND, bool WIDE = false>
inline void fillSpan(uint8 *row, const uint8 *src, int x1, int x2, const PlainFill &fill) {
	fillOrderedSpan<KIND, WIDE>(row, src, x1 < x2 ? x1 : x2, x1 < x2 ? x2 : x1, fill);
}

// Whole rows `count` bytes long starting at `row`: full-width spans of
// consecutive rows lie back to back, so they are filled in one go.
template <int KIND> void fillRows(uint8 *row, const uint8 *src, int count, const PlainFill &fill) {
	if (KIND == SPAN_PLAIN) {
		setBytes(row, fill.byte, count);
	} else if (KIND == SPAN_BRIGHTEN) {
		for (int i = 0; i < count; ++i) {
			row[i] |= 0x88;
		}
	} else if (row != src) {
		copyBytes(row, src, count);
	}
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

// The row loop with the video debug channel on: row by row through the
// drawLine routines, so that every span prints its line.
template <int KIND> void walkBandsTraced(Video &v, uint8 color, int32 xA, int32 xB) {
	Bands bands(v);
	int32 stepA, stepB;
	uint16 h;
	while (bands.next(xA, xB, stepA, stepB, h)) {
		if (h == 0) {
			xA = addFixed(xA, stepA);
			xB = addFixed(xB, stepB);
			continue;
		}
		for (; h != 0; --h) {
			const int16 pb = pixelOf(xB);
			const int16 pa = pixelOf(xA);
			if (v._scanline >= 0 && pb <= 319 && pa >= 0) {
				const int16 l = pb < 0 ? 0 : pb;
				const int16 r = pa > 319 ? 319 : pa;
				if (KIND == SPAN_PLAIN) {
					v.drawLineN(l, r, color);
				} else if (KIND == SPAN_BRIGHTEN) {
					v.drawLineT(l, r, color);
				} else {
					v.drawLineP(l, r, color);
				}
			}
			++v._scanline;
			xB = addFixed(xB, stepB);
			xA = addFixed(xA, stepA);
			if (v._scanline > 199) {
				return;
			}
		}
	}
}

// Whether an edge starting at `x` and moving by `step` stays within columns
// 0..319 on all of `rows` rows. The positions move in a straight line as
// long as the 32-bit sums do not wrap, so both ends tell.
inline bool insideColumns(int32 x, int32 step, int rows) {
	const int64_t last = (int64_t)x + (int64_t)step * (rows - 1);
	return x >= 0 && x < (320 << 16) && last >= 0 && last < (320 << 16);
}

// Takes the spans of the inline walk. Rows are independent, so full-width
// rows wait in a run and are filled together when the run ends.
template <int KIND, bool WIDE> struct SpanSink {
	uint8 *const page;
	const uint8 *const page0;
	const PlainFill &fill;
	int runStart; // first row of the pending run, or -1

	SpanSink(uint8 *p, const uint8 *p0, const PlainFill &f) : page(p), page0(p0), fill(f), runStart(-1) {}

	// Ends the pending run before row y.
	void flush(int y) {
		if (runStart >= 0) {
			fillRows<KIND>(page + runStart * 160, page0 + runStart * 160, (y - runStart) * 160, fill);
			runStart = -1;
		}
	}

	// The span from the left edge's pixel pb to the right edge's pixel pa,
	// clipped to the row, on rows y .. y + count - 1.
	void put(int y, int count, int16 pb, int16 pa) {
		const bool drawn = pb <= 319 && pa >= 0;
		const int16 l = pb < 0 ? 0 : pb;
		const int16 r = pa > 319 ? 319 : pa;
		if (drawn && l == 0 && r == 319) {
			if (runStart < 0) {
				runStart = y;
			}
			return;
		}
		flush(y);
		if (drawn) {
			for (int row = y; row < y + count; ++row) {
				fillSpan<KIND, WIDE>(page + row * 160, page0 + row * 160, l, r, fill);
			}
		}
	}
};

// The same walk with the spans filled inline. Rows above the page are
// passed in one step (the edges move on as if each row had been walked:
// the 32-bit sums wrap alike), and the walk stops after row 199.
template <int KIND, bool WIDE> inline void walkBandsInline(Video &v, uint8 color, int32 xA, int32 xB) {
	const PlainFill fill(color);
	// Locals, because the span writes could alias the members as far as the
	// compiler knows.
	SpanSink<KIND, WIDE> sink(v._pagePtr1, v._pages[0], fill);
	int y = v._scanline;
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
		const bool lastBand = y + rows >= 200;
		if (lastBand) {
			rows = 200 - y;
		}
		if (stepA == 0 && stepB == 0) {
			// Upright sides: every row of the band has the same span.
			sink.put(y, rows, pixelOf(xB), pixelOf(xA));
			y += rows;
		} else if (insideColumns(xB, stepB, rows) && insideColumns(xA, stepA, rows)) {
			// Both sides stay on the page for the whole band: no row needs
			// clipping, and rows are filled without the checks.
			sink.flush(y);
			uint8 *row = sink.page + y * 160;
			const uint8 *src = sink.page0 + y * 160;
			// Columns 0..319 here, so the whole upper half is the column. The
			// sides move in straight lines, so when side B is left of side A
			// (or on it) on the first and the last row, it is on every row.
			const bool ordered =
			    xB <= xA && (int64_t)xB + (int64_t)stepB * (rows - 1) <= (int64_t)xA + (int64_t)stepA * (rows - 1);
			if (ordered) {
				for (; rows != 0; --rows, ++y, row += 160, src += 160) {
					fillOrderedSpan<KIND, WIDE>(row, src, (int)((uint32)xB >> 16), (int)((uint32)xA >> 16), fill);
					xB = addFixed(xB, stepB);
					xA = addFixed(xA, stepA);
				}
			}
			for (; rows != 0; --rows, ++y, row += 160, src += 160) {
				fillSpan<KIND, WIDE>(row, src, (int)((uint32)xB >> 16), (int)((uint32)xA >> 16), fill);
				xB = addFixed(xB, stepB);
				xA = addFixed(xA, stepA);
			}
		} else {
			for (; rows != 0; --rows, ++y) {
				sink.put(y, 1, pixelOf(xB), pixelOf(xA));
				xB = addFixed(xB, stepB);
				xA = addFixed(xA, stepA);
			}
		}
		if (lastBand) {
			break;
		}
	}
	sink.flush(y);
	v._scanline = (int16)y;
}

#if defined(__x86_64__) || defined(__i386__)
#define ORV_WIDE_FILL 1
// The plain walk compiled for CPUs with 32-byte registers; flatten pulls the
// walk and its span stores into this one function, so that they are
// compiled for those registers too.
__attribute__((target("avx2"), flatten, noinline)) void walkPlainWide(Video &v, uint8 color, int32 xA, int32 xB) {
	walkBandsInline<SPAN_PLAIN, true>(v, color, xA, xB);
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

template <int KIND> void walkBands(Video &v, uint8 color, int32 xA, int32 xB) {
	if (g_debugMask & DEBUG_VIDEO) {
		walkBandsTraced<KIND>(v, color, xA, xB);
		return;
	}
#if ORV_WIDE_FILL
	if (KIND == SPAN_PLAIN && g_fillPath == Video::FILL_WIDE) {
		walkPlainWide(v, color, xA, xB);
		return;
	}
#endif
	walkBandsInline<KIND, false>(v, color, xA, xB);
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
	if (x1 > 319 || x2 < 0 || y1 > 199 || y2 < 0) {
		return;
	}
	const int n = pg.numPoints;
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
	if (color < 16) {
		walkBands<SPAN_PLAIN>(*this, color, xA, xB);
	} else if (color > 16) {
		walkBands<SPAN_PAGE0>(*this, color, xA, xB);
	} else {
		walkBands<SPAN_BRIGHTEN>(*this, color, xA, xB);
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
	const int off = _scanline * 160;
	fillSpan<SPAN_PLAIN>(_pagePtr1 + off, _pages[0] + off, x1, x2, PlainFill(color));
}

void Video::drawLineT(int16 x1, int16 x2, uint8 color) {
	debug(DEBUG_VIDEO, "drawLineT(%d, %d, %d)", x1, x2, color);
	const int off = _scanline * 160;
	fillSpan<SPAN_BRIGHTEN>(_pagePtr1 + off, _pages[0] + off, x1, x2, PlainFill(color));
}

void Video::drawLineP(int16 x1, int16 x2, uint8 color) {
	debug(DEBUG_VIDEO, "drawLineP(%d, %d, %d)", x1, x2, color);
	const int off = _scanline * 160;
	fillSpan<SPAN_PAGE0>(_pagePtr1 + off, _pages[0] + off, x1, x2, PlainFill(color));
}

void Video::drawPoint(uint8 color, int16 x, int16 y) {
	debug(DEBUG_VIDEO, "drawPoint(%d, %d, %d)", color, x, y);
	if (x < 0 || x > 319 || y < 0 || y > 199) {
		return;
	}
	const int off = y * 160 + x / 2;
	uint8 cmask = (x & 1) ? 0x0F : 0xF0;
	uint8 &b = _pagePtr1[off];
	uint8 v;
	if (color == 16) {
		v = (uint8)(b | (0x88 & cmask));
	} else if (color >= 17) {
		// Every colour above 16 shows page 0, as the span routines do.
		v = (uint8)((b & ~cmask) | (_pages[0][off] & cmask));
	} else {
		const uint8 c = color & 0x0F;
		v = (uint8)((b & ~cmask) | (((c << 4) | c) & cmask));
	}
	b = v;
}

// SPDX-License-Identifier: MIT
// Polygon fill speed: large plain polygons against memset of the same bytes,
// and small polygons per second. Text: a page full of glyphs (25 lines of
// 40) against the same memset, both counting the page's bytes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "headlessstub.h"
#include "resource.h"
#include "shapes.h"
#include "video.h"

namespace {

struct Rig {
	HeadlessStub stub;
	Resource res;
	Video vid;
	Rig() : res(&vid, "/nonexistent"), vid(&res, &stub) {
		vid.init();
	}
};

// Bytes per second of memset over one page, timed for about 50 ms.
double memsetRate(uint8 *page) {
	using clock = std::chrono::steady_clock;
	long reps = 0;
	const auto t0 = clock::now();
	auto t = t0;
	do {
		for (int i = 0; i < 256; ++i) {
			memset(page, (int)(reps + i) & 0xFF, Video::VID_PAGE_SIZE);
			benchmark::ClobberMemory();
		}
		reps += 256;
		t = clock::now();
	} while (t - t0 < std::chrono::milliseconds(50));
	return (double)reps * Video::VID_PAGE_SIZE / std::chrono::duration<double>(t - t0).count();
}

void BM_MemsetPage(benchmark::State &state) {
	Rig rig;
	uint8 c = 0;
	for (auto _ : state) {
		memset(rig.vid._pagePtr1, c++, Video::VID_PAGE_SIZE);
		benchmark::ClobberMemory();
	}
	state.SetBytesProcessed(state.iterations() * Video::VID_PAGE_SIZE);
}
BENCHMARK(BM_MemsetPage);

// Fills one large polygon over and over in colours 0..15. "vs_memset"
// compares the fill's rate with memset of the same number of bytes, measured
// in this run just before. The argument picks the fill path (0 portable,
// 1 wide); a path the CPU lacks is skipped.
void largePolygonFill(benchmark::State &state, uint16 w, uint16 h, std::initializer_list<Point> points) {
	const Video::FillPath path = (Video::FillPath)state.range(0);
	if (!Video::fillPathSupported(path)) {
		state.SkipWithError("fill path not supported on this CPU");
		return;
	}
	const Video::FillPath previous = Video::fillPath();
	Video::setFillPath(path);
	Rig rig;
	Video &v = rig.vid;
	v._polygon.width = w;
	v._polygon.height = h;
	v._polygon.numPoints = 0;
	for (const Point &p : points) {
		v._polygon.points[v._polygon.numPoints++] = p;
	}
	memset(v._pagePtr1, 0, Video::VID_PAGE_SIZE);
	v.drawPolygon(15, Point(159, 100));
	long pixels = 0;
	for (int i = 0; i < Video::VID_PAGE_SIZE; ++i) {
		pixels += ((v._pagePtr1[i] >> 4) != 0) + ((v._pagePtr1[i] & 15) != 0);
	}
	const double baseline = memsetRate(v._pagePtr1);
	uint8 c = 0;
	const auto t0 = std::chrono::steady_clock::now();
	for (auto _ : state) {
		v.drawPolygon(c++ & 15, Point(159, 100));
		benchmark::ClobberMemory();
	}
	const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
	const double rate = (double)state.iterations() * pixels / 2 / secs;
	state.SetBytesProcessed(state.iterations() * pixels / 2);
	state.counters["pixels_per_s"] =
	    benchmark::Counter((double)state.iterations() * pixels, benchmark::Counter::kIsRate);
	state.counters["vs_memset"] = rate / baseline;
	Video::setFillPath(previous);
}

// A rectangle over all rows but not the whole width (columns 3..316): every
// row is its own span with a half-filled byte at either end, so the fill
// cannot pass the polygon as one run of whole rows.
void BM_LargeRectangleFill(benchmark::State &state) {
	largePolygonFill(state, 313, 200, {Point(313, 0), Point(313, 200), Point(0, 200), Point(0, 0)});
}
BENCHMARK(BM_LargeRectangleFill)->Arg(Video::FILL_PORTABLE)->Arg(Video::FILL_WIDE);

// An octagon over most of the page: slanted sides, so every row of the
// slanted bands is its own span.
void BM_LargeOctagonFill(benchmark::State &state) {
	largePolygonFill(state, 319, 200,
	                 {Point(240, 0), Point(319, 60), Point(319, 140), Point(240, 200), Point(80, 200), Point(0, 140),
	                  Point(0, 60), Point(80, 0)});
}
BENCHMARK(BM_LargeOctagonFill)->Arg(Video::FILL_PORTABLE)->Arg(Video::FILL_WIDE);

// 256 convex polygons of 8 to 20 points and 10 to 40 pixels across, in one
// shape segment, drawn at spread positions.
struct SmallPolygons {
	std::vector<uint8> seg;
	std::vector<uint16> offsets;
	SmallPolygons() {
		uint32 seed = 7;
		auto rnd = [&](int n) {
			seed = seed * 1103515245 + 12345;
			return (int)((seed >> 16) % (uint32)n);
		};
		while (offsets.size() < 256) {
			const int corners = 4 + rnd(7); // 4..10 corners give 8..20 points
			const int size = 10 + rnd(31);  // 10..40 pixels across
			std::vector<orvkit::ShapePoint> outline;
			for (int i = 0; i < corners; ++i) {
				const double a = 2 * M_PI * (i + 0.3 * rnd(100) / 100.0) / corners;
				outline.push_back(
				    {(int)std::lround(size / 2.0 * std::cos(a)), (int)std::lround(size / 2.0 * std::sin(a))});
			}
			std::vector<orvkit::ShapePoint> pts;
			int w, h;
			std::string why;
			if (!orvkit::outlineToFillerPoints(outline, pts, w, h, why) || pts.size() < 8 || pts.size() > 20) {
				continue;
			}
			offsets.push_back((uint16)seg.size());
			seg.push_back((uint8)(0xC0 | (1 + rnd(15))));
			seg.push_back((uint8)w);
			seg.push_back((uint8)h);
			seg.push_back((uint8)pts.size());
			for (const orvkit::ShapePoint &p : pts) {
				seg.push_back((uint8)p.x);
				seg.push_back((uint8)p.y);
			}
		}
	}
};

void BM_SmallPolygons(benchmark::State &state) {
	Rig rig;
	static const SmallPolygons polys;
	size_t i = 0;
	for (auto _ : state) {
		const size_t k = i++ & 255;
		rig.vid.setShapeSource(polys.seg.data(), polys.offsets[k], (uint32)polys.seg.size());
		rig.vid.drawShape(0xFF, 64, Point((int16)(20 + (k * 37) % 280), (int16)(20 + (k * 53) % 160)));
		benchmark::ClobberMemory();
	}
	state.counters["polygons_per_s"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SmallPolygons);

void BM_DrawGlyphsOverAPage(benchmark::State &state) {
	Rig rig;
	uint8 color = 0;
	for (auto _ : state) {
		for (uint16 y = 0; y < 200; y += 8) {
			for (uint16 x = 0; x < 40; ++x) {
				rig.vid.drawGlyph((uint8)(0x21 + (x + y) % 94), x, y, color, rig.vid._pagePtr1);
			}
		}
		color = (uint8)((color + 1) & 0x0F);
		benchmark::ClobberMemory();
	}
	state.SetBytesProcessed(state.iterations() * Video::VID_PAGE_SIZE);
	state.SetItemsProcessed(state.iterations() * 25 * 40);
}
BENCHMARK(BM_DrawGlyphsOverAPage);

} // namespace

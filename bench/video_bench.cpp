// Polygon fill speed: large plain polygons against memset of the same bytes,
// and small polygons per second.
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

// A rectangle covering the whole page: 320 columns on 200 rows.
void setFullPage(Video &v) {
	v._polygon.width = 319;
	v._polygon.height = 200;
	v._polygon.numPoints = 4;
	v._polygon.points[0] = Point(319, 0);
	v._polygon.points[1] = Point(319, 200);
	v._polygon.points[2] = Point(0, 200);
	v._polygon.points[3] = Point(0, 0);
}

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

// The fill's own rate, with "vs_memset" the ratio to memset of the same
// bytes measured in this run just before.
void BM_LargePolygonFill(benchmark::State &state) {
	Rig rig;
	setFullPage(rig.vid);
	const double baseline = memsetRate(rig.vid._pagePtr1);
	uint8 c = 0;
	const auto t0 = std::chrono::steady_clock::now();
	for (auto _ : state) {
		rig.vid.drawPolygon(c++ & 15, Point(159, 100));
		benchmark::ClobberMemory();
	}
	const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
	const double rate = (double)state.iterations() * Video::VID_PAGE_SIZE / secs;
	state.SetBytesProcessed(state.iterations() * Video::VID_PAGE_SIZE);
	state.counters["pixels_per_s"] =
	    benchmark::Counter((double)state.iterations() * 320 * 200, benchmark::Counter::kIsRate);
	state.counters["vs_memset"] = rate / baseline;
}
BENCHMARK(BM_LargePolygonFill);

// An octagon over most of the page: slanted sides, so every row of the
// slanted bands is its own span. "vs_memset" compares with memset of the
// same number of bytes. The argument picks the fill path (0 portable,
// 1 wide); a path the CPU lacks is skipped.
void BM_LargeOctagonFill(benchmark::State &state) {
	const Video::FillPath path = (Video::FillPath)state.range(0);
	if (!Video::fillPathSupported(path)) {
		state.SkipWithError("fill path not supported on this CPU");
		return;
	}
	const Video::FillPath previous = Video::fillPath();
	Video::setFillPath(path);
	Rig rig;
	Video &v = rig.vid;
	v._polygon.width = 319;
	v._polygon.height = 200;
	v._polygon.numPoints = 8;
	const Point pts[8] = {Point(240, 0),  Point(319, 60), Point(319, 140), Point(240, 200),
	                      Point(80, 200), Point(0, 140),  Point(0, 60),    Point(80, 0)};
	for (int i = 0; i < 8; ++i) {
		v._polygon.points[i] = pts[i];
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

} // namespace

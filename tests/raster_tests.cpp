// SPDX-License-Identifier: MIT
// The polygon filler, the three span kinds, single points, and a golden image
// of shapes, spans and text rendered together.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "png_io.h"
#include "shapes.h"
#include "golden.h"
#include "test_support.h"
#include "util.h"
#include "video_fixture.h"

namespace {

// Fills row `row` of page `p` with the colour sequence 0,1,..,15,0,1,..
void rampRow(uint8 *p, int row, int phase = 0) {
	for (int x = 0; x < 320; ++x) {
		VideoRig::setPixel(p, x, row, (uint8)((x + phase) & 15));
	}
}

enum SpanKind { SPAN_N, SPAN_T, SPAN_P };

void callSpan(Video &v, SpanKind k, int16 x1, int16 x2, uint8 c) {
	switch (k) {
		case SPAN_N:
			v.drawLineN(x1, x2, c);
			break;
		case SPAN_T:
			v.drawLineT(x1, x2, c);
			break;
		case SPAN_P:
			v.drawLineP(x1, x2, c);
			break;
	}
}

// Runs a test once per fill path; a path this CPU lacks is skipped. The
// start-up choice is put back afterwards.
class RasterFillPath : public testing::TestWithParam<Video::FillPath> {
  protected:
	void SetUp() override {
		_previous = Video::fillPath();
		if (!Video::setFillPath(GetParam())) {
			GTEST_SKIP() << "this CPU lacks the fill path";
		}
	}
	void TearDown() override {
		Video::setFillPath(_previous);
	}

  private:
	Video::FillPath _previous = Video::FILL_PORTABLE;
};

std::string fillPathName(const testing::TestParamInfo<Video::FillPath> &info) {
	return info.param == Video::FILL_WIDE ? "Wide" : "Portable";
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Paths, RasterFillPath, testing::Values(Video::FILL_PORTABLE, Video::FILL_WIDE), fillPathName);

TEST(Raster, FillPathChoice) {
	// The start-up choice is one the CPU has; the portable path is always
	// there, and asking for a missing path changes nothing.
	const Video::FillPath start = Video::fillPath();
	EXPECT_TRUE(Video::fillPathSupported(start));
	EXPECT_TRUE(Video::fillPathSupported(Video::FILL_PORTABLE));
	EXPECT_TRUE(Video::setFillPath(Video::FILL_PORTABLE));
	EXPECT_EQ(Video::fillPath(), Video::FILL_PORTABLE);
	EXPECT_EQ(Video::setFillPath(Video::FILL_WIDE), Video::fillPathSupported(Video::FILL_WIDE));
	EXPECT_EQ(Video::fillPath(), Video::fillPathSupported(Video::FILL_WIDE) ? Video::FILL_WIDE : Video::FILL_PORTABLE);
	Video::setFillPath(start);
}

TEST(Raster, LineNPartialNibbles) {
	VideoRig rig;
	Video &v = rig.vid;
	uint8 *row = v._pagePtr1 + 20 * 160;
	memset(row, 0xAB, 160);
	v._scanline = 20;
	v.drawLineN(3, 8, 7);
	EXPECT_EQ(row[0], 0xAB);
	EXPECT_EQ(row[1], 0xA7);
	EXPECT_EQ(row[2], 0x77);
	EXPECT_EQ(row[3], 0x77);
	EXPECT_EQ(row[4], 0x7B);
	EXPECT_EQ(row[5], 0xAB);
	v.drawLineN(5, 5, 1);
	EXPECT_EQ(row[2], 0x71);
	v.drawLineN(4, 4, 2);
	EXPECT_EQ(row[2], 0x21);
	EXPECT_EQ(v._pagePtr1[19 * 160 + 2], 0x00);
	EXPECT_EQ(v._pagePtr1[21 * 160 + 2], 0x00);
}

TEST(Raster, SpanKindsCoverExactlyTheirColumnsInEitherOrder) {
	const int spans[][2] = {{3, 8}, {8, 3},     {5, 5}, {4, 4}, {0, 319},   {319, 0},
	                        {0, 0}, {319, 319}, {1, 2}, {2, 1}, {100, 227}, {101, 226}};
	for (SpanKind k : {SPAN_N, SPAN_T, SPAN_P}) {
		for (const auto &s : spans) {
			VideoRig rig;
			Video &v = rig.vid;
			v.changePagePtr1(1);
			rampRow(v._pagePtr1, 120, 0);
			rampRow(v._pages[0], 120, 5); // page 0 holds another ramp
			v._scanline = 120;
			callSpan(v, k, (int16)s[0], (int16)s[1], 6);
			const int lo = std::min(s[0], s[1]), hi = std::max(s[0], s[1]);
			for (int x = 0; x < 320; ++x) {
				const uint8 before = (uint8)(x & 15);
				uint8 want = before;
				if (x >= lo && x <= hi) {
					want = k == SPAN_N ? 6 : (k == SPAN_T ? (before | 8) : (uint8)((x + 5) & 15));
				}
				ASSERT_EQ(VideoRig::pixel(v._pagePtr1, x, 120), want)
				    << "kind " << k << " span " << s[0] << ".." << s[1] << " column " << x;
			}
			EXPECT_EQ(v._pagePtr1[119 * 160 + 80], 0);
			EXPECT_EQ(v._pagePtr1[121 * 160 + 80], 0);
		}
	}
}

TEST(Raster, LineTBrightens) {
	VideoRig rig;
	Video &v = rig.vid;
	v._scanline = 0;
	VideoRig::setPixel(v._pagePtr1, 0, 0, 3);
	VideoRig::setPixel(v._pagePtr1, 1, 0, 12);
	v.drawLineT(0, 1, 16);
	EXPECT_EQ(VideoRig::pixel(v._pagePtr1, 0, 0), 11);
	EXPECT_EQ(VideoRig::pixel(v._pagePtr1, 1, 0), 12);
}

TEST(Raster, SpanDebugLines) {
	VideoRig rig;
	Video &v = rig.vid;
	v._scanline = 3;
	g_debugMask = DEBUG_VIDEO;
	testing::internal::CaptureStdout();
	v.drawLineN(9, 2, 4);
	v.drawLineT(1, 2, 16);
	v.drawLineP(7, 7, 17);
	v.drawPoint(5, 320, 3);
	const std::string out = testing::internal::GetCapturedStdout();
	g_debugMask = 0;
	EXPECT_EQ(out, "drawLineN(9, 2, 4)\ndrawLineT(1, 2, 16)\ndrawLineP(7, 7, 17)\ndrawPoint(5, 320, 3)\n");
}

TEST(Raster, DrawPoint) {
	// clang-format off
	struct Case {
		uint8 colour;
		int16 x, y;
		int want; // new colour of the pixel; -1: no pixel changes
	} cases[] = {
		{ 5, 10, 10, 5 }, { 5, 11, 10, 5 }, { 16, 10, 10, 3 | 8 }, { 17, 10, 10, 9 }, { 40, 11, 10, 9 },
		{ 21, 0, 0, 9 }, { 7, 319, 199, 7 },
		{ 5, -1, 10, -1 }, { 5, 320, 10, -1 }, { 5, 10, -1, -1 }, { 5, 10, 200, -1 },
	};
	// clang-format on
	for (const Case &c : cases) {
		VideoRig rig;
		Video &v = rig.vid;
		v.fillPage(2, 3);
		v.fillPage(0, 9);
		v.drawPoint(c.colour, c.x, c.y);
		int changed = 0;
		for (int y = 0; y < 200; ++y) {
			for (int x = 0; x < 320; ++x) {
				const uint8 p = VideoRig::pixel(v._pagePtr1, x, y);
				if (p != 3) {
					++changed;
					EXPECT_EQ(x, c.x);
					EXPECT_EQ(y, c.y);
					EXPECT_EQ(p, c.want) << "colour " << (int)c.colour;
				}
			}
		}
		EXPECT_EQ(changed, c.want < 0 || c.want == 3 ? 0 : 1)
		    << "colour " << (int)c.colour << " at " << c.x << "," << c.y;
	}
}

TEST(Raster, EdgeStep) {
	struct Case {
		Point a, b;
		uint16 h;
		int32 step;
	} cases[] = {
	    {Point(0, 0), Point(10, 4), 4, 4096 * 10 * 4},
	    {Point(10, 0), Point(0, 4), 4, -4096 * 10 * 4},
	    {Point(3, 7), Point(8, 7), 0, 5 * 65536}, // flat: the whole difference at once
	    {Point(0, 0), Point(0, 9), 9, 0},
	    {Point(0, 0), Point(1, 3), 3, 5461 * 4},
	    {Point(0, 0), Point(255, 1023), 1023, 16 * 255 * 4},
	};
	VideoRig rig;
	for (const Case &c : cases) {
		uint16 h = 0xFFFF;
		EXPECT_EQ(rig.vid.edgeStep(c.a, c.b, h), c.step);
		EXPECT_EQ(h, c.h);
	}
}

namespace {

void setPolygon(Video &v, uint16 w, uint16 h, std::initializer_list<Point> pts) {
	v._polygon.width = w;
	v._polygon.height = h;
	v._polygon.numPoints = 0;
	for (const Point &p : pts) {
		v._polygon.points[v._polygon.numPoints++] = p;
	}
}

// A diamond 40 wide and 40 tall in the filler's order: right side down,
// left side up, with corner heights 0, 20, 40.
void setDiamond(Video &v) {
	setPolygon(v, 40, 40, {Point(20, 0), Point(40, 20), Point(20, 40), Point(20, 40), Point(0, 20), Point(20, 0)});
}

} // namespace

TEST(Raster, RectangleCoversElevenColumnsOnFourRows) {
	// The record's box and points, decoded at zoom 64 and drawn at (100, 50).
	const std::vector<uint8> seg = {0xC5, 10, 4, 4, 10, 0, 10, 4, 0, 4, 0, 0};
	VideoRig rig;
	rig.draw(seg, 0, 64, 100, 50);
	EXPECT_EQ(VideoRig::boxText(rig.vid._pagePtr1), "95..105,48..51");
	EXPECT_EQ(VideoRig::countPainted(rig.vid._pagePtr1), 44);
	EXPECT_EQ(VideoRig::pixel(rig.vid._pagePtr1, 100, 50), 5);
}

TEST(Raster, SinglePixelPolygon) {
	VideoRig rig;
	Video &v = rig.vid;
	setPolygon(v, 0, 1, {Point(0, 0), Point(0, 1), Point(0, 1), Point(0, 0)});
	g_debugMask = DEBUG_VIDEO;
	testing::internal::CaptureStdout();
	v.drawPolygon(7, Point(33, 44));
	const std::string out = testing::internal::GetCapturedStdout();
	g_debugMask = 0;
	EXPECT_EQ(out, "drawPoint(7, 33, 44)\n");
	EXPECT_EQ(VideoRig::countPainted(v._pagePtr1), 1);
	EXPECT_EQ(VideoRig::pixel(v._pagePtr1, 33, 44), 7);
}

TEST(Raster, DiamondRows) {
	VideoRig rig;
	Video &v = rig.vid;
	setDiamond(v);
	v.drawPolygon(4, Point(100, 100));
	// Rows 80..119; the row k below the top spans k columns either side of
	// the middle column 100, rising back after row 100.
	for (int y = 0; y < 200; ++y) {
		int lo = 1, hi = 0;
		if (y >= 80 && y < 120) {
			const int k = y < 100 ? y - 80 : 120 - y;
			lo = 100 - k;
			hi = 100 + k;
		}
		for (int x = 0; x < 320; ++x) {
			ASSERT_EQ(VideoRig::pixel(v._pagePtr1, x, y), (x >= lo && x <= hi) ? 4 : 0) << x << "," << y;
		}
	}
}

TEST(Raster, HalfPixelEdgesRoundApartOnTheTwoSides) {
	// Sides moving half a pixel per row: the right side starts at one half
	// and the left just below it, so at the same fraction the right edge
	// moves on and the left one stays behind.
	VideoRig rig;
	Video &v = rig.vid;
	setPolygon(v, 6, 4, {Point(4, 0), Point(6, 4), Point(0, 4), Point(2, 0)});
	v.drawPolygon(1, Point(103, 52)); // box from column 100, row 50
	const int left[4] = {2, 1, 1, 0}, right[4] = {4, 5, 5, 6};
	for (int r = 0; r < 4; ++r) {
		for (int x = 95; x < 115; ++x) {
			const bool in = x >= 100 + left[r] && x <= 100 + right[r];
			EXPECT_EQ(VideoRig::pixel(v._pagePtr1, x, 50 + r), in ? 1 : 0) << "row " << r << " column " << x;
		}
	}
	EXPECT_EQ(VideoRig::countPainted(v._pagePtr1), 3 + 5 + 5 + 7);
}

TEST(Raster, FlatBandMovesTheEdgesAtOnce) {
	// A first band of height 0 from (5, 0) to (10, 0) on the right side:
	// the rows below start from column 10.
	VideoRig rig;
	Video &v = rig.vid;
	setPolygon(v, 10, 4, {Point(5, 0), Point(10, 0), Point(10, 4), Point(0, 4), Point(0, 0), Point(0, 0)});
	v.drawPolygon(3, Point(105, 52));
	EXPECT_EQ(VideoRig::boxText(v._pagePtr1), "100..110,50..53");
	EXPECT_EQ(VideoRig::countPainted(v._pagePtr1), 44);
}

TEST(Raster, ClippedPolygonEqualsShiftedUnclippedOne) {
	// Drawing at a position that crosses an edge of the page must give exactly
	// the unclipped picture moved by the same amount, cut at the page edge.
	struct Case {
		const char *edge;
		int16 x, y;   // clipped position
		int16 rx, ry; // reference position, fully on the page
	} cases[] = {
	    {"top", 100, 5, 100, 100},
	    {"bottom", 100, 190, 100, 100},
	    {"left", 3, 100, 100, 100},
	    {"right", 310, 100, 100, 100},
	    {"top left corner", -5, -5, 100, 100},
	    {"bottom right corner", 325, 205, 200, 150},
	};
	// A diamond (slanted sides) and a rectangle (upright sides, whose bands
	// are filled in bulk).
	auto setShape = [](Video &v, int shape) {
		if (shape == 0) {
			setDiamond(v);
		} else {
			setPolygon(v, 60, 40, {Point(60, 0), Point(60, 40), Point(0, 40), Point(0, 0)});
		}
	};
	for (int shape = 0; shape < 2; ++shape)
		for (const Case &c : cases) {
			VideoRig clipped, ref;
			setShape(clipped.vid, shape);
			setShape(ref.vid, shape);
			clipped.vid.drawPolygon(9, Point(c.x, c.y));
			ref.vid.drawPolygon(9, Point(c.rx, c.ry));
			const int dx = c.rx - c.x, dy = c.ry - c.y;
			int painted = 0;
			for (int y = 0; y < 200; ++y) {
				for (int x = 0; x < 320; ++x) {
					const int sx = x + dx, sy = y + dy;
					uint8 want = 0;
					if (sx >= 0 && sx < 320 && sy >= 0 && sy < 200) {
						want = VideoRig::pixel(ref.vid._pagePtr1, sx, sy);
					}
					const uint8 got = VideoRig::pixel(clipped.vid._pagePtr1, x, y);
					ASSERT_EQ(got, want) << "shape " << shape << " " << c.edge << " at " << x << "," << y;
					painted += got != 0;
				}
			}
			EXPECT_GT(painted, 0) << c.edge;
			EXPECT_LT(painted, VideoRig::countPainted(ref.vid._pagePtr1)) << c.edge;
		}
}

TEST(Raster, RejectedByBoundingBoxBeforeAnyEdge) {
	// The box says 10 wide, but the points reach 200 columns right: a box
	// left of the page (x2 < 0) still draws nothing. Same for the other edges.
	struct Case {
		int16 x, y;
		int painted;
	} cases[] = {
	    {-6, 100, 0}, {-5, 100, 1}, {325, 100, 0}, {100, -6, 0}, {100, 206, 0},
	};
	for (const Case &c : cases) {
		VideoRig rig;
		Video &v = rig.vid;
		setPolygon(v, 10, 10, {Point(200, 0), Point(200, 10), Point(0, 10), Point(0, 0)});
		v.drawPolygon(2, Point(c.x, c.y));
		const int n = VideoRig::countPainted(v._pagePtr1);
		EXPECT_EQ(n > 0, c.painted > 0) << "position " << c.x << "," << c.y;
	}
}

TEST(Raster, BandsOutsideTheColumnsDrawNothing) {
	// A polygon whose upper half lies right of column 319 and whose lower
	// half slants back onto the page: only the lower rows are drawn.
	VideoRig rig;
	Video &v = rig.vid;
	setPolygon(v, 100, 20, {Point(100, 0), Point(100, 10), Point(100, 20), Point(0, 20), Point(90, 10), Point(90, 0)});
	v.drawPolygon(3, Point(280, 100)); // x1 = 230: upper band at columns 320..330
	const VideoRig::Box b = VideoRig::paintedBox(v._pagePtr1);
	// Row 100 starts the lower band with its left end still at column 320.
	EXPECT_EQ(b.y0, 101);
	EXPECT_EQ(b.y1, 109);
	EXPECT_EQ(b.x1, 319);
}

TEST(Raster, PolygonWithTwoPointsDrawsNothing) {
	VideoRig rig;
	setPolygon(rig.vid, 4, 4, {Point(4, 0), Point(0, 0)});
	rig.vid.drawPolygon(3, Point(50, 50));
	EXPECT_EQ(VideoRig::countPainted(rig.vid._pagePtr1), 0);
}

// The golden image: a bitmap in page 0, polygons at several zooms, nested
// groups with colour overrides, brightening and page-0 spans, and text,
// composed in page 1 and compared with tests/golden/raster_scene.png. Set
// ORV_UPDATE_GOLDEN=1 to rewrite the PNG after checking a change by eye; a
// failure leaves the actual and a difference image in the build's golden/.
namespace {

const char *SCENE_SHAPES = R"(
polygon box 4
  0,0 30,0 30,20 0,20
end
polygon diamond 12
  10,0 20,10 10,20 0,10
end
polygon hex 10
  8,0 24,0 32,12 24,24 8,24 0,12
end
polygon tri 2
  0,0 24,16 -10,30
end
polygon lens bright
  20,0 40,20 20,40 0,20
end
polygon window page0
  0,0 60,0 70,30 60,60 0,60 -10,30
end
polygon strip page0
  0,0 200,0 200,4 0,4
end
polygon fan 13
  90,0 110,0 200,20 0,20
end
group pair 20,10
  diamond 10,10
  diamond 30,10 14
end
group tower 30,30
  box 30,50
  pair 30,25
  hex 30,10 15
end
)";

const uint8 SCENE_PALETTE[16 * 3] = {
    0,   0,   0,   128, 0, 0, 0, 128, 0, 128, 128, 0, 0, 0, 128, 128, 0, 128, 0, 128, 128, 192, 192, 192,
    128, 128, 128, 255, 0, 0, 0, 255, 0, 255, 255, 0, 0, 0, 255, 255, 0, 255, 0, 255, 255, 255, 255, 255,
};

std::vector<uint8> renderScene(bool traced) {
	orvkit::BuildContext ctx;
	std::vector<uint8_t> seg;
	std::string err;
	if (!orvkit::compileShapeText(SCENE_SHAPES, "scene", "s", ctx, seg, err)) {
		ADD_FAILURE() << err;
		return std::vector<uint8>();
	}
	VideoRig rig;
	Video &v = rig.vid;
	if (traced) {
		// Every span then goes through its drawLine routine and prints a line.
		testing::internal::CaptureStdout();
		g_debugMask = DEBUG_VIDEO;
	}
	// Page 0: diagonal stripes of colours 1..6 in the planar bitmap format.
	std::vector<uint8> bmp(32000, 0);
	for (int y = 0; y < 200; ++y) {
		for (int x = 0; x < 320; ++x) {
			const int c = 1 + ((x + y) / 12) % 6;
			for (int plane = 0; plane < 4; ++plane) {
				if (c & (1 << plane)) {
					bmp[plane * 8000 + y * 40 + x / 8] |= (uint8)(0x80 >> (x & 7));
				}
			}
		}
	}
	v.copyPagePtr(bmp.data());
	v.changePagePtr1(1);
	v.fillPage(1, 0);
	for (int y = 0; y < 200; y += 2) {
		v._scanline = (int16)y;
		v.drawLineN(0, 319, 8); // grey lines under everything
	}
	auto draw = [&](const char *name, uint16 zoom, int16 x, int16 y, uint8 colour = 0xFF) {
		v.setShapeSource(seg.data(), (uint16)(ctx.symbols[std::string("s.") + name] * 2), (uint32)seg.size());
		v.drawShape(colour, zoom, Point(x, y));
	};
	draw("fan", 128, 160, 70);    // rows turn full-width halfway down
	draw("strip", 192, 160, 150); // full-width rows showing page 0
	draw("lens", 200, 300, 100);  // brightening, full-width in its middle rows
	draw("box", 32, 20, 20);
	draw("box", 64, 50, 20);
	draw("box", 128, 100, 25);
	draw("hex", 64, 170, 25);
	draw("hex", 160, 240, 40);
	draw("tri", 96, 295, 30);
	draw("tower", 64, 40, 120);
	draw("tower", 128, 120, 120);
	draw("tower", 32, 200, 100);
	draw("window", 64, 260, 120);
	draw("lens", 64, 200, 160);
	draw("lens", 48, 160, 165);
	draw("diamond", 64, 8, 195); // clipped at the bottom and the left
	draw("hex", 96, 318, 190);   // clipped at the bottom and the right
	v.drawString(15, 1, 176, 0x008);
	v.drawString(11, 12, 176, 0x2A);
	v.drawString(14, 1, 186, 0x15E);
	if (traced) {
		g_debugMask = 0;
		testing::internal::GetCapturedStdout();
	}
	std::vector<uint8> pixels(320 * 200);
	for (int y = 0; y < 200; ++y) {
		for (int x = 0; x < 320; ++x) {
			pixels[y * 320 + x] = VideoRig::pixel(v._pages[1], x, y);
		}
	}
	return pixels;
}

} // namespace

TEST_P(RasterFillPath, GoldenScene) {
	const std::vector<uint8> pixels = renderScene(false);
	ASSERT_EQ(pixels.size(), 320u * 200u);
	EXPECT_TRUE(testsupport::matchesGolden("raster_scene", 320, 200, pixels, SCENE_PALETTE, 16));
}

TEST_P(RasterFillPath, TracedFillMatchesInlineFill) {
	// With the debug channel on, the filler calls the drawLine routines row by
	// row instead of its inline spans and full-width runs: same picture. The
	// drawLine routines always store 16-byte blocks, so on the wide path this
	// also holds the two paths to the same pixels.
	const std::vector<uint8> plain = renderScene(false);
	const std::vector<uint8> traced = renderScene(true);
	ASSERT_EQ(plain.size(), traced.size());
	for (size_t i = 0; i < plain.size(); ++i) {
		ASSERT_EQ(plain[i], traced[i]) << "pixel " << i % 320 << "," << i / 320;
	}
}

TEST_P(RasterFillPath, InlineFillMatchesTracedFillOnVariedPolygons) {
	// The inline row loop passes rows above the page in one step, stops at
	// row 199 and gathers full-width rows; the traced loop walks every row
	// through the drawLine routines (16-byte blocks on every path). Polygons
	// of every size, slant and place (crossing sides included) must come out
	// the same in all three kinds.
	uint32 seed = 99;
	auto rnd = [&](int n) {
		seed = seed * 1103515245 + 12345;
		return (int)((seed >> 16) % (uint32)n);
	};
	for (int k = 0; k < 400; ++k) {
		const int n = 4 + 2 * rnd(8);
		const uint16 w = (uint16)rnd(600), h = (uint16)(1 + rnd(500));
		// Heights down both sides that share their rows, as valid data does.
		std::vector<int> ys(n / 2);
		ys[0] = 0;
		for (int i = 1; i < n / 2; ++i) {
			ys[i] = ys[i - 1] + (i == n / 2 - 1 ? h - ys[i - 1] : rnd(h - ys[i - 1] + 1));
		}
		Point pts[MAX_POINTS];
		for (int i = 0; i < n / 2; ++i) {
			pts[i] = Point((int16)rnd(w + 1), (int16)ys[i]);
			pts[n - 1 - i] = Point((int16)rnd(w + 1), (int16)ys[i]);
		}
		const Point pos((int16)(rnd(900) - 300), (int16)(rnd(700) - 250));
		const uint8 colours[] = {(uint8)rnd(16), 16, 17};
		for (uint8 colour : colours) {
			std::vector<uint8> pages[2];
			for (int traced = 0; traced < 2; ++traced) {
				VideoRig rig;
				Video &v = rig.vid;
				v.changePagePtr1(1);
				for (int i = 0; i < Video::VID_PAGE_SIZE; ++i) {
					v._pages[0][i] = (uint8)(i * 7);
					v._pages[1][i] = (uint8)(i * 13);
				}
				v._polygon.width = w;
				v._polygon.height = h;
				v._polygon.numPoints = (uint8)n;
				for (int i = 0; i < n; ++i) {
					v._polygon.points[i] = pts[i];
				}
				if (traced) {
					testing::internal::CaptureStdout();
					g_debugMask = DEBUG_VIDEO;
				}
				v.drawPolygon(colour, pos);
				if (traced) {
					g_debugMask = 0;
					testing::internal::GetCapturedStdout();
				}
				pages[traced].assign(v._pages[1], v._pages[1] + Video::VID_PAGE_SIZE);
			}
			ASSERT_EQ(pages[0], pages[1])
			    << "polygon " << k << " colour " << (int)colour << " at " << pos.x << "," << pos.y;
		}
	}
}

TEST_P(RasterFillPath, EverySpanLengthAndStartFillsExactlyItsColumns) {
	// Rectangles two rows tall from column l to column r, for every length
	// and every start within two 32-byte blocks: the block stores at either
	// end of a span must reach its last byte and never pass it.
	VideoRig rig;
	Video &v = rig.vid;
	v.changePagePtr1(1);
	std::vector<uint8> before(Video::VID_PAGE_SIZE);
	for (int i = 0; i < Video::VID_PAGE_SIZE; ++i) {
		before[i] = (uint8)(i * 13 + 5);
	}
	for (int l = 0; l < 130; ++l) {
		for (int r = l; r < 320; ++r) {
			memcpy(v._pagePtr1, before.data(), before.size());
			const uint16 w = (uint16)(r - l);
			setPolygon(v, w, 2, {Point(w, 0), Point(w, 2), Point(0, 2), Point(0, 0)});
			v.drawPolygon(9, Point((int16)(l + (w >> 1)), 11));
			for (int y = 9; y <= 12; ++y) {
				for (int x = 0; x < 320; ++x) {
					const uint8 want =
					    (y == 10 || y == 11) && x >= l && x <= r ? 9 : VideoRig::pixel(before.data(), x, y);
					ASSERT_EQ(VideoRig::pixel(v._pagePtr1, x, y), want)
					    << "span " << l << ".." << r << " pixel " << x << "," << y;
				}
			}
			ASSERT_EQ(memcmp(v._pagePtr1, before.data(), 9 * 160), 0) << "span " << l << ".." << r;
			ASSERT_EQ(memcmp(v._pagePtr1 + 13 * 160, before.data() + 13 * 160, Video::VID_PAGE_SIZE - 13 * 160), 0)
			    << "span " << l << ".." << r;
		}
	}
}

// SPDX-License-Identifier: MIT
// Pages, palettes, display and shape decoding.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "util.h"
#include "test_support.h"
#include "video_fixture.h"

namespace {

int pageIndex(const Video &v, const uint8 *p) {
	for (int i = 0; i < 4; ++i) {
		if (v._pages[i] == p) {
			return i;
		}
	}
	return -1;
}

// Gives every row of every page its own byte: page p, row r holds p*50+r+1.
void markPages(Video &v) {
	for (int p = 0; p < 4; ++p) {
		for (int r = 0; r < 200; ++r) {
			memset(v._pages[p] + r * 160, (uint8)(p * 50 + r + 1), 160);
		}
	}
}

uint8 rowMark(int page, int row) {
	return (uint8)(page * 50 + row + 1);
}

} // namespace

TEST(Video, InitSetsPageRolesAndReciprocals) {
	VideoRig rig;
	Video &v = rig.vid;
	EXPECT_EQ(pageIndex(v, v._pagePtr1), 2);
	EXPECT_EQ(pageIndex(v, v._pagePtr2), 2);
	EXPECT_EQ(pageIndex(v, v._pagePtr3), 1);
	EXPECT_EQ(v._pendingPalette, 0xFF);
	EXPECT_EQ(v._reciprocals[0], 16384);
	EXPECT_EQ(v._reciprocals[1], 16384);
	EXPECT_EQ(v._reciprocals[2], 8192);
	EXPECT_EQ(v._reciprocals[3], 5461);
	EXPECT_EQ(v._reciprocals[1023], 16);
	for (int p = 0; p < 4; ++p) {
		for (int i = 0; i < Video::VID_PAGE_SIZE; ++i) {
			ASSERT_EQ(v._pages[p][i], 0) << "page " << p;
		}
	}
}

TEST(Video, PageNumbering) {
	// clang-format off
	struct Case {
		uint8 num;
		int page; // -1: the on-screen page, -2: the back buffer
		bool warns;
	} cases[] = {
		{ 0, 0, false }, { 1, 1, false }, { 2, 2, false }, { 3, 3, false },
		{ 0xFE, -1, false }, { 0xFF, -2, false },
		{ 4, 0, true }, { 0x40, 0, true }, { 0xFD, 0, true },
	};
	// clang-format on
	for (const Case &c : cases) {
		VideoRig rig;
		Video &v = rig.vid;
		v._pagePtr2 = v._pages[3];
		v._pagePtr3 = v._pages[1];
		testsupport::captureStderr();
		v.changePagePtr1(c.num);
		const std::string err = testsupport::capturedStderr();
		const int want = c.page == -1 ? 3 : (c.page == -2 ? 1 : c.page);
		EXPECT_EQ(pageIndex(v, v._pagePtr1), want) << "page number " << (int)c.num;
		if (c.warns) {
			char msg[128];
			snprintf(msg, sizeof(msg), "WARNING: Video::getPagePtr() p != [0,1,2,3,0xFF,0xFE] == 0x%X!\n", c.num);
			EXPECT_EQ(err, msg);
		} else {
			EXPECT_EQ(err, "") << "page number " << (int)c.num;
		}
	}
}

TEST(Video, FillPageOfBackBuffer) {
	VideoRig rig;
	Video &v = rig.vid;
	markPages(v);
	v.fillPage(0xFF, 5);
	for (int i = 0; i < Video::VID_PAGE_SIZE; ++i) {
		ASSERT_EQ(v._pages[1][i], 0x55);
	}
	EXPECT_EQ(v._pages[0][0], rowMark(0, 0));
	EXPECT_EQ(v._pages[2][0], rowMark(2, 0));
	v.fillPage(3, 0x1C); // only the low nibble survives the high one's shift
	EXPECT_EQ(v._pages[3][100], 0xDC);
}

TEST(Video, CopyPage) {
	// Destination row d holds source row d - shift of srcPage for rows
	// lo..hi; every other row keeps its own mark.
	// clang-format off
	struct Case {
		uint8 src, dst;
		int16 vscroll;
		int srcPage, shift, lo, hi;
	} cases[] = {
		{ 0xC1, 2, 10, 1, 10, 10, 199 },    // rows 0..189 of page 1 on rows 10..199
		{ 0x80, 3, -10, 0, -10, 0, 189 },   // rows 10..199 of page 0 on rows 0..189
		{ 0x80, 3, 199, 0, 199, 199, 199 },
		{ 0x80, 3, -199, 0, -199, 0, 0 },
		{ 0x80, 3, 0, 0, 0, 0, 199 },
		{ 0x41, 3, 77, 1, 0, 0, 199 },      // bit 6 ignored: a plain copy
		{ 0x01, 0xFF, -5, 1, 0, 0, 199 },   // plain copy into the back buffer (page 1): no change
		{ 0xFE, 3, 50, 2, 0, 0, 199 },      // the page on screen, plainly, although bit 7 is set
		{ 0xFF, 0, 50, 1, 0, 0, 199 },      // the back buffer, plainly
		{ 0x82, 2, 10, -1, 0, 1, 0 },       // scrolled copy onto its own page: nothing
		{ 0x80, 2, 200, -1, 0, 1, 0 },      // vscroll out of range: nothing
		{ 0x80, 2, -200, -1, 0, 1, 0 },
		{ 0x93, 0xFE, 3, 3, 3, 3, 199 },    // src & 3 after clearing bit 6
	};
	// clang-format on
	for (const Case &c : cases) {
		VideoRig rig;
		Video &v = rig.vid;
		markPages(v);
		v.copyPage(c.src, c.dst, c.vscroll);
		const int dst = c.dst == 0xFE ? 2 : (c.dst == 0xFF ? 1 : c.dst);
		for (int r = 0; r < 200; ++r) {
			const bool copied = c.srcPage >= 0 && r >= c.lo && r <= c.hi;
			const uint8 want = copied ? rowMark(c.srcPage, r - c.shift) : rowMark(dst, r);
			ASSERT_EQ(v._pages[dst][r * 160], want)
			    << "src 0x" << std::hex << (int)c.src << std::dec << " vscroll " << c.vscroll << " row " << r;
			ASSERT_EQ(v._pages[dst][r * 160 + 159], want) << "row " << r;
		}
		for (int p = 0; p < 4; ++p) {
			if (p != dst) {
				ASSERT_EQ(v._pages[p][0], rowMark(p, 0)) << "page " << p << " untouched";
			}
		}
	}
}

TEST(Video, CopyPagePtrBuildsPixelsFromPlanes) {
	VideoRig rig;
	Video &v = rig.vid;
	std::vector<uint8> bmp(32000, 0);
	bmp[0] = 0x80; // pixel 0 of plane 0
	v.copyPagePtr(bmp.data());
	EXPECT_EQ(v._pages[0][0], 0x10);
	EXPECT_EQ(v._pages[2][0], 0x00) << "the drawing page is not the target";

	// Every pixel against the planes' bits, for a bitmap of varied bytes.
	uint32 seed = 12345;
	for (uint8 &b : bmp) {
		seed = seed * 1103515245 + 12345;
		b = (uint8)(seed >> 16);
	}
	v.copyPagePtr(bmp.data());
	for (int y = 0; y < 200; ++y) {
		for (int x = 0; x < 320; ++x) {
			int want = 0;
			for (int plane = 0; plane < 4; ++plane) {
				if (bmp[plane * 8000 + y * 40 + x / 8] & (0x80 >> (x % 8))) {
					want |= 1 << plane;
				}
			}
			ASSERT_EQ(VideoRig::pixel(v._pages[0], x, y), want) << "pixel " << x << "," << y;
		}
	}
}

namespace {

// 32 palettes; colour c of palette n has red n & 15, green c, blue 15 - c,
// and a junk high nibble in the first byte.
std::vector<uint8> testPalettes() {
	std::vector<uint8> pal(1024);
	for (int n = 0; n < 32; ++n) {
		for (int c = 0; c < 16; ++c) {
			pal[n * 32 + c * 2] = (uint8)(0xA0 | (n & 15));
			pal[n * 32 + c * 2 + 1] = (uint8)((c << 4) | (15 - c));
		}
	}
	return pal;
}

uint8 six(int c) {
	static const uint8 table[16] = {0, 4, 8, 12, 17, 21, 25, 29, 34, 38, 42, 46, 51, 55, 59, 63};
	return table[c];
}

} // namespace

TEST(Video, ApplyPaletteWidensComponents) {
	VideoRig rig;
	std::vector<uint8> pal = testPalettes();
	rig.res._partPalettes = pal.data();
	rig.res._partPalettesSize = (uint32)pal.size();
	rig.vid.applyPalette(8);
	EXPECT_EQ(rig.vid._currentPalette, 8);
	const uint8 *p = rig.stub.palette();
	for (int c = 0; c < 16; ++c) {
		EXPECT_EQ(p[c * 3], six(8)) << "colour " << c; // 8 -> 34, the junk nibble ignored
		EXPECT_EQ(p[c * 3 + 1], six(c));
		EXPECT_EQ(p[c * 3 + 2], six(15 - c));
	}
	EXPECT_EQ(p[15 * 3 + 1], 63);
	EXPECT_EQ(p[15 * 3 + 2], 0);

	rig.vid.applyPalette(32); // ignored silently
	EXPECT_EQ(rig.vid._currentPalette, 8);
	EXPECT_EQ(rig.stub.palette()[0], six(8));

	// A palette resource too short for the number is not read.
	rig.res._partPalettesSize = 9 * 32;
	testsupport::captureStderr();
	rig.vid.applyPalette(9);
	EXPECT_NE(testsupport::capturedStderr().find("Video::applyPalette()"), std::string::npos);
	EXPECT_EQ(rig.vid._currentPalette, 8);
}

TEST(Video, UpdateDisplayAppliesOnlyTheLastPendingPalette) {
	VideoRig rig;
	std::vector<uint8> pal = testPalettes();
	rig.res._partPalettes = pal.data();
	rig.res._partPalettesSize = (uint32)pal.size();
	rig.vid._pendingPalette = 3;
	rig.vid._pendingPalette = 5;
	EXPECT_EQ(rig.stub.palette()[0], 0) << "nothing applied before the display";
	rig.vid.updateDisplay(0xFE);
	EXPECT_EQ(rig.stub.palette()[0], six(5));
	EXPECT_EQ(rig.vid._currentPalette, 5);
	EXPECT_EQ(rig.vid._pendingPalette, 0xFF);
	rig.vid.updateDisplay(0xFE);
	EXPECT_EQ(rig.vid._currentPalette, 5);
}

TEST(Video, UpdateDisplayPageRoles) {
	VideoRig rig;
	Video &v = rig.vid;
	markPages(v);
	// clang-format off
	struct Step {
		uint8 page;
		int shown; // page index handed to the platform
	} steps[] = {
		{ 0xFF, 1 }, { 0xFF, 2 }, { 0xFF, 1 }, // the two buffers alternately
		{ 0xFE, 1 },                           // unchanged
		{ 3, 3 }, { 0xFF, 2 }, { 0xFF, 3 },   // a fixed page enters the display pair
		{ 9, 0 },                              // invalid: page 0, with a warning
	};
	// clang-format on
	for (const Step &s : steps) {
		testsupport::captureStderr();
		v.updateDisplay(s.page);
		const std::string err = testsupport::capturedStderr();
		EXPECT_EQ(pageIndex(v, v._pagePtr2), s.shown) << "after updateDisplay(" << (int)s.page << ")";
		EXPECT_EQ(rig.stub.lastPage()[160 * 7], rowMark(s.shown, 7));
		EXPECT_EQ(err.empty(), s.page != 9);
	}
	EXPECT_EQ(rig.stub.frameCount(), ARRAYSIZE(steps));
}

TEST(Video, DebugLines) {
	VideoRig rig;
	Video &v = rig.vid;
	std::vector<uint8> bmp(32000, 0);
	g_debugMask = DEBUG_VIDEO;
	testing::internal::CaptureStdout();
	v.changePagePtr1(1);
	v.fillPage(2, 7);
	v.copyPage(0x81, 2, 4);
	v.copyPagePtr(bmp.data());
	v.updateDisplay(0xFF);
	const std::string out = testing::internal::GetCapturedStdout();
	g_debugMask = 0;
	EXPECT_EQ(out, "Video::changePagePtr1(1)\nVideo::fillPage(2, 7)\nVideo::copyPage(129, 2)\n"
	               "Video::copyPagePtr()\nVideo::updateDisplay(255)\n");
}

// Shape decoding. Segments are built byte by byte, in vectors of their exact
// size so that a read past the end shows under AddressSanitizer.
namespace {

void put16(std::vector<uint8> &s, uint16 v) {
	s.push_back((uint8)(v >> 8));
	s.push_back((uint8)v);
}

// A polygon that draws one pixel at its position (width 0, height 1, 4 points).
void putDot(std::vector<uint8> &s, uint8 type) {
	const uint8 rec[] = {type, 0, 1, 4, 0, 0, 0, 1, 0, 1, 0, 0};
	s.insert(s.end(), rec, rec + sizeof(rec));
}

} // namespace

TEST(Video, GroupPlacesChildrenByZoom) {
	// Group at 0: dx 20, dy 10, one child at (5, 3) pointing to a dot at 8.
	std::vector<uint8> seg = {0x02, 20, 10, 0};
	put16(seg, 8 / 2);
	seg.push_back(5);
	seg.push_back(3);
	putDot(seg, 0xC7);
	struct Case {
		uint16 zoom;
		const char *box;
	} cases[] = {
	    {64, "145..145,93..93"},
	    // Double size: origin (120, 80), child at (130, 86); the dot grows to
	    // height 2, so it is filled as rows 85 and 86 of column 130.
	    {128, "130..130,85..86"},
	};
	for (const Case &c : cases) {
		VideoRig rig;
		rig.draw(seg, 0, c.zoom, 160, 100);
		EXPECT_EQ(VideoRig::boxText(rig.vid._pagePtr1), c.box) << "zoom " << c.zoom;
	}
}

TEST(Video, ChildColours) {
	// Offset 0: a dot of own colour 3. Offset 12: a group with three
	// children of that dot: own colour, colour byte 0x85, colour byte 0x10.
	std::vector<uint8> seg;
	putDot(seg, 0xC3);
	seg.insert(seg.end(), {0x02, 0, 0, 2});
	put16(seg, 0);
	seg.insert(seg.end(), {10, 10});
	put16(seg, 0x8000);
	seg.insert(seg.end(), {20, 10, 0x85, 0xEE});
	put16(seg, 0x8000);
	seg.insert(seg.end(), {30, 10, 0x10, 0});

	VideoRig rig;
	uint8 *page = rig.vid._pagePtr1;
	rig.draw(seg, 0, 64, 1, 1);       // colour 0xFF: its own colour
	rig.draw(seg, 0, 64, 2, 1, 0x09); // a colour below 0x80 replaces it
	rig.draw(seg, 0, 64, 3, 1, 0x80); // bit 7: own colour again
	VideoRig::setPixel(page, 30, 10, 5);
	rig.draw(seg, 12, 64, 0, 0);
	EXPECT_EQ(VideoRig::pixel(page, 1, 1), 3);
	EXPECT_EQ(VideoRig::pixel(page, 2, 1), 9);
	EXPECT_EQ(VideoRig::pixel(page, 3, 1), 3);
	EXPECT_EQ(VideoRig::pixel(page, 10, 10), 3);
	EXPECT_EQ(VideoRig::pixel(page, 20, 10), 5);
	EXPECT_EQ(VideoRig::pixel(page, 30, 10), 13) << "colour 16 brightens 5";
}

TEST(Video, GroupCountZeroDrawsOneChildAndDecodingContinues) {
	// Group A (offset 0) with count 0 and two records: only the first draws.
	// Group B (offset 16) draws group C (whose decoding moves the cursor far)
	// and then a dot: the dot still comes from B's next record.
	std::vector<uint8> seg = {0x02, 0, 0, 0};
	put16(seg, 40 / 2);
	seg.insert(seg.end(), {10, 10});
	put16(seg, 40 / 2);
	seg.insert(seg.end(), {50, 50});
	seg.resize(16, 0);
	seg.insert(seg.end(), {0x02, 0, 0, 1});
	put16(seg, 28 / 2);
	seg.insert(seg.end(), {0, 0});
	put16(seg, 40 / 2);
	seg.insert(seg.end(), {70, 70});
	seg.resize(28, 0);
	seg.insert(seg.end(), {0x02, 0, 0, 0}); // C: one dot
	put16(seg, 40 / 2);
	seg.insert(seg.end(), {90, 90});
	seg.resize(40, 0);
	putDot(seg, 0xC4);

	VideoRig rig;
	uint8 *page = rig.vid._pagePtr1;
	rig.draw(seg, 0, 64, 0, 0);
	EXPECT_EQ(VideoRig::countPainted(page), 1);
	EXPECT_EQ(VideoRig::pixel(page, 10, 10), 4);
	rig.draw(seg, 16, 64, 0, 0);
	EXPECT_EQ(VideoRig::pixel(page, 90, 90), 4);
	EXPECT_EQ(VideoRig::pixel(page, 70, 70), 4);
	EXPECT_EQ(VideoRig::countPainted(page), 3);
}

TEST(Video, TypeBytes) {
	struct Case {
		uint8 type;
		const char *warning; // empty: drawn as a group of one dot
	} cases[] = {
	    {0x42, ""},
	    {0x02, ""},
	    {0x82, ""},
	    {0x01, "WARNING: Video::drawShape() ec=0xF80 (i != 2)!\n"},
	    {0x81, "WARNING: Video::drawShape() ec=0xF80 (i != 2)!\n"},
	    {0x00, "WARNING: Video::drawShape() ec=0xFBB (i != 2)!\n"},
	    {0x3F, "WARNING: Video::drawShape() ec=0xFBB (i != 2)!\n"},
	    {0xBF, "WARNING: Video::drawShape() ec=0xFBB (i != 2)!\n"},
	};
	for (const Case &c : cases) {
		std::vector<uint8> seg = {c.type, 0, 0, 0};
		put16(seg, 8 / 2);
		seg.insert(seg.end(), {7, 7});
		putDot(seg, 0xC2);
		VideoRig rig;
		testsupport::captureStderr();
		rig.draw(seg, 0, 64, 0, 0);
		EXPECT_EQ(testsupport::capturedStderr(), c.warning) << "type 0x" << std::hex << (int)c.type;
		EXPECT_EQ(VideoRig::countPainted(rig.vid._pagePtr1), c.warning[0] ? 0 : 1);
	}
}

TEST(Video, PolygonInitScales) {
	const uint8 rec[] = {5, 1, 4, 10, 0, 10, 1, 0, 1, 0, 0};
	struct Case {
		uint16 zoom;
		uint16 w, h;
		int16 x0, y1;
	} cases[] = {
	    {64, 5, 1, 10, 1},
	    {32, 2, 0, 5, 0},
	    {128, 10, 2, 20, 2},
	    {65535, 5119, 1023, 10239, 1023},
	};
	for (const Case &c : cases) {
		Polygon pg;
		pg.init(rec, c.zoom);
		EXPECT_EQ(pg.width, c.w) << "zoom " << c.zoom;
		EXPECT_EQ(pg.height, c.h) << "zoom " << c.zoom;
		EXPECT_EQ(pg.numPoints, 4);
		EXPECT_EQ(pg.points[0].x, c.x0) << "zoom " << c.zoom;
		EXPECT_EQ(pg.points[1].y, c.y1) << "zoom " << c.zoom;
	}
}

TEST(Video, DrawShapePartsDebugLine) {
	std::vector<uint8> seg = {0x02, 0, 0, 0};
	put16(seg, 4);
	seg.insert(seg.end(), {5, 5});
	putDot(seg, 0xC1);
	VideoRig rig;
	g_debugMask = DEBUG_VIDEO;
	testing::internal::CaptureStdout();
	rig.draw(seg, 0, 64, 0, 0);
	const std::string out = testing::internal::GetCapturedStdout();
	g_debugMask = 0;
	EXPECT_EQ(out, "Video::drawShapeParts n=0\ndrawPoint(1, 5, 5)\n");
}

TEST(Video, UntrustedShapeData) {
	struct Case {
		const char *name;
		std::vector<uint8> seg;
		uint16 offset;
		uint16 zoom;
		const char *warning; // a part of the expected warning
		int painted;         // pixels painted in the end
	};
	std::vector<Case> cases;
	cases.push_back({"odd point count",
	                 {0xC5, 4, 4, 3, 4, 0, 4, 4, 0, 4},
	                 0,
	                 64,
	                 "has 3 points, not (numPoints & 1) == 0 && numPoints < MAX_POINTS",
	                 0});
	{
		std::vector<uint8> s = {0xC5, 4, 4, 50};
		s.resize(4 + 100, 0);
		cases.push_back({"50 points", s, 0, 64, "has 50 points", 0});
	}
	cases.push_back(
	    {"points past the segment end", {0xC5, 4, 4, 4, 4, 0, 4, 4, 0, 4}, 0, 64, "runs past the shape segment", 0});
	cases.push_back({"polygon header cut", {0xC5, 4}, 0, 64, "runs past the shape segment", 0});
	cases.push_back({"offset beyond the segment",
	                 {0xC5, 0, 1, 4, 0, 0, 0, 1, 0, 1, 0, 0},
	                 0x40,
	                 64,
	                 "offset 0x40 outside the shape segment",
	                 0});
	{
		std::vector<uint8> s = {0x02, 0, 0, 1};
		put16(s, 0x7FFF);
		s.insert(s.end(), {1, 1});
		put16(s, 14 / 2);
		s.insert(s.end(), {3, 3});
		s.resize(14, 0);
		putDot(s, 0xC6);
		cases.push_back({"child offset beyond the segment, next child still drawn", s, 0, 64,
		                 "offset 0xFFFE outside the shape segment", 1});
	}
	cases.push_back({"group header cut", {0x02, 0}, 0, 64, "group runs past the shape segment", 0});
	cases.push_back({"child record cut", {0x02, 0, 0, 3, 0, 4, 1}, 0, 64, "child record runs past", 0});
	cases.push_back({"child colour cut", {0x02, 0, 0, 0, 0x80, 4, 1, 1, 5}, 0, 64, "child record runs past", 0});
	{
		// A group drawing itself and then a dot: the nesting limit ends it.
		std::vector<uint8> s = {0x02, 0, 0, 1};
		put16(s, 0);
		s.insert(s.end(), {0, 0});
		put16(s, 14 / 2);
		s.insert(s.end(), {9, 9});
		s.resize(14, 0);
		putDot(s, 0xC6);
		cases.push_back({"group containing itself", s, 0, 64, "nested deeper than 16", 1});
	}
	{
		// 256 children that all point back at the group: without a budget
		// this would be 256^16 shapes.
		std::vector<uint8> s = {0x02, 0, 0, 255};
		for (int i = 0; i < 256; ++i) {
			put16(s, 0);
			s.insert(s.end(), {0, 0});
		}
		cases.push_back({"group fanning out into itself", s, 0, 64, "more than 4096 shapes in one drawing", 0});
	}
	cases.push_back({"edge running upwards",
	                 {0xC5, 4, 4, 4, 4, 4, 4, 0, 0, 0, 0, 4},
	                 0,
	                 64,
	                 "Video::drawPolygon() an edge runs upwards or is taller than 1023 rows",
	                 0});
	cases.push_back({"edge taller than 1023 rows",
	                 {0xC5, 4, 255, 4, 4, 0, 4, 255, 0, 255, 0, 0},
	                 0,
	                 300,
	                 "Video::drawPolygon() an edge runs upwards",
	                 0});
	for (const Case &c : cases) {
		VideoRig rig;
		testsupport::captureStderr();
		rig.draw(c.seg, c.offset, c.zoom, 100, 100);
		const std::string err = testsupport::capturedStderr();
		EXPECT_NE(err.find(c.warning), std::string::npos) << c.name << ": " << err;
		EXPECT_EQ(VideoRig::countPainted(rig.vid._pagePtr1), c.painted) << c.name;
	}
}

TEST(Video, ShapeSourceSizeFromResource) {
	std::vector<uint8> shapes, shapes2;
	putDot(shapes, 0xC1);
	putDot(shapes2, 0xC2);
	VideoRig rig;
	rig.res._partShapes = shapes.data();
	rig.res._partShapesSize = (uint32)shapes.size();
	rig.res._partShapes2 = shapes2.data();
	rig.res._partShapes2Size = (uint32)shapes2.size();
	rig.vid.setShapeSource(shapes.data(), 0);
	rig.vid.drawShape(0xFF, 64, Point(1, 1));
	rig.vid.setShapeSource(shapes2.data(), 0);
	rig.vid.drawShape(0xFF, 64, Point(2, 2));
	EXPECT_EQ(VideoRig::pixel(rig.vid._pagePtr1, 1, 1), 1);
	EXPECT_EQ(VideoRig::pixel(rig.vid._pagePtr1, 2, 2), 2);
	testsupport::captureStderr();
	rig.vid.setShapeSource(shapes2.data(), 12);
	rig.vid.drawShape(0xFF, 64, Point(3, 3));
	EXPECT_EQ(testsupport::capturedStderr(), "WARNING: Video::drawShape() offset 0xC outside the shape segment!\n");
	// A part without a second shape set: nothing to read at all.
	rig.res._partShapes2 = 0;
	rig.res._partShapes2Size = 0;
	testsupport::captureStderr();
	rig.vid.setShapeSource(rig.res._partShapes2, 4);
	rig.vid.drawShape(0xFF, 64, Point(3, 3));
	EXPECT_EQ(testsupport::capturedStderr(), "WARNING: Video::drawShape() offset 0x4 outside the shape segment!\n");
	// A segment the resource does not know has no size.
	std::vector<uint8> other(shapes);
	testsupport::captureStderr();
	rig.vid.setShapeSource(other.data(), 0);
	rig.vid.drawShape(0xFF, 64, Point(3, 3));
	EXPECT_EQ(testsupport::capturedStderr(), "WARNING: Video::drawShape() offset 0x0 outside the shape segment!\n");
	EXPECT_EQ(VideoRig::countPainted(rig.vid._pagePtr1), 2);
}

TEST(Video, EveryWriteCountsOnThePageItChanges) {
	// The rewind copies and compares a page only after its count moved: a
	// writer that changes a page without counting would go unseen.
	std::vector<uint8> dot = {0xC7, 0, 1, 4, 0, 0, 0, 1, 0, 1, 0, 0};
	std::vector<uint8> bmp(32000, 0xA5);
	struct Case {
		const char *what;
		void (*run)(VideoRig &rig, const std::vector<uint8> &dot, const std::vector<uint8> &bmp);
	} cases[] = {
	    {"fill", [](VideoRig &r, const std::vector<uint8> &, const std::vector<uint8> &) { r.vid.fillPage(2, 5); }},
	    {"copy", [](VideoRig &r, const std::vector<uint8> &, const std::vector<uint8> &) { r.vid.copyPage(0, 3, 0); }},
	    {"scrolled copy",
	     [](VideoRig &r, const std::vector<uint8> &, const std::vector<uint8> &) { r.vid.copyPage(0x80, 1, 10); }},
	    {"bitmap",
	     [](VideoRig &r, const std::vector<uint8> &, const std::vector<uint8> &b) { r.vid.copyPagePtr(b.data()); }},
	    {"shape",
	     [](VideoRig &r, const std::vector<uint8> &d, const std::vector<uint8> &) {
		     r.vid.changePagePtr1(1);
		     r.draw(d, 0, 64, 160, 100, 0x07);
	     }},
	    {"text",
	     [](VideoRig &r, const std::vector<uint8> &, const std::vector<uint8> &) {
		     r.vid.changePagePtr1(3);
		     r.vid.drawString(11, 4, 60, 0x002);
	     }},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		VideoRig rig;
		Video &v = rig.vid;
		for (int p = 0; p < 4; ++p) {
			memset(v._pages[p], p * 0x11, Video::VID_PAGE_SIZE);
		}
		std::vector<uint8> before[4];
		uint32 counts[4];
		for (int p = 0; p < 4; ++p) {
			before[p].assign(v._pages[p], v._pages[p] + Video::VID_PAGE_SIZE);
			counts[p] = v._pageWrites[p];
		}
		c.run(rig, dot, bmp);
		int changed = 0;
		for (int p = 0; p < 4; ++p) {
			if (memcmp(before[p].data(), v._pages[p], Video::VID_PAGE_SIZE) != 0) {
				++changed;
				EXPECT_NE(v._pageWrites[p], counts[p]) << "page " << p << " changed uncounted";
			}
		}
		EXPECT_EQ(changed, 1) << "the case changes one page";
	}
}

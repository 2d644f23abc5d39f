// SPDX-License-Identifier: MIT
// The shape, palette and bitmap compilers of orvkit build.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>
#include <zlib.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "compilers.h"
#include "palettes.h"
#include "png_io.h"
#include "shapes.h"
#include "texts.h"
#include "test_support.h"
#include "video_fixture.h"

using orvkit::ShapePoint;

namespace {

// Small shape, palette and picture sources go through their compilers here, and the resulting
// bytes or the error messages are compared with fixed expectations. Several results are then
// handed to the engine through VideoRig and checked pixel by pixel, so compiler and drawing code
// have to agree on the format. Error tables compare the start of a message, including the file
// name and line where the compiler gives them. The later tests compile the examples in the docs
// and feed the PNG reader oversized and cut-off files.
std::string pointsText(const std::vector<ShapePoint> &p) {
	std::string s;
	for (const ShapePoint &q : p) {
		// Each point ends in a space, the last one too, so the expected strings in the tables end
		// in one as well.
		s += std::to_string(q.x) + "," + std::to_string(q.y) + " ";
	}
	return s;
}

// Compiles under the file name "art.shp", which starts the error messages, and the entry name
// "art", which starts the symbols, as in "art.rect". The context is fresh for each call, so no
// symbol carries over; a caller who wants the symbols passes ctxOut.
bool compile(const std::string &text, std::vector<uint8_t> &out, std::string &err, orvkit::BuildContext *ctxOut = 0) {
	orvkit::BuildContext ctx;
	const bool ok = orvkit::compileShapeText(text, "art.shp", "art", ctx, out, err);
	if (ctxOut) {
		*ctxOut = ctx;
	}
	return ok;
}

} // namespace

// Filler order runs down the right side from the top and then up the left side, so the first and
// last points share a row, as do the second and the last but one. Where a side has no corner at a
// height the other side has, a point is put in. A single corner at the top or bottom counts for
// both sides and appears twice, as 20,40 does in the diamond.
TEST(ShapeCompiler, OutlineToFillerOrder) {
	struct Case {
		const char *name;
		std::vector<ShapePoint> outline;
		// Relative to the top left of the bounding box: x from -5 to 5 becomes 0 to 10, and y from
		// 10 to 14 becomes 0 to 4. Winding and starting corner of the outline leave no trace in
		// the result.
		std::string points; // filler order
		int w, h;
	} cases[] = {
	    {"rectangle", {{0, 0}, {10, 0}, {10, 4}, {0, 4}}, "10,0 10,4 0,4 0,0 ", 10, 4},
	    {"rectangle, other winding and start", {{10, 4}, {10, 0}, {0, 0}, {0, 4}}, "10,0 10,4 0,4 0,0 ", 10, 4},
	    {"shifted coordinates", {{-5, 10}, {5, 10}, {5, 14}, {-5, 14}}, "10,0 10,4 0,4 0,0 ", 10, 4},
	    {"diamond", {{20, 0}, {40, 20}, {20, 40}, {0, 20}}, "20,0 40,20 20,40 20,40 0,20 20,0 ", 40, 40},
	    // A triangle: the long left edge is cut at the middle corner's height
	    // (x = 10 * 10 / 30, rounded to 3).
	    {"triangle", {{0, 0}, {20, 10}, {10, 30}}, "0,0 20,10 10,30 10,30 3,10 0,0 ", 20, 30},
	    {"repeated closing corner", {{0, 0}, {6, 0}, {6, 6}, {0, 6}, {0, 0}}, "6,0 6,6 0,6 0,0 ", 6, 6},
	    {"collinear corner kept as a cut", {{0, 0}, {8, 0}, {8, 4}, {8, 8}, {0, 8}}, "8,0 8,4 8,8 0,8 0,4 0,0 ", 8, 8},
	};
	for (const Case &c : cases) {
		std::vector<ShapePoint> pts;
		// No expected size is negative, so a size that was never written shows up.
		int w = -1, h = -1;
		std::string why;
		ASSERT_TRUE(orvkit::outlineToFillerPoints(c.outline, pts, w, h, why)) << c.name << ": " << why;
		EXPECT_EQ(pointsText(pts), c.points) << c.name;
		EXPECT_EQ(w, c.w) << c.name;
		EXPECT_EQ(h, c.h) << c.name;
		EXPECT_TRUE(orvkit::checkFillerPoints(pts, why)) << c.name << ": " << why;
	}
}

TEST(ShapeCompiler, OutlineErrors) {
	// A convex outline with 25 corner heights: x = k * (24 - k) down the
	// right side, a straight left side.
	std::vector<ShapePoint> tooMany;
	// The corners lie at y = 0, 4, ... 96, and x peaks at 12 * 12 = 144. Both stay under 255 and
	// the curve is convex, so the number of heights is the one thing left to refuse. 25 heights
	// with a point on each side would make 50 points, over the 48 a polygon may have.
	for (int k = 0; k <= 24; ++k) {
		tooMany.push_back({k * (24 - k), k * 4});
	}
	struct Case {
		const char *name;
		// The star turns the same way at every corner, so looking at the turns alone would take it
		// for convex; it is refused because it goes round twice. The box limit is on the
		// difference of the coordinates: 0 to 256 is a width of 256, one too many.
		std::vector<ShapePoint> outline;
		const char *why;
	} cases[] = {
	    {"two corners", {{0, 0}, {5, 5}}, "outline is not convex"},
	    {"flat", {{0, 3}, {5, 3}, {9, 3}}, "outline has no height"},
	    {"concave", {{0, 0}, {10, 0}, {5, 3}, {10, 10}, {0, 10}}, "outline is not convex"},
	    {"self-crossing", {{0, 0}, {10, 10}, {10, 0}, {0, 10}}, "outline is not convex"},
	    {"star winding twice", {{0, -10}, {6, 8}, {-9, -3}, {9, -3}, {-6, 8}}, "outline is not convex"},
	    {"too wide", {{0, 0}, {256, 0}, {256, 4}, {0, 4}}, "polygon is wider than 255"},
	    {"too tall", {{0, 0}, {4, 0}, {4, 300}, {0, 300}}, "polygon is taller than 255"},
	    {"too many heights", tooMany, "outline has more than 24 different corner heights"},
	};
	for (const Case &c : cases) {
		std::vector<ShapePoint> pts;
		int w, h;
		std::string why;
		EXPECT_FALSE(orvkit::outlineToFillerPoints(c.outline, pts, w, h, why)) << c.name;
		// Position 0 means the message starts with the expected text; more may follow it.
		EXPECT_EQ(why.find(c.why), 0u) << c.name << ": " << why;
	}
}

TEST(ShapeCompiler, CompiledPolygonsFillTheirOutline) {
	// Compiled outlines drawn at zoom 64: every row from the top corner to the
	// row above the bottom one holds exactly the columns inside the outline.
	const char *src = "polygon rect 3\n  0,0 10,0 10,4 0,4\nend\n"
	                  "polygon diamond 5\n  20,0 40,20 20,40 0,20\nend\n";
	std::vector<uint8_t> seg;
	std::string err;
	orvkit::BuildContext ctx;
	ASSERT_TRUE(compile(src, seg, err, &ctx)) << err;
	VideoRig rig;
	// Symbols count in 16-bit words and draw takes a byte offset, hence the doubling.
	rig.draw(seg, (uint16)(ctx.symbols["art.rect"] * 2), 64, 100, 50);
	// The 10 x 4 box is centred on (100, 50). Columns include both edges, 95 to 105, while the
	// bottom row is left out, 48 to 51. That makes 11 * 4 = 44 pixels.
	EXPECT_EQ(VideoRig::boxText(rig.vid._pagePtr1), "95..105,48..51");
	EXPECT_EQ(VideoRig::countPainted(rig.vid._pagePtr1), 44);

	// A second rig gives the diamond a page without the rectangle on it.
	VideoRig rig2;
	rig2.draw(seg, (uint16)(ctx.symbols["art.diamond"] * 2), 64, 100, 100);
	for (int y = 80; y < 120; ++y) {
		// Half the width of the diamond on this row: 0 at y = 80, 20 at y = 100 and 1 at y = 119.
		const int k = y < 100 ? y - 80 : 120 - y;
		// Starts 20 columns left of the diamond and ends beyond its right corner, so paint
		// spilling over a side is caught too.
		for (int x = 60; x < 140; ++x) {
			const bool inside = x >= 100 - k && x <= 100 + k;
			ASSERT_EQ(VideoRig::pixel(rig2.vid._pagePtr1, x, y), inside ? 5 : 0) << x << "," << y;
		}
	}
}

TEST(ShapeCompiler, GroupsLayoutAndSymbols) {
	const char *src = "# a comment\n"
	                  "group scene 20,10   # placed before its children\n"
	                  "  dot 5,3\n"
	                  "  dot 7,3 0x45\n"
	                  "  sub 0,0\n"
	                  "end\n"
	                  "rawpolygon dot 6 0,1\n"
	                  "  0,0 0,1 0,1 0,0\n"
	                  "end\n"
	                  "group sub 1,1\n"
	                  "  dot 2,2 bright\n"
	                  "end\n";
	std::vector<uint8_t> seg;
	std::string err;
	orvkit::BuildContext ctx;
	// A symbol of another entry, already in the shared context, has to survive the compilation.
	ctx.symbols["other.x"] = 99;
	ASSERT_TRUE(orvkit::compileShapeText(src, "a.shp", "art", ctx, seg, err)) << err;
	// scene: 4 + 4 + 6 + 4 = 18 bytes, dot at 18 (12 bytes), sub at 30.
	const std::vector<uint8_t> want = {
	    0x02, 20, 10, 2, 0x00, 9, 5, 3, 0x80, 9, 7,    3, 0x45, 0, 0x00, 15, 0, 0, 0xC6, 0,
	    1,    4,  0,  0, 0,    1, 0, 1, 0,    0, 0x02, 1, 1,    0, 0x80, 9,  2, 2, 16,   0,
	};
	// A group is 0x02, its drawing position and the number of children less one: three children
	// give 2. A child is a word offset and a position, 4 bytes; with a colour the top bit of the
	// offset is set and two more bytes follow, 6 in all. "bright" is stored as 16. The scene names
	// dot and sub before they are defined, so their offsets can be filled in only once the layout
	// is known.
	EXPECT_EQ(seg, want);
	// Word offsets again: dot at byte 18 is 9 and sub at byte 30 is 15.
	EXPECT_EQ(ctx.symbols["art.scene"], 0);
	EXPECT_EQ(ctx.symbols["art.dot"], 9);
	EXPECT_EQ(ctx.symbols["art.sub"], 15);
	EXPECT_EQ(ctx.symbols["other.x"], 99);

	// Drawn by the engine: dots at (145, 93) in 6, (147, 93) in colour 0x45
	// (a page-0 copy, page 0 is colour 0 here) and the brightened one at
	// (140 - 1 + 2, 90 - 1 + 2).
	VideoRig rig;
	// Gives page 0 a colour no dot is drawn in, so the 2 expected at (147, 93) can come only from
	// the page copy.
	rig.vid.fillPage(0, 2);
	rig.draw(std::vector<uint8>(seg.begin(), seg.end()), 0, 64, 160, 100);
	// The scene's drawing position is subtracted and the child's added: 160 - 20 + 5 = 145 and 100
	// - 10 + 3 = 93.
	EXPECT_EQ(VideoRig::pixel(rig.vid._pagePtr1, 145, 93), 6);
	EXPECT_EQ(VideoRig::pixel(rig.vid._pagePtr1, 147, 93), 2);
	// The bright dot stands on background colour 0 and turns it into 8.
	EXPECT_EQ(VideoRig::pixel(rig.vid._pagePtr1, 141, 91), 8);
	EXPECT_EQ(VideoRig::countPainted(rig.vid._pagePtr1), 3);
}

TEST(ShapeCompiler, Errors) {
	struct Case {
		std::string src;
		const char *err;
	} cases[] = {
	    {"blob x 1\nend\n", "art.shp:1: expected 'polygon', 'rawpolygon' or 'group', got 'blob'"},
	    {"polygon a 1\n 0,0 4,0 4,4\n", "art.shp:1: shape 'a' has no 'end'"},
	    {"\npolygon a 64\n0,0 1,1 0,1\nend\n", "art.shp:2: expected a colour 0..17, 'bright' or 'page0', got '64'"},
	    {"polygon a 20\n0,0 4,0 4,4\nend\n", "art.shp:1: expected a colour 0..17, 'bright' or 'page0', got '20'"},
	    {"polygon a +1\n0,0 4,0 4,4\nend\n", "art.shp:1: expected a colour 0..17, 'bright' or 'page0', got '+1'"},
	    {"polygon a 1\n0,0 4,0 4,1e1\nend\n", "art.shp:2: expected a corner as x,y, got '4,1e1'"},
	    {"polygon 9a 1\nend\n", "art.shp:1: '9a' is not a name"},
	    {"polygon a 1\n0,0 4,0\n4;4\nend\n", "art.shp:3: expected a corner as x,y, got '4;4'"},
	    {"polygon a 1\n0,0 4,0 2,2 4,4 0,4\nend\n", "art.shp:1: polygon 'a': outline is not convex"},
	    {"polygon a 1\n0,0 4,0 4,4\nend\npolygon a 2\n0,0 4,0 4,4\nend\n",
	     "art.shp:4: shape 'a' is already defined on line 1"},
	    {"group g 0,0\n  nope 1,1\nend\n", "art.shp:2: unknown shape 'nope'"},
	    {"group g 0,0\nend\n", "art.shp:2: group 'g' has 0 children, not 1..256"},
	    {"group g 0,256\n", "art.shp:1: the drawing position 0,256 outside 0..255"},
	    {"group g 0,0\n  g 1,1\nend\n", "art.shp:2: group 'g' contains itself"},
	    {"group a 0,0\n  b 1,1\nend\ngroup b 0,0\n  c 0,0\nend\ngroup c 0,0\n  a 0,0\nend\n",
	     "art.shp:8: group 'a' contains itself"},
	    {"group g 0,0\n  p 1,1 128\nend\npolygon p 1\n0,0 4,0 4,4\nend\n", "art.shp:2: expected a colour 0..127"},
	    {"rawpolygon r 1 4,4\n 0,0 4,4 0,0\nend\n",
	     "art.shp:1: polygon 'r': a polygon has an even number of points, 2 to 48"},
	    {"rawpolygon r 1 4,4\n 4,0 4,4 0,3 0,0\nend\n", "art.shp:1: polygon 'r': points 1 and 2 are not on one row"},
	    {"rawpolygon r 1 4,4\n 4,4 4,0 0,0 0,4\nend\n", "art.shp:1: polygon 'r': the sides go up at point 1"},
	    {"rawpolygon r 1 4,4\n 4,0 256,4 0,4 0,0\nend\n", "art.shp:2: a point 256,4 outside 0..255"},
	};
	for (const Case &c : cases) {
		std::vector<uint8_t> seg;
		std::string err;
		EXPECT_FALSE(compile(c.src, seg, err)) << c.src;
		// Compares the start only, so an expectation may stop before the end of a long message.
		EXPECT_EQ(err.substr(0, strlen(c.err)), c.err) << c.src;
		// A failed compilation hands out no partial segment.
		EXPECT_TRUE(seg.empty());
	}
}

TEST(ShapeCompiler, SegmentBeyondAddressableOffsets) {
	// 48-point polygons are 100 bytes; shape 656 starts at 65600 bytes, past
	// the 15-bit word offsets of child records.
	std::string src;
	// Every shape is 4 + 48 * 2 = 100 bytes. p655 at 65500 can still be reached, since 15 bits of
	// words end at byte 65534; p656 is the first that cannot, and it is the one the message must
	// name.
	for (int i = 0; i < 700; ++i) {
		src += "rawpolygon p" + std::to_string(i) + " 1 2,47\n";
		// Down the right side at x = 2 and back up the left at x = 0, rows 0 to 46 in steps of 2,
		// so points k and 47 - k share a row as filler order demands.
		for (int k = 0; k < 24; ++k) {
			src += "2," + std::to_string(k * 2) + " ";
		}
		for (int k = 23; k >= 0; --k) {
			src += "0," + std::to_string(k * 2) + " ";
		}
		src += "\nend\n";
	}
	std::vector<uint8_t> seg;
	std::string err;
	EXPECT_FALSE(compile(src, seg, err));
	EXPECT_NE(err.find("shape 'p656' lies beyond the 64 KiB a segment can address"), std::string::npos) << err;
}

// The output always has room for 32 palettes of 16 colours at 2 bytes, 1024 bytes, however few the
// text defines. In a colour the first byte holds red and the second green and blue: #F8c becomes
// 0x0F 0x8C.
TEST(PaletteCompiler, CompilesColoursCopiesAndBlack) {
	const char *src = "# title\n"
	                  "palette 0\n"
	                  "  #000 #111 #222 #333 #444 #555 #666 #777\n"
	                  "  #888 #999 #AAA #BBB #CCC #DDD #EEE #F8c   # last colour\n"
	                  "palette 5 #123 #123 #123 #123 #123 #123 #123 #123 #123 #123 #123 #123 #123 #123 #123 #fed\n"
	                  "palette 31 = 0\n";
	std::vector<uint8_t> out;
	std::string err;
	ASSERT_TRUE(orvkit::compilePaletteText(src, "pal.txt", out, err)) << err;
	ASSERT_EQ(out.size(), 1024u);
	EXPECT_EQ(out[0], 0x00);
	EXPECT_EQ(out[1], 0x00);
	EXPECT_EQ(out[2 * 3], 0x03);
	EXPECT_EQ(out[2 * 3 + 1], 0x33);
	EXPECT_EQ(out[2 * 15], 0x0F);
	EXPECT_EQ(out[2 * 15 + 1], 0x8C);
	EXPECT_EQ(out[5 * 32], 0x01);
	EXPECT_EQ(out[5 * 32 + 1], 0x23);
	EXPECT_EQ(out[5 * 32 + 30], 0x0F);
	EXPECT_EQ(out[5 * 32 + 31], 0xED);
	// "palette 31 = 0" copies all 32 bytes of palette 0 into the last slot, at byte 992.
	EXPECT_TRUE(std::equal(out.begin(), out.begin() + 32, out.begin() + 31 * 32));
	// Palettes the text leaves out stay zero. These four are neighbours of defined ones, where a
	// write at a wrong offset would show.
	for (int n : {1, 4, 6, 30}) {
		for (int i = 0; i < 32; ++i) {
			ASSERT_EQ(out[n * 32 + i], 0) << "palette " << n << " is black";
		}
	}

	// Through the engine: colour 15 of palette 0 is red 15, green 8, blue 12.
	VideoRig rig;
	// The rig gets a bare pointer into out, so out must neither go away nor be resized while the
	// rig uses it.
	rig.res._partPalettes = out.data();
	rig.res._partPalettesSize = (uint32)out.size();
	rig.vid.applyPalette(0);
	// Colour 15 starts at 15 * 3 = 45. Four bits become six by repeating the top two bits at the
	// bottom: 15 gives 60 + 3 = 63, 8 gives 32 + 2 = 34 and 12 gives 48 + 3 = 51.
	EXPECT_EQ(rig.stub.palette()[45], 63);
	EXPECT_EQ(rig.stub.palette()[46], 34);
	EXPECT_EQ(rig.stub.palette()[47], 51);
}

TEST(PaletteCompiler, Errors) {
	// Fifteen valid colours, so each row needs to add just the sixteenth, good or bad, to reach
	// the case it is about.
	const std::string c15 = " #000 #000 #000 #000 #000 #000 #000 #000 #000 #000 #000 #000 #000 #000 #000";
	struct Case {
		std::string src;
		// An empty text marks a source that must compile.
		const char *err;
	} cases[] = {
	    {"palette 32" + c15 + " #000\n", "p.txt:1: expected a palette number 0..31 after 'palette'"},
	    {"palette\n", "p.txt:1: expected a palette number 0..31"},
	    {"palette 0x20" + c15 + " #000\n", "p.txt:1: expected a palette number 0..31 after 'palette'"},
	    {"palette +1" + c15 + " #000\n", "p.txt:1: expected a palette number 0..31 after 'palette'"},
	    {"\npalette 1" + c15 + "\n", "p.txt:2: palette 1 has 15 colours, not 16"},
	    {"palette 1" + c15 + "\npalette 2\n", "p.txt:1: palette 1 has 15 colours, not 16"},
	    {"palette 1" + c15 + " #000 #000\n", "p.txt:1: colour #000 outside a palette"},
	    {"palette 1" + c15 + " x00\n", "p.txt:1: unexpected 'x00'"},
	    {"palette 1" + c15 + " #00G\n", "p.txt:1: malformed colour '#00G'"},
	    {"palette 1" + c15 + " #GGG\n", "p.txt:1: malformed colour '#GGG'"},
	    {"palette 1" + c15 + " #000000\n", "p.txt:1: malformed colour '#000000'"},
	    {"palette 1" + c15 + " #000 # a comment #GGG\n", ""}, // a comment after the 16th colour is fine
	    {"palette 1" + c15 + " 000\n", "p.txt:1: unexpected '000'"},
	    {"palette 1" + c15 + " #000\npalette 1 = 0\n", "p.txt:2: palette 1 is defined twice"},
	    {"palette 2 = 3\n", "p.txt:1: palette 3 is not defined before this line"},
	    {"#FFF\n", "p.txt:1: colour #FFF outside a palette"},
	};
	for (const Case &c : cases) {
		std::vector<uint8_t> out;
		std::string err;
		// The call has to succeed exactly when the row expects no message.
		EXPECT_EQ(orvkit::compilePaletteText(c.src, "p.txt", out, err), *c.err == 0) << c.src;
		EXPECT_EQ(err.substr(0, strlen(c.err)), c.err) << c.src;
	}
}

namespace {

// A file name in a fresh directory, removed with the object.
struct TempFile {
	// Must stand before path: members are initialised in the order they are declared, and path is
	// made from dir.
	testsupport::TempDir dir{"orv-pic"};
	std::string path;
	explicit TempFile(const char *suffix) : path(dir.file(std::string("image") + suffix)) {}
};

// Every entry is the same black. The bitmap tests still tell the pixels apart, because the
// compiler goes by the colour index and not by the colour.
const uint8_t GREYS[256 * 3] = {};

} // namespace

TEST(BitmapCompiler, IndexedPngRoundTripsThroughThePlanes) {
	std::vector<uint8_t> pixels(320 * 200);
	for (int y = 0; y < 200; ++y) {
		for (int x = 0; x < 320; ++x) {
			// The mask keeps the index in 0..15, the range a bitmap allows. The product term
			// breaks the regular slant, so swapped rows, columns or planes do not go unnoticed.
			pixels[y * 320 + x] = (uint8_t)((x * 7 + y * 3 + (x * y) % 5) & 15);
		}
	}
	TempFile png(".png");
	std::string err;
	ASSERT_TRUE(orvkit::writeIndexedPng(png.path, 320, 200, pixels.data(), GREYS, 16, err)) << err;
	orvkit::CompileInput in;
	in.entryName = "pic";
	in.sourcePath = png.path;
	orvkit::BuildContext ctx;
	std::vector<uint8_t> out;
	ASSERT_TRUE(orvkit::compileBitmap(in, ctx, out, err)) << err;
	// 320 * 200 pixels at 4 bits each are 32000 bytes.
	ASSERT_EQ(out.size(), 32000u);
	VideoRig rig;
	// The engine's own loader takes the planes apart again, and the result is read back from page
	// 0.
	rig.vid.copyPagePtr(out.data());
	for (int y = 0; y < 200; ++y) {
		for (int x = 0; x < 320; ++x) {
			ASSERT_EQ(VideoRig::pixel(rig.vid._pages[0], x, y), pixels[y * 320 + x]) << x << "," << y;
		}
	}
}

TEST(BitmapCompiler, Errors) {
	struct Case {
		int w, h;
		int badX, badY; // a pixel with index 16, or -1
		const char *err;
	} cases[] = {
	    {320, 199, -1, -1, "the picture is 320x199, a bitmap is 320x200"},
	    {16, 16, -1, -1, "the picture is 16x16"},
	    {320, 200, 17, 3, "pixel (17, 3) has colour index 16, above 15"},
	};
	for (const Case &c : cases) {
		// Index 1 is valid everywhere, so only the size or the one bad pixel can be the reason for
		// a refusal.
		std::vector<uint8_t> pixels((size_t)c.w * c.h, 1);
		if (c.badX >= 0) {
			pixels[c.badY * c.w + c.badX] = 16;
		}
		TempFile png(".png");
		std::string err;
		// With 256 palette entries index 16 is valid in the PNG itself; it is the bitmap compiler
		// that has to turn it down.
		ASSERT_TRUE(orvkit::writeIndexedPng(png.path, c.w, c.h, pixels.data(), GREYS, 256, err)) << err;
		orvkit::CompileInput in;
		in.sourcePath = png.path;
		orvkit::BuildContext ctx;
		std::vector<uint8_t> out;
		EXPECT_FALSE(orvkit::compileBitmap(in, ctx, out, err));
		EXPECT_EQ(err.find(png.path + ": " + c.err), 0u) << err;
	}
	orvkit::CompileInput in;
	in.sourcePath = "/nonexistent/pic.png";
	orvkit::BuildContext ctx;
	std::vector<uint8_t> out;
	std::string err;
	EXPECT_FALSE(orvkit::compileBitmap(in, ctx, out, err));
	EXPECT_EQ(err.find("/nonexistent/pic.png: cannot open"), 0u) << err;
}

namespace {

// The code block after "## Example" in one of the docs.
std::string docExample(const char *doc) {
	// Reads from the source tree, so the docs have to be there when the tests run. A file that
	// cannot be opened gives an empty string, which the caller asserts against.
	FILE *fp = fopen((std::string(ORV_SOURCE_DIR) + "/docs/" + doc).c_str(), "rb");
	if (!fp) {
		return "";
	}
	std::string text;
	char buf[4096];
	size_t n;
	while ((n = fread(buf, 1, sizeof(buf), fp)) > 0) {
		text.append(buf, n);
	}
	fclose(fp);
	const size_t ex = text.find("## Example");
	// The searches may run on after a miss: looking from npos finds nothing, and npos + 4 merely
	// wraps to 3. All three results are checked before the text is cut out.
	const size_t open = text.find("```\n", ex);
	const size_t close = text.find("```", open + 4);
	if (ex == std::string::npos || open == std::string::npos || close == std::string::npos) {
		return "";
	}
	// Skips the 4 characters of the opening fence, three backquotes and the line end.
	return text.substr(open + 4, close - open - 4);
}

} // namespace

TEST(PictureDocs, ExamplesCompile) {
	std::vector<uint8_t> out;
	std::string err;
	orvkit::BuildContext ctx;
	const std::string shapes = docExample("shapes.md");
	ASSERT_FALSE(shapes.empty());
	EXPECT_TRUE(orvkit::compileShapeText(shapes, "shapes.md", "town", ctx, out, err)) << err;
	// Ties the test to the example, which has to go on defining a shape called street.
	EXPECT_EQ(ctx.symbols.count("town.street"), 1u);
	const std::string palettes = docExample("palettes.md");
	ASSERT_FALSE(palettes.empty());
	EXPECT_TRUE(orvkit::compilePaletteText(palettes, "palettes.md", out, err)) << err;
	const std::string texts = docExample("texts.md");
	ASSERT_FALSE(texts.empty());
	static TextStore store;
	char why[128] = "";
	EXPECT_TRUE(store.parse(texts.data(), (uint32)texts.size(), why, sizeof(why))) << why;
}

namespace {

// Writes one PNG chunk: length, type, data and checksum, both numbers with the high byte first.
// The length counts the data alone, while the checksum covers type and data. It has to be right,
// or a reader could refuse the chunk for that and never reach the case under test.
void putChunk(std::vector<uint8_t> &png, const char *type, const std::vector<uint8_t> &data) {
	std::vector<uint8_t> c(type, type + 4);
	c.insert(c.end(), data.begin(), data.end());
	const uint32_t crc = (uint32_t)crc32(0, c.data(), (uInt)c.size());
	for (int s = 24; s >= 0; s -= 8) {
		png.push_back((uint8_t)(data.size() >> s));
	}
	png.insert(png.end(), c.begin(), c.end());
	for (int s = 24; s >= 0; s -= 8) {
		png.push_back((uint8_t)(crc >> s));
	}
}

// A PNG of a header (1-bit palette image of w x h), a palette, the start of
// the pixel data (one empty row) and its end.
std::vector<uint8_t> headerOnlyPng(uint32_t w, uint32_t h) {
	std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
	putChunk(png, "IHDR",
	         {(uint8_t)(w >> 24), (uint8_t)(w >> 16), (uint8_t)(w >> 8), (uint8_t)w, (uint8_t)(h >> 24),
	          (uint8_t)(h >> 16), (uint8_t)(h >> 8), (uint8_t)h, 1, 3, 0, 0, 0});
	putChunk(png, "PLTE", {0, 0, 0, 255, 255, 255});
	// A row is a filter byte and then its pixels; this one has a single byte of them, far less
	// than the header promises.
	uint8_t row[2] = {0, 0}, packed[64];
	// Goes in as the room in packed and comes back from compress as the bytes used.
	uLongf packedSize = sizeof(packed);
	compress(packed, &packedSize, row, sizeof(row));
	putChunk(png, "IDAT", std::vector<uint8_t>(packed, packed + packedSize));
	putChunk(png, "IEND", {});
	return png;
}

} // namespace

TEST(PngInput, HeadersAskingForHugePicturesAreRefusedBeforeAllocating) {
	// A million pixels square passes libpng's own limits: the reader used to
	// allocate a terabyte for it and die.
	TempFile png(".png");
	const std::vector<uint8_t> bytes = headerOnlyPng(1000000, 1000000);
	// The unnamed stream is closed at the end of this statement, so the file is complete before
	// readPng opens it.
	std::ofstream(png.path, std::ios::binary).write((const char *)bytes.data(), bytes.size());
	orvkit::PngImage img;
	std::string err;
	EXPECT_FALSE(orvkit::readPng(png.path, img, err));
	EXPECT_EQ(err, png.path + ": damaged PNG data");
	// No pixel buffer may be left behind; at a byte per pixel it would take 10^12 bytes.
	EXPECT_TRUE(img.pixels.empty());
}

TEST(PngInput, MemoryAndFileReadTheSame) {
	std::vector<uint8_t> pixels(40 * 30);
	for (size_t i = 0; i < pixels.size(); ++i) {
		// Indices 0 to 6, matching the 7 palette entries below.
		pixels[i] = (uint8_t)(i % 7);
	}
	static const uint8_t rgb[7 * 3] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21};
	TempFile png(".png");
	std::string err;
	ASSERT_TRUE(orvkit::writeIndexedPng(png.path, 40, 30, pixels.data(), rgb, 7, err)) << err;
	std::ifstream f(png.path, std::ios::binary);
	// The extra parentheses keep this from being read as the declaration of a function.
	const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
	orvkit::PngImage a, b;
	ASSERT_TRUE(orvkit::readPng(png.path, a, err)) << err;
	ASSERT_TRUE(orvkit::readPngData(bytes.data(), bytes.size(), "mem.png", b, err)) << err;
	EXPECT_TRUE(a.indexed && b.indexed);
	EXPECT_EQ(a.pixels, pixels);
	EXPECT_EQ(b.pixels, pixels);
	// Exactly the 21 bytes written: the palette is not filled up to a power of two or to 256
	// entries.
	EXPECT_EQ(b.paletteRgb, std::vector<uint8_t>(rgb, rgb + sizeof(rgb)));
	// Cut anywhere, the bytes are refused with a message, never read past.
	const struct {
		// The signature is 8 bytes, so 7 is one short of it. With the 25 bytes of the header chunk
		// it ends at 33, so 40 falls inside the next chunk. The end chunk is 12 bytes, so dropping
		// 13 also takes the last checksum byte of the chunk before it.
		size_t size;
		const char *err;
	} cuts[] = {{0, "mem.png: not a PNG file"},
	            {7, "mem.png: not a PNG file"},
	            {40, "mem.png: damaged PNG data"},
	            {bytes.size() - 13, "mem.png: damaged PNG data"}};
	for (const auto &c : cuts) {
		const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + c.size);
		EXPECT_FALSE(orvkit::readPngData(cut.data(), cut.size(), "mem.png", b, err)) << c.size;
		EXPECT_EQ(err, c.err) << c.size;
	}
}

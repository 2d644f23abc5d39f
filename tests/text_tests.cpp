// SPDX-License-Identifier: MIT
// The font, the built-in text table, drawing texts, and text-table files.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "font.h"
#include "texts.h"
#include "test_support.h"
#include "util.h"
#include "video_fixture.h"

// Follows text from font bytes to painted pixels: glyph rows are checked in the font array,
// strings against isValidText, and drawn strings by reading the rig's page back. Drawing tests
// point _textTable at a local table ended by TEXT_END_ID, call drawString with colour, column,
// pixel line and id, then look at _pagePtr1. The file tests write a table into a temporary
// directory, build a VideoRig on it and learn what an id resolves to from the debug line. That
// line needs g_debugMask, which is program-wide, so it goes back to 0 after each capture.
TEST(Text, ListedGlyphsByteForByte) {
	struct Case {
		uint8 ch;
		// One byte per pixel row, top row first, with 0x80 as the leftmost pixel: the 0xFC in 'A'
		// is its crossbar, six pixels from the left edge.
		uint8 rows[8];
	} cases[] = {
	    {0x20, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
	    {0x30, {0x78, 0x84, 0x8C, 0x94, 0xA4, 0xC4, 0x78, 0x00}},
	    {0x41, {0x78, 0x84, 0x84, 0xFC, 0x84, 0x84, 0x84, 0x00}},
	    {0x51, {0x78, 0x84, 0x84, 0x84, 0x84, 0x8C, 0x7C, 0x03}},
	    {0x67, {0x00, 0x00, 0x3C, 0x44, 0x44, 0x3C, 0x04, 0x78}},
	    {0x5B, {0x3C, 0x30, 0x30, 0x30, 0x30, 0x30, 0x3C, 0x00}},
	    {0x5C, {0x3C, 0x30, 0x30, 0x30, 0x30, 0x30, 0x3C, 0x00}},
	    {0x5D, {0x3C, 0x30, 0x30, 0x30, 0x30, 0x30, 0x3C, 0x00}},
	    {0x5E, {0x3C, 0x30, 0x30, 0x30, 0x30, 0x30, 0x3C, 0x00}},
	    {0x60, {0x3C, 0x30, 0x30, 0x30, 0x30, 0x30, 0x3C, 0x00}},
	    {0x5F, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFE}},
	    {0x7B, {0x60, 0x90, 0x20, 0x40, 0xF0, 0x00, 0x00, 0x00}},
	    {0x7C, {0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0x00}},
	    {0x7D, {0x38, 0x44, 0xBA, 0xA2, 0xBA, 0x44, 0x38, 0x00}},
	    {0x7E, {0x38, 0x44, 0x82, 0x82, 0x44, 0x28, 0xEE, 0x00}},
	    {0x7F, {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA}},
	};
	for (const Case &c : cases) {
		for (int r = 0; r < 8; ++r) {
			// The font starts at the space and takes 8 bytes per glyph, so 'A' (0x41) begins at
			// byte 0x21 * 8 = 264.
			EXPECT_EQ(font[(c.ch - 0x20) * 8 + r], c.rows[r]) << "glyph 0x" << std::hex << (int)c.ch << " row " << r;
		}
	}
}

TEST(Text, GlyphsKeepTheirGaps) {
	// Bottom row clear except for descenders, rightmost column clear, and
	// every printable character other than the space visible.
	const std::string descenders = ",;gjpqy_Q";
	// The loop stops before 0x7F, because that checkerboard sets pixels in both the rightmost
	// column and the bottom row.
	for (int ch = 0x20; ch < 0x7F; ++ch) {
		const uint8 *g = font + (ch - 0x20) * 8;
		int bits = 0;
		for (int r = 0; r < 8; ++r) {
			bits |= g[r];
			// The tail of 'Q' is 0x03 in the bottom row, which reaches the rightmost column.
			if (ch != 'Q') {
				EXPECT_EQ(g[r] & 1, 0) << "glyph '" << (char)ch << "' row " << r;
			}
		}
		if (descenders.find((char)ch) == std::string::npos) {
			EXPECT_EQ(g[7], 0) << "glyph '" << (char)ch << "'";
		} else if (ch != 'Q' && ch != '_') {
			EXPECT_NE(g[7], 0) << "descender '" << (char)ch << "'";
		}
		// bits is the OR of all eight rows, so it is zero only for a wholly blank glyph.
		EXPECT_EQ(bits != 0, ch != 0x20) << "glyph '" << (char)ch << "'";
	}
}

TEST(Text, BuiltInTableIdsAndLimits) {
	// Both ends are inclusive, and the order is the row order of the table. The last range repeats
	// 0x193, so that id has two rows, 137 and 139; LookupAndDebugLine relies on the first one
	// winning.
	const int ranges[][2] = {{0x001, 0x008}, {0x00A, 0x01C}, {0x021, 0x02C}, {0x031, 0x039}, {0x03C, 0x04C},
	                         {0x12C, 0x144}, {0x15E, 0x174}, {0x181, 0x188}, {0x18B, 0x18E}, {0x258, 0x25D},
	                         {0x263, 0x265}, {0x190, 0x194}, {0x193, 0x193}};
	std::vector<int> ids;
	for (const auto &r : ranges) {
		for (int id = r[0]; id <= r[1]; ++id) {
			ids.push_back(id);
		}
	}
	// Both counts are asserted, not just expected, because the loop below indexes ids and
	// textTable up to 139.
	ASSERT_EQ(ids.size(), 140u);
	ASSERT_EQ(textTableRows, 140);
	for (int i = 0; i < 140; ++i) {
		EXPECT_EQ(textTable[i].id, ids[i]) << "row " << i;
		EXPECT_TRUE(isValidText(textTable[i].str, (uint32)strlen(textTable[i].str))) << "id 0x" << std::hex << ids[i];
	}
	// The end row is not counted in textTableRows. Searches by id stop on it, so it has to follow
	// the last real row directly.
	EXPECT_EQ(textTable[140].id, 0xFFFF);
	EXPECT_STREQ(textTable[140].str, "");
}

TEST(Text, TextLimits) {
	// The cases sit on both sides of each limit: 40 characters in a line pass and 41 fail, and the
	// count starts again after a line feed. Fourteen line feeds pass and fifteen fail. '~' is the
	// last character accepted, as 0x7F is refused.
	struct Case {
		std::string text;
		bool ok;
	} cases[] = {
	    {"A", true},
	    {"", false},
	    {std::string(40, 'x'), true},
	    {std::string(41, 'x'), false},
	    {std::string(40, 'x') + "\n" + std::string(40, 'y'), true},
	    {"a\tb", false},
	    {"a\x7F", false},
	    {"~ }", true},
	    {std::string(14, '\n') + "x", true},
	    {std::string(15, '\n') + "x", false},
	};
	for (const Case &c : cases) {
		EXPECT_EQ(isValidText(c.text.data(), (uint32)c.text.size()), c.ok) << "'" << c.text << "'";
	}
	std::string longest;
	for (int i = 0; i < 5; ++i) {
		longest += std::string(34, 'a') + "\n";
	}
	longest.resize(174, 'b'); // 5 line feeds, last line 4 characters
	EXPECT_TRUE(isValidText(longest.data(), 174));
	// The last line stays under 40 characters, so only the total, 175 against a limit of 174, can
	// make this fail.
	longest += "b";
	EXPECT_FALSE(isValidText(longest.data(), 175));
}

namespace {

// A page of colour 0 with the glyph for `ch` drawn in colour c at (col, row).
bool glyphAt(const uint8 *page, char ch, int col, int row, uint8 colour) {
	// Compares the whole 8x8 cell, clear bits included, so the page under the glyph must still be
	// colour 0. The column counts cells and the row counts pixel lines: column 3 starts at x = 24.
	const uint8 *g = font + (ch - 0x20) * 8;
	for (int r = 0; r < 8; ++r) {
		for (int b = 0; b < 8; ++b) {
			const bool set = (g[r] & (0x80 >> b)) != 0;
			if (VideoRig::pixel(page, col * 8 + b, row + r) != (set ? colour : 0)) {
				return false;
			}
		}
	}
	return true;
}

} // namespace

TEST(Text, DrawStringPlacesGlyphs) {
	VideoRig rig;
	Video &v = rig.vid;
	const TextEntry table[] = {{1, "AB\nQg"}, {2, "Hello"}, {3, "x"}, {TEXT_END_ID, ""}};
	v._textTable = table;
	uint8 *page = v._pagePtr1;
	v.drawString(7, 3, 20, 1);
	EXPECT_TRUE(glyphAt(page, 'A', 3, 20, 7));
	EXPECT_TRUE(glyphAt(page, 'B', 4, 20, 7));
	EXPECT_TRUE(glyphAt(page, 'Q', 3, 28, 7)) << "a line feed goes back to the starting column, 8 rows down";
	EXPECT_TRUE(glyphAt(page, 'g', 4, 28, 7));

	// A fresh rig, because the pixel count below covers the whole page and would include the first
	// string. Column 39 covers x = 312 to 319, so the third letter of "Hello" would start at 320.
	VideoRig rig2;
	rig2.vid._textTable = table;
	rig2.vid.drawString(2, 38, 0, 2);
	EXPECT_TRUE(glyphAt(rig2.vid._pagePtr1, 'H', 38, 0, 2));
	EXPECT_TRUE(glyphAt(rig2.vid._pagePtr1, 'e', 39, 0, 2));
	int bits = 0;
	for (int r = 0; r < 8; ++r) {
		// The two cells do not overlap, so the set bits of both glyphs add up to the exact number
		// of painted pixels.
		bits += __builtin_popcount(font[('H' - 0x20) * 8 + r]) + __builtin_popcount(font[('e' - 0x20) * 8 + r]);
	}
	EXPECT_EQ(VideoRig::countPainted(rig2.vid._pagePtr1), bits) << "only the first two characters are drawn";
}

TEST(Text, EachDrawFindsItsOwnTableRow) {
	// Ids that share a place among the rows kept from earlier draws (1 and
	// 17), a missing id between them, and another table with the same ids.
	const TextEntry first[] = {{1, "A"}, {17, "B"}, {TEXT_END_ID, ""}};
	// The ids are in reverse order with other letters, so a row position remembered from the first
	// table gives the wrong text here.
	const TextEntry second[] = {{17, "C"}, {1, "D"}, {TEXT_END_ID, ""}};
	struct Step {
		const TextEntry *table;
		uint16 id;
		char shown; // 0: nothing
	} steps[] = {{first, 1, 'A'},  {first, 17, 'B'},  {first, 33, 0},  {first, 1, 'A'},
	             {second, 1, 'D'}, {second, 17, 'C'}, {first, 17, 'B'}};
	VideoRig rig; // one for all the draws
	for (const Step &st : steps) {
		// 0xFE selects the page behind _pagePtr1. Without the clearing, glyphs of the previous
		// step would spoil both the cell comparison and the empty-page check.
		rig.vid.fillPage(0xFE, 0);
		rig.vid._textTable = st.table;
		rig.vid.drawString(5, 2, 40, st.id);
		if (st.shown) {
			EXPECT_TRUE(glyphAt(rig.vid._pagePtr1, st.shown, 2, 40, 5)) << st.id << " " << st.shown;
		} else {
			EXPECT_EQ(VideoRig::countPainted(rig.vid._pagePtr1), 0) << st.id;
		}
	}
}

TEST(Text, RowsBelow192AreNotDrawn) {
	const TextEntry table[] = {{1, "|"}, {TEXT_END_ID, ""}};
	VideoRig rig;
	rig.vid._textTable = table;
	rig.vid.drawString(9, 0, 193, 1);
	EXPECT_EQ(VideoRig::countPainted(rig.vid._pagePtr1), 0);
	rig.vid.drawString(9, 0, 192, 1);
	const VideoRig::Box b = VideoRig::paintedBox(rig.vid._pagePtr1);
	EXPECT_EQ(b.y0, 192);
	EXPECT_EQ(b.y1, 198); // the solid block's last painted row; row 199 is its empty bottom row
	EXPECT_TRUE(glyphAt(rig.vid._pagePtr1, '|', 0, 192, 9));
	rig.vid.drawGlyph('_', 1, 192, 3, rig.vid._pagePtr1);
	EXPECT_EQ(VideoRig::pixel(rig.vid._pagePtr1, 8, 199), 3);
}

TEST(Text, RedrawKeepsPageBetweenStrokes) {
	const TextEntry table[] = {{5, "0"}, {TEXT_END_ID, ""}};
	VideoRig rig;
	Video &v = rig.vid;
	v._textTable = table;
	v.fillPage(0xFE, 6);
	v.drawString(1, 10, 50, 5);
	v.drawString(12, 10, 50, 5);
	const uint8 *g = font + ('0' - 0x20) * 8;
	for (int r = 0; r < 8; ++r) {
		for (int b = 0; b < 8; ++b) {
			// Clear bits leave the background 6, and set bits replace the old colour completely:
			// mixing 1 into 12 would give 13.
			const uint8 want = (g[r] & (0x80 >> b)) ? 12 : 6;
			EXPECT_EQ(VideoRig::pixel(v._pagePtr1, 80 + b, 50 + r), want) << r << "," << b;
		}
	}
}

TEST(Text, LookupAndDebugLine) {
	struct Case {
		uint16 id;
		const char *line;
		bool draws;
	} cases[] = {
	    {0x001, "drawString(3, 1, 2, 'EMBER AND THE HOLLOW HILL')\n", true},
	    {0x100, "drawString(3, 1, 2, '')\n", false},
	    {0xFFFF, "drawString(3, 1, 2, '')\n", false},
	};
	for (const Case &c : cases) {
		VideoRig rig;
		// The debug line holds the text that was found, not the id, so an id without a row shows
		// up as an empty string.
		g_debugMask = DEBUG_VIDEO;
		testing::internal::CaptureStdout();
		rig.vid.drawString(3, 1, 2, c.id);
		const std::string out = testing::internal::GetCapturedStdout();
		g_debugMask = 0;
		EXPECT_EQ(out, c.line);
		EXPECT_EQ(VideoRig::countPainted(rig.vid._pagePtr1) > 0, c.draws) << "id " << c.id;
	}
	// For an id listed twice the first row is found.
	const TextEntry *first = 0;
	// Finds the expected row by walking from the start, independently of the lookup inside
	// drawString.
	for (const TextEntry *te = textTable; te->id != TEXT_END_ID; ++te) {
		if (te->id == 0x193) {
			first = te;
			break;
		}
	}
	ASSERT_NE(first, nullptr);
	VideoRig rig;
	g_debugMask = DEBUG_VIDEO;
	testing::internal::CaptureStdout();
	rig.vid.drawString(3, 0, 0, 0x193);
	const std::string out = testing::internal::GetCapturedStdout();
	g_debugMask = 0;
	EXPECT_EQ(out, std::string("drawString(3, 0, 0, '") + first->str + "')\n");
}

// Text-table files in a game directory.
namespace {

struct TempDir : testsupport::TempDir {
	TempDir() : testsupport::TempDir("orv-text") {}
	void write(const char *name, const std::string &data) const {
		// Binary mode keeps the line endings exactly as the case gives them, which the CRLF case
		// depends on.
		FILE *fp = fopen((path + "/" + name).c_str(), "wb");
		fwrite(data.data(), 1, data.size(), fp);
		fclose(fp);
	}
};

// Returns the line drawString prints for id, which shows the text that v's current table holds for
// it. It also draws on v's page.
std::string debugLineFor(Video &v, uint16 id) {
	g_debugMask = DEBUG_VIDEO;
	testing::internal::CaptureStdout();
	v.drawString(1, 0, 0, id);
	const std::string out = testing::internal::GetCapturedStdout();
	g_debugMask = 0;
	return out;
}

} // namespace

TEST(Text, TableFileReplacesBuiltInTable) {
	// A doubled backslash in these literals is a single one in the file, so the parser sees
	// backslash-n and turns it into a line feed. The cases also cover decimal and hexadecimal ids,
	// a tab as separator, and a repeated id, where the first row wins.
	struct Case {
		const char *name;
		std::string data;
	} cases[] = {
	    {"texts.txt", "# comment\n\n0x001 Hello there\n2 two\\nlines \\\\ ok\n0x001 shadowed\n"},
	    {"TEXTS.TXT", "0x001 Hello there\r\n2\ttwo\\nlines \\\\ ok\r\n"},
	    {"texts.txt", "0x001 Hello there\n0X2 two\\nlines \\\\ ok"}, // no final line feed
	};
	for (const Case &c : cases) {
		TempDir dir;
		dir.write(c.name, c.data);
		testsupport::captureStderr();
		// The table is loaded while the rig is constructed, so the capture has to be running
		// already.
		VideoRig rig(dir.path.c_str());
		EXPECT_EQ(testsupport::capturedStderr(), "") << c.name;
		EXPECT_EQ(debugLineFor(rig.vid, 1), "drawString(1, 0, 0, 'Hello there')\n");
		EXPECT_EQ(debugLineFor(rig.vid, 2), "drawString(1, 0, 0, 'two\nlines \\ ok')\n");
		EXPECT_EQ(debugLineFor(rig.vid, 0x15E), "drawString(1, 0, 0, '')\n") << "built-in texts are gone";
	}
}

TEST(Text, MalformedTableFileKeepsBuiltInTable) {
	struct Case {
		std::string data;
		const char *reason;
	};
	std::vector<Case> cases = {
	    {"0x001 ok\nhello world\n", "line 2: expected a text id"},
	    {"0xFFFF end\n", "line 1: expected a text id"},
	    {"0x10000 big\n", "line 1: expected a text id"},
	    {"0x001\n", "line 1: expected a blank and a text"},
	    {"0x001 \n", "line 1: text breaks the limits"},
	    // The whole first word is the id: "0x001x" is not a number.
	    {"0x001x text\n", "line 1: expected a text id"},
	    {"010 leading zero is decimal\n0x1q no\n", "line 2: expected a text id"},
	    {"+1 signed\n", "line 1: expected a text id"},
	    {"1 bad \\t escape\n", "line 1: unknown escape"},
	    {"1 trailing \\\n", "line 1: unknown escape"},
	    {"1 " + std::string(41, 'a') + "\n", "line 1: text breaks the limits"},
	    {"1 a\tb\n", "line 1: text breaks the limits"},
	    {"1 caf\xC3\xA9\n", "line 1: text breaks the limits"},
	    {"# only a comment\n", "holds no texts"},
	    {"", "holds no texts"},
	};
	{
		std::string many;
		for (int i = 0; i < 513; ++i) {
			many += std::to_string(i + 1) + " t\n";
		}
		cases.push_back({many, "line 513: more than 512 texts"});
	}
	{
		std::string big;
		// Each text is 4 * 30 letters plus 3 line feeds, 123 characters, within the limits for one
		// text. 400 of them make 49200, over 49152, while the row count stays below 512.
		for (int i = 0; i < 400; ++i) {
			big += std::to_string(i + 1) + " " + std::string(30, 'a') + "\\n" + std::string(30, 'b') + "\\n" +
			       std::string(30, 'c') + "\\n" + std::string(30, 'd') + "\n";
		}
		cases.push_back({big, "exceed 49152 characters"});
	}
	// One byte over the limit. The content is a single comment, so a file of allowed size would be
	// reported as holding no texts instead.
	cases.push_back({std::string(128 * 1024 + 1, '#'), "is larger than 131072 bytes"});
	for (const Case &c : cases) {
		TempDir dir;
		dir.write("texts.txt", c.data);
		testsupport::captureStderr();
		VideoRig rig(dir.path.c_str());
		const std::string err = testsupport::capturedStderr();
		EXPECT_NE(err.find("WARNING: Video::loadTextTable() '" + dir.path + "/texts.txt'"), std::string::npos) << err;
		EXPECT_NE(err.find(c.reason), std::string::npos) << c.reason << " / " << err;
		EXPECT_NE(err.find("using the built-in texts!"), std::string::npos) << err;
		// Compares pointers: the built-in table itself must be in use, not a partly filled one.
		EXPECT_EQ(rig.vid._textTable, textTable);
		EXPECT_EQ(debugLineFor(rig.vid, 1), "drawString(1, 0, 0, 'EMBER AND THE HOLLOW HILL')\n");
	}
}

// The built-in table carries the demo game's own texts at those of its
// fixed ids that the demo uses, so these read right even from a game
// directory without its text-table file; the demo's texts at other ids come
// from that file alone (the table keeps its fixed rows).
TEST(Text, BuiltInTableHoldsTheDemoTexts) {
	std::ifstream f(std::string(ORV_SOURCE_DIR) + "/demo/texts.txt", std::ios::binary);
	ASSERT_TRUE(f.good());
	const std::string data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
	static TextStore store;
	char err[128];
	ASSERT_TRUE(store.parse(data.data(), (uint32)data.size(), err, sizeof(err))) << err;
	ASSERT_GT(store._numRows, 0u);
	uint32 shared = 0, fileOnly = 0;
	for (uint32 i = 0; i < store._numRows; ++i) {
		const TextEntry &demo = store._rows[i];
		const TextEntry *builtIn = textTable;
		while (builtIn->id != TEXT_END_ID && builtIn->id != demo.id) {
			++builtIn;
		}
		if (builtIn->id == TEXT_END_ID) {
			// Ids found only in the demo file have no built-in row to compare with; they are just
			// counted.
			++fileOnly;
			continue;
		}
		EXPECT_STREQ(builtIn->str, demo.str) << "id 0x" << std::hex << demo.id;
		++shared;
	}
	// Both kinds are there: the title's texts at fixed ids, the later
	// screens' beyond them.
	EXPECT_GT(shared, 0u);
	EXPECT_GT(fileOnly, 0u);
}

// SPDX-License-Identifier: MIT
// The bytecode assembler and disassembler: encodings, round trips, errors,
// build symbols and the two orvkit subcommands.
#include "bytecode.h"
#include "commands.h"
#include "compilers.h"
#include "gamedir.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// Bytes come out as two upper-case digits joined by one space, with no space at either end, so {0,
// 1} gives "00 01" and an empty vector gives "". The expected strings in the tests below must be
// written in just this form, because they are compared as text.
std::string hexBytes(const std::vector<uint8_t> &v) {
	std::string s;
	// Room for a space, two digits and the terminating zero, which is the longest piece one byte
	// can give.
	char buf[4];
	for (size_t i = 0; i < v.size(); ++i) {
		snprintf(buf, sizeof(buf), "%s%02X", i ? " " : "", v[i]);
		s += buf;
	}
	return s;
}

// Fixes the source name as "t.asm", which is why the expected messages below begin with "t.asm:"
// and a line number. The null argument is the label map, which these tests do not ask for.
bool assemble(const std::string &src, std::vector<uint8_t> &out, std::string &err,
              const std::map<std::string, long> &symbols = {}) {
	return orvkit::assembleBytecode(src, "t.asm", symbols, out, nullptr, err);
}

// Disassembles and reassembles `code`; returns the reassembled bytes.
std::vector<uint8_t> roundTrip(const std::vector<uint8_t> &code, std::string &listing, std::string &err) {
	listing = orvkit::disassembleBytecode(code.data(), code.size());
	std::vector<uint8_t> again;
	// Clearing the result drops whatever was assembled before the failure, so a comparison with
	// non-empty input code fails. The caller prints err and the listing to show which line did not
	// assemble.
	if (!assemble(listing, again, err)) {
		again.clear();
	}
	return again;
}

// One statement and the bytes it must give.
struct EncodingCase {
	// A value may carry the prefix w: to force the word form where a shorter one would be picked:
	// "jge v1, w:5" stores 00 05, not the single byte 05.
	const char *source;
	// In the format of hexBytes, opcode first. Words are stored high byte first, so -2 is FF FE.
	const char *bytes;
};

// In a drawing opcode from 0x40 to 0x7F, bits 0x30 give the form of x (0x00 word, 0x10 variable,
// 0x20 byte, 0x30 byte plus 256), bits 0x0C that of y (0x00 word, 0x04 variable, 0x08 byte) and
// bits 0x03 the zoom (0 none, 1 variable, 2 byte, 3 for draw2). So "draw 1, 300, 10, v5" is 0x40 +
// 0x30 + 0x08 + 0x01 = 0x79, and x is stored as 300 - 256 = 0x2C. The short form instead keeps a
// 15-bit shape offset in the opcode itself: 0x0110 becomes 81 10.
const EncodingCase kEncodings[] = {
    {"seti v1, -2", "00 01 FF FE"},
    {"seti v0x3C, 0xFFFE", "00 3C FF FE"},
    {"mov VAR_MUSIC_MARK, v255", "01 F4 FF"},
    {"add v1, v2", "02 01 02"},
    {"addi VAR_DISPLAY_DELAY, 1", "03 FF 00 01"},
    {"call 0x1234", "04 12 34"},
    {"ret", "05"},
    {"yield", "06"},
    {"jmp 7", "07 00 07"},
    {"setthread 63, 0x100", "08 3F 01 00"},
    {"djnz v9, 3", "09 09 00 03"},
    {"jeq v1, 255, 0x10", "0A 00 01 FF 00 10"},
    {"jne v1, 256, 0x10", "0A 41 01 01 00 00 10"},
    {"jgt v1, -1, 0x10", "0A 42 01 FF FF 00 10"},
    {"jge v1, w:5, 0x10", "0A 43 01 00 05 00 10"},
    {"jlt v1, v2, 0x10", "0A 84 01 02 00 10"},
    {"jle v1, VAR_INPUT_MASK, 0x10", "0A 85 01 FE 00 10"},
    {"jcond 0xC6, v1, v2, 0x10", "0A C6 01 02 00 10"},
    {"jcond 0x4A, v1, -3, 0x10", "0A 4A 01 FF FD 00 10"},
    {"jcond 7, v1, 200, 0x10", "0A 07 01 C8 00 10"},
    {"palette 7", "0B 07 00"},
    {"palette 7, 0x99", "0B 07 99"},
    {"resumethreads 1, 5", "0C 01 05 00"},
    {"pausethreads 1, 5", "0C 01 05 01"},
    {"removethreads 1, 5", "0C 01 05 02"},
    {"resetthreads 5, 0x45, 9", "0C 05 45 09"},
    {"selectpage 0xFE", "0D FE"},
    {"fillpage 1, 15", "0E 01 0F"},
    {"copypage 0x80, 2", "0F 80 02"},
    {"display 0xFF", "10 FF"},
    {"halt", "11"},
    {"text 0x12C, 3, 100, 15", "12 01 2C 03 64 0F"},
    {"sub v1, v2", "13 01 02"},
    {"andi v1, 0xFF00", "14 01 FF 00"},
    {"ori v1, -1", "15 01 FF FF"},
    {"shl v1, 16", "16 01 00 10"},
    {"shr v1, 3", "17 01 00 03"},
    {"sound 0x5B, 1, 64, 1", "18 00 5B 01 40 01"},
    {"load 16001", "19 3E 81"},
    {"music 0x07, 0, 2", "1A 00 07 00 00 02"},
    // The short drawing form.
    {"draw.s 0x0110, 10, 255", "81 10 0A FF"},
    {"draw.s 0x7FFF, 0, 0", "FF FF 00 00"},
    // Every x form, y form and zoom form of the second drawing form.
    {"draw 0x1234, -5, w:300", "40 12 34 FF FB 01 2C"},
    {"draw 1, w:10, v2", "44 00 01 00 0A 02"},
    {"draw 1, 600, 20", "48 00 01 02 58 14"},
    {"draw 1, v3, -1", "50 00 01 03 FF FF"},
    {"draw 1, v3, v4", "54 00 01 03 04"},
    {"draw 1, v3, 199", "58 00 01 03 C7"},
    {"draw 1, 255, w:0", "60 00 01 FF 00 00"},
    {"draw 1, 0, v4", "64 00 01 00 04"},
    {"draw 1, 100, 100", "68 00 01 64 64"},
    {"draw 1, 256, w:7", "70 00 01 00 00 07"},
    {"draw 1, 511, v4", "74 00 01 FF 04"},
    {"draw 1, 300, 10", "78 00 01 2C 0A"},
    {"draw 1, 300, 10, v5", "79 00 01 2C 0A 05"},
    {"draw 1, 300, 10, 128", "7A 00 01 2C 0A 80"},
    {"draw2 1, 300, 10", "7B 00 01 2C 0A"},
    {"draw 1, -5, w:300, v5", "41 00 01 FF FB 01 2C 05"},
    {"draw2 0xFFFF, w:1, w:2", "43 FF FF 00 01 00 02"},
    // The raw form, for the opcodes whose ignored bit 0x04 is set with 0x08.
    {"drawop 0x7F, 4, 255, 3", "7F 00 04 FF 03"},
    {"drawop 0x4E, 4, 2, 3, 64", "4E 00 04 00 02 03 40"},
    {"drawop 0x5D, 4, v1, 3, v2", "5D 00 04 01 03 02"},
    // Raw data.
    {".byte 1, 0xFF, -1, 'A'", "01 FF FF 41"},
    {".word 1, -2, 0xBEEF", "00 01 FF FE BE EF"},
};

// Each row is checked in both directions: the source must give the listed bytes, and the
// disassembly of those bytes must assemble to them again. The listing's text is not compared with
// the source, since the disassembler may spell an operand differently, such as v0x01 for v1.
TEST(Assembler, EncodingsAndTheirRoundTrip) {
	for (const EncodingCase &c : kEncodings) {
		std::vector<uint8_t> out;
		std::string err;
		// An ASSERT ends the whole test at the first row that does not assemble, while the EXPECT
		// lines below let the remaining rows run. The row's source is streamed into the message
		// because the loop gives no other hint of which row failed.
		ASSERT_TRUE(assemble(c.source, out, err)) << c.source << ": " << err;
		EXPECT_EQ(c.bytes, hexBytes(out)) << c.source;
		std::string listing;
		std::vector<uint8_t> again = roundTrip(out, listing, err);
		EXPECT_EQ(hexBytes(out), hexBytes(again)) << c.source << "\n" << listing << err;
	}
}

TEST(Assembler, DisassemblyIsReadable) {
	std::vector<uint8_t> out;
	std::string err;
	// The sizes are 4 + 4 + 6 + 6 + 1 + 1 + 3 = 25 bytes, which gives the positions in the
	// right-hand column. The jgt takes 6 because 0 fits the byte form, and the draw takes 6
	// because its x, y and zoom need one byte each.
	ASSERT_TRUE(assemble("start: seti VAR_DISPLAY_DELAY, 5\nloop: addi v0x10, -1\n"
	                     "jgt v0x10, 0, loop\ndraw 0x20, 300, v1, 128\n.byte 0x1B\nyield\njmp start\n",
	                     out, err))
	    << err;
	std::string listing = orvkit::disassembleBytecode(out.data(), out.size());
	// The names start and loop are not in the bytecode, so the listing makes labels from
	// positions, and just for the two positions that are jumped to. Variable 0xFF gets its name
	// back, while 0x1B is no instruction and comes out as a .byte line.
	EXPECT_EQ("; orvkit disasm: 25 bytes\n"
	          "L_0000:\n"
	          "        seti VAR_DISPLAY_DELAY, 5               ; 0000\n"
	          "L_0004:\n"
	          "        addi v0x10, -1                          ; 0004\n"
	          "        jgt v0x10, 0, L_0004                    ; 0008\n"
	          "        draw 0x0020, 300, v0x01, 128            ; 000E\n"
	          "        .byte 0x1B                              ; 0014\n"
	          "        yield                                   ; 0015\n"
	          "        jmp L_0000                              ; 0016\n",
	          listing);
}

TEST(Assembler, ProgramsRoundTrip) {
	// These programs have no expected bytes; what counts is that the listing assembles to the same
	// code. In the second one, position 1 lies inside the four-byte seti, so no line of the
	// listing starts there to carry a label and the target must stay a number. In the fourth, 0x00
	// is the opcode of seti, but two of its four bytes are absent.
	const char *programs[] = {
	    // Labels, forward and backward, on their own lines and before statements.
	    "a: b: jmp c\nc:\n  call a ; comment\n  # another comment\nd: setthread 3, d\n djnz v1, a\n",
	    // A jump into the middle of an instruction keeps its number.
	    "seti v1, 5\njmp 1\n",
	    // A target past the end of the bytecode.
	    "jmp 0xFFFF\ncall 0x8000\n",
	    // An instruction cut short at the end comes out as bytes.
	    "yield\n.byte 0x00, 0x01\n",
	    // Opcodes that do not decode, between instructions.
	    "yield\n.byte 0x1B, 0x20, 0x3F\nhalt\n",
	    // Every drawing variant at once.
	    ("draw.s 0, 0, 0\ndraw 1, 2, 3\ndraw 1, 2, 3, 4\ndraw 1, 2, 3, v4\ndraw2 1, 2, 3\n"
	     "draw 1, w:2, w:3\ndraw 1, 300, w:3, v1\ndraw 1, v1, v2\ndrawop 0x6C, 1, 2, 3\n"),
	};
	for (const char *p : programs) {
		std::vector<uint8_t> out;
		std::string err;
		ASSERT_TRUE(assemble(p, out, err)) << p << ": " << err;
		std::string listing;
		std::vector<uint8_t> again = roundTrip(out, listing, err);
		EXPECT_EQ(hexBytes(out), hexBytes(again)) << p << "\n" << listing << err;
	}
}

// Random streams of valid instructions, and random bytes, survive a
// disassembly and reassembly unchanged.
TEST(Assembler, RandomStreamsRoundTrip) {
	// The fixed seed gives the same streams on every run, so a failure can be repeated.
	std::mt19937 rng(12345);
	auto byte = [&rng]() { return static_cast<uint8_t>(rng() & 0xFF); };
	for (int iter = 0; iter < 400; ++iter) {
		std::vector<uint8_t> code;
		// Every fourth stream is plain noise, which also brings in undecodable opcodes and
		// instructions cut off at the end. The other three are built from whole instructions.
		const bool rawBytes = (iter % 4) == 3;
		const int n = 1 + static_cast<int>(rng() % 40);
		for (int i = 0; i < n; ++i) {
			if (rawBytes) {
				code.push_back(byte());
				continue;
			}
			uint8_t op;
			// Opcodes 0x1B to 0x3F do not decode, so they are drawn again. What remains is 0x00 to
			// 0x1A and the two drawing ranges from 0x40 up.
			do {
				op = byte();
			} while (op > 0x1A && op < 0x40);
			// Eight bytes hold the longest instruction: a draw with word x, word y and a zoom is 1
			// + 2 + 2 + 2 + 1.
			uint8_t tmp[8] = {op};
			for (int k = 1; k < 8; ++k) {
				tmp[k] = byte();
			}
			// The size can depend on operand bytes as well as on the opcode, as with the
			// comparison byte of the conditional jumps. The buffer is therefore filled before the
			// size is asked for.
			size_t len = orvkit::bytecodeInstructionSize(tmp, sizeof(tmp));
			ASSERT_GT(len, 0u) << "opcode " << int(op);
			// Targets near the stream now and then, so that labels show up.
			if ((op == 0x07 || op == 0x04) && (rng() & 1)) {
				// Sets the high byte of the target to zero and the low byte to 0..63. Doing this
				// after len was taken is fine, because call and jmp are three bytes long whatever
				// their target is.
				tmp[1] = 0;
				tmp[2] = static_cast<uint8_t>(rng() % 64);
			}
			// Copies len bytes and drops the random rest, so that the next instruction starts
			// right behind this one.
			code.insert(code.end(), tmp, tmp + len);
		}
		std::string listing, err;
		std::vector<uint8_t> again = roundTrip(code, listing, err);
		ASSERT_EQ(hexBytes(code), hexBytes(again)) << listing << err;
	}
}

// The example program of the syntax guide assembles (with the build symbol it
// names) and survives a disassembly.
TEST(Assembler, GuideExampleAssembles) {
	std::vector<uint8_t> bytes;
	std::string err;
	ASSERT_TRUE(orvkit::readFileBytes(std::string(ORV_SOURCE_DIR) + "/docs/assembly.md", bytes, err)) << err;
	const std::string text(bytes.begin(), bytes.end());
	// The search goes heading first, then opening fence, then closing fence, so that an asm block
	// earlier in the guide is not taken by mistake.
	const size_t ex = text.find("## Example");
	ASSERT_NE(std::string::npos, ex);
	const std::string fence = "```asm file=intro.asm\n";
	const size_t b = text.find(fence, ex);
	ASSERT_NE(std::string::npos, b);
	// Starts behind the opening fence, since a search from b would find the three backquotes of
	// that fence itself.
	const size_t e = text.find("```", b + fence.size());
	ASSERT_NE(std::string::npos, e);
	const std::string src = text.substr(b + fence.size(), e - b - fence.size());
	std::vector<uint8_t> out;
	ASSERT_TRUE(assemble(src, out, err, {{"sprites.hero", 0x10}})) << err << "\n" << src;
	// Keeps the test from passing on next to nothing: an example cut down to a line or two would
	// still survive the round trip.
	EXPECT_GT(out.size(), 40u);
	std::string listing;
	EXPECT_EQ(hexBytes(out), hexBytes(roundTrip(out, listing, err))) << listing << err;
}

TEST(Assembler, NamesConstantsAndExpressions) {
	// "sprites" is also the beginning of "sprites.hero", so a dotted name has to be looked up
	// whole: the first must give 23 and the second 0x120.
	std::map<std::string, long> symbols = {{"sprites", 23}, {"sprites.hero", 0x120}, {"intro.start", 4}};
	std::vector<uint8_t> out;
	std::string err;
	ASSERT_TRUE(assemble(".equ BLACK, 0\n.equ TWO, BLACK + 2\n.define x, v0x10\n"
	                     "seti x, TWO - 3\n"
	                     "draw sprites.hero + 4, x, 'A'\n"
	                     "sound sprites, 1, 64, 0\n"
	                     "setthread 1, intro.start\n"
	                     "jmp here - 1\nhere: .word here\n",
	                     out, err, symbols))
	    << err;
	// TWO - 3 is 2 - 3 = -1, stored as FF FF. sprites.hero + 4 is 0x124, and 'A' fits a byte,
	// which with the variable x gives opcode 0x58. The first four instructions take 4 + 5 + 6 + 4
	// bytes and the jmp three more, so here is 22 = 0x16 and the jump goes to 0x15.
	EXPECT_EQ("00 10 FF FF "
	          "58 01 24 10 41 "
	          "18 00 17 01 40 00 "
	          "08 01 00 04 "
	          "07 00 15 00 16",
	          hexBytes(out));
}

TEST(Assembler, ForwardLabelInAWidthChoiceTakesTheWord) {
	std::vector<uint8_t> out;
	std::string err;
	// The position of later is not yet known when the size of jeq has to be chosen, so the
	// comparison value gets the word form, marked by 0x40, although 7 would fit a byte. The
	// instruction is then 7 bytes long, which puts halt at 7; with a byte it would have been 6.
	ASSERT_TRUE(assemble("jeq v1, later, later\nlater: halt\n", out, err)) << err;
	EXPECT_EQ("0A 40 01 00 07 00 07 11", hexBytes(out));
}

TEST(Assembler, ErrorsNameTheLineAndTheFault) {
	struct Row {
		const char *source;
		const char *message;
	};
	const Row rows[] = {
	    {"yield\njpm 3", "t.asm:2: unknown mnemonic 'jpm'"},
	    {"mov v1", "t.asm:1: 'mov' takes 2 operands, found 1"},
	    {"ret v1", "t.asm:1: 'ret' takes 0 operands, found 1"},
	    {"seti v256, 1", "t.asm:1: bad variable 'v256' (v0..v255)"},
	    {"seti 5, 1", "t.asm:1: expected a variable, found '5'"},
	    {"fillpage 300, 1", "t.asm:1: value 300 does not fit a byte"},
	    {"seti v1, 70000", "t.asm:1: value 70000 does not fit a word"},
	    {"\n\njmp nowhere", "t.asm:3: undefined name 'nowhere'"},
	    {"a: yield\na: yield", "t.asm:2: name 'a' defined twice"},
	    {"jmp -1", "t.asm:1: position -1 is not 0..0xFFFF"},
	    {"draw.s 0x8000, 0, 0", "t.asm:1: shape offset 32768 is not 0..0x7FFF for draw.s"},
	    {"draw.s 0, -1, 0", "t.asm:1: coordinate -1 is not 0..255 for draw.s"},
	    {"drawop 0x80, 0, 0, 0", "t.asm:1: drawing opcode 128 is not 0x40..0x7F"},
	    {"drawop 0x42, 0, 0, 0", "t.asm:1: 'drawop' takes 5 operands, found 4"},
	    {"drawop 0x50, 0, 5, 0", "t.asm:1: expected a variable, found '5'"},
	    {"jcond x, v1, 0, 0\n", "t.asm:1: 'x' must be defined above this line"},
	    {"jcond 0, v1, 300, 0", "t.asm:1: value 300 is not 0..255 for a byte comparison"},
	    {".equ A, B\n", "t.asm:1: 'B' must be defined above this line"},
	    {"seti v1, 1 +", "t.asm:1: bad expression '1 +'"},
	    {"seti v1, 0x1G", "t.asm:1: bad number '0x1G'"},
	    {"seti v1, 1e3", "t.asm:1: bad number '1e3'"},
	    {"seti v1,, 2", "t.asm:1: empty operand"},
	    {".byte", "t.asm:1: '.byte' needs at least one value"},
	    {"draw 0, 1, 2, 3, 4", "t.asm:1: 'draw' takes 3 to 4 operands, found 5"},
	};
	for (const Row &r : rows) {
		std::vector<uint8_t> out;
		std::string err;
		EXPECT_FALSE(assemble(r.source, out, err)) << r.source;
		EXPECT_EQ(r.message, err) << r.source;
	}
	// More than a 16-bit position can address.
	std::string big;
	for (int i = 0; i < 0x10001; ++i) {
		big += "yield\n";
	}
	std::vector<uint8_t> out;
	std::string err;
	EXPECT_FALSE(assemble(big, out, err));
	EXPECT_EQ("t.asm:65537: bytecode longer than 65536 bytes", err);
}

using testsupport::TempDir;

// The error text is dropped; callers assert on the result, which is enough to stop a test whose
// input file could not be written.
bool writeText(const std::string &path, const std::string &text) {
	std::string err;
	return orvkit::writeFileBytes(path, std::vector<uint8_t>(text.begin(), text.end()), err);
}

TEST(Assembler, CompileAssemblyExportsLabels) {
	TempDir dir;
	const std::string src = dir.path + "/intro.asm";
	ASSERT_TRUE(writeText(src, "start: draw sprites.hero, 1, 2\nloop: yield\njmp loop\n"));
	orvkit::BuildContext ctx;
	// The same map serves both ways: the source reads sprites.hero from it, and the labels of the
	// compiled entry are added to it.
	ctx.symbols["sprites.hero"] = 0x10;
	orvkit::CompileInput in;
	// Labels are exported under this name and a dot, so start becomes intro.start. Error messages
	// use sourcePath instead.
	in.entryName = "intro";
	in.sourcePath = src;
	std::vector<uint8_t> out;
	std::string err;
	ASSERT_TRUE(orvkit::compileAssembly(in, ctx, out, err)) << err;
	// The draw has a byte x and a byte y, so it takes opcode 0x68 and 5 bytes. That puts yield,
	// and with it the label loop, at 5, the target of the jmp.
	EXPECT_EQ("68 00 10 01 02 06 07 00 05", hexBytes(out));
	EXPECT_EQ(0, ctx.symbols["intro.start"]);
	EXPECT_EQ(5, ctx.symbols["intro.loop"]);
	// The same file and context are used again, now with an undefined name. The leading empty line
	// shows that the message carries the real line, 2.
	ASSERT_TRUE(writeText(src, "\nseti v1, nothing\n"));
	EXPECT_FALSE(orvkit::compileAssembly(in, ctx, out, err));
	EXPECT_EQ(src + ":2: undefined name 'nothing'", err);
}

// .include reads another file where it stands, relative to the including
// file, nested; its labels, constants and names are the includer's, and its
// faults name its own file and line.
TEST(Assembler, IncludeReadsSharedFiles) {
	TempDir dir;
	std::filesystem::create_directories(dir.path + "/lib");
	ASSERT_TRUE(writeText(dir.path + "/lib/consts.inc", ".equ RED, 9\n.define x, v0x10\n"));
	// "consts.inc" is named without a directory and lies in lib, beside this file and not beside
	// main.asm. It is found only if the path is taken from the file that holds the .include.
	ASSERT_TRUE(writeText(dir.path + "/lib/tick.inc",
	                      "; the shared routine\n.include \"consts.inc\"\ntick: addi x, RED\n        ret\n"));
	const std::string src = dir.path + "/main.asm";
	// The include stands in the middle: start calls a label that comes later from the included
	// file, and the line after it uses a variable name and a constant defined two files down.
	ASSERT_TRUE(writeText(src, "start: call tick\n        jmp start\n.include \"lib/tick.inc\"\nafter: seti x, RED\n"));
	orvkit::BuildContext ctx;
	orvkit::CompileInput in;
	in.entryName = "main";
	in.sourcePath = src;
	std::vector<uint8_t> out;
	std::string err;
	ASSERT_TRUE(orvkit::compileAssembly(in, ctx, out, err)) << err;
	// call and jmp take 3 bytes each, so tick is at 6. Its addi (4 bytes) and ret (1 byte) follow,
	// which puts after at 11.
	EXPECT_EQ("04 00 06 07 00 00 03 10 00 09 05 00 10 00 09", hexBytes(out));
	EXPECT_EQ(6, ctx.symbols["main.tick"]);
	EXPECT_EQ(11, ctx.symbols["main.after"]);

	const struct {
		const char *main;
		const char *inc;
		// A std::string because one row builds its message from the temporary directory at run
		// time. The directory itself is put in front where the message is compared.
		std::string message; // after the directory
	} faults[] = {
	    {"yield\n.include \"bad.inc\"\n", "yield\n\njpm 1\n", "/bad.inc:3: unknown mnemonic 'jpm'"},
	    {".include \"none.inc\"\n", "", "/main.asm:1: cannot read included file '" + dir.path + "/none.inc'"},
	    {".include bad.inc\n", "", "/main.asm:1: '.include' takes a file name in double quotes"},
	    {"\n.include \"bad.inc\"\n", ".include \"bad.inc\"\n", "/bad.inc:1: includes nested more than 16 deep"},
	    {"tick: yield\n.include \"bad.inc\"\n", "tick: ret\n", "/bad.inc:1: name 'tick' defined twice"},
	};
	// Both files are rewritten for each row, so nothing of the row before is left in them. In the
	// fourth row bad.inc includes itself, and the limit on nesting is what ends the reading.
	for (const auto &f : faults) {
		ASSERT_TRUE(writeText(src, f.main));
		ASSERT_TRUE(writeText(dir.path + "/bad.inc", f.inc));
		EXPECT_FALSE(orvkit::compileAssembly(in, ctx, out, err)) << f.main;
		EXPECT_EQ(dir.path + f.message, err) << f.main;
	}
}

// A label starting with @ belongs to the label above it: routines may use
// the same local names, and they are not exported to the build.
TEST(Assembler, LocalLabelsBelongToTheirRoutine) {
	TempDir dir;
	const std::string src = dir.path + "/two.asm";
	ASSERT_TRUE(writeText(src, "first: jeq v1, 0, @done\n        addi v1, -1\n@done: ret\n"
	                           "second: jeq v2, 0, @done\n@loop: djnz v2, @loop\n@done: ret\n"
	                           "        jmp first@done\n"));
	orvkit::BuildContext ctx;
	orvkit::CompileInput in;
	in.entryName = "two";
	in.sourcePath = src;
	std::vector<uint8_t> out;
	std::string err;
	ASSERT_TRUE(orvkit::compileAssembly(in, ctx, out, err)) << err;
	// In the first routine jeq takes 6 bytes and addi 4, so its @done is at 0x0A and second starts
	// at 0x0B. There jeq takes 6 again, which puts @loop at 0x11, and djnz takes 4, which puts
	// that @done at 0x15. The last jmp reaches the first @done from outside through its full name,
	// first@done.
	EXPECT_EQ("0A 00 01 00 00 0A 03 01 FF FF 05 "
	          "0A 00 02 00 00 15 09 02 00 11 05 "
	          "07 00 0A",
	          hexBytes(out));
	EXPECT_EQ(11, ctx.symbols["two.second"]);
	// count looks without inserting. Reading with [] would create the entry whose absence is being
	// checked.
	EXPECT_EQ(0u, ctx.symbols.count("two.second@done"));
	// In the second row the label b comes before @x, so that label is b@x, while the jmp above it
	// looks for a@x. A local name does not reach past the next ordinary label.
	const struct {
		const char *source;
		const char *message;
	} faults[] = {
	    {"a: yield\n@x: yield\n@x: yield\n", ":3: name 'a@x' defined twice"},
	    {"a: jmp @x\nb: @x: yield\n", ":1: undefined name 'a@x'"},
	};
	for (const auto &f : faults) {
		ASSERT_TRUE(writeText(src, f.source));
		EXPECT_FALSE(orvkit::compileAssembly(in, ctx, out, err)) << f.source;
		EXPECT_EQ(src + f.message, err) << f.source;
	}
}

// Macros: a body with parameters (\NAME) and a count that makes each use's
// labels its own (\@); faults in an expansion name the line of the use.
TEST(Assembler, MacrosExpandWhereTheyAreUsed) {
	const std::string defs = ".macro bump V, BY\n        addi \\V, \\BY\n.endm\n"
	                         ".macro wait N\n        seti v1, \\N\n@w\\@:   yield\n        djnz v1, @w\\@\n.ENDM\n";
	std::vector<uint8_t> out;
	std::string err;
	ASSERT_TRUE(assemble(defs + "start:  bump v2, 3\n        WAIT 5\n        wait 7\n        jmp start\n", out, err))
	    << err;
	// bump takes 0 to 3. The first wait puts its yield at 8 and the second at 0x11, and each djnz
	// goes back to its own. Both uses stand under the label start, so without the count both would
	// define start@w and the second would be refused as defined twice.
	EXPECT_EQ("03 02 00 03 "
	          "00 01 00 05 06 09 01 00 08 "
	          "00 01 00 07 06 09 01 00 11 "
	          "07 00 00",
	          hexBytes(out));
	// A macro with an empty body expands to nothing, wherever it is used.
	ASSERT_TRUE(assemble(".macro none\n.endm\nnone\n        yield\n        none\n", out, err)) << err;
	EXPECT_EQ("06", hexBytes(out));
	const struct {
		std::string source;
		const char *message;
	} faults[] = {
	    {defs + "\n\nbump v1\n", "t.asm:11: macro 'bump' takes 2 arguments, found 1"},
	    {defs + "bump v1, nowhere\n", "t.asm:9: undefined name 'nowhere'"},
	    {".macro m\n        seti \\X, 1\n.endm\nm\n", "t.asm:4: macro 'm' has no parameter 'X'"},
	    {".macro m\n        yield\n", "t.asm:1: '.macro' without '.endm'"},
	    {".macro m\n.endm\n.macro M\n.endm\n", "t.asm:3: macro 'm' defined twice"},
	    {".macro 9x\n.endm\n", "t.asm:1: bad macro name '9x'"},
	    {".macro m\n        m\n.endm\nm\n", "t.asm:4: macros used within macros more than 16 deep"},
	};
	for (const auto &f : faults) {
		EXPECT_FALSE(assemble(f.source, out, err)) << f.source;
		EXPECT_EQ(f.message, err) << f.source;
	}
}

// The check of variables shared by threads: a variable that one thread
// still needs after a yield and another thread writes is warned about, at
// the write; scratch use within one slice, thread 0's set-up before its
// first yield and variables named by .shared are not.
TEST(Assembler, WarnsOfAVariableTwoThreadsShareOverAYield) {
	// Thread 0 starts threads 1 (count) and 2 (blink); `n` is thread 1's
	// counter, kept from slice to slice.
	const std::string head = ".define n, v0x10\n.define tmp, v0x11\n"
	                         "start:  seti n, 0\n" // 3: set-up, alone
	                         "        setthread 1, count\n"
	                         "        setthread 2, blink\n"
	                         "idle:   yield\n"
	                         "        jmp idle\n"
	                         "count:  seti tmp, 1\n" // 8: scratch, within the slice
	                         "        add n, tmp\n"  // 9: n is read next slice
	                         "        yield\n"
	                         "        jmp count\n";
	const struct {
		const char *what;
		std::string source;
		std::string warning; // "" for none
	} cases[] = {
	    {"another thread writes the counter", head + "blink:  seti n, 5\n        yield\n        jmp blink\n",
	     "t.asm:12: warning: 'n' (v0x10) is written by the thread at 'blink', while the thread at 'count' keeps "
	     "it over a yield (.shared says that is meant)"},
	    {"through a routine it calls",
	     head + "blink:  call reset\n        yield\n        jmp blink\nreset:  seti n, 0\n        ret\n",
	     "t.asm:15: warning: 'n' (v0x10) is written by the thread at 'blink', while the thread at 'count' keeps "
	     "it over a yield (.shared says that is meant)"},
	    {"scratch used within a slice",
	     head + "blink:  seti tmp, 3\n        addi tmp, 1\n        yield\n        jmp blink\n", ""},
	    {"shared on purpose", ".shared v0x10\n" + head + "blink:  seti n, 5\n        yield\n        jmp blink\n", ""},
	    {"a single thread", "loop: addi v1, 1\n        yield\n        jmp loop\n", ""},
	};
	for (const auto &c : cases) {
		std::vector<uint8_t> out;
		std::map<std::string, long> labels;
		orvkit::AssemblyDebug debug;
		std::string err;
		// A warning does not make assembly fail: the call returns true and the text is left in
		// debug.warnings.
		ASSERT_TRUE(orvkit::assembleBytecode(c.source, "t.asm", {}, out, &labels, &debug, err))
		    << c.what << ": " << err;
		if (c.warning.empty()) {
			EXPECT_TRUE(debug.warnings.empty()) << c.what << ": " << (debug.warnings.empty() ? "" : debug.warnings[0]);
		} else {
			// The size is asserted before the first element is read, since indexing an empty
			// vector is undefined.
			ASSERT_EQ(debug.warnings.size(), 1u) << c.what;
			EXPECT_EQ(debug.warnings[0], c.warning) << c.what;
		}
	}
	std::vector<uint8_t> out;
	orvkit::AssemblyDebug debug;
	std::string err;
	// The operand of .shared is checked like that of an instruction, so a plain number is an error
	// and not a warning.
	EXPECT_FALSE(orvkit::assembleBytecode(".shared 5\n", "t.asm", {}, out, nullptr, &debug, err));
	EXPECT_EQ("t.asm:1: expected a variable, found '5'", err);
}

// The arguments are taken by value, so the command gets writable strings that live until it
// returns. They start with the first real argument, with no program or subcommand name in front,
// and no null pointer ends the array, so the count is what bounds it.
int run(int (*cmd)(int, char **), std::vector<std::string> args) {
	std::vector<char *> argv;
	for (std::string &a : args) {
		argv.push_back(&a[0]);
	}
	return cmd(static_cast<int>(argv.size()), argv.data());
}

TEST(Assembler, SubcommandsExitCodes) {
	TempDir dir;
	const std::string src = dir.path + "/a.asm", bin = dir.path + "/a.bin", bad = dir.path + "/bad.asm";
	ASSERT_TRUE(writeText(src, "l: seti v1, 2\njmp l\n"));
	ASSERT_TRUE(writeText(bad, "frob\n"));
	::testing::internal::CaptureStdout();
	// Both streams are held back, because usage goes to standard output and error messages to
	// standard error, and the two are checked separately below.
	testsupport::captureStderr();
	EXPECT_EQ(0, run(orvkit::cmdAsm, {"--help"}));
	// The exit codes told apart here are 2 for a wrong number of arguments, 1 for a source that is
	// missing or does not assemble, and 0 for success or --help.
	EXPECT_EQ(2, run(orvkit::cmdAsm, {src}));
	EXPECT_EQ(1, run(orvkit::cmdAsm, {bad, bin}));
	EXPECT_EQ(1, run(orvkit::cmdAsm, {dir.path + "/missing.asm", bin}));
	// This call writes a.bin, which the disassembly at the end of the test reads.
	EXPECT_EQ(0, run(orvkit::cmdAsm, {src, bin}));
	EXPECT_EQ(0, run(orvkit::cmdDisasm, {"--help"}));
	EXPECT_EQ(2, run(orvkit::cmdDisasm, {}));
	EXPECT_EQ(1, run(orvkit::cmdDisasm, {dir.path + "/missing.bin"}));
	std::string usage = ::testing::internal::GetCapturedStdout();
	std::string errors = testsupport::capturedStderr();
	EXPECT_NE(std::string::npos, usage.find("Usage: orvkit asm SRC OUT"));
	EXPECT_NE(std::string::npos, usage.find("Usage: orvkit disasm IN"));
	EXPECT_NE(std::string::npos, errors.find("bad.asm:1: unknown mnemonic 'frob'"));
	::testing::internal::CaptureStdout();
	// Captured anew, so that listing holds the output of this one command without the usage texts.
	EXPECT_EQ(0, run(orvkit::cmdDisasm, {bin}));
	std::string listing = ::testing::internal::GetCapturedStdout();
	EXPECT_NE(std::string::npos, listing.find("jmp L_0000"));
	std::vector<uint8_t> code;
	std::string err;
	ASSERT_TRUE(orvkit::readFileBytes(bin, code, err)) << err;
	// seti takes 4 bytes and jmp 3, and the label l is position 0, which is why the listing above
	// shows L_0000.
	EXPECT_EQ("00 01 00 02 07 00 00", hexBytes(code));
}

} // namespace

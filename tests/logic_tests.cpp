// SPDX-License-Identifier: MIT
// The script machine: instructions, scheduler, frame pacing and input mapping.
// Bytecode fixtures are assembled in the tests; most run on a machine wired to
// the headless platform with the part's segments set directly, the last ones
// on a whole game directory written by the test.
#include "bytecode.h"
#include "child_process.h"
#include "game.h"
#include "gamedir.h"
#include "headlessstub.h"
#include "logic.h"
#include "mixer.h"
#include "resource.h"
#include "sfxplayer.h"
#include "shapes.h"
#include "test_support.h"
#include "util.h"
#include "video.h"

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using ::testing::ExitedWithCode;
using ::testing::HasSubstr;

// Assembles with an empty symbol table, so a program can use just the names it defines itself and
// those the assembler knows. A failed EXPECT does not stop the test: the caller then goes on with
// whatever output there is, and the assembler's message is in the log.
std::vector<uint8> assemble(const std::string &src) {
	std::vector<uint8> out;
	std::string err;
	std::map<std::string, long> noSymbols;
	EXPECT_TRUE(orvkit::assembleBytecode(src, "test.asm", noSymbols, out, nullptr, err)) << err;
	return out;
}

// Shape counterpart of assemble. The build context is local, so nothing carries over from one call
// to the next.
std::vector<uint8> compileShapes(const std::string &src) {
	orvkit::BuildContext ctx;
	std::vector<uint8> out;
	std::string err;
	EXPECT_TRUE(orvkit::compileShapeText(src, "test.shp", "s", ctx, out, err)) << err;
	return out;
}

// A machine on the headless platform whose current part is set up by hand:
// startPart with the current part id keeps the segments given here.
template <class Stub> struct BasicRig {
	Stub stub;
	Resource res;
	Video vid;
	Mixer mix;
	SfxPlayer sfx;
	Logic logic;
	std::vector<uint8> code;
	std::vector<uint8> shapes;
	std::vector<uint8> shapes2;

	BasicRig()
	    : res(&vid, "/nonexistent/orv-logic-test"), vid(&res, &stub), mix(&stub), sfx(&mix, &res, &stub),
	      logic(&mix, &res, &sfx, &vid, &stub) {
		stub.init("test");
		vid.init();
		mix.init();
		sfx.init();
		logic.init();
		g_lastFrameTime = 0;
	}
	~BasicRig() {
		sfx.free();
		mix.free();
		stub.destroy();
	}

	// The program is kept in the member, not in a local, because the resource object stores a bare
	// pointer to it. Fill shapes and shapes2 before this call, as their addresses are taken here
	// too.
	void load(const std::string &src, uint16 part = 16002) {
		code = assemble(src);
		loadBytes(part);
	}
	// For tests that build or patch the code bytes themselves. The part id is set before startPart
	// so that the id asked for is already the current one; otherwise the segments given here would
	// not be kept.
	void loadBytes(uint16 part = 16002) {
		res._currentPartId = part;
		res._partBytecode = code.data();
		res._partBytecodeSize = (uint32)code.size();
		// A null pointer stands for a missing segment. It is chosen explicitly because data() of
		// an empty vector need not be null.
		res._partShapes = shapes.empty() ? nullptr : shapes.data();
		res._partShapesSize = (uint32)shapes.size();
		res._partShapes2 = shapes2.empty() ? nullptr : shapes2.data();
		res._partShapes2Size = (uint32)shapes2.size();
		logic.startPart(part);
	}
	// One frame as the game loop runs it, without the quick keys.
	void frame() {
		// The order is part of what is tested: requests posted in the previous frame take effect
		// first, then the input variables are written, and then the threads run and see both.
		logic.setupThreads();
		logic.inp_updatePlayerVars();
		logic.runScripts();
	}
	// Reads as signed 16 bits, so expected values above 0x7FFF must be written as negatives or
	// cast.
	int16 var(int i) const {
		return logic._scriptVars[i];
	}
};
using Rig = BasicRig<HeadlessStub>;

// ---------------------------------------------------------------------------
// Instructions

// Each case runs one slice of thread 0 and then checks one variable.
struct VarCase {
	const char *name;
	// Has to reach a halt within its first slice, since the test also checks that thread 0 has
	// ended.
	const char *program;
	int var;
	int16 expected;
};

// Arithmetic wraps at 16 bits: 0x7FFF + 0x7FFF is 0xFFFE, read as -2. Right shifts fill with
// zeros, so -2 (0xFFFE) shifted by 1 is 0x7FFF. Counts of 16 and more must give 0; C++ leaves a
// shift by 0xFFFF undefined, so that has to be handled on purpose. djnz decrements first and jumps
// if the result is not 0: 1 falls through with 0, while 0 becomes -1 and jumps.
const VarCase kVarCases[] = {
    {"movConst word is signed", "seti v1, 0xFFFE\nhalt", 1, -2},
    {"mov copies", "seti v2, -7\nmov v1, v2\nhalt", 1, -7},
    {"addConst wraps", "seti v1, 0x7FFF\naddi v1, 1\nhalt", 1, -32768},
    {"addConst negative", "seti v1, 5\naddi v1, -6\nhalt", 1, -1},
    {"add wraps", "seti v1, 0x7FFF\nseti v2, 0x7FFF\nadd v1, v2\nhalt", 1, -2},
    {"sub wraps", "seti v1, -32768\nseti v2, 1\nsub v1, v2\nhalt", 1, 32767},
    {"and", "seti v1, 0x1234\nandi v1, 0x0FF0\nhalt", 1, 0x0230},
    {"or", "seti v1, 0x1200\nori v1, 0x8034\nhalt", 1, (int16)0x9234},
    {"shl loses high bits", "seti v1, 0x4000\nshl v1, 2\nhalt", 1, 0},
    {"shl into sign bit", "seti v1, 1\nshl v1, 15\nhalt", 1, -32768},
    {"shl by 16", "seti v1, 1\nshl v1, 16\nhalt", 1, 0},
    {"shl by 0xFFFF", "seti v1, 1\nshl v1, 0xFFFF\nhalt", 1, 0},
    {"shr is unsigned", "seti v1, -2\nshr v1, 1\nhalt", 1, 0x7FFF},
    {"shr by 15 of negative", "seti v1, -1\nshr v1, 15\nhalt", 1, 1},
    {"shr by 16", "seti v1, -1\nshr v1, 16\nhalt", 1, 0},
    {"shr by 0 keeps", "seti v1, -5\nshr v1, 0\nhalt", 1, -5},
    {"jnz at 1 falls through", "seti v1, 1\ndjnz v1, out\nseti v2, 2\nhalt\nout: seti v2, 1\nhalt", 2, 2},
    {"jnz at 1 leaves 0", "seti v1, 1\ndjnz v1, out\nout: halt", 1, 0},
    {"jnz at 0 jumps", "seti v1, 0\ndjnz v1, out\nseti v2, 2\nhalt\nout: seti v2, 1\nhalt", 2, 1},
    {"jnz at 0 leaves -1", "seti v1, 0\ndjnz v1, out\nout: halt", 1, -1},
    {"jnz at -32768 wraps", "seti v1, -32768\ndjnz v1, out\nout: halt", 1, 32767},
    {"call and ret", "call sub\nseti v2, 9\nhalt\nsub: seti v1, 4\nret", 2, 9},
    {"variables indexed by a full byte", "seti v0xEE, 3\nmov v1, v0xEE\nhalt", 1, 3},
    {"display clears 0xF7", "seti v0xF7, 5\ndisplay 0\nhalt", 0xF7, 0},
};

TEST(Logic, InstructionCases) {
	for (const VarCase &c : kVarCases) {
		Rig rig;
		// Keeps the row with a display from waiting for its frame time.
		rig.logic._fastMode = 1;
		rig.load(c.program);
		rig.frame();
		EXPECT_EQ(c.expected, rig.var(c.var)) << c.name;
		// A halt clears the thread's position. A slice that ended on a yield would leave an
		// address here, even if the variable happened to be right.
		EXPECT_EQ(THREAD_INACTIVE, rig.logic._threadPos[0][0]) << c.name << ": the slice did not end on halt";
	}
}

// Condition codes 0..5 (=, !=, >, >=, <, <=) with the three operand widths.
// The first value is -1 throughout; 'T' marks a taken jump.
TEST(Logic, ConditionalJumpCodesAndWidths) {
	struct Row {
		const char *operandForm;
		const char *setup;
		const char *second;
		// Upper bits of the condition byte, which choose the second operand: 0x80 a variable, 0x40
		// a signed word, neither an unsigned byte. The condition code is or-ed into the low bits,
		// so 0x43 is "at least" against a word.
		uint8 formBits;
		const char *taken; // by condition code 0..5
	};
	// Reading a row: against the byte 255 the value -1 is unequal, less and less-or-equal, hence
	// FTFFTT. Against the word 0xFFFE, which is -2, it is unequal, greater and greater-or-equal,
	// hence FTTTFF.
	const Row rows[] = {
	    {"byte 255 is unsigned", "", "255", 0x00, "FTFFTT"},
	    {"word 0xFFFE is signed", "", "0xFFFE", 0x40, "FTTTFF"},
	    {"variable holding -1", "seti v2, -1\n", "v2", 0x80, "TFFTFT"},
	    {"variable holding -32768", "seti v2, -32768\n", "v2", 0x80, "FTTTFF"},
	};
	for (const Row &r : rows) {
		for (int code = 0; code < 6; ++code) {
			char cond[8];
			snprintf(cond, sizeof(cond), "0x%02X", r.formBits | code);
			// Both paths write v3, 1 when the jump is taken and 2 when it is not, so a program
			// that broke off early leaves 0 and fails either way.
			std::string src = std::string("seti v1, -1\n") + r.setup + "jcond " + cond + ", v1, " + r.second +
			                  ", yes\nseti v3, 2\nhalt\nyes: seti v3, 1\nhalt\n";
			Rig rig;
			rig.load(src);
			rig.frame();
			const int16 expected = r.taken[code] == 'T' ? 1 : 2;
			EXPECT_EQ(expected, rig.var(3)) << r.operandForm << ", condition " << code;
		}
	}
}

TEST(Logic, ConditionalJumpCodes6And7WarnAndFallThrough) {
	for (int code = 6; code <= 7; ++code) {
		char src[160];
		snprintf(src, sizeof(src), "jcond %d, v1, 0, yes\nseti v3, 2\nhalt\nyes: seti v3, 1\nhalt\n", code);
		Rig rig;
		rig.load(src);
		testsupport::captureStderr();
		rig.frame();
		std::string err = testsupport::capturedStderr();
		// The value 2 comes from the instruction right behind the jump, so the bad code was
		// treated as "not taken" and its operands were still read in full.
		EXPECT_EQ(2, rig.var(3)) << code;
		char want[80];
		snprintf(want, sizeof(want), "WARNING: Logic::op_condJmp() invalid condition %d!\n", code);
		EXPECT_EQ(want, err);
	}
}

TEST(Logic, ChangePaletteTakesTheFirstByte) {
	Rig rig;
	rig.load("palette 7, 0x99\nhalt");
	rig.frame();
	// The two operands form one word, 0x0799, and its high byte is the palette number. The change
	// is still pending because the program has no display.
	EXPECT_EQ(7, rig.vid._pendingPalette);
}

TEST(Logic, DebugLinesOfTheScriptChannel) {
	Rig rig;
	// Offsets behind the expected lines: seti takes 4 bytes and the word comparison 7, so "next"
	// is at 0x0B; resetthreads takes 4 and yield 1, so the slice ends at 0x10. The jump leads to
	// the instruction that follows anyway, and so it is the op_jmp line that shows it was taken.
	rig.load("seti v0x10, -3\njeq v0x10, w:0xFFFD, next\nnext: resetthreads 1, 2, 1\nyield");
	g_debugMask = DEBUG_SCRIPT;
	::testing::internal::CaptureStdout();
	rig.frame();
	std::string out = ::testing::internal::GetCapturedStdout();
	// The mask is global, so it is cleared before the comparison and later tests run without trace
	// output.
	g_debugMask = 0;
	EXPECT_EQ("Logic::runScripts() i=0x00 n=0x00 *p=0x00\n"
	          "Logic::op_movConst(0x10, -3)\n"
	          "Logic::op_condJmp(64, 0xFFFFFFFD, 0xFFFFFFFD)\n"
	          "Logic::op_jmp(0x0B)\n"
	          "Logic::op_resetScript(1, 2, 1)\n"
	          "Logic::op_break()\n"
	          "Logic::runScripts() i=0x00 pos=0x10\n",
	          out);
}

// The trace line of each instruction, and the operands the sound instructions
// hand on (the sound commands trace what they receive on DEBUG_SOUND).
TEST(Logic, TraceLineOfEveryInstruction) {
	struct Row {
		const char *program;
		const char *lines;
	};
	// The numbers are what the machine decoded, not what the source spells: "palette 7, 0x99"
	// shows as 1945, which is 0x0799, and the condition byte 0x83 as 131. Jump targets are byte
	// offsets: call takes 3 bytes and halt 1, so "s" is at 4.
	const Row rows[] = {
	    {"seti v0xA0, 0x8000", "Logic::op_movConst(0xA0, -32768)\n"},
	    {"mov v1, v0xFE", "Logic::op_mov(0x01, 0xFE)\n"},
	    {"add v2, v3", "Logic::op_add(0x02, 0x03)\n"},
	    {"addi v4, -5", "Logic::op_addConst(0x04, -5)\n"},
	    {"call s\nhalt\ns: ret", "Logic::op_call(0x4)\nLogic::op_ret()\n"},
	    {"jmp n\nn: halt", "Logic::op_jmp(0x03)\n"},
	    {"setthread 9, 0x1234", "Logic::op_setScriptSlot(0x9, 0x1234)\n"},
	    {"djnz v5, n\nn: halt", "Logic::op_jnz(0x05)\nLogic::op_jmp(0x04)\n"},
	    {"jcond 0x83, v6, v6, n\nn: halt", "Logic::op_condJmp(131, 0x00, 0x00)\nLogic::op_jmp(0x06)\n"},
	    {"palette 7, 0x99", "Logic::op_changePalette(1945)\n"},
	    {"resetthreads 3, 0x47, 2", "Logic::op_resetScript(3, 71, 2)\n"},
	    {"selectpage 2", "Logic::op_selectPage(2)\n"},
	    {"fillpage 1, 9", "Logic::op_fillPage(1, 9)\n"},
	    {"copypage 0, 3", "Logic::op_copyPage(0, 3)\n"},
	    {"display 0", "Logic::op_updateDisplay(0)\n"},
	    {"text 0x2A, 4, 60, 15", "Logic::op_drawString(0x02A, 4, 60, 15)\n"},
	    {"sub v7, v8", "Logic::op_sub(0x07, 0x08)\n"},
	    {"andi v9, 0xFFF0", "Logic::op_and(0x09, 65520)\n"},
	    {"ori v9, 0x8000", "Logic::op_or(0x09, 32768)\n"},
	    {"shl v9, 3", "Logic::op_shl(0x09, 3)\n"},
	    {"shr v9, 17", "Logic::op_shr(0x09, 17)\n"},
	    {"sound 0x5B, 3, 200, 5", "Logic::op_playSound(0x5B, 3, 200, 5)\nsnd_playSound(0x5B, 3, 200, 5)\n"},
	    {"load 0", "Logic::op_updateMemList(0)\n"},
	    {"music 0, 300, 7", "Logic::op_playMusic(0x0, 300, 7)\nsnd_playMusic(0x0, 300, 7)\n"},
	    {"music 0x1234, 0, 9", "Logic::op_playMusic(0x1234, 0, 9)\nsnd_playMusic(0x1234, 0, 9)\n"},
	};
	for (const Row &r : rows) {
		Rig rig;
		rig.logic._fastMode = 1;
		rig.load(std::string(r.program) + "\nhalt");
		// Switched on after load, so that whatever starting the part prints stays out of the
		// captured text.
		g_debugMask = DEBUG_SCRIPT | DEBUG_SOUND;
		::testing::internal::CaptureStdout();
		// Captured just to keep warnings out of the test log; the text is thrown away after the
		// frame.
		testsupport::captureStderr();
		rig.frame();
		std::string out = ::testing::internal::GetCapturedStdout();
		testsupport::capturedStderr();
		g_debugMask = 0;
		// Between the thread's first line and the halt.
		size_t b = out.find('\n');
		size_t e = out.find("Logic::op_halt()\n");
		ASSERT_NE(std::string::npos, b) << r.program;
		// Cuts off the thread's opening line and everything from the first halt on. If no halt was
		// traced, the rest of the output is kept, so the comparison shows what happened instead.
		std::string body = out.substr(b + 1, e == std::string::npos ? std::string::npos : e - b - 1);
		// Lines of other units (the music player's own trace) are not ours.
		std::string mine;
		for (size_t p = 0; p < body.size();) {
			size_t nl = body.find('\n', p);
			std::string line = body.substr(p, nl - p + 1);
			// Sound lines are kept beside the machine's own because they show that the operands
			// arrived in the right order at the sound commands.
			if (line.rfind("Logic::", 0) == 0 || line.rfind("snd_", 0) == 0) {
				mine += line;
			}
			p = nl + 1;
		}
		EXPECT_EQ(r.lines, mine) << r.program;
	}
}

TEST(Logic, ResetScriptMasksTheLastThread) {
	Rig rig;
	// 0x45 is 69; its low six bits give 5, so the range is 5 to 5 and one thread gets a pause
	// request. Without the mask the range would run past the table.
	rig.load("resetthreads 5, 0x45, 1\nyield");
	rig.frame();
	for (int i = 0; i < VM_NUM_THREADS; ++i) {
		EXPECT_EQ(i == 5 ? 1 : 0, rig.logic._threadPaused[1][i]) << i;
	}
}

TEST(Logic, ResetScriptWithReversedRangeWarnsAndSkipsItsOperands) {
	Rig rig;
	// A first thread past the table (70) is a reversed range too.
	rig.load("resetthreads 10, 3, 2\nresetthreads 70, 63, 2\nseti v1, 1\nhalt");
	testsupport::captureStderr();
	rig.frame();
	std::string err = testsupport::capturedStderr();
	// The last thread is masked to at most 63 but the first is not: if 70 were masked to 6, the
	// range 6 to 63 would be valid and there would be no second warning.
	EXPECT_EQ("WARNING: Logic::op_resetScript() ec=0x880 (n < 0)!\n"
	          "WARNING: Logic::op_resetScript() ec=0x880 (n < 0)!\n",
	          err);
	// Reached only if both refused instructions still stepped over their three operand bytes.
	EXPECT_EQ(1, rig.var(1));
	// Type 2 asks for removal, so a range that was wrongly accepted would show up in this request
	// row.
	for (int i = 0; i < VM_NUM_THREADS; ++i) {
		EXPECT_EQ(THREAD_INACTIVE, rig.logic._threadPos[1][i]) << i;
	}
}

TEST(Logic, SetScriptSlotPastTheTableWarnsAndDoesNothing) {
	Rig rig;
	// 64 is the first number past a table that runs from 0 to 63, and 255 is the largest the
	// operand byte can hold.
	rig.load("setthread 64, 0\nsetthread 255, 0\nseti v1, 1\nhalt");
	testsupport::captureStderr();
	rig.frame();
	std::string err = testsupport::capturedStderr();
	EXPECT_EQ("WARNING: Logic::op_setScriptSlot() ec=0x881 bad thread 64!\n"
	          "WARNING: Logic::op_setScriptSlot() ec=0x881 bad thread 255!\n",
	          err);
	// Shows that the program went on after the warnings, with the thread number and the address of
	// both refused instructions consumed.
	EXPECT_EQ(1, rig.var(1));
	for (int i = 0; i < VM_NUM_THREADS; ++i) {
		EXPECT_EQ(THREAD_INACTIVE, rig.logic._threadPos[1][i]) << i;
	}
}

TEST(Logic, AddConstSoundHackAtItsOneOffset) {
	// addi at 0x6D47 in part 16006 warns before adding; the same instruction
	// elsewhere or in another part does not.
	for (uint16 part : {(uint16)16006, (uint16)16005}) {
		Rig rig;
		// The image is a jump at offset 0, zero bytes up to 0x6D47 and the addi exactly there. The
		// jump skips the padding, so it is not executed. The tail has no labels, so it can be
		// assembled on its own and placed at that offset.
		rig.code = assemble("jmp 0x6D47");
		rig.code.resize(0x6D47, 0);
		std::vector<uint8> tail = assemble("addi v1, 3\nhalt");
		rig.code.insert(rig.code.end(), tail.begin(), tail.end());
		rig.loadBytes(part);
		g_debugMask = DEBUG_SOUND | DEBUG_SCRIPT;
		::testing::internal::CaptureStdout();
		testsupport::captureStderr();
		rig.frame();
		std::string err = testsupport::capturedStderr();
		std::string out = ::testing::internal::GetCapturedStdout();
		g_debugMask = 0;
		// The addition happens in both parts; the extra sound comes on top of it and does not
		// replace it.
		EXPECT_EQ(3, rig.var(1));
		if (part == 16006) {
			EXPECT_THAT(err, HasSubstr("WARNING: Logic::op_addConst() hack for non-stop looping gun sound bug!\n"));
			// The sound comes before the instruction reads its operands.
			EXPECT_THAT(out, HasSubstr("Logic::op_jmp(0x6D47)\nsnd_playSound(0x5B, 1, 64, 1)\n"
			                           "Logic::op_addConst(0x01, 3)\n"));
		} else {
			EXPECT_EQ("", err);
			EXPECT_THAT(out, ::testing::Not(HasSubstr("snd_playSound")));
		}
	}
}

// ---------------------------------------------------------------------------
// Fatal bytecode faults

TEST(LogicDeathTest, SixtyFourNestedCallsWorkTheSixtyFifthEnds) {
	// Each level calls the next: depth 64 reaches the end and unwinds.
	const char *deep = "seti v1, 64\ncall down\nseti v2, 1\nhalt\n"
	                   "down: djnz v1, deeper\nret\ndeeper: call down\nret\n";
	{
		// With v1 at 64 the first call enters "down", and each decrement that leaves a nonzero
		// value makes one more call. The 64th decrement gives 0 at depth 64 and the returns unwind
		// from there. Starting at 65 asks for one more level.
		Rig rig;
		rig.load(deep);
		rig.frame();
		EXPECT_EQ(1, rig.var(2));
	}
	// The block runs in a child process, which is expected to end with status 255. The Rig is
	// therefore built inside the block, and nothing that happens to it reaches this process.
	EXPECT_EXIT(
	    {
		    Rig rig;
		    rig.load("seti v1, 65\ncall down\nhalt\ndown: djnz v1, deeper\nret\ndeeper: call down\nret\n");
		    rig.frame();
	    },
	    ExitedWithCode(255), HasSubstr("ERROR: Logic::op_call() ec=0x8F stack overflow!\n"));
}

// Two ways to an empty call stack: a ret with no call before it, and a call whose slice ended
// before the ret. In the second case the first frame stops at the yield inside "sub" and the
// second frame meets the ret with nothing to return to.
TEST(LogicDeathTest, ReturnWithEmptyStackEnds) {
	EXPECT_EXIT(
	    {
		    Rig rig;
		    rig.load("ret");
		    rig.frame();
	    },
	    ExitedWithCode(255), HasSubstr("ERROR: Logic::op_ret() ec=0x8F stack underflow!\n"));
	// A return position does not survive a yield.
	EXPECT_EXIT(
	    {
		    Rig rig;
		    rig.load("call sub\nhalt\nsub: yield\nret");
		    rig.frame();
		    rig.frame();
	    },
	    ExitedWithCode(255), HasSubstr("ERROR: Logic::op_ret() ec=0x8F stack underflow!\n"));
}

// 0x3F is the value just below the drawing forms, which begin at 0x40, so the two programs probe
// both sides of the unused range. The second one also shows that a valid instruction ahead of the
// bad byte makes no difference.
TEST(LogicDeathTest, InvalidOpcodeEnds) {
	EXPECT_EXIT(
	    {
		    Rig rig;
		    rig.load(".byte 0x1B");
		    rig.frame();
	    },
	    ExitedWithCode(255), HasSubstr("ERROR: Logic::executeScript() ec=0xFFF invalid opcode=0x1B!\n"));
	EXPECT_EXIT(
	    {
		    Rig rig;
		    rig.load("seti v1, 1\n.byte 0x3F");
		    rig.frame();
	    },
	    ExitedWithCode(255), HasSubstr("ERROR: Logic::executeScript() ec=0xFFF invalid opcode=0x3F!\n"));
}

TEST(LogicDeathTest, PositionsOutsideTheBytecodeEnd) {
	struct Row {
		const char *what;
		const char *program;
		const char *message;
	};
	// Two different faults: 0xFFD is a position outside the code, and 0xFFE an instruction that
	// starts inside but whose operands do not fit. The length depends on the form: a comparison
	// with a byte takes 6 bytes and one with a word 7, so the six bytes given here are one short
	// for form 0x40.
	const Row rows[] = {
	    {"jump past the end", "jmp 0x100", "ec=0xFFD position 0x100 outside the bytecode (0x3 bytes)"},
	    {"call past the end", "call 0x8000", "ec=0xFFD position 0x8000 outside the bytecode (0x3 bytes)"},
	    {"running off the end", "seti v1, 1", "ec=0xFFD position 0x4 outside the bytecode (0x4 bytes)"},
	    {"thread started past the end", "setthread 1, 0x40\nyield\njmp 0",
	     "ec=0xFFD position 0x40 outside the bytecode (0x8 bytes)"},
	    {"operands past the end", "yield\n.byte 0x00, 0x01, 0x02",
	     "ec=0xFFE opcode=0x0 at 0x1 runs past the end of the bytecode"},
	    {"word comparison cut short", "yield\n.byte 0x0A, 0x40, 0x01, 0x00, 0x00, 0x00",
	     "ec=0xFFE opcode=0xA at 0x1 runs past the end of the bytecode"},
	    {"drawing form cut short", "yield\n.byte 0x40, 0x00, 0x00, 0x00, 0x00, 0x00",
	     "ec=0xFFE opcode=0x40 at 0x1 runs past the end of the bytecode"},
	};
	for (const Row &r : rows) {
		// Several frames are run because some faults come late: the programs with a yield hit
		// theirs in the second frame, once the thread they started is live or thread 0 goes on
		// behind the yield.
		EXPECT_EXIT(
		    {
			    Rig rig;
			    rig.load(r.program);
			    rig.frame();
			    rig.frame();
			    rig.frame();
		    },
		    ExitedWithCode(255), HasSubstr(std::string("ERROR: Logic::executeScript() ") + r.message + "!\n"))
		    << r.what;
	}
}

// ---------------------------------------------------------------------------
// Drawing forms

// Every row draws once and then runs "seti v1, 7", which only lands if the
// drawing form consumed exactly its operands.
TEST(Logic, DrawingFormOperandDecoding) {
	struct Row {
		const char *program;
		const char *line;
		// Which shape segment must be selected after the draw: 1 for the second one, 0 for the
		// first.
		uint8 useShapes2;
	};
	// In the short form the offset is the low 15 bits doubled, so 0x0110 gives 0x220 under opcode
	// 0x81. A y above 199 is cut to 199 and the excess moves to x: 10, 255 becomes 10 + 56 = 66,
	// 199. In the long form the doubling wraps at 16 bits, 0x8001 giving 0x2, and opcode 0x7F adds
	// 256 to its x byte, 255 giving 511.
	const Row rows[] = {
	    {"draw.s 0x0110, 10, 20", "vid_opcd_0x80 : opcode=0x81 off=0x220 x=10 y=20", 0},
	    {"draw.s 0, 10, 255", "vid_opcd_0x80 : opcode=0x80 off=0x0 x=66 y=199", 0},
	    {"draw.s 0, 250, 200", "vid_opcd_0x80 : opcode=0x80 off=0x0 x=251 y=199", 0},
	    {"draw.s 0x7FFF, 0, 199", "vid_opcd_0x80 : opcode=0xFF off=0xFFFE x=0 y=199", 0},
	    {"draw 0x8001, w:-20, w:300", "vid_opcd_0x40 : off=0x2 x=-20 y=300", 0},
	    {"draw 4, v5, v6", "vid_opcd_0x40 : off=0x8 x=-9 y=44", 0},
	    {"draw 4, 200, 250", "vid_opcd_0x40 : off=0x8 x=200 y=250", 0},
	    {"draw 4, 300, 10", "vid_opcd_0x40 : off=0x8 x=300 y=10", 0},
	    {"draw 4, 300, 10, 128", "vid_opcd_0x40 : off=0x8 x=300 y=10", 0},
	    {"draw 4, 300, 10, v5", "vid_opcd_0x40 : off=0x8 x=300 y=10", 0},
	    {"draw2 4, 511, 0", "vid_opcd_0x40 : off=0x8 x=511 y=0", 1},
	    {"drawop 0x7F, 4, 255, 3", "vid_opcd_0x40 : off=0x8 x=511 y=3", 1},
	    {"drawop 0x40, 4, 1, 2", "vid_opcd_0x40 : off=0x8 x=1 y=2", 0},
	    // 0x08 set: y is a byte and 0x04 is ignored.
	    {"drawop 0x4C, 4, -1, 250", "vid_opcd_0x40 : off=0x8 x=-1 y=250", 0},
	};
	for (const Row &r : rows) {
		Rig rig;
		// No shape data: the renderer warns and draws nothing, whatever the offset.
		rig.load(std::string("seti v5, -9\nseti v6, 44\nyield\n") + r.program + "\nseti v1, 7\nhalt");
		rig.logic._fastMode = 1;
		// Runs up to the yield, so v5 and v6 hold -9 and 44 before the drawing instruction reads
		// them. The trace is switched on afterwards and covers just the frame that draws.
		rig.frame();
		g_debugMask = DEBUG_VIDEO;
		::testing::internal::CaptureStdout();
		testsupport::captureStderr();
		rig.frame();
		std::string out = ::testing::internal::GetCapturedStdout();
		testsupport::capturedStderr();
		g_debugMask = 0;
		EXPECT_EQ(std::string(r.line) + "\n", out) << r.program;
		EXPECT_EQ(7, rig.var(1)) << r.program;
		EXPECT_EQ(r.useShapes2, rig.res._useShapes2) << r.program;
	}
}

// The zoom operand and the choice of shape data reach the renderer: the
// painted box of a 16-pixel square at each zoom and from each segment.
TEST(Logic, DrawingFormZoomAndShapeData) {
	struct Row {
		const char *program;
		int width;
	};
	// Zoom 64 is life size and also what applies when no zoom is given. The width scales with zoom
	// / 64: 128 turns 16 pixels into 32, and 32 turns them into 8.
	const Row rows[] = {
	    {"draw.s 0, 160, 100", 16},
	    {"draw 0, 160, 100", 16},
	    {"draw 0, 160, 100, 128", 32},
	    {"draw 0, 160, 100, 32", 8},
	    {"seti v9, 128\ndraw 0, 160, 100, v9", 32},
	    {"draw2 0, 160, 100", 40},
	};
	for (const Row &r : rows) {
		Rig rig;
		// The two segments hold squares of clearly different widths at the same offset, 0, so the
		// measured width tells which segment was read.
		rig.shapes = compileShapes("polygon sq 3\n0,0 15,0 15,16 0,16\nend\n");
		rig.shapes2 = compileShapes("polygon wide 3\n0,0 39,0 39,16 0,16\nend\n");
		rig.load(std::string("selectpage 0\nfillpage 0, 0\n") + r.program + "\nhalt");
		rig.frame();
		const uint8 *page = rig.vid.getPagePtr(0);
		// Starting values for an empty box. If nothing is drawn the width comes out as -320, which
		// no row accepts.
		int x0 = 320, x1 = -1;
		for (int y = 0; y < 200; ++y) {
			for (int x = 0; x < 320; ++x) {
				// A row is 160 bytes with two pixels in each byte, the even x in the high half: x
				// = 161 is the low half of byte 80.
				uint8 b = page[y * 160 + x / 2];
				uint8 c = (x & 1) ? (b & 0x0F) : (b >> 4);
				if (c) {
					x0 = std::min(x0, x);
					x1 = std::max(x1, x);
				}
			}
		}
		// One pixel of tolerance, as the test is about zoom and segment and not about how the
		// edges are rounded.
		EXPECT_NEAR(r.width, x1 - x0 + 1, 1) << r.program;
	}
}

// ---------------------------------------------------------------------------
// Scheduler

TEST(Logic, StartPartLeavesOnlyThreadZeroLive) {
	Rig rig;
	rig.load("yield");
	// Dirties what startPart has to reset: a variable, a pending request and a pause in both rows.
	// Row 0 is the current state and row 1 holds the requests for the next frame.
	rig.logic._scriptVars[0xE4] = 0;
	rig.logic._threadPos[1][3] = 9;
	rig.logic._threadPaused[0][4] = 1;
	rig.logic._threadPaused[1][5] = 1;
	// Uses the id that load already made current, so the code segment stays in place.
	rig.logic.startPart(16002);
	EXPECT_EQ(0, rig.logic._threadPos[0][0]);
	for (int i = 0; i < VM_NUM_THREADS; ++i) {
		if (i) {
			EXPECT_EQ(THREAD_INACTIVE, rig.logic._threadPos[0][i]) << i;
		}
		EXPECT_EQ(THREAD_INACTIVE, rig.logic._threadPos[1][i]) << i;
		EXPECT_EQ(0, rig.logic._threadPaused[0][i]) << i;
		EXPECT_EQ(0, rig.logic._threadPaused[1][i]) << i;
	}
	EXPECT_EQ(20, rig.var(0xE4));
}

TEST(Logic, InitClearsVariablesAndSetsFixedOnes) {
	Rig rig;
	rig.logic._scriptVars[7] = 5;
	rig.logic._fastMode = 1;
	// The time seed comes from the platform (its low 16 bits).
	rig.stub.setTimeSeed(0x5BEEF);
	rig.logic.init();
	EXPECT_EQ(0, rig.var(7));
	EXPECT_EQ(0x81, rig.var(0x54));
	// The seed 0x5BEEF is cut to 0xBEEF. The cast is needed because variables are signed and would
	// otherwise compare as a different number.
	EXPECT_EQ((int16)0xBEEF, rig.var(VAR_TIME_SEED));
	EXPECT_EQ(0, rig.logic._fastMode);
	// The player is given the address of the variable itself, so the machine must not be moved or
	// destroyed while the player may still use it.
	EXPECT_EQ(&rig.logic._scriptVars[VAR_MUSIC_MARK], rig.sfx._markVar);
}

TEST(Logic, RequestedPositionTakesEffectNextFrame) {
	Rig rig;
	// Thread 0 starts thread 1 and counts frames in v0x10; thread 1 records
	// the count it first sees.
	rig.load("setthread 1, t1\nloop: addi v0x10, 1\nyield\njmp loop\n"
	         "t1: mov v0x11, v0x10\nhalt\n");
	// Thread 0 counts to 1 and thread 1 does not run yet, although its slot comes later in the
	// same frame. In the second frame thread 0 counts first, because threads run in ascending
	// order, and so thread 1 records 2 and then halts.
	rig.frame();
	EXPECT_EQ(0, rig.var(0x11));
	EXPECT_EQ(THREAD_INACTIVE, rig.logic._threadPos[0][1]);
	rig.frame();
	EXPECT_EQ(2, rig.var(0x11));
	EXPECT_EQ(THREAD_INACTIVE, rig.logic._threadPos[0][1]);
}

TEST(Logic, RequestForTheRunningThreadOverridesItsStoredPosition) {
	Rig rig;
	// At the yield thread 0 has two positions: the stored one behind the yield and the requested
	// "other". The request is applied at the start of the next frame and replaces the stored one,
	// so v1 becomes 2 and not 1.
	rig.load("setthread 0, other\nyield\nseti v1, 1\nhalt\nother: seti v1, 2\nhalt");
	rig.frame();
	rig.frame();
	EXPECT_EQ(2, rig.var(1));
}

TEST(Logic, BreakStoresTheNextInstruction) {
	Rig rig;
	rig.load("seti v1, 1\nyield\nseti v1, 2\nyield\nhalt");
	rig.frame();
	// seti takes 4 bytes and yield 1, so the stored position is 5, just behind the yield; the
	// second slice adds another 5. Storing the yield's own address would stop the thread there for
	// good.
	EXPECT_EQ(5, rig.logic._threadPos[0][0]);
	rig.frame();
	EXPECT_EQ(10, rig.logic._threadPos[0][0]);
	rig.frame();
	EXPECT_EQ(THREAD_INACTIVE, rig.logic._threadPos[0][0]);
}

// Records what the machine shows its observer: thread and position of each
// instruction, and a variable as it stood before it.
struct RecordingObserver : LogicObserver {
	Logic *logic = nullptr;
	std::vector<std::string> seen;
	void beforeInstruction(uint32 pos) override {
		seen.push_back(std::to_string(logic->_thread) + "@" + std::to_string(pos) +
		               " v1=" + std::to_string(logic->_scriptVars[1]));
	}
};

TEST(Logic, ObserverSeesEveryInstructionBeforeItRuns) {
	Rig rig;
	EXPECT_EQ(nullptr, rig.logic._observer);
	rig.load("setthread 1, t1\nseti v1, 1\nyield\nhalt\nt1: addi v1, 2\nyield\naddi v1, 10\nhalt");
	RecordingObserver obs;
	obs.logic = &rig.logic;
	rig.logic._observer = &obs;
	rig.frame();
	rig.frame();
	rig.logic._observer = nullptr;
	rig.frame();
	const std::vector<std::string> expected = {"0@0 v1=0", "0@4 v1=0",  "0@8 v1=1",   // frame 1: thread 0 alone
	                                           "0@9 v1=1", "1@10 v1=1", "1@14 v1=3"}; // frame 2
	EXPECT_EQ(expected, obs.seen); // and nothing of frame 3, without the observer
	EXPECT_EQ(13, rig.var(1));     // which ran all the same
}

TEST(Logic, RemoveRequestAndInactiveRequest) {
	Rig rig;
	rig.load("setthread 1, t1\nsetthread 2, t1\nyield\nremovethreads 1, 1\nyield\nyield\nhalt\n"
	         "t1: yield\njmp t1\n");
	rig.frame(); // requests
	rig.frame(); // threads 1 and 2 run; removal posted
	// A removal is a request like the others: thread 1 keeps running in the frame that posts it
	// and goes at the next setupThreads. Thread 2, outside the range 1 to 1, is not touched.
	EXPECT_NE(THREAD_INACTIVE, rig.logic._threadPos[0][1]);
	EXPECT_EQ(THREAD_REMOVE, rig.logic._threadPos[1][1]);
	rig.frame();
	EXPECT_EQ(THREAD_INACTIVE, rig.logic._threadPos[0][1]);
	EXPECT_NE(THREAD_INACTIVE, rig.logic._threadPos[0][2]);
	// 0xFFFF in the request row is no request at all.
	uint16 before = rig.logic._threadPos[0][2];
	rig.logic._threadPos[1][2] = THREAD_INACTIVE;
	rig.logic.setupThreads();
	EXPECT_EQ(before, rig.logic._threadPos[0][2]);
}

TEST(Logic, PauseRowsPersistUntilChanged) {
	Rig rig;
	// Thread 1 counts its slices in v0x20; thread 0 pauses it in frame 2 and
	// resumes it in frame 5.
	rig.load("setthread 1, t1\nyield\nyield\npausethreads 1, 1\nyield\nyield\nyield\n"
	         "resumethreads 1, 1\nyield\nhalt\n"
	         "t1: addi v0x20, 1\nyield\njmp t1\n");
	// Counting frames from 0 as the loop does: the pause posted in frame 2 still lets thread 1 run
	// there and holds it from frame 3. The resume posted in frame 5 lets it run again from frame
	// 6, which gives 3 and then 4.
	const int16 expected[] = {0, 1, 2, 2, 2, 2, 3, 4};
	for (int f = 0; f < 8; ++f) {
		rig.frame();
		EXPECT_EQ(expected[f], rig.var(0x20)) << "frame " << f + 1;
	}
	EXPECT_EQ(0, rig.logic._threadPaused[1][1]);
}

TEST(Logic, PausedThreadKeepsItsPosition) {
	Rig rig;
	rig.load("setthread 1, t1\nyield\npausethreads 1, 1\nyield\nyield\nhalt\nt1: yield\nyield\njmp t1\n");
	// After these two frames thread 1 has run once and the pause is posted but not yet in force.
	// The next two frames are the ones it spends paused.
	rig.frame();
	rig.frame();
	uint16 pos = rig.logic._threadPos[0][1];
	rig.frame();
	rig.frame();
	EXPECT_EQ(1, rig.logic._threadPaused[0][1]);
	EXPECT_EQ(pos, rig.logic._threadPos[0][1]);
}

TEST(Logic, QuitAlreadySetLetsOnlyTheFirstLiveThreadRun) {
	Rig rig;
	rig.load("setthread 2, t\nsetthread 3, t\nyield\naddi v0x30, 1\nyield\nhalt\nt: addi v0x31, 1\nyield\njmp t\n");
	rig.frame();
	rig.frame();
	EXPECT_EQ(2, rig.var(0x31));
	rig.stub._input.quit = true;
	// Written to the current row, and runScripts is called without setupThreads, which would bring
	// the pause state in from the request row and undo this.
	rig.logic._threadPaused[0][0] = 1; // thread 2 is the first live one now
	rig.logic.runScripts();
	// Exactly one more than before: quit is looked at after a thread's slice, so thread 2 still
	// ran and thread 3 did not.
	EXPECT_EQ(3, rig.var(0x31));
}

// Sets quit and pause from the first poll of a pause wait, as a key press
// drained during the wait does.
// With quitAtPollQuit, the platform's quit check finds a quit, as a
// termination signal that has just come in.
class QuitDuringPauseStub : public HeadlessStub {
  public:
	bool armed = false;
	bool alsoPause = true; // false: a quit alone (the window closed, a signal)
	bool quitAtPollQuit = false;
	int quitPolls = 0;
	void pollEvents() override {
		HeadlessStub::pollEvents();
		if (armed) {
			_input.quit = true;
			_input.pause = alsoPause;
		}
	}
	void pollQuit() override {
		++quitPolls;
		if (quitAtPollQuit) {
			_input.quit = true;
		}
	}
};

// The machine over that stub, set up and shut down as the game does.
struct QuitRig {
	QuitDuringPauseStub stub;
	// Built without a video object, because vid is declared after it; the constructor fills the
	// pointer in before anything is initialised.
	Resource res{nullptr, "/nonexistent"};
	Video vid{&res, &stub};
	Mixer mix{&stub};
	SfxPlayer sfx{&mix, &res, &stub};
	Logic logic{&mix, &res, &sfx, &vid, &stub};
	QuitRig() {
		stub.init("test");
		res._video = &vid;
		vid.init();
		mix.init();
		sfx.init();
		logic.init();
	}
	// The same order as in Rig: the platform is destroyed after the player and the mixer that use
	// it.
	~QuitRig() {
		sfx.free();
		mix.free();
		stub.destroy();
	}
};

TEST(Logic, QuitAloneEndsAPauseWait) {
	QuitRig rig;
	QuitDuringPauseStub &stub = rig.stub;
	Resource &res = rig.res;
	Logic &logic = rig.logic;
	// A part in which a pause really holds the game; in 16000 and 16001 the key is dropped and
	// there would be no wait to end.
	res._currentPartId = 16002;
	// when a pause holds the game and the wait's poll brings a quit alone,
	stub._input.pause = true;
	stub.armed = true;
	stub.alsoPause = false;
	logic.inp_handleSpecialKeys();
	// then the wait ends after that one poll (and its 200 ms sleep).
	EXPECT_TRUE(stub._input.quit);
	// The stub's clock moves by the sleeps it is asked for, so 200 means a single round of the
	// wait. A loop that watched for a new pause press and ignored quit would not come back.
	EXPECT_EQ(200u, stub.nowMs());
}

TEST(Logic, QuitDuringAThreadEndsTheFrameAfterIt) {
	QuitRig rig;
	QuitDuringPauseStub &stub = rig.stub;
	Resource &res = rig.res;
	Logic &logic = rig.logic;
	std::vector<uint8> code = assemble("setthread 1, t\nsetthread 2, d\nsetthread 3, t\nyield\nyield\njmp 4\n"
	                                   "t: addi v0x40, 1\nyield\njmp t\nd: display 0\nyield\njmp d\n");
	// The same steps as Rig::loadBytes, done by hand for this stub. The local vector owns the code
	// and has to outlive the frames below.
	res._currentPartId = 16002;
	res._partBytecode = code.data();
	res._partBytecodeSize = (uint32)code.size();
	logic._fastMode = 1;
	logic.startPart(16002);
	logic.setupThreads();
	logic.runScripts();
	// Makes the three threads requested in the first frame live. Pause and the stub are armed
	// after this, so the flags first matter when thread 2 displays.
	logic.setupThreads();
	stub._input.pause = true;
	stub.armed = true;
	logic.runScripts();                    // thread 2 displays, the wait's poll sets quit
	EXPECT_EQ(1, logic._scriptVars[0x40]); // thread 1 ran, thread 3 did not
	// The poll set pause again together with quit, so the flag being clear shows that the wait
	// used up this second press too.
	EXPECT_FALSE(stub._input.pause);
}

// ---------------------------------------------------------------------------
// The frame's work budget

// Thread 0 starts threads 1..63 at `loop` and yields; from the next frame on
// every thread runs `body` `rounds` times in its slice (within its own budget
// of instructions), then `last`, adds 1 to v10 and yields. v2 is the round
// counter.
std::string busyThreads(const std::string &body, int rounds, const std::string &last = "") {
	std::string src = "seti VAR_DISPLAY_DELAY, 1\n";
	for (int t = 1; t < VM_NUM_THREADS; ++t) {
		src += "setthread " + std::to_string(t) + ", loop\n";
	}
	src += "yield\nloop: seti v2, " + std::to_string(rounds) + "\nround:\n" + body + "\ndjnz v2, round\n" + last +
	       "\naddi v10, 1\nyield\njmp loop\n";
	return src;
}

// 2^24 - 1 djnz in 255 rounds of 65,536: just within one slice.
const char kDjnzBody[] = "seti v1, 0\ninner: djnz v1, inner";

// A group of 16 groups of 254 copies of a polygon that covers the page at zoom
// 255: 4,081 shapes in one drawing, just within its limit of shapes.
std::string pageCoveringGroups(orvkit::BuildContext &ctx) {
	std::string src = "polygon full 5\n0,0 81,0 81,51 0,51\nend\ngroup g254 0,0\n";
	for (int i = 0; i < 254; ++i) {
		src += "full 0,0\n";
	}
	src += "end\ngroup big 0,0\n";
	for (int i = 0; i < 16; ++i) {
		src += "g254 0,0\n";
	}
	return src + "end\n";
}

// Each kind of heavy instruction, and the cheapest one, run by 64 threads:
// without a budget for the frame as a whole such a frame lasts from seconds
// (djnz) to half an hour (the drawing). Every one ends with the budget's
// error, well before the deadline of the child.
TEST(LogicDeathTest, SixtyFourBusyThreadsEndAtTheFramesWorkBudget) {
	orvkit::BuildContext ctx;
	std::vector<uint8> shapes;
	std::string err;
	ASSERT_TRUE(orvkit::compileShapeText(pageCoveringGroups(ctx), "t.shp", "s", ctx, shapes, err)) << err;
	const std::string big = std::to_string(ctx.symbols.at("s.big"));
	struct Case {
		const char *name;
		std::string body;
		int rounds;
	};
	const Case cases[] = {
	    {"djnz", kDjnzBody, 255},
	    {"draw", "draw " + big + ", 160, 100, 255", 16000},
	    {"fillpage", "fillpage 0, 1", 16000},
	    {"copypage", "copypage 0, 1", 16000},
	    {"text", "text 3, 0, 0, 3", 16000},
	    {"sound", "sound 1, 10, 63, 0", 16000},
	    {"music", "music 0, 0, 0", 16000},
	    {"load", "load 0", 16000},
	};
	for (const Case &c : cases) {
		const std::string src = busyThreads(c.body, c.rounds);
		const ChildResult r = runInChild(
		    [&] {
			    Rig rig;
			    rig.shapes = shapes;
			    rig.load(src);
			    for (int i = 0; i < 3; ++i) {
				    rig.frame();
			    }
			    return 0;
		    },
		    120);
		EXPECT_FALSE(r.timedOut) << c.name;
		EXPECT_EQ(255, r.status) << c.name << ": " << r.err.substr(0, 300);
		EXPECT_THAT(r.err, HasSubstr("ERROR: Logic::executeScript() ec=0xFFB the frame ran past its work budget of "
		                             "33554432 units (all threads together) without a display, in thread "))
		    << c.name;
	}
}

// The same fills stay within the budget with a display at the end of each
// thread's slice: each display starts a new frame.
// A host may set a budget below the machine's (the fuzzers do): the frame
// ends at it, and not only at the first look for a quit far past it.
const Logic *g_budgetLogic = 0;

TEST(LogicDeathTest, ALowerFrameBudgetEndsTheFrameAtIt) {
	const ChildResult r = runInChild(
	    [] {
		    Rig rig;
		    rig.load(kDjnzBody + std::string("\njmp inner"));
		    rig.logic._frameWorkBudget = 5000;
		    g_budgetLogic = &rig.logic;
		    g_errorHandler = [](const char *msg) {
			    fprintf(stderr, "%s\n", msg);
			    _exit(g_budgetLogic->_frameWork <= 5001 ? 0 : 1);
		    };
		    rig.frame();
		    return 2;
	    },
	    60);
	EXPECT_FALSE(r.timedOut);
	EXPECT_EQ(0, r.status) << "1: the frame went past the budget, 2: no error";
	EXPECT_THAT(r.err, HasSubstr("the frame ran past its work budget of 5000 units"));
}

TEST(Logic, ADisplayStartsTheFramesWorkAgain) {
	Rig rig;
	rig.load(busyThreads("fillpage 0, 1", 16000, "display 0"));
	rig.logic._fastMode = 1;
	rig.frame();
	rig.frame();
	EXPECT_EQ(64, rig.var(10));
}

// A quit that the platform reports while the threads run ends the frame at
// the next check, within the first thread's slice.
TEST(Logic, AQuitEndsABusyFrame) {
	QuitRig rig;
	std::vector<uint8> code = assemble(busyThreads(kDjnzBody, 255));
	rig.res._currentPartId = 16002;
	rig.res._partBytecode = code.data();
	rig.res._partBytecodeSize = (uint32)code.size();
	rig.logic.startPart(16002);
	rig.logic.setupThreads();
	rig.logic.runScripts();
	rig.stub.quitAtPollQuit = true;
	const ChildResult r = runInChild(
	    [&] {
		    rig.logic.setupThreads();
		    rig.logic.runScripts();
		    return (rig.stub.quitPolls == 1 ? 0 : 10) + (rig.logic._scriptVars[10] == 0 ? 0 : 20);
	    },
	    60);
	EXPECT_FALSE(r.timedOut);
	EXPECT_EQ(0, r.status) << "10: the platform was not asked once, 20: a thread finished its slice";
}

// A quit ends the display's wait: the frame time is slept in pieces of 100 ms
// with a look for a quit between them, so even 32767 units of 20 ms hold off
// a quit for one piece only. Without a quit the whole time is waited.
TEST(Logic, AQuitEndsTheFrameWait) {
	const int16 delays[] = {1500, 32767};
	for (const int16 delay : delays) {
		for (const bool quit : {true, false}) {
			QuitRig rig;
			std::vector<uint8> code = assemble("display 0\nhalt\n");
			rig.res._currentPartId = 16002;
			rig.res._partBytecode = code.data();
			rig.res._partBytecodeSize = (uint32)code.size();
			rig.logic.startPart(16002);
			rig.logic._scriptVars[VAR_DISPLAY_DELAY] = delay;
			rig.stub.quitAtPollQuit = quit;
			g_lastFrameTime = 0;
			rig.logic.setupThreads();
			testsupport::captureStderr();
			rig.logic.runScripts();
			const std::string err = testsupport::capturedStderr();
			EXPECT_EQ(quit ? 100u : (uint64_t)delay * 20, rig.stub.nowMs()) << delay << " " << quit;
			// The headless player's sound of one frame stops at 10 s.
			EXPECT_EQ(quit ? ""
			               : "WARNING: HeadlessStub: frame 1 lasts more than 10000 ms; the rest of it is left "
			                 "out of the sound!\n",
			          err);
		}
	}
}

// ---------------------------------------------------------------------------
// Frame pacing

TEST(Logic, DisplayWaitsForTheFrameTime) {
	struct Row {
		// In steps of 20 ms: a delay of 5 asks for 100 ms between displays, so 30 ms already gone
		// leave a wait of 70. Zero and negative delays do not wait.
		int16 delay;
		uint32 elapsedMs; // since the last frame's wait ended
		uint64_t expectedWaitMs;
	};
	const Row rows[] = {
	    {5, 30, 70},
	    {5, 100, 0},
	    {1, 0, 20},
	    {0, 0, 0},
	    {-3, 0, 0},
	    {5, 100, 0},
	    // The elapsed time is a signed 32-bit difference: a clock 1 ms behind
	    // the last frame adds a millisecond. The largest elapsed time with a
	    // negative delay must not wrap round into a wait.
	    {5, 0xFFFFFFFFu, 101},
	    {-3, 0x7FFFFFFFu, 0},
	    {0, 0x7FFFFFFFu, 0},
	};
	for (const Row &r : rows) {
		Rig rig;
		rig.load("display 0\nhalt");
		rig.logic._scriptVars[VAR_DISPLAY_DELAY] = r.delay;
		rig.stub.sleep(1000);
		// Unsigned arithmetic puts the last frame where the row wants it: for 0xFFFFFFFF the
		// result wraps to 1001, one millisecond ahead of the clock at 1000, which gives 100 + 1 =
		// 101.
		g_lastFrameTime = 1000 - r.elapsedMs;
		uint64_t before = rig.stub.nowMs();
		rig.frame();
		EXPECT_EQ(r.expectedWaitMs, rig.stub.nowMs() - before) << r.delay << " " << r.elapsedMs;
		// The time is taken after the wait, and also when there was none, so the next frame is
		// measured from the moment this one was due to show.
		EXPECT_EQ(rig.stub.nowMs(), g_lastFrameTime);
	}
}

// The frame timer starts at the platform's clock at start-up: a machine
// started at 1000 ms waits the first frame's time from then.
TEST(Logic, TheFrameTimerStartsAtThePlatformsClock) {
	Rig rig;
	rig.load("display 0\nhalt");
	rig.stub.sleep(1000);
	rig.logic.init();
	rig.logic._scriptVars[VAR_DISPLAY_DELAY] = 5;
	rig.frame();
	EXPECT_EQ(1100u, rig.stub.nowMs());
}

// A platform that shows the first page at once has no earlier frame to keep
// time with; the second frame keeps time with the first. The headless player
// waits for the first frame too.
struct FirstFrameAtOnceStub : HeadlessStub {
	bool showsFirstFrameAtOnce() override {
		return true;
	}
};

template <class Stub> uint64_t twoFramesEndAt() {
	BasicRig<Stub> rig;
	rig.load("display 0\ndisplay 0\nhalt");
	rig.logic._scriptVars[VAR_DISPLAY_DELAY] = 5;
	rig.frame();
	EXPECT_EQ(2u, rig.stub.frameCount());
	EXPECT_EQ(rig.stub.nowMs(), g_lastFrameTime);
	return rig.stub.nowMs();
}

TEST(Logic, OnlyAPlatformThatAsksShowsTheFirstFrameAtOnce) {
	EXPECT_EQ(200u, twoFramesEndAt<HeadlessStub>());
	EXPECT_EQ(100u, twoFramesEndAt<FirstFrameAtOnceStub>());
}

TEST(Logic, FastModeNeverWaitsAndKeepsLastFrameTime) {
	Rig rig;
	rig.load("display 0\ndisplay 0\nhalt");
	rig.logic._fastMode = 1;
	// Would mean 1000 ms per display in normal mode, so a wait that slipped through could not be
	// missed.
	rig.logic._scriptVars[VAR_DISPLAY_DELAY] = 50;
	rig.stub.sleep(30);
	g_lastFrameTime = 10;
	rig.frame();
	EXPECT_EQ(30u, rig.stub.nowMs());
	// The value set above is left alone: in fast mode the display skips the bookkeeping as well as
	// the wait, while both pages are still shown.
	EXPECT_EQ(10u, g_lastFrameTime);
	EXPECT_EQ(2u, rig.stub.frameCount());
}

// ---------------------------------------------------------------------------
// Input mapping

TEST(Logic, DirectionAndButtonMapping) {
	struct Row {
		uint8 directions;
		bool action;
		int16 lr, ud, dirMask, button, mask;
	};
	const uint8 L = PlayerInput::DIR_LEFT, R = PlayerInput::DIR_RIGHT, U = PlayerInput::DIR_UP,
	            D = PlayerInput::DIR_DOWN;
	// With opposite keys held, left wins over right and up over down in the signed variables,
	// while the direction mask keeps both bits: left and right give -1 and 3. The combined mask
	// adds 0x80 for the button, so right, down and action give 1 + 4 + 0x80 = 0x85.
	const Row rows[] = {
	    {0, false, 0, 0, 0, 0, 0},
	    {R, false, 1, 0, 1, 0, 1},
	    {L, false, -1, 0, 2, 0, 2},
	    {D, false, 0, 1, 4, 0, 4},
	    {U, false, 0, -1, 8, 0, 8},
	    {(uint8)(L | R), false, -1, 0, 3, 0, 3},
	    {(uint8)(U | D), false, 0, -1, 12, 0, 12},
	    {(uint8)(R | D), true, 1, 1, 5, 1, 0x85},
	    {0, true, 0, 0, 0, 1, 0x80},
	    {(uint8)(L | R | U | D), true, -1, -1, 15, 1, 0x8F},
	};
	Rig rig;
	rig.load("yield\njmp 0");
	for (const Row &r : rows) {
		// Stale values are overwritten every frame.
		for (int v : {0xE5, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE}) {
			rig.logic._scriptVars[v] = 77;
		}
		rig.stub._input.directions = r.directions;
		rig.stub._input.action = r.action;
		rig.logic.inp_updatePlayerVars();
		const std::string row = "directions " + std::to_string(r.directions) + " action " + std::to_string(r.action);
		EXPECT_EQ(r.lr, rig.var(VAR_INPUT_LEFT_RIGHT)) << row;
		EXPECT_EQ(r.ud, rig.var(VAR_INPUT_UP_DOWN)) << row;
		EXPECT_EQ(r.ud, rig.var(VAR_INPUT_UD_MIRROR)) << row;
		EXPECT_EQ(r.dirMask, rig.var(VAR_INPUT_DIR_MASK)) << row;
		EXPECT_EQ(r.button, rig.var(VAR_INPUT_BUTTON)) << row;
		EXPECT_EQ(r.mask, rig.var(VAR_INPUT_MASK)) << row;
		// Directions are a held state, not an event: the mapping must leave them set so that a key
		// kept down counts again in the next frame.
		EXPECT_EQ(r.directions, rig.stub._input.directions) << row;
	}
}

TEST(Logic, TypedCharactersOnlyInTheCodePart) {
	struct Row {
		uint16 part;
		uint8 typed;
		int16 var;        // 0xDA after the mapping (preset to 99)
		uint8 typedAfter; // typedChar after the mapping
	};
	// In part 16009 small letters are turned into capitals, 'k' (0x6B) to 0x4B, and 8 and 0 pass
	// unchanged. Other characters leave the variable at its preset 99 and stay in typedChar. In
	// other parts neither the variable nor the character is touched, not even for 0.
	const Row rows[] = {
	    {16009, 'k', 0x4B, 0}, {16009, 'a', 'A', 0},  {16009, 'z', 'Z', 0},  {16009, 8, 8, 0},      {16009, 0, 0, 0},
	    {16009, '5', 99, '5'}, {16009, 'K', 99, 'K'}, {16009, '{', 99, '{'}, {16002, 'k', 99, 'k'}, {16000, 0, 99, 0},
	};
	for (const Row &r : rows) {
		Rig rig;
		rig.load("yield\njmp 0", r.part);
		rig.logic._scriptVars[VAR_TYPED_CHAR] = 99;
		rig.stub._input.typedChar = r.typed;
		rig.logic.inp_updatePlayerVars();
		EXPECT_EQ(r.var, rig.var(VAR_TYPED_CHAR)) << r.part << " " << (int)r.typed;
		EXPECT_EQ(r.typedAfter, rig.stub._input.typedChar) << r.part << " " << (int)r.typed;
	}
	// A letter lasts one frame.
	Rig rig;
	rig.load("yield\njmp 0", 16009);
	rig.stub._input.typedChar = 'k';
	// This frame takes the letter and clears typedChar, so the next one maps 0 and the script does
	// not see the same key twice.
	rig.frame();
	EXPECT_EQ(0x4B, rig.var(VAR_TYPED_CHAR));
	rig.frame();
	EXPECT_EQ(0, rig.var(VAR_TYPED_CHAR));
}

TEST(Logic, PauseKeySwallowedInTheFirstPartsAndHoldingElsewhere) {
	for (uint16 part : {(uint16)16000, (uint16)16001}) {
		Rig rig;
		rig.load("display 0\nhalt", part);
		// Removes the frame wait, so time on the stub's clock can come from a pause and from
		// nothing else.
		rig.logic._fastMode = 1;
		rig.stub._input.pause = true;
		rig.frame();
		EXPECT_FALSE(rig.stub._input.pause) << part;
		// The key was cleared without sleeping, so the press is lost and does not take effect
		// later.
		EXPECT_EQ(0u, rig.stub.nowMs()) << part;
	}
	Rig rig;
	std::string err;
	// Frame 0: the pause; the wait ends with the next group of events.
	ASSERT_TRUE(rig.stub.setInputScript("0 pause\n0 down left\n7 pause\n", &err)) << err;
	rig.load("display 0\nmov v1, VAR_INPUT_LEFT_RIGHT\nhalt", 16002);
	rig.logic._fastMode = 1;
	rig.frame();
	EXPECT_FALSE(rig.stub._input.pause);
	EXPECT_GE(rig.stub.nowMs(), 200u); // held in the wait's sleeps
	// A whole number of 200 ms sleeps, which shows that no frame wait was mixed into the time.
	EXPECT_EQ(0u, rig.stub.nowMs() % 200);
	EXPECT_EQ(1u, rig.stub.frameCount());
}

TEST(Logic, CodeEntryKeyRequestsTheCodePart) {
	struct Row {
		uint16 part;
		uint16 requested;
	};
	// In 16000 and in the code part itself the key is used up without a request. From the other
	// parts listed it asks for 16009, and the change is left to whoever handles requested parts.
	const Row rows[] = {{16000, 0}, {16009, 0}, {16001, 16009}, {16003, 16009}, {16008, 16009}};
	for (const Row &r : rows) {
		Rig rig;
		rig.load("display 0\nseti v1, 1\nhalt", r.part);
		rig.logic._fastMode = 1;
		rig.stub._input.codeEntry = true;
		rig.frame();
		EXPECT_FALSE(rig.stub._input.codeEntry) << r.part;
		EXPECT_EQ(r.requested, rig.res._requestedPartId) << r.part;
		EXPECT_EQ(1, rig.var(1)) << r.part << ": the frame's threads go on";
	}
}

TEST(Logic, VariableC9WarnsAtEveryDisplay) {
	Rig rig;
	rig.load("display 0\ndisplay 0\nhalt");
	rig.logic._fastMode = 1;
	// The script does not change this variable and the machine does not clear it, so the two
	// displays give two identical warnings.
	rig.logic._scriptVars[0xC9] = 1;
	testsupport::captureStderr();
	rig.frame();
	std::string err = testsupport::capturedStderr();
	const std::string line = "WARNING: Logic::inp_handleSpecialKeys() unhandled case (_scriptVars[0xC9] == 1)!\n";
	EXPECT_EQ(line + line, err);
	EXPECT_EQ(1, rig.var(0xC9));
}

// ---------------------------------------------------------------------------
// On a game directory: parts 16000 and 16001 assembled here, run by the Game.

struct GameDir {
	std::string path;
	// Takes pairs of part id and assembly source and writes a directory that the Game can load
	// them from. Catalogue slots that no part uses keep bank 0.
	explicit GameDir(const std::vector<std::pair<uint16, std::string>> &parts) {
		path = testsupport::makeTempDir("orv-logic");
		std::vector<orvkit::CatalogueEntry> entries(26);
		for (orvkit::CatalogueEntry &e : entries) {
			e.bank = 0; // never loaded
		}
		for (const auto &p : parts) {
			// The table row gives the catalogue indexes a part needs. The second is its code and
			// the third its shapes, so the data must go into exactly these slots for the loader to
			// find it.
			const uint16 *row = Resource::partTable[p.first - 16000];
			for (int i = 0; i < 3; ++i) {
				entries[row[i]].bank = 1;
			}
			entries[row[0]].type = 3;
			entries[row[0]].data.assign(32 * 32, 0x11);
			entries[row[1]].type = 4;
			entries[row[1]].data = assemble(p.second);
			entries[row[2]].type = 5;
			entries[row[2]].data = compileShapes("polygon p 2\n0,0 7,0 7,8 0,8\nend\n");
		}
		std::string err;
		// Reports a failed write but goes on, since a constructor cannot use the assertions that
		// return early.
		EXPECT_TRUE(orvkit::writeGameDirectory(path, entries, err)) << err;
	}
	~GameDir() {
		testsupport::removeTree(path);
	}
};

TEST(Logic, PartChangeDiscardsTheFramesRequests) {
	// Part 16000 asks for part 16001 and, in the same frame, for thread 1 and a
	// pause of thread 0; part 16001 then runs thread 0 from its start only.
	GameDir dir({{16000, "seti v0x50, 1\nload 16001\nsetthread 1, 0\npausethreads 0, 0\nyield\nhalt\n"},
	             {16001, "addi v0x51, 1\nmov v0x52, v0x50\nyield\njmp 0\n"}});
	HeadlessStub stub;
	Game game(&stub, dir.path.c_str(), dir.path.c_str());
	game.start();
	game.runFrame();
	EXPECT_EQ(16000, game._resource._currentPartId);
	EXPECT_EQ(16001, game._resource._requestedPartId);
	game.runFrame();
	EXPECT_EQ(16001, game._resource._currentPartId);
	EXPECT_EQ(0, game._resource._requestedPartId);
	EXPECT_EQ(1, game._logic._scriptVars[0x51]);
	EXPECT_EQ(1, game._logic._scriptVars[0x52]); // variables survive the change
	EXPECT_EQ(THREAD_INACTIVE, game._logic._threadPos[0][1]);
	EXPECT_EQ(0, game._logic._threadPaused[0][0]);
	game.runFrame();
	EXPECT_EQ(2, game._logic._scriptVars[0x51]);
	game.stop();
}

TEST(Logic, GameRunsAssembledPartFrameByFrame) {
	// The script draws a shape where the player steers it and paces itself at
	// 40 ms a frame.
	GameDir dir({{16000, ".define x, v0x10\n"
	                     "seti VAR_DISPLAY_DELAY, 2\nseti x, 100\n"
	                     "loop: selectpage 0\nfillpage 0, 0\n"
	                     "mov v0x11, VAR_INPUT_LEFT_RIGHT\nshl v0x11, 3\nadd x, v0x11\n"
	                     "draw 0, x, 50\ndisplay 0\nyield\njmp loop\n"}});
	HeadlessStub stub;
	std::string err;
	ASSERT_TRUE(stub.setInputScript("2 down right\n4 up right\n", &err)) << err;
	// The script loops for ever, so this limit is what makes run return, after six displays.
	stub.setFrameLimit(6);
	g_lastFrameTime = 0;
	Game game(&stub, dir.path.c_str(), dir.path.c_str());
	game.run();
	EXPECT_EQ(6u, stub.frameCount());
	// Right is down in frames 2 and 3 and released at 4, so x moves twice, by 1 shifted left by 3,
	// which is 8, and ends at 116.
	EXPECT_EQ(100 + 2 * 8, game._logic._scriptVars[0x10]);
	// A delay of 2 means 40 ms a frame, and the first frame waits as well because the last frame
	// time starts at 0 together with the clock.
	EXPECT_EQ(6u * 40, stub.nowMs());
	// The square (8 wide, centred on x) is drawn in colour 2 at its last place.
	const uint8 *page = stub.lastPage();
	auto pixel = [page](int x, int y) {
		return (x & 1) ? (page[y * 160 + x / 2] & 0x0F) : (page[y * 160 + x / 2] >> 4);
	};
	EXPECT_EQ(2, pixel(116, 50));
	// The starting place is empty again because the loop clears the page before each draw.
	EXPECT_EQ(0, pixel(100, 50));
}

} // namespace

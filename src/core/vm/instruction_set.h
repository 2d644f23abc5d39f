// SPDX-License-Identifier: MIT
// The script machine's instruction set and the variables it reads or writes
// itself: opcodes, operand forms and instruction lengths, described once for
// the interpreter that runs them and the toolkit that assembles and prints them.
#ifndef ORV_INSTRUCTION_SET_H
#define ORV_INSTRUCTION_SET_H

#include "intern.h"

// An opcode below OPCODE_TABLE_COUNT selects a handler of the table; one with
// bit 7 set is the short drawing form, one with bit 6 set (and bit 7 clear)
// the general drawing form. The opcodes in between are invalid.
enum Opcode {
	OP_MOV_CONST = 0x00,
	OP_MOV,
	OP_ADD,
	OP_ADD_CONST,
	OP_CALL,
	OP_RET,
	OP_BREAK,
	OP_JMP,
	OP_SET_SCRIPT_SLOT,
	OP_JNZ,
	OP_COND_JMP,
	OP_CHANGE_PALETTE,
	OP_RESET_SCRIPT,
	OP_SELECT_PAGE,
	OP_FILL_PAGE,
	OP_COPY_PAGE,
	OP_UPDATE_DISPLAY,
	OP_HALT,
	OP_DRAW_STRING,
	OP_SUB,
	OP_AND,
	OP_OR,
	OP_SHL,
	OP_SHR,
	OP_PLAY_SOUND,
	OP_UPDATE_MEM_LIST,
	OP_PLAY_MUSIC,
	OPCODE_TABLE_COUNT,
	OPCODE_DRAW = 0x40,
	OPCODE_DRAW_SHORT = 0x80
};

constexpr bool isValidOpcode(uint8 opcode) {
	return opcode < OPCODE_TABLE_COUNT || (opcode & (OPCODE_DRAW | OPCODE_DRAW_SHORT)) != 0;
}

// Operand kinds of the table instructions, one character per operand:
//   v variable index (byte)   b byte   c byte, or word (see the condition byte)
//   w word, signed   x word, an id or offset   n word, unsigned
//   t word, a position in the bytecode
// The word kinds are read alike; they differ only in how the disassembler
// prints them. `mnemonic` is the instruction's name in the toolkit's assembly.
struct OpcodeForm {
	const char *mnemonic;
	const char *operands;
};

// clang-format off
inline constexpr OpcodeForm OPCODE_FORMS[OPCODE_TABLE_COUNT] = {
	/* 0x00 */ { "seti", "vw" },          { "mov", "vv" },           { "add", "vv" },           { "addi", "vw" },
	/* 0x04 */ { "call", "t" },           { "ret", "" },             { "yield", "" },           { "jmp", "t" },
	/* 0x08 */ { "setthread", "bt" },     { "djnz", "vt" },          { "jcond", "bvct" },       { "palette", "bb" },
	/* 0x0C */ { "resetthreads", "bbb" }, { "selectpage", "b" },     { "fillpage", "bb" },      { "copypage", "bb" },
	/* 0x10 */ { "display", "b" },        { "halt", "" },            { "text", "xbbb" },        { "sub", "vv" },
	/* 0x14 */ { "andi", "vx" },          { "ori", "vx" },           { "shl", "vn" },           { "shr", "vn" },
	/* 0x18 */ { "sound", "xbbb" },       { "load", "n" },           { "music", "xnb" },
};
// clang-format on

// The condition byte of OP_COND_JMP: bit 7 makes the second operand a
// variable, else bit 6 makes it a word, else it is a byte; the low three bits
// are the comparison.
enum { COND_VARIABLE = 0x80, COND_WORD = 0x40, COND_COMPARISON_MASK = 0x07 };
enum Comparison { CMP_EQ, CMP_NE, CMP_GT, CMP_GE, CMP_LT, CMP_LE, COMPARISON_COUNT };

constexpr bool condHasWordOperand(uint8 cond) {
	return (cond & COND_VARIABLE) == 0 && (cond & COND_WORD) != 0;
}

// The third operand of OP_RESET_SCRIPT; other values change nothing.
enum ThreadRangeKind { THREADS_RESUME = 0, THREADS_PAUSE = 1, THREADS_REMOVE = 2, THREAD_RANGE_KIND_COUNT };

// The general drawing form, opcode 01xxyyzz, is followed by the shape offset
// (a word) and then fields whose widths the opcode bits select:
//   x  00 word   01 variable   10 byte   11 byte + 256
//   y  00 word   01 variable   1- byte
//   zz 00 zoom 64   01 zoom in a variable   10 zoom byte
//      11 zoom 64, shapes from the second shape segment
enum {
	DRAW_X_MASK = 0x30,
	DRAW_X_WORD = 0x00,
	DRAW_X_VARIABLE = 0x10,
	DRAW_X_BYTE = 0x20,
	DRAW_X_BYTE_PLUS_256 = 0x30,
	DRAW_Y_BYTE = 0x08,
	DRAW_Y_VARIABLE = 0x04,
	DRAW_ZOOM_MASK = 0x03,
	DRAW_ZOOM_VARIABLE = 1,
	DRAW_ZOOM_BYTE = 2,
	DRAW_SECOND_SEGMENT = 3
};

constexpr uint32 drawXFieldSize(uint8 opcode) {
	return (opcode & DRAW_X_MASK) == DRAW_X_WORD ? 2 : 1;
}
constexpr uint32 drawYFieldSize(uint8 opcode) {
	return (opcode & (DRAW_Y_BYTE | DRAW_Y_VARIABLE)) == 0 ? 2 : 1;
}
constexpr uint32 drawZoomFieldSize(uint8 opcode) {
	return ((opcode & DRAW_ZOOM_MASK) == DRAW_ZOOM_VARIABLE || (opcode & DRAW_ZOOM_MASK) == DRAW_ZOOM_BYTE) ? 1 : 0;
}

constexpr uint32 operandKindSize(char kind) {
	return (kind == 'v' || kind == 'b' || kind == 'c') ? 1 : 2;
}

constexpr uint32 operandKindsSize(const char *kinds) {
	uint32 n = 0;
	for (; *kinds; ++kinds) {
		n += operandKindSize(*kinds);
	}
	return n;
}

// Bytes of operands that follow `opcode`, 0 for an invalid opcode. p[0] is
// the first operand byte; it is read (the comparison's condition byte) only
// when `avail` says it exists.
constexpr uint32 instructionOperandSize(uint8 opcode, const uint8 *p, uint32 avail) {
	if (opcode & OPCODE_DRAW_SHORT) {
		return 3;
	}
	if (opcode & OPCODE_DRAW) {
		return 2 + drawXFieldSize(opcode) + drawYFieldSize(opcode) + drawZoomFieldSize(opcode);
	}
	if (opcode >= OPCODE_TABLE_COUNT) {
		return 0;
	}
	uint32 n = operandKindsSize(OPCODE_FORMS[opcode].operands);
	if (opcode == OP_COND_JMP && avail >= 1 && condHasWordOperand(p[0])) {
		++n;
	}
	return n;
}

// The most operand bytes any instruction has (the general drawing form with
// a word x, a word y and a zoom byte). The interpreter checks an
// instruction's exact length only this close to the end of the bytecode.
enum { MAX_OPERAND_BYTES = 7 };

constexpr bool operandSizesWithinBound() {
	for (uint32 op = 0; op < 256; ++op) {
		const uint8 cond[1] = {COND_WORD};
		if (instructionOperandSize((uint8)op, cond, 1) > MAX_OPERAND_BYTES) {
			return false;
		}
	}
	return true;
}
static_assert(operandSizesWithinBound(), "an instruction has more than MAX_OPERAND_BYTES operand bytes");

// Variables the interpreter itself reads or writes, with the names the
// assembly gives them: X(name, index).
#define ORV_FIXED_SCRIPT_VARS(X)                                                                                       \
	X(VAR_TIME_SEED, 0x3C)                                                                                             \
	X(VAR_START_FLAGS, 0x54)                                                                                           \
	X(VAR_SPECIAL_KEY_CASE, 0xC9)                                                                                      \
	X(VAR_TYPED_CHAR, 0xDA)                                                                                            \
	X(VAR_PART_START, 0xE4)                                                                                            \
	X(VAR_INPUT_UD_MIRROR, 0xE5)                                                                                       \
	X(VAR_MUSIC_MARK, 0xF4)                                                                                            \
	X(VAR_DISPLAYED, 0xF7)                                                                                             \
	X(VAR_PAGE_SCROLL, 0xF9)                                                                                           \
	X(VAR_INPUT_BUTTON, 0xFA)                                                                                          \
	X(VAR_INPUT_UP_DOWN, 0xFB)                                                                                         \
	X(VAR_INPUT_LEFT_RIGHT, 0xFC)                                                                                      \
	X(VAR_INPUT_DIR_MASK, 0xFD)                                                                                        \
	X(VAR_INPUT_MASK, 0xFE)                                                                                            \
	X(VAR_DISPLAY_DELAY, 0xFF)

#define ORV_SCRIPT_VAR_ENUMERATOR(name, index) name = index,
enum ScriptVars { ORV_FIXED_SCRIPT_VARS(ORV_SCRIPT_VAR_ENUMERATOR) };
#undef ORV_SCRIPT_VAR_ENUMERATOR

#endif

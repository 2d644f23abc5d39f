// SPDX-License-Identifier: MIT
// Names the assembly gives to parts of the instruction set, shared by the
// assembler and the disassembler. The instruction set itself (opcodes,
// operand kinds, lengths) is the interpreter's, in instruction_set.h.
#ifndef ORVKIT_BYTECODE_SYNTAX_H
#define ORVKIT_BYTECODE_SYNTAX_H

#include "instruction_set.h"

#include <cstdint>

namespace orvkit {

// The table instructions written operand by operand from their kinds. The
// comparison and the palette change have forms of their own.
inline bool isFixedLayout(uint8_t opcode) {
	return opcode < OPCODE_TABLE_COUNT && opcode != OP_COND_JMP && opcode != OP_CHANGE_PALETTE;
}

// The conditional jumps, by comparison.
inline const char *const kCondNames[COMPARISON_COUNT] = {"jeq", "jne", "jgt", "jge", "jlt", "jle"};

// The named forms of the thread-range instruction, by kind.
inline const char *const kThreadRangeNames[THREAD_RANGE_KIND_COUNT] = {"resumethreads", "pausethreads",
                                                                       "removethreads"};

struct FixedVar {
	const char *name;
	uint8_t index;
};

#define ORVKIT_FIXED_VAR_ENTRY(name, index) {#name, index},
inline const FixedVar kFixedVars[] = {ORV_FIXED_SCRIPT_VARS(ORVKIT_FIXED_VAR_ENTRY)};
#undef ORVKIT_FIXED_VAR_ENTRY

} // namespace orvkit

#endif

// SPDX-License-Identifier: MIT
// What the script machine's frames, threads, budgets and display (logic.cpp)
// and its instruction handlers (logic_ops.cpp) share: the trace of the
// instructions and the codes of the checks on untrusted bytecode. The
// player's input is in logic_input.cpp, sound and music in logic_sound.cpp.
#ifndef ORV_LOGIC_INTERNAL_H
#define ORV_LOGIC_INTERNAL_H

#include "util.h"

// The trace lines of the instructions are formatted only when their channel is
// on, so a disabled channel costs one mask test per instruction.
#define LOGIC_TRACE(channel, ...)                                                                                      \
	do {                                                                                                               \
		if (g_debugMask & (channel)) {                                                                                 \
			debug((channel), __VA_ARGS__);                                                                             \
		}                                                                                                              \
	} while (0)

enum {
	// Codes of the checks on untrusted bytecode.
	EC_BAD_POSITION = 0xFFD,
	EC_TRUNCATED = 0xFFE,
	EC_INVALID_OPCODE = 0xFFF,
	EC_RUNAWAY = 0xFFC,
	EC_FRAME_WORK = 0xFFB,
	EC_BAD_THREAD = 0x881
};

#endif

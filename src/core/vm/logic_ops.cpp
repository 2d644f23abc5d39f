// SPDX-License-Identifier: MIT
// The script machine's instruction handlers, one an opcode of the table.
#include "logic.h"

#include "logic_internal.h"
#include "mixer.h"
#include "resource.h"
#include "sfxplayer.h"
#include "systemstub.h"
#include "util.h"
#include "video.h"

#include <string.h>

// Carries out the table instructions of the script machine on its variables, threads, pages and
// sound. runInstructions calls a handler with _pc just past the opcode, and the handler's fetches
// must consume exactly its operands, since _pc is then where the next instruction is read. Jumps
// and calls set _pc without checking the target; the loop checks it before the next instruction.
// Changes to threads go into row 1 of the thread tables and take effect when setupThreads next
// runs.
void Logic::op_movConst() {
	uint8 i = fetchByte();
	int16 n = (int16)fetchWord();
	LOGIC_TRACE(DEBUG_SCRIPT, "Logic::op_movConst(0x%02X, %d)", i, n);
	setVar(i, n);
}

void Logic::op_mov() {
	uint8 dst = fetchByte();
	uint8 src = fetchByte();
	LOGIC_TRACE(DEBUG_SCRIPT, "Logic::op_mov(0x%02X, 0x%02X)", dst, src);
	setVar(dst, var(src));
}

void Logic::op_add() {
	uint8 dst = fetchByte();
	uint8 src = fetchByte();
	LOGIC_TRACE(DEBUG_SCRIPT, "Logic::op_add(0x%02X, 0x%02X)", dst, src);
	// The sum is taken unsigned and cut to 16 bits, so it wraps: 32767 + 1 gives -32768.
	setVar(dst, (int16)(uint16)((uint16)var(dst) + (uint16)var(src)));
}

void Logic::op_addConst() {
	// Tested before any fetch moves _pc, which is already past the opcode: 0x6D48 is the offset of
	// the first operand, and the opcode lies at 0x6D47.
	if (_resource->_currentPartId == Resource::PART_FIRST + 6 && (uint32)(_pc - _resource->_partBytecode) == 0x6D48) {
		warning("Logic::op_addConst() hack for non-stop looping gun sound bug");
		snd_playSound(0x5B, 1, 64, 1);
	}
	uint8 i = fetchByte();
	int16 n = (int16)fetchWord();
	LOGIC_TRACE(DEBUG_SCRIPT, "Logic::op_addConst(0x%02X, %d)", i, n);
	setVar(i, (int16)(uint16)((uint16)var(i) + (uint16)n));
}

void Logic::op_call() {
	uint16 target = fetchWord();
	LOGIC_TRACE(DEBUG_SCRIPT, "Logic::op_call(0x%X)", target);
	// The stack holds 64 return positions; a 65th nested call must stop here, before the write
	// below.
	if (_callDepth >= ARRAYSIZE(_callStack)) {
		error("Logic::op_call() ec=0x%X stack overflow", 0x8F);
	}
	// _pc is already past the target word, so this is the next instruction: a call at 0x100
	// returns to 0x103.
	_callStack[_callDepth] = (uint16)(_pc - _resource->_partBytecode);
	++_callDepth;
	_pc = _resource->_partBytecode + target;
}

void Logic::op_ret() {
	LOGIC_TRACE(DEBUG_SCRIPT, "Logic::op_ret()");
	if (_callDepth == 0) {
		error("Logic::op_ret() ec=0x%X stack underflow", 0x8F);
	}
	--_callDepth;
	_pc = _resource->_partBytecode + _callStack[_callDepth];
}

void Logic::op_break() {
	LOGIC_TRACE(DEBUG_SCRIPT, "Logic::op_break()");
	// _pc stays at the next instruction, where runThreads resumes the thread on its next pass. The
	// call stack is not kept: each new slice starts with depth 0.
	_yield = 1;
}

void Logic::op_jmp() {
	uint16 target = fetchWord();
	LOGIC_TRACE(DEBUG_SCRIPT, "Logic::op_jmp(0x%02X)", target);
	_pc = _resource->_partBytecode + target;
}

void Logic::op_setScriptSlot() {
	uint8 i = fetchByte();
	uint16 n = fetchWord();
	LOGIC_TRACE(DEBUG_SCRIPT, "Logic::op_setScriptSlot(0x%X, 0x%X)", i, n);
	// Thread numbers come from the bytecode; one past the table is ignored.
	if (i >= VM_NUM_THREADS) {
		warning("Logic::op_setScriptSlot() ec=0x%X bad thread %d", EC_BAD_THREAD, i);
		return;
	}
	// Row 1 is the pending position. A thread that sets its own slot still runs on to the end of
	// its slice.
	_threadPos[1][i] = n;
}

void Logic::op_jnz() {
	uint8 i = fetchByte();
	LOGIC_TRACE(DEBUG_SCRIPT, "Logic::op_jnz(0x%02X)", i);
	// The count drops before the test: 1 becomes 0 and falls through, while 0 becomes -1 and
	// jumps.
	const int16 n = (int16)(uint16)((uint16)var(i) - 1);
	setVar(i, n);
	if (n != 0) {
		op_jmp();
	} else {
		// Steps over the target word that op_jmp would have fetched.
		_pc += 2;
	}
}

void Logic::op_condJmp() {
	uint8 c = fetchByte();
	int16 a = var(fetchByte());
	int16 b;
	// The variable form wins when both bits are set. The byte form gives 0 to 255, so a negative
	// constant needs the word form.
	if (c & COND_VARIABLE) {
		b = var(fetchByte());
	} else if (c & COND_WORD) {
		b = (int16)fetchWord();
	} else {
		b = fetchByte();
	}
	LOGIC_TRACE(DEBUG_SCRIPT, "Logic::op_condJmp(%d, 0x%02X, 0x%02X)", c, a, b);
	// An unknown comparison leaves this false, so the script goes on after the jump.
	bool expr = false;
	switch (c & COND_COMPARISON_MASK) {
		case CMP_EQ:
			expr = (a == b);
			break;
		case CMP_NE:
			expr = (a != b);
			break;
		case CMP_GT:
			expr = (a > b);
			break;
		case CMP_GE:
			expr = (a >= b);
			break;
		case CMP_LT:
			expr = (a < b);
			break;
		case CMP_LE:
			expr = (a <= b);
			break;
		default:
			warning("Logic::op_condJmp() invalid condition %d", c & COND_COMPARISON_MASK);
			break;
	}
	if (expr) {
		op_jmp();
	} else {
		_pc += 2;
	}
}

void Logic::op_changePalette() {
	uint16 i = fetchWord();
	LOGIC_TRACE(DEBUG_SCRIPT, "Logic::op_changePalette(%d)", i);
	// Only the high byte counts: 0x0500 selects 5. The low byte is still fetched, to keep _pc in
	// step.
	_video->_pendingPalette = (uint8)(i >> 8);
}

void Logic::op_resetScript() {
	uint8 first = fetchByte();
	uint8 last = fetchByte();
	uint8 kind = fetchByte();
	// The mask keeps the last thread in the table; a first thread past it
	// then makes the range empty, so no thread number leaves the table.
	const int lastThread = last & (VM_NUM_THREADS - 1);
	if (lastThread < first) {
		warning("Logic::op_resetScript() ec=0x%X (n < 0)", 0x880);
		return;
	}
	LOGIC_TRACE(DEBUG_SCRIPT, "Logic::op_resetScript(%d, %d, %d)", first, last, kind);
	if (kind == THREADS_REMOVE) {
		for (int i = first; i <= lastThread; ++i) {
			// setupThreads turns this mark into THREAD_INACTIVE, so a removed thread can still run
			// in the current pass.
			_threadPos[1][i] = THREAD_REMOVE;
		}
	} else if (kind < THREADS_REMOVE) {
		for (int i = first; i <= lastThread; ++i) {
			// runThreads skips a thread whose flag is not 0, but its position is kept, so clearing
			// the flag lets it go on from there. A kind above THREADS_REMOVE changes nothing.
			_threadPaused[1][i] = kind;
		}
	}
}

void Logic::op_selectPage() {
	uint8 page = fetchByte();
	LOGIC_TRACE(DEBUG_SCRIPT, "Logic::op_selectPage(%d)", page);
	_video->changePagePtr1(page);
}

void Logic::op_fillPage() {
	uint8 page = fetchByte();
	uint8 color = fetchByte();
	LOGIC_TRACE(DEBUG_SCRIPT, "Logic::op_fillPage(%d, %d)", page, color);
	_video->fillPage(page, color);
}

void Logic::op_copyPage() {
	uint8 src = fetchByte();
	uint8 dst = fetchByte();
	LOGIC_TRACE(DEBUG_SCRIPT, "Logic::op_copyPage(%d, %d)", src, dst);
	_video->copyPage(src, dst, _scriptVars[VAR_PAGE_SCROLL]);
}
void Logic::op_halt() {
	LOGIC_TRACE(DEBUG_SCRIPT, "Logic::op_halt()");
	_yield = 1;
	// runThreads stores _pc as an offset, here 0xFFFF, which is the inactive mark itself, so later
	// passes skip the thread. _yield must be set too, or the loop would go on to check this
	// position and report an error.
	_pc = _resource->_partBytecode + THREAD_INACTIVE;
}

void Logic::op_drawString() {
	uint16 id = fetchWord();
	uint8 x = fetchByte();
	uint8 y = fetchByte();
	uint8 color = fetchByte();
	LOGIC_TRACE(DEBUG_SCRIPT, "Logic::op_drawString(0x%03X, %d, %d, %d)", id, x, y, color);
	_video->drawString(color, x, y, id);
}

void Logic::op_sub() {
	uint8 dst = fetchByte();
	uint8 src = fetchByte();
	LOGIC_TRACE(DEBUG_SCRIPT, "Logic::op_sub(0x%02X, 0x%02X)", dst, src);
	setVar(dst, (int16)(uint16)((uint16)var(dst) - (uint16)var(src)));
}

void Logic::op_and() {
	uint8 i = fetchByte();
	uint16 n = fetchWord();
	LOGIC_TRACE(DEBUG_SCRIPT, "Logic::op_and(0x%02X, %d)", i, n);
	setVar(i, (int16)((uint16)var(i) & n));
}

void Logic::op_or() {
	uint8 i = fetchByte();
	uint16 n = fetchWord();
	LOGIC_TRACE(DEBUG_SCRIPT, "Logic::op_or(0x%02X, %d)", i, n);
	setVar(i, (int16)((uint16)var(i) | n));
}

void Logic::op_shl() {
	uint8 i = fetchByte();
	uint16 n = fetchWord();
	LOGIC_TRACE(DEBUG_SCRIPT, "Logic::op_shl(0x%02X, %d)", i, n);
	// Counts of 16 and more are handled apart, as C++ leaves a shift by the operand's full width
	// or more undefined. Bits pushed past 16 are lost: 0x4001 << 2 gives 4.
	setVar(i, (n >= 16) ? 0 : (int16)(uint16)((uint32)(uint16)var(i) << n));
}

void Logic::op_shr() {
	uint8 i = fetchByte();
	uint16 n = fetchWord();
	LOGIC_TRACE(DEBUG_SCRIPT, "Logic::op_shr(0x%02X, %d)", i, n);
	// The shift is unsigned and fills with zeros, so the sign is not kept: -2 (0xFFFE) >> 1 gives
	// 32767.
	setVar(i, (n >= 16) ? 0 : (int16)(uint16)((uint16)var(i) >> n));
}

void Logic::op_playSound() {
	uint16 resNum = fetchWord();
	uint8 freq = fetchByte();
	uint8 vol = fetchByte();
	uint8 channel = fetchByte();
	LOGIC_TRACE(DEBUG_SCRIPT, "Logic::op_playSound(0x%X, %d, %d, %d)", resNum, freq, vol, channel);
	snd_playSound(resNum, freq, vol, channel);
}

void Logic::op_updateMemList() {
	uint16 num = fetchWord();
	LOGIC_TRACE(DEBUG_SCRIPT, "Logic::op_updateMemList(%d)", num);
	// 0 selects the release of memory; any other number is handed to the resource code.
	if (num == 0) {
		// Sample bytes lie in the memory being released: silence them first.
		_sfxPlayer->stop();
		_mixer->stopAll();
		_resource->releaseTransient();
	} else {
		_resource->updateMemList(num);
	}
}

void Logic::op_playMusic() {
	// Each operand needs its own statement: every fetch moves _pc, and C++ does not fix the order
	// in which call arguments are evaluated.
	uint16 resNum = fetchWord();
	uint16 delay = fetchWord();
	uint8 pos = fetchByte();
	LOGIC_TRACE(DEBUG_SCRIPT, "Logic::op_playMusic(0x%X, %d, %d)", resNum, delay, pos);
	snd_playMusic(resNum, delay, pos);
}

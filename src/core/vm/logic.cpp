// SPDX-License-Identifier: MIT
#include "logic.h"

#include "logic_internal.h"
#include "mixer.h"
#include "resource.h"
#include "sfxplayer.h"
#include "systemstub.h"
#include "util.h"
#include "video.h"

#include <string.h>

uint32 g_lastFrameTime = 0;

// clang-format off
const Logic::OpcodeStub Logic::_opTable[] = {
	/* 0x00 */
	&Logic::op_movConst, &Logic::op_mov, &Logic::op_add, &Logic::op_addConst,
	/* 0x04 */
	&Logic::op_call, &Logic::op_ret, &Logic::op_break, &Logic::op_jmp,
	/* 0x08 */
	&Logic::op_setScriptSlot, &Logic::op_jnz, &Logic::op_condJmp, &Logic::op_changePalette,
	/* 0x0C */
	&Logic::op_resetScript, &Logic::op_selectPage, &Logic::op_fillPage, &Logic::op_copyPage,
	/* 0x10 */
	&Logic::op_updateDisplay, &Logic::op_halt, &Logic::op_drawString, &Logic::op_sub,
	/* 0x14 */
	&Logic::op_and, &Logic::op_or, &Logic::op_shl, &Logic::op_shr,
	/* 0x18 */
	&Logic::op_playSound, &Logic::op_updateMemList, &Logic::op_playMusic
};
// clang-format on
static_assert(ARRAYSIZE(Logic::_opTable) == OPCODE_TABLE_COUNT, "one handler per table opcode");
static_assert((VM_NUM_THREADS & (VM_NUM_THREADS - 1)) == 0, "thread numbers are masked into the table");

Logic::Logic(Mixer *mix, Resource *res, SfxPlayer *ply, Video *vid, SystemStub *stub)
    : _mixer(mix), _resource(res), _sfxPlayer(ply), _video(vid), _system(stub), _pc(0), _thread(0), _sliceBudget(0),
      _frameWork(0), _frameCheck(0), _frameWorkBudget(FRAME_WORK_BUDGET), _callDepth(0), _yield(0), _fastMode(0),
      _framePaced(false), _observer(0), _stepping(false), _stepState(STEP_RUNNING), _stepPage(0), _stepThread(0),
      _stepDueMs(0) {
	// The call stack is empty between frames, but its words are written into
	// every state file: they start as zeros so that no state file holds bytes
	// of memory that were never written.
	memset(_callStack, 0, sizeof(_callStack));
}

void Logic::init() {
	for (int i = 0; i < VM_NUM_VARIABLES; ++i) {
		_scriptVars[i] = 0;
	}
	_scriptVars[VAR_START_FLAGS] = 0x81;
	_scriptVars[VAR_TIME_SEED] = (int16)(uint16)(_system->getTimeSeed() & 0xFFFF);
	_fastMode = 0;
	// The frame timer starts at the platform's clock at start-up.
	g_lastFrameTime = _system->getTimeMs();
	_framePaced = false;
	_sfxPlayer->_markVar = &_scriptVars[VAR_MUSIC_MARK];
}

void Logic::startPart(uint16 partId) {
	_sfxPlayer->stop();
	_mixer->stopAll();
	_scriptVars[VAR_PART_START] = 20;
	_resource->setupPtrs(partId);
	for (int i = 0; i < VM_NUM_THREADS; ++i) {
		_threadPos[0][i] = THREAD_INACTIVE;
		_threadPos[1][i] = THREAD_INACTIVE;
		_threadPaused[0][i] = 0;
		_threadPaused[1][i] = 0;
	}
	_threadPos[0][0] = 0;
}

void Logic::setupThreads() {
	if (_resource->_requestedPartId != 0) {
		startPart(_resource->_requestedPartId);
		_resource->_requestedPartId = 0;
	}
	for (int i = 0; i < VM_NUM_THREADS; ++i) {
		_threadPaused[0][i] = _threadPaused[1][i];
		uint16 n = _threadPos[1][i];
		if (n != THREAD_INACTIVE) {
			_threadPos[0][i] = (n == THREAD_REMOVE) ? (uint16)THREAD_INACTIVE : n;
			_threadPos[1][i] = THREAD_INACTIVE;
		}
	}
}

void Logic::startFrameWork() {
	_frameWork = 0;
	_frameCheck = QUIT_POLL_WORK < _frameWorkBudget ? (uint32)QUIT_POLL_WORK : _frameWorkBudget + 1;
	_video->_work = 0;
	_resource->_work = 0;
}

bool Logic::checkFrameWork(uint32 pos) {
	if (_frameWork > _frameWorkBudget) {
		error("Logic::executeScript() ec=0x%X the frame ran past its work budget of %u units (all threads together) "
		      "without a display, in thread %d at 0x%X",
		      EC_FRAME_WORK, (unsigned)_frameWorkBudget, _thread, pos);
	}
	if (!_system->_input.quit) {
		_system->pollQuit();
	}
	if (_system->_input.quit) {
		_yield = 1;
		return true;
	}
	const uint32 next = _frameWork + QUIT_POLL_WORK;
	_frameCheck = next > _frameWorkBudget ? _frameWorkBudget + 1 : next;
	return false;
}

void Logic::runScripts() {
	startFrameWork();
	runThreads(0, false);
}

void Logic::runThreads(int first, bool resume) {
	for (int i = first; i < VM_NUM_THREADS; ++i) {
		if (resume && i == first) {
			// _pc, the call stack and the slice budget are where the display
			// instruction left them.
			_yield = 0;
		} else {
			if (_threadPaused[0][i] != 0) {
				continue;
			}
			uint16 n = _threadPos[0][i];
			if (n == THREAD_INACTIVE) {
				continue;
			}
			_yield = 0;
			_callDepth = 0;
			_thread = (uint8)i;
			_sliceBudget = SLICE_INSTRUCTION_BUDGET;
			_pc = _resource->_partBytecode + n;
			// The byte is only shown when it lies in the bytecode; executeScript
			// reports a position outside it.
			LOGIC_TRACE(DEBUG_SCRIPT, "Logic::runScripts() i=0x%02X n=0x%02X *p=0x%02X", i, n,
			            n < _resource->_partBytecodeSize ? *_pc : 0);
		}
		executeScript();
		_threadPos[0][i] = (uint16)(_pc - _resource->_partBytecode);
		if (_stepState != STEP_RUNNING) {
			_stepThread = (uint8)i;
			return;
		}
		LOGIC_TRACE(DEBUG_SCRIPT, "Logic::runScripts() i=0x%02X pos=0x%X", i, _threadPos[0][i]);
		if (_system->_input.quit) {
			return;
		}
	}
}

bool Logic::continueDisplay() {
	PlayerInput &in = _system->_input;
	if (_stepState == STEP_AT_DISPLAY) {
		if (takePauseKey()) {
			_stepState = STEP_PAUSED;
		} else {
			handleOtherSpecialKeys();
			startFrameWait();
		}
	}
	if (_stepState == STEP_PAUSED) {
		// The blocking loop's pause, one look at the keys a call: the key
		// seen by one call ends the pause at the next, as the blocking loop
		// sleeps once more after the look that finds it.
		if (!in.pause && !in.quit) {
			_system->pollEvents();
			return false;
		}
		_system->pauseWait(false);
		in.pause = false;
		handleOtherSpecialKeys();
		startFrameWait();
	}
	if (!in.quit) {
		_system->pollQuit();
	}
	if (!in.quit && (int32)(_system->getTimeMs() - _stepDueMs) < 0) {
		return false;
	}
	_stepState = STEP_RUNNING;
	if (_fastMode == 0) {
		// A host looks now and then (the browser at each animation frame), so
		// a page is shown a little after its time: the next frame time counts
		// from the due time, as long as the lateness is below a look's
		// period, so that the frames keep their rate.
		const uint32 now = _system->getTimeMs();
		g_lastFrameTime = now - _stepDueMs < STEP_LOOK_SLACK_MS ? _stepDueMs : now;
	}
	showDisplay(_stepPage);
	return true;
}

void Logic::startFrameWait() {
	const bool paced = _fastMode == 0 && (_framePaced || !_system->showsFirstFrameAtOnce());
	const int64_t delay = paced ? frameDelayMs() : 0;
	_stepDueMs = _system->getTimeMs() + (uint32)(delay > 0 ? delay : 0);
	_stepState = STEP_WAITING;
}

void Logic::resumeScripts() {
	if (_system->_input.quit) {
		return;
	}
	runThreads(_stepThread, true);
}

// The instructions that cost SLICE_HEAVY_INSTRUCTION_COST of a slice's budget.
static bool isHeavyInstruction(uint8 opcode) {
	switch (opcode) {
		case OP_FILL_PAGE:
		case OP_COPY_PAGE:
		case OP_DRAW_STRING:
		case OP_PLAY_SOUND:
		case OP_UPDATE_MEM_LIST:
		case OP_PLAY_MUSIC:
			return true;
		default:
			return opcode >= OPCODE_DRAW; // both drawing forms
	}
}

// The observer is looked for once a slice, not once an instruction: the loop
// without one is the machine's hot path and stays as it is.
void Logic::executeScript() {
	if (_observer) {
		runInstructions<true>();
	} else {
		runInstructions<false>();
	}
}

template <bool OBSERVED> void Logic::runInstructions() {
	const uint8 *base = _resource->_partBytecode;
	const uint32 size = _resource->_partBytecodeSize;
	while (_yield == 0) {
		// Bytecode is untrusted: every position a thread, jump, call or return
		// leads to, and every instruction's operands, must lie in the entry.
		uint32 pos = (uint32)(_pc - base);
		if (OBSERVED) {
			_observer->beforeInstruction(pos);
		}
		if (base == 0 || pos >= size) {
			error("Logic::executeScript() ec=0x%X position 0x%X outside the bytecode (0x%X bytes)", EC_BAD_POSITION,
			      pos, size);
		}
		if (_frameWork >= _frameCheck && checkFrameWork(pos)) {
			break;
		}
		uint8 opcode = *_pc++;
		const bool heavy = isHeavyInstruction(opcode);
		const uint32 cost = heavy ? SLICE_HEAVY_INSTRUCTION_COST : 1;
		if (_sliceBudget <= cost) {
			error(
			    "Logic::executeScript() ec=0x%X thread %d ran past its budget of %u instructions without a display or "
			    "a yield, at 0x%X",
			    EC_RUNAWAY, _thread, (unsigned)SLICE_INSTRUCTION_BUDGET, pos);
		}
		_sliceBudget -= cost;
		_frameWork += cost;
		uint32 avail = size - pos - 1;
		// No instruction has more operand bytes than MAX_OPERAND_BYTES, so
		// the exact size only matters near the end of the bytecode.
		if (avail < MAX_OPERAND_BYTES && instructionOperandSize(opcode, _pc, avail) > avail) {
			error("Logic::executeScript() ec=0x%X opcode=0x%X at 0x%X runs past the end of the bytecode", EC_TRUNCATED,
			      opcode, pos);
		}
		// Table opcodes (bits 7 and 6 clear) are tested first: they are the
		// common case.
		if (opcode < OPCODE_TABLE_COUNT) {
			const OpcodeStub op = _opTable[opcode];
			(this->*op)();
		} else if (opcode & OPCODE_DRAW_SHORT) {
			drawShapeFormA(opcode);
		} else if (opcode & OPCODE_DRAW) {
			drawShapeFormB(opcode);
		} else {
			error("Logic::executeScript() ec=0x%X invalid opcode=0x%X", EC_INVALID_OPCODE, opcode);
		}
		if (heavy) {
			// One drawing is bounded (Video::MAX_SHAPE_VISITS), so its work
			// is charged once it is done.
			_frameWork += _video->_work + _resource->_work;
			_video->_work = 0;
			_resource->_work = 0;
		}
	}
}

void Logic::drawShapeFormA(uint8 opcode) {
	uint8 b = fetchByte();
	uint16 off = (uint16)(((opcode << 8) | b) << 1);
	int16 x = fetchByte();
	int16 y = fetchByte();
	if (y > 199) {
		x += y - 199;
		y = 199;
	}
	_resource->_useShapes2 = 0;
	LOGIC_TRACE(DEBUG_VIDEO, "vid_opcd_0x80 : opcode=0x%X off=0x%X x=%d y=%d", opcode, off, x, y);
	_video->setShapeSource(_resource->_partShapes, off);
	Point pt;
	pt.x = x;
	pt.y = y;
	_video->drawShape(0xFF, 64, pt);
}

void Logic::drawShapeFormB(uint8 opcode) {
	uint16 off = (uint16)(fetchWord() << 1);
	uint8 zoomBits = opcode & DRAW_ZOOM_MASK;
	_resource->_useShapes2 = (zoomBits == DRAW_SECOND_SEGMENT) ? 1 : 0;
	int16 x;
	switch (opcode & DRAW_X_MASK) {
		case DRAW_X_WORD:
			x = (int16)fetchWord();
			break;
		case DRAW_X_VARIABLE:
			x = var(fetchByte());
			break;
		case DRAW_X_BYTE:
			x = fetchByte();
			break;
		default:
			x = fetchByte() + 256;
			break;
	}
	int16 y;
	if (opcode & DRAW_Y_BYTE) {
		y = fetchByte();
	} else if (opcode & DRAW_Y_VARIABLE) {
		y = var(fetchByte());
	} else {
		y = (int16)fetchWord();
	}
	uint16 zoom = 64;
	if (zoomBits == DRAW_ZOOM_VARIABLE) {
		zoom = (uint16)var(fetchByte());
	} else if (zoomBits == DRAW_ZOOM_BYTE) {
		zoom = fetchByte();
	}
	LOGIC_TRACE(DEBUG_VIDEO, "vid_opcd_0x40 : off=0x%X x=%d y=%d", off, x, y);
	_video->setShapeSource(_resource->_useShapes2 ? _resource->_partShapes2 : _resource->_partShapes, off);
	Point pt;
	pt.x = x;
	pt.y = y;
	_video->drawShape(0xFF, zoom, pt);
}
void Logic::op_updateDisplay() {
	uint8 page = fetchByte();
	LOGIC_TRACE(DEBUG_SCRIPT, "Logic::op_updateDisplay(%d)", page);
	if (_stepping) {
		// The host goes on with continueDisplay() (see _stepping).
		_stepPage = page;
		_stepState = STEP_AT_DISPLAY;
		_yield = 1;
		return;
	}
	inp_handleSpecialKeys();
	if (_fastMode == 0) {
		if (_framePaced || !_system->showsFirstFrameAtOnce()) {
			const int64_t delay = frameDelayMs();
			if (delay > 0) {
				waitFrameTime((uint32)delay);
			}
		}
		g_lastFrameTime = _system->getTimeMs();
	}
	showDisplay(page);
}

int64_t Logic::frameDelayMs() {
	uint32 now = _system->getTimeMs();
	// The elapsed time is a signed 32-bit difference (a clock slightly
	// behind the last frame waits a little longer); the subtraction is
	// done in 64 bits, as a very large elapsed time would overflow 32.
	const int32 elapsed = (int32)(now - g_lastFrameTime);
	int64_t frameMs = (int64_t)_scriptVars[VAR_DISPLAY_DELAY] * 20;
	if (_system->_input.fastForward) {
		frameMs /= FAST_FORWARD_FACTOR;
	}
	return frameMs - elapsed;
}

void Logic::showDisplay(uint8 page) {
	_framePaced = true;
	_scriptVars[VAR_DISPLAYED] = 0;
	_video->updateDisplay(page);
	_sliceBudget = SLICE_INSTRUCTION_BUDGET;
	startFrameWork();
	// A quit (the window closed, a termination signal, the headless frame
	// limit reached) ends the slice here: a thread that loops over displays
	// without yielding would otherwise never return to the frame loop.
	if (!_system->_input.quit) {
		_system->pollQuit();
	}
	if (_system->_input.quit) {
		_yield = 1;
	}
}

void Logic::waitFrameTime(uint32 ms) {
	for (;;) {
		const uint32 piece = ms < WAIT_PIECE_MS ? ms : (uint32)WAIT_PIECE_MS;
		_system->sleep(piece);
		ms -= piece;
		if (ms == 0) {
			return;
		}
		if (!_system->_input.quit) {
			_system->pollQuit();
		}
		if (_system->_input.quit) {
			return;
		}
	}
}

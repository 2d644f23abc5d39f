// SPDX-License-Identifier: MIT
// The script machine: variables, threads, scheduler, instruction set and input mapping.
#ifndef ORV_LOGIC_H
#define ORV_LOGIC_H

#include "instruction_set.h"
#include "intern.h"

struct Mixer;
struct Resource;
struct Serializer;
struct SfxPlayer;
struct SystemStub;
struct Video;

#define VM_NUM_THREADS 64
#define VM_NUM_VARIABLES 256

enum { THREAD_INACTIVE = 0xFFFF, THREAD_REMOVE = 0xFFFE };

// Time of the end of the last frame wait of the display instruction.
extern uint32 g_lastFrameTime;

// Follows the script machine instruction by instruction: the toolkit's
// debugger sets one to stop at breakpoints and watch variables. The machine
// has none unless one is set, and then costs one test per thread slice.
struct LogicObserver {
	virtual ~LogicObserver() {}
	// Before each instruction of the running thread (Logic::_thread), with
	// the instruction's byte offset in the part's bytecode. The offset may lie
	// outside the bytecode: the machine stops with an error right after.
	virtual void beforeInstruction(uint32 pos) = 0;
};

struct Logic {
	typedef void (Logic::*OpcodeStub)();

	static const OpcodeStub _opTable[];
	static const uint16 freqTable[];

	Mixer *_mixer;
	Resource *_resource;
	SfxPlayer *_sfxPlayer;
	Video *_video;
	SystemStub *_system;
	int16 _scriptVars[VM_NUM_VARIABLES];
	uint16 _callStack[64];
	uint16 _threadPos[2][VM_NUM_THREADS];
	uint8 _threadPaused[2][VM_NUM_THREADS];
	const uint8 *_pc;
	uint8 _thread;       // the thread whose slice runs
	uint32 _sliceBudget; // instructions left to it before the next display
	uint32 _frameWork;   // work units of this frame so far, every thread's together
	uint32 _frameCheck;  // the _frameWork at which the budget and a quit are looked at next
	// FRAME_WORK_BUDGET; a harness that runs many short games (a fuzzer)
	// may set a smaller one, at most FRAME_WORK_BUDGET.
	uint32 _frameWorkBudget;
	uint8 _callDepth;
	uint8 _yield;
	uint8 _fastMode;
	bool _framePaced;         // a page was shown since init: every later one keeps time with the one before
	LogicObserver *_observer; // 0 unless a debugger follows the machine

	// Stepped frames, for a host whose main loop must not block (the
	// browser). With _stepping set the machine never sleeps: the display
	// instruction suspends its thread right after it (STEP_AT_DISPLAY), and
	// continueDisplay(), called by the host as often as it likes, takes the
	// special keys, holds a pause (STEP_PAUSED), waits out the frame time
	// (STEP_WAITING) and shows the page when it is due; resumeScripts() then
	// runs the rest of the frame. The frames, their times and the machine's
	// state are those of the blocking loop.
	enum StepState { STEP_RUNNING, STEP_AT_DISPLAY, STEP_PAUSED, STEP_WAITING };
	enum { STEP_LOOK_SLACK_MS = 20 }; // the longest period between two looks (50 Hz) kept to the frame grid
	bool _stepping;
	uint8 _stepState;
	uint8 _stepPage;   // the display instruction's page
	uint8 _stepThread; // the thread it suspended
	uint32 _stepDueMs; // when STEP_WAITING ends, on the platform's clock

	Logic(Mixer *mix, Resource *res, SfxPlayer *ply, Video *vid, SystemStub *stub);

	void init();

	void op_movConst();
	void op_mov();
	void op_add();
	void op_addConst();
	void op_call();
	void op_ret();
	void op_break();
	void op_jmp();
	void op_setScriptSlot();
	void op_jnz();
	void op_condJmp();
	void op_changePalette();
	void op_resetScript();
	void op_selectPage();
	void op_fillPage();
	void op_copyPage();
	void op_updateDisplay();
	void op_halt();
	void op_drawString();
	void op_sub();
	void op_and();
	void op_or();
	void op_shl();
	void op_shr();
	void op_playSound();
	void op_updateMemList();
	void op_playMusic();

	// The most instructions a thread may run in one slice without reaching a
	// display (16,777,216): far more than any game runs between two pictures
	// (the demo's longest stretch is 23), and well under a second on any
	// machine, so that a script that loops without yielding or displaying
	// ends with an error instead of holding the program.
	enum { SLICE_INSTRUCTION_BUDGET = 1 << 24 };
	// What an instruction that does a page's or a file's worth of work (page
	// fills and copies, text, drawing, sound, music and resource loads) takes
	// from the budget: a loop of those would otherwise run for hours before
	// 2^24 of them are done. At most 16,384 of them fit in one slice, still far
	// more than a game runs between two pictures.
	enum { SLICE_HEAVY_INSTRUCTION_COST = 1 << 10 };
	// What one frame (from a display or the start of a pass over the threads
	// to the next of either) may do, all threads together, in work units of
	// about one simple instruction's time: every instruction counts what it
	// takes from its slice, and the instructions of SLICE_HEAVY_INSTRUCTION_COST
	// add the work they did (rows and bytes filled, bytes copied, bytes read
	// and unpacked, as Video::_work and Resource::_work count it). 2^25 units
	// take well under a second; a game's frame takes a few thousand (the
	// demo's busiest about 71,000). Past it the run ends with an error: 64
	// threads of heavy drawing within their slices would otherwise hold a
	// frame for half an hour.
	enum { FRAME_WORK_BUDGET = 1 << 25 };
	// How often within a frame the platform is asked for a quit (the window
	// closed, a termination signal): a quit ends the frame at the next
	// instruction.
	enum { QUIT_POLL_WORK = 1 << 20 };
	// A display's wait is slept in pieces of at most this many ms, with a
	// look for a quit between them, so that a long frame time (up to 32767
	// units of 20 ms) never holds off a quit.
	enum { WAIT_PIECE_MS = 100 };
	// While the fast-forward key is held, the display instruction waits a
	// quarter of the frame time: the game runs at most four times as fast,
	// unlike fast mode, which does not wait at all.
	enum { FAST_FORWARD_FACTOR = 4 };

	void startPart(uint16 partId);
	void setupThreads();
	void runScripts();
	// The threads from `first` on; with `resume`, the first one goes on from
	// where its display instruction suspended it.
	void runThreads(int first, bool resume);
	// Stepped frames (above): true once the suspended display has shown its
	// page, false while it is paused or its time has not come.
	bool continueDisplay();
	void resumeScripts();
	// The keys are taken: the frame time starts (STEP_WAITING).
	void startFrameWait();
	void executeScript();
	// The instruction loop of executeScript, with or without the observer.
	template <bool OBSERVED> void runInstructions();
	// A new frame: its work starts from 0.
	void startFrameWork();
	// At _frameCheck: ends the run when the frame is past its budget; else
	// looks for a quit, and returns true (the slice ends) when there is one.
	bool checkFrameWork(uint32 pos);
	// Sleeps ms (the display's frame wait), ending early on a quit.
	void waitFrameTime(uint32 ms);
	// The display's frame wait from now: its delay, <= 0 for none.
	int64_t frameDelayMs();
	// The display instruction after its wait: shows the page.
	void showDisplay(uint8 page);

	// Fetch helpers and the two drawing forms. executeScript has checked that
	// the whole instruction lies in the bytecode before any of them runs.
	uint8 fetchByte() {
		return *_pc++;
	}
	uint16 fetchWord() {
		uint16 w = READ_BE_UINT16(_pc);
		_pc += 2;
		return w;
	}
	// A variable that the bytecode names. The music timer thread stores the
	// music mark (0xF4) while the scripts run, so every variable that an
	// instruction names is read and written with a relaxed atomic access: a
	// script sees the old mark or the new one, never a torn or undefined
	// value, at the cost of a plain load or store.
	int16 var(uint8 i) const {
		return __atomic_load_n(&_scriptVars[i], __ATOMIC_RELAXED);
	}
	void setVar(uint8 i, int16 value) {
		__atomic_store_n(&_scriptVars[i], value, __ATOMIC_RELAXED);
	}
	void drawShapeFormA(uint8 opcode);
	void drawShapeFormB(uint8 opcode);

	void inp_updatePlayerVars();
	void inp_handleSpecialKeys();
	// The pause key, when it pauses the game here: true after the message.
	bool takePauseKey();
	// The code key and the case the machine does not handle, after a pause.
	void handleOtherSpecialKeys();

	void snd_playSound(uint16 resNum, uint8 freq, uint8 vol, uint8 channel);
	void snd_playMusic(uint16 resNum, uint16 delay, uint8 pos);

	void saveOrLoad(Serializer &ser);
};

#endif

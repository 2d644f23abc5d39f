// SPDX-License-Identifier: MIT
// orvkit debug: a command session over the headless player, for game authors.
//
// The game runs on the headless platform in this thread. The session follows
// the script machine through its observer: before each instruction it looks
// at the breakpoints, the watched variables and a pending step, and when one
// of them stops the game it reads commands right there, inside the machine's
// instruction loop, until a command lets the game go on. A fatal error of the
// engine comes to the session through the error handler, which shows the
// state, reads commands, and then leaves the engine's frames by an exception.
#include "commands.h"

#include "debugger.h"
#include "game.h"
#include "headlessstub.h"
#include "numbers.h"
#include "util.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace orvkit {

namespace debugger {

namespace {

const char kDebugUsage[] = "Usage: orvkit debug GAME [OPTIONS]\n"
                           "Debug the game in directory GAME: run it headless under commands read from\n"
                           "standard input, one a line ('help' lists them; docs/debugger.md).\n"
                           "\n"
                           "  --input FILE     input script (see docs/input-script.md)\n"
                           "  --savepath DIR   directory of the state files (default '.')\n"
                           "  --seed N         start value of the time-seed variable 0x3C, 0 to 65535 (default 0)\n"
                           "  --help           show this text\n"
                           "\n"
                           "Positions are shown as FILE:LINE when GAME holds the debug information that\n"
                           "orvkit build writes (debug.txt). The status is 0 when the session ends by\n"
                           "'quit' or the end of its input, 1 when the game stopped with a fatal error.\n";

Debugger *g_session = nullptr;

void sessionError(const char *message) {
	g_session->fatal(message);
}

} // namespace

void Debugger::beforeInstruction(uint32 pos) {
	_lastThread = _curThread;
	_lastPos = _curPos;
	_curThread = _logic._thread;
	_curPos = pos;
	std::vector<std::string> reasons;
	if (!_watches.empty()) {
		checkWatches(_lastThread < 0 ? std::string("before this frame's first instruction")
		                             : "by thread " + std::to_string(_lastThread) + " at " + where(_lastPos),
		             reasons);
	}
	const int entry = currentEntry();
	for (const Breakpoint &b : _breaks) {
		if (b.offset == pos && (int)b.entry == entry) {
			reasons.push_back("breakpoint " + std::to_string(b.id));
		}
	}
	if (_step == STEP_ANY || (_step == STEP_THREAD && _stepThread == _logic._thread)) {
		reasons.push_back("step");
	} else if (_step == STEP_THREAD && _logic._threadPos[0][_stepThread] == THREAD_INACTIVE &&
	           _logic._threadPos[1][_stepThread] == THREAD_INACTIVE) {
		reasons.push_back("thread " + std::to_string(_stepThread) + " has ended; step stops in the next thread");
	}
	if (!reasons.empty()) {
		stopInThread(reasons);
	}
}

void Debugger::stopInThread(const std::vector<std::string> &reasons) {
	_step = STEP_NONE;
	_frameTarget = 0;
	for (const std::string &r : reasons) {
		say(r);
	}
	showWhere(IN_THREAD);
	commandLoop(IN_THREAD);
}

void Debugger::stopBetweenFrames(const std::vector<std::string> &reasons) {
	_step = STEP_NONE;
	_frameTarget = 0;
	for (const std::string &r : reasons) {
		say(r);
	}
	showWhere(BETWEEN_FRAMES);
	commandLoop(BETWEEN_FRAMES);
}

// One turn of the frame loop, as Game::runFrame runs it, with the watches
// looked at where the engine itself changes variables.
void Debugger::frame() {
	_logic.setupThreads();
	_logic.inp_updatePlayerVars();
	_game.processInput();
	std::vector<std::string> reasons;
	checkWatches("between frames (input, a part change or a loaded state)", reasons);
	if (_step == STEP_THREAD && _logic._threadPos[0][_stepThread] == THREAD_INACTIVE) {
		reasons.push_back("thread " + std::to_string(_stepThread) + " has ended");
	}
	if (!reasons.empty()) {
		stopBetweenFrames(reasons);
		reasons.clear();
	}
	_curThread = -1;
	_inScripts = true;
	_logic.runScripts();
	_inScripts = false;
	checkWatches(_curThread < 0 ? std::string("in this frame")
	                            : "by thread " + std::to_string(_curThread) + " at " + where(_curPos),
	             reasons);
	if (!reasons.empty()) {
		stopBetweenFrames(reasons);
	}
}

void Debugger::runUntilStop() {
	while (!_stub._input.quit) {
		frame();
		if (_frameTarget != 0 && _stub.frameCount() >= _frameTarget) {
			_frameTarget = 0;
			return;
		}
	}
}

int Debugger::run() {
	g_session = this;
	g_errorHandler = sessionError;
	_logic._observer = this;
	int status;
	bool setUp = false;
	_stub.init("Quenthar");
	try {
		_game.setup();
		setUp = true;
		_varsReady = true;
		_logic.startPart(Resource::PART_FIRST);
		_partStarted = true;
		std::string names;
		for (const BytecodeDebugInfo &b : _info.bytecode) {
			names += (names.empty() ? "" : ", ") + b.entry;
		}
		say(_info.bytecode.empty() ? "no debug information: positions are byte offsets"
		                           : "debug information for " + names);
		say("'help' lists the commands");
		for (;;) {
			showWhere(_stub._input.quit ? GAME_ENDED : BETWEEN_FRAMES);
			commandLoop(_stub._input.quit ? GAME_ENDED : BETWEEN_FRAMES);
			runUntilStop();
		}
	} catch (const QuitSession &) {
	} catch (const FatalStop &) {
	}
	status = _failed ? 1 : 0;
	_logic._observer = nullptr;
	g_errorHandler = nullptr;
	g_session = nullptr;
	if (setUp) {
		_game.finish();
	} else {
		_game._resource.freeMemory();
	}
	_stub.destroy();
	return status;
}

void Debugger::fatal(const char *message) {
	// The error handler is not itself followed: a fault while the session
	// shows this one ends the process as without a debugger.
	g_errorHandler = nullptr;
	_failed = true;
	say(std::string("fatal error: ") + message);
	if (_inScripts) {
		say("in thread " + std::to_string(_logic._thread) + " at " + where(_curPos));
		const std::string text = sourceText(_curPos);
		if (!text.empty()) {
			say(text);
		}
		if (_lastThread == _logic._thread && _lastPos != _curPos) {
			say("after the instruction at " + where(_lastPos));
		}
	} else {
		say(_partStarted ? "outside the threads' instructions (a part change, a load or a state slot)"
		                 : "before the first game part started");
	}
	showThreads();
	if (_partStarted) {
		showVars(false);
	}
	commandLoop(GAME_FAILED);
	throw FatalStop();
}

} // namespace debugger

using debugger::Debugger;
using debugger::kDebugUsage;

int cmdDebug(int argc, char **argv) {
	const char *dataDir = 0;
	const char *savePath = ".";
	const char *inputPath = 0;
	unsigned long seed = 0;
	for (int i = 0; i < argc; ++i) {
		const char *arg = argv[i];
		if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
			std::fputs(kDebugUsage, stdout);
			return 0;
		}
		const bool known =
		    std::strcmp(arg, "--input") == 0 || std::strcmp(arg, "--savepath") == 0 || std::strcmp(arg, "--seed") == 0;
		if (arg[0] == '-' && !known) {
			std::fprintf(stderr, "orvkit debug: unknown option '%s'\n%s", arg, kDebugUsage);
			return 2;
		}
		if (known) {
			if (i + 1 >= argc) {
				std::fprintf(stderr, "orvkit debug: option '%s' needs a value\n%s", arg, kDebugUsage);
				return 2;
			}
			const char *value = argv[++i];
			if (std::strcmp(arg, "--input") == 0) {
				inputPath = value;
			} else if (std::strcmp(arg, "--savepath") == 0) {
				savePath = value;
			} else if (!parseCount(value, 0xFFFF, seed)) {
				std::fprintf(stderr, "orvkit debug: --seed needs a number from 0 to 65535, not '%s'\n%s", value,
				             kDebugUsage);
				return 2;
			}
		} else if (!dataDir) {
			dataDir = arg;
		} else {
			std::fprintf(stderr, "orvkit debug: unexpected argument '%s'\n%s", arg, kDebugUsage);
			return 2;
		}
	}
	if (!dataDir) {
		std::fprintf(stderr, "orvkit debug: missing game directory\n%s", kDebugUsage);
		return 2;
	}
	std::string err;
	if (!checkDirectory(dataDir, err)) {
		std::fprintf(stderr, "orvkit debug: %s\n", err.c_str());
		return 1;
	}
	HeadlessStub stub;
	if (inputPath && !loadInputScript(stub, inputPath, err)) {
		std::fprintf(stderr, "orvkit debug: %s\n", err.c_str());
		return 1;
	}
	GameDebugInfo info;
	const std::string infoPath = std::string(dataDir) + "/" + kDebugInfoFileName;
	if (access(infoPath.c_str(), F_OK) == 0 && !readDebugInfo(infoPath, info, err)) {
		std::fprintf(stderr, "orvkit debug: %s (going on without it)\n", err.c_str());
		info = GameDebugInfo();
	}
	stub.setTimeSeed((uint32)seed);
	stub.setPrintMessages(true);
	stub.setIdleLimit((uint32)DEFAULT_IDLE_LIMIT);
	g_debugMask = DEBUG_SLOTS;
	// The game holds the text table's storage: too large for the stack.
	Game *game = new Game(&stub, dataDir, savePath);
	int status;
	{
		Debugger session(*game, stub, info);
		status = session.run();
	}
	delete game;
	std::fflush(stdout);
	return status;
}

} // namespace orvkit

// SPDX-License-Identifier: MIT
// orvkit debug's session, shared by its units: the frame loop and the error
// handler's side (cmd_debug.cpp), the command reader and its commands
// (debugger_commands.cpp), and the state it shows, the breakpoints and the
// watches (debugger_state.cpp). Nothing here is used outside orvkit debug.
#ifndef ORVKIT_DEBUGGER_H
#define ORVKIT_DEBUGGER_H

#include "debug_info.h"
#include "game.h"
#include "headlessstub.h"

#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace orvkit {
namespace debugger {

// Leaves the engine's frames when the session ends inside them.
struct QuitSession {};
// Leaves the engine's frames after a fatal error has been shown.
struct FatalStop {};

class Debugger : public LogicObserver {
  public:
	Debugger(Game &game, HeadlessStub &stub, const GameDebugInfo &info)
	    : _game(game), _logic(game._logic), _stub(stub), _info(info), _tty(isatty(STDIN_FILENO) != 0) {}

	// The whole session; returns the exit status.
	int run();

	void beforeInstruction(uint32 pos) override;
	// The error handler's side: shows the state, reads commands, then throws
	// FatalStop (it never returns).
	[[noreturn]] void fatal(const char *message);

  private:
	enum Place { BETWEEN_FRAMES, IN_THREAD, GAME_ENDED, GAME_FAILED };
	enum Step { STEP_NONE, STEP_ANY, STEP_THREAD };

	struct Breakpoint {
		int id;
		unsigned entry;
		uint32 offset;
	};
	struct Watch {
		int id;
		uint8 var;
		int16 value;
	};

	Game &_game;
	Logic &_logic;
	HeadlessStub &_stub;
	GameDebugInfo _info;
	bool _tty;

	std::vector<Breakpoint> _breaks;
	std::vector<Watch> _watches;
	int _nextId = 1;
	Step _step = STEP_NONE;
	int _stepThread = 0;
	uint32 _frameTarget = 0; // 0: none; else stop once this many pages are shown
	bool _varsReady = false; // the machine's variables are set up
	bool _partStarted = false;
	bool _inScripts = false;
	bool _failed = false;
	// Thread and position of the instruction about to run (or running), and
	// of the one before it, in this frame; -1: none yet.
	int _curThread = -1;
	uint32 _curPos = 0;
	int _lastThread = -1;
	uint32 _lastPos = 0;
	std::map<std::string, std::vector<std::string>> _sources;

	void frame();
	void runUntilStop();
	void commandLoop(Place place);
	bool command(const std::vector<std::string> &w, Place place);
	// The commands that take more than a line, one a job.
	bool resumeCommand(const std::vector<std::string> &w, Place place);
	void breakCommand(const std::vector<std::string> &w);
	void deleteCommand(const std::vector<std::string> &w);
	void printCommand(const std::vector<std::string> &w);
	void setCommand(const std::vector<std::string> &w);

	// Watches whose variable no longer holds the value last seen: one line
	// each, and the new value becomes the one seen.
	void checkWatches(const std::string &cause, std::vector<std::string> &reasons);
	void stopInThread(const std::vector<std::string> &reasons);
	void stopBetweenFrames(const std::vector<std::string> &reasons);

	int currentEntry() const;
	const BytecodeDebugInfo *currentRecord() const;
	std::string where(uint32 pos) const;
	std::string sourceText(uint32 pos);
	void showWhere(Place place);
	void showThreads();
	// The .define names one a line, then the fixed names (with `fixed`
	// each, else only those not 0) and the other variables not 0.
	void showVars(bool fixed);
	bool resolveVar(const std::string &name, uint8 &idx) const;
	std::string varName(uint8 idx) const;
	std::string varLine(uint8 idx) const;
	void addBreak(const std::string &arg);
	std::string breakWhere(const Breakpoint &b) const;
	void addWatch(const std::string &arg);
	void listBreaks();
	void writePage(const std::vector<std::string> &w);
	void writePalette(const std::string &path);

	void say(const std::string &text) {
		std::fputs(text.c_str(), stdout);
		std::fputc('\n', stdout);
	}
};

} // namespace debugger
} // namespace orvkit

#endif

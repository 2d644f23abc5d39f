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

#include "bytecode_syntax.h"
#include "debug_info.h"
#include "game.h"
#include "headlessstub.h"
#include "numbers.h"
#include "pagepixels.h"
#include "png_writer.h"
#include "util.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace orvkit {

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

const char kHelp[] = "Commands (docs/debugger.md):\n"
                     "  run [N], frames [N]   run until N more pages are shown (default 1)\n"
                     "  continue, c           run until a breakpoint, a watch, an error or the end\n"
                     "  step, s               run one instruction of the current thread\n"
                     "                        (between frames: the next instruction of any thread)\n"
                     "  break LABEL           stop before the instruction at a label (ENTRY.LABEL or LABEL)\n"
                     "  break FILE:LINE       stop before the first instruction of that line or below\n"
                     "  break OFFSET          stop at a byte offset of the running part's bytecode\n"
                     "  break                 list the breakpoints and watches\n"
                     "  watch NAME            stop when the variable changes, showing old and new\n"
                     "  delete [N]            delete breakpoint or watch N, or all of them\n"
                     "  threads               the live threads: position, label, state\n"
                     "  vars                  the named variables, and every other one not 0\n"
                     "  print NAME            one variable: a .define name, VAR_..., vN or a number\n"
                     "  set NAME VALUE        give a variable a value (-32768 to 65535)\n"
                     "  page N FILE.png       write page N (0 to 3) with the palette in force\n"
                     "  palette FILE.png      write the palette in force as 16 swatches\n"
                     "  where                 where the game stands\n"
                     "  help                  this text\n"
                     "  quit, q               end the session\n";

// Leaves the engine's frames when the session ends inside them.
struct QuitSession {};
// Leaves the engine's frames after a fatal error has been shown.
struct FatalStop {};

std::string hex(unsigned long v, int digits) {
	char buf[24];
	std::snprintf(buf, sizeof(buf), "0x%0*lX", digits, v);
	return buf;
}

std::string pages(uint32 n) {
	return std::to_string(n) + (n == 1 ? " page" : " pages");
}

std::vector<std::string> words(const std::string &line) {
	std::istringstream in(line);
	std::vector<std::string> out;
	std::string w;
	while (in >> w) {
		out.push_back(w);
	}
	return out;
}

// Removes the item with this id (breakpoints and watches share the numbers).
template <class T> bool eraseId(std::vector<T> &items, int id) {
	for (size_t i = 0; i < items.size(); ++i) {
		if (items[i].id == id) {
			items.erase(items.begin() + i);
			return true;
		}
	}
	return false;
}

std::string baseName(const std::string &path) {
	const size_t slash = path.find_last_of('/');
	return slash == std::string::npos ? path : path.substr(slash + 1);
}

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

Debugger *g_session = nullptr;

void sessionError(const char *message) {
	g_session->fatal(message);
}

int Debugger::currentEntry() const {
	const uint16 part = _game._resource._currentPartId;
	if (part < Resource::PART_FIRST || part >= Resource::PART_FIRST + Resource::NUM_PARTS) {
		return -1;
	}
	return Resource::partTable[part - Resource::PART_FIRST][1];
}

const BytecodeDebugInfo *Debugger::currentRecord() const {
	const int e = currentEntry();
	return e < 0 ? nullptr : _info.find((unsigned)e);
}

// "FILE:LINE (LABEL+DISTANCE, 0xOFFSET)" of an offset of an entry.
std::string describe(const BytecodeDebugInfo &rec, uint32 offset) {
	std::string label;
	uint32 distance = 0;
	std::string text = rec.source + ":" + std::to_string(rec.lineAt(offset)) + " (";
	if (rec.labelAt(offset, label, distance)) {
		text += label + (distance ? "+" + std::to_string(distance) : "") + ", ";
	}
	return text + hex(offset, 4) + ")";
}

std::string Debugger::where(uint32 pos) const {
	if (!_game._resource._partBytecode || pos >= _game._resource._partBytecodeSize) {
		return hex(pos, 4) + " (outside the bytecode, " + std::to_string(_game._resource._partBytecodeSize) + " bytes)";
	}
	const BytecodeDebugInfo *rec = currentRecord();
	if (!rec) {
		return hex(pos, 4) + " (entry " + std::to_string(currentEntry()) + ", no debug information)";
	}
	return describe(*rec, pos);
}

// The source line of the statement at pos, when the source can be read.
std::string Debugger::sourceText(uint32 pos) {
	const BytecodeDebugInfo *rec = currentRecord();
	if (!rec || pos >= _game._resource._partBytecodeSize) {
		return "";
	}
	auto it = _sources.find(rec->source);
	if (it == _sources.end()) {
		std::vector<std::string> lines;
		std::ifstream in(rec->source);
		std::string l;
		while (std::getline(in, l)) {
			lines.push_back(l);
		}
		it = _sources.emplace(rec->source, lines).first;
	}
	const int line = rec->lineAt(pos);
	if (line < 1 || (size_t)line > it->second.size()) {
		return "";
	}
	return std::to_string(line) + "\t" + it->second[line - 1];
}

void Debugger::showWhere(Place place) {
	switch (place) {
		case IN_THREAD: {
			say("thread " + std::to_string(_logic._thread) + " at " + where(_curPos) + ", " +
			    pages(_stub.frameCount()) + " shown");
			const std::string text = sourceText(_curPos);
			if (!text.empty()) {
				say(text);
			}
			break;
		}
		case BETWEEN_FRAMES:
			say(std::string(_partStarted ? "between frames" : "before the first frame") + ", " +
			    pages(_stub.frameCount()) + " shown");
			break;
		case GAME_ENDED:
			say("the game has ended, after " + pages(_stub.frameCount()));
			break;
		case GAME_FAILED:
			say("the game stopped with a fatal error, after " + pages(_stub.frameCount()));
			break;
	}
}

void Debugger::showThreads() {
	if (!_partStarted) {
		say("no game part has started yet");
		return;
	}
	int live = 0;
	for (int i = 0; i < VM_NUM_THREADS; ++i) {
		const bool current = _inScripts && i == _logic._thread;
		const uint16 pos = current ? (uint16)_curPos : _logic._threadPos[0][i];
		const uint16 next = _logic._threadPos[1][i];
		if (pos == THREAD_INACTIVE && next == THREAD_INACTIVE) {
			continue;
		}
		++live;
		std::string line = "thread " + std::to_string(i) + "  ";
		if (pos == THREAD_INACTIVE) {
			line += "not running";
		} else {
			line += where(pos) + "  ";
			line += current ? (_failed ? "failed" : "running") : (_logic._threadPaused[0][i] ? "paused" : "ready");
		}
		if (next == THREAD_REMOVE) {
			line += "; ends at the next frame";
		} else if (next != THREAD_INACTIVE) {
			line += "; goes to " + where(next) + " at the next frame";
		}
		if (_logic._threadPaused[1][i] != _logic._threadPaused[0][i]) {
			line += _logic._threadPaused[1][i] ? "; pauses at the next frame" : "; resumes at the next frame";
		}
		say(line);
	}
	if (live == 0) {
		say("no live thread");
	}
}

std::string Debugger::varName(uint8 idx) const {
	if (const BytecodeDebugInfo *rec = currentRecord()) {
		for (const auto &v : rec->assembly.variables) {
			if (v.second == idx) {
				return v.first;
			}
		}
	}
	for (const FixedVar &fv : kFixedVars) {
		if (fv.index == idx) {
			return fv.name;
		}
	}
	return "v" + hex(idx, 2);
}

std::string Debugger::varLine(uint8 idx) const {
	const int16 v = _logic._scriptVars[idx];
	const std::string name = varName(idx);
	std::string line = name;
	if (name[0] != 'v' || name.size() != 5 || name.compare(1, 2, "0x") != 0) {
		line += " (v" + hex(idx, 2) + ")";
	}
	return line + " = " + std::to_string(v) + " (" + hex((uint16)v, 4) + ")";
}

void Debugger::showVars(bool fixed) {
	bool named[VM_NUM_VARIABLES] = {};
	if (const BytecodeDebugInfo *rec = currentRecord()) {
		for (const auto &v : rec->assembly.variables) {
			named[v.second] = true;
		}
		for (int i = 0; i < VM_NUM_VARIABLES; ++i) {
			if (named[i]) {
				say(varLine((uint8)i));
			}
		}
	}
	for (const FixedVar &fv : kFixedVars) {
		if (fixed && !named[fv.index]) {
			named[fv.index] = true;
			say(varLine(fv.index));
		}
	}
	std::string others;
	for (int i = 0; i < VM_NUM_VARIABLES; ++i) {
		if (!named[i] && _logic._scriptVars[i] != 0) {
			others += (others.empty() ? "" : ", ") + varName((uint8)i) + " = " + std::to_string(_logic._scriptVars[i]);
		}
	}
	say("others not 0: " + (others.empty() ? std::string("none") : others));
}

bool Debugger::resolveVar(const std::string &name, uint8 &idx) const {
	if (const BytecodeDebugInfo *rec = currentRecord()) {
		const auto v = rec->assembly.variables.find(name);
		if (v != rec->assembly.variables.end()) {
			idx = v->second;
			return true;
		}
	}
	for (const FixedVar &fv : kFixedVars) {
		if (name == fv.name) {
			idx = fv.index;
			return true;
		}
	}
	std::string number = name;
	if (number.size() >= 2 && (number[0] == 'v' || number[0] == 'V')) {
		number = number.substr(1);
	}
	if (parseNumberIn(number, 0, VM_NUM_VARIABLES - 1, idx)) {
		return true;
	}
	// A name of another part's source.
	for (const BytecodeDebugInfo &rec : _info.bytecode) {
		const auto v = rec.assembly.variables.find(name);
		if (v != rec.assembly.variables.end()) {
			idx = v->second;
			return true;
		}
	}
	return false;
}

void Debugger::addBreak(const std::string &arg) {
	std::vector<Breakpoint> found;
	std::string why;
	const size_t colon = arg.rfind(':');
	unsigned long number;
	if (colon != std::string::npos && colon > 0) {
		const std::string file = arg.substr(0, colon);
		unsigned long line;
		if (!parseNumberIn(arg.substr(colon + 1), 1, 0x7FFFFFFF, line)) {
			say("break: '" + arg.substr(colon + 1) + "' is not a line number");
			return;
		}
		bool known = false;
		for (const BytecodeDebugInfo &rec : _info.bytecode) {
			const bool same =
			    rec.source == file || baseName(rec.source) == file ||
			    (rec.source.size() > file.size() &&
			     rec.source.compare(rec.source.size() - file.size() - 1, std::string::npos, "/" + file) == 0);
			uint32_t offset;
			if (same) {
				known = true;
				if (rec.offsetOfLine((int)line, offset)) {
					found.push_back(Breakpoint{0, rec.index, offset});
				}
			}
		}
		why = known ? "no instruction on line " + std::to_string(line) + " of " + file + " or below"
		            : "no bytecode entry was assembled from '" + file + "'";
	} else if (parseNumberIn(arg, 0, 0xFFFF, number)) {
		const int e = currentEntry() < 0 ? Resource::partTable[0][1] : currentEntry();
		found.push_back(Breakpoint{0, (unsigned)e, (uint32)number});
	} else {
		for (const BytecodeDebugInfo &rec : _info.bytecode) {
			const std::string prefix = rec.entry + ".";
			for (const auto &l : rec.labels) {
				if (l.first == arg || prefix + l.first == arg) {
					found.push_back(Breakpoint{0, rec.index, (uint32)l.second});
				}
			}
		}
		why = _info.bytecode.empty() ? "no label '" + arg + "': the game has no debug information"
		                             : "no label '" + arg + "'";
	}
	if (found.empty()) {
		say("break: " + why);
		return;
	}
	for (Breakpoint &b : found) {
		b.id = _nextId++;
		_breaks.push_back(b);
		say("breakpoint " + breakWhere(b));
	}
}

std::string Debugger::breakWhere(const Breakpoint &b) const {
	const BytecodeDebugInfo *rec = _info.find(b.entry);
	return std::to_string(b.id) + " at " + (rec ? describe(*rec, b.offset) : hex(b.offset, 4)) + " of entry " +
	       std::to_string(b.entry) + (rec ? " (" + rec->entry + ")" : "");
}

void Debugger::addWatch(const std::string &arg) {
	uint8 idx;
	if (!resolveVar(arg, idx)) {
		say("watch: no variable '" + arg + "'");
		return;
	}
	const Watch w{_nextId++, idx, _logic._scriptVars[idx]};
	_watches.push_back(w);
	say("watch " + std::to_string(w.id) + ": " + varLine(idx));
}

void Debugger::listBreaks() {
	if (_breaks.empty() && _watches.empty()) {
		say("no breakpoints or watches");
	}
	for (const Breakpoint &b : _breaks) {
		say("breakpoint " + breakWhere(b));
	}
	for (const Watch &w : _watches) {
		say("watch " + std::to_string(w.id) + ": " + varLine(w.var));
	}
}

void Debugger::writePage(const std::vector<std::string> &w) {
	unsigned long n;
	if (w.size() != 3 || !parseNumberIn(w[1], 0, 3, n)) {
		say("usage: page N FILE.png, N from 0 to 3");
		return;
	}
	const uint8 *page = _game._video._pages[n];
	if (!page) {
		say("page: the pages are not there yet");
		return;
	}
	if (writePagePngFile(w[2].c_str(), page, _stub.palette()) != PNG_WRITE_OK) {
		say("page: cannot write '" + w[2] + "': " + std::strerror(errno));
		return;
	}
	say("wrote page " + std::to_string(n) + " to " + w[2]);
}

void Debugger::writePalette(const std::string &path) {
	enum { SWATCH = 16, COLOURS = 16 };
	uint8 rgb[COLOURS * 3];
	for (int i = 0; i < COLOURS * 3; ++i) {
		rgb[i] = paletteComponent8(_stub.palette()[i]);
	}
	std::vector<uint8> rows(SWATCH * COLOURS * SWATCH);
	for (size_t i = 0; i < rows.size(); ++i) {
		rows[i] = (uint8)((i % (SWATCH * COLOURS)) / SWATCH);
	}
	if (writeIndexedPngFile(path.c_str(), SWATCH * COLOURS, SWATCH, 8, rows.data(), SWATCH * COLOURS, rgb, COLOURS) !=
	    PNG_WRITE_OK) {
		say("palette: cannot write '" + path + "': " + std::strerror(errno));
		return;
	}
	std::string colours;
	for (int i = 0; i < COLOURS; ++i) {
		char buf[8];
		std::snprintf(buf, sizeof(buf), " %02X%02X%02X", rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]);
		colours += buf;
	}
	say("wrote the palette to " + path + ":" + colours);
}

void Debugger::checkWatches(const std::string &cause, std::vector<std::string> &reasons) {
	for (Watch &w : _watches) {
		const int16 now = _logic._scriptVars[w.var];
		if (now != w.value) {
			reasons.push_back("watch " + std::to_string(w.id) + ": " + varName(w.var) + " changed from " +
			                  std::to_string(w.value) + " to " + std::to_string(now) + ", " + cause);
			w.value = now;
		}
	}
}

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

void Debugger::commandLoop(Place place) {
	std::fflush(stdout);
	std::string line;
	for (;;) {
		std::fputs("(orvkit debug) ", stdout);
		std::fflush(stdout);
		if (!std::getline(std::cin, line)) {
			if (!_tty) {
				std::fputc('\n', stdout);
			}
			throw QuitSession();
		}
		if (!_tty) {
			say(line); // the session's transcript reads as on a terminal
		}
		const std::vector<std::string> w = words(line);
		if (!w.empty() && command(w, place)) {
			return;
		}
		std::fflush(stdout);
	}
}

// Runs one command; true when it lets the game go on.
bool Debugger::command(const std::vector<std::string> &w, Place place) {
	const std::string &c = w[0];
	const bool running = place == IN_THREAD || place == BETWEEN_FRAMES;
	if (!_varsReady && (c == "vars" || c == "print" || c == "p" || c == "set" || c == "watch")) {
		say("the game stopped before its variables were set up");
		return false;
	}
	if (c == "quit" || c == "q") {
		throw QuitSession();
	}
	if (c == "run" || c == "frames" || c == "continue" || c == "c" || c == "step" || c == "s") {
		if (!running) {
			say(place == GAME_ENDED ? "the game has ended" : "the game stopped with a fatal error");
			return false;
		}
		if (c == "run" || c == "frames") {
			unsigned long n = 1;
			if (w.size() > 2 || (w.size() == 2 && (!parseNumberIn(w[1], 1, 0xFFFFFFF, n)))) {
				say("usage: " + c + " [N], N at least 1");
				return false;
			}
			_frameTarget = _stub.frameCount() + (uint32)n;
			_step = STEP_NONE;
		} else if (c == "continue" || c == "c") {
			_frameTarget = 0;
			_step = STEP_NONE;
		} else {
			_frameTarget = 0;
			_step = place == IN_THREAD ? STEP_THREAD : STEP_ANY;
			_stepThread = _logic._thread;
		}
		return true;
	}
	if (c == "help" || c == "h") {
		std::fputs(kHelp, stdout);
	} else if (c == "where") {
		showWhere(place);
	} else if (c == "break" || c == "b") {
		if (w.size() == 1) {
			listBreaks();
		} else if (w.size() == 2) {
			addBreak(w[1]);
		} else {
			say("usage: break LABEL | FILE:LINE | OFFSET");
		}
	} else if (c == "watch") {
		if (w.size() == 2) {
			addWatch(w[1]);
		} else {
			say("usage: watch NAME");
		}
	} else if (c == "delete" || c == "d") {
		unsigned long id;
		if (w.size() == 1) {
			_breaks.clear();
			_watches.clear();
			say("deleted every breakpoint and watch");
		} else if (w.size() == 2 && parseNumberIn(w[1], 1, 0x7FFFFFFF, id)) {
			const bool gone = eraseId(_breaks, (int)id) || eraseId(_watches, (int)id);
			say(gone ? "deleted " + w[1] : "delete: no breakpoint or watch " + w[1]);
		} else {
			say("usage: delete [N]");
		}
	} else if (c == "threads") {
		showThreads();
	} else if (c == "vars") {
		showVars(true);
	} else if (c == "print" || c == "p") {
		uint8 idx;
		if (w.size() != 2) {
			say("usage: print NAME");
		} else if (!resolveVar(w[1], idx)) {
			say("print: no variable '" + w[1] + "'");
		} else {
			say(varLine(idx));
		}
	} else if (c == "set") {
		uint8 idx;
		int64_t value = 0;
		const bool negative = w.size() == 3 && w[2].size() > 1 && w[2][0] == '-';
		if (w.size() != 3) {
			say("usage: set NAME VALUE");
		} else if (!resolveVar(w[1], idx)) {
			say("set: no variable '" + w[1] + "'");
		} else if (!parseNumberIn(negative ? w[2].substr(1) : w[2], 0, negative ? 32768 : 65535, value)) {
			say("set: '" + w[2] + "' is not a value from -32768 to 65535");
		} else {
			const int16 v = (int16)(uint16)(negative ? -value : value);
			_logic._scriptVars[idx] = v;
			for (Watch &wt : _watches) {
				if (wt.var == idx) {
					wt.value = v;
				}
			}
			say(varLine(idx));
		}
	} else if (c == "page") {
		writePage(w);
	} else if (c == "palette") {
		if (w.size() == 2) {
			writePalette(w[1]);
		} else {
			say("usage: palette FILE.png");
		}
	} else {
		say("unknown command '" + c + "' ('help' lists them)");
	}
	return false;
}

} // namespace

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

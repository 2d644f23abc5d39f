// SPDX-License-Identifier: MIT
// orvkit debug: the command reader and the commands, each a job of its own.
#include "debugger.h"

#include "numbers.h"
#include "util.h"

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace orvkit {
namespace debugger {

namespace {

// Reads commands from standard input and runs them while the game stands still. commandLoop
// prompts, splits the line into words and calls command, whose true result ends the loop and lets
// the game go on. Only resumeCommand gives that result, after setting _frameTarget and _step for
// the next stop. Quitting, or the end of input, throws QuitSession instead, which leaves the
// engine's frames without returning through them. The other commands print their answer and keep
// the prompt coming.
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

// Splits at whitespace and knows no quoting, so a file name with a space counts as two words. A
// blank line gives an empty list.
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
	// Ids come from one counter and are not given out twice, so the first match is the only one.
	// Returning at once also keeps the loop from going on over the shifted items.
	for (size_t i = 0; i < items.size(); ++i) {
		if (items[i].id == id) {
			items.erase(items.begin() + i);
			return true;
		}
	}
	return false;
}

} // namespace

void Debugger::commandLoop(Place place) {
	std::fflush(stdout);
	std::string line;
	for (;;) {
		std::fputs("(orvkit debug) ", stdout);
		// The prompt has no newline, so it must be flushed before the read blocks.
		std::fflush(stdout);
		// The end of input ends the session just as quit does; without a terminal, a newline first
		// closes the prompt's line.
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
		// command reads w[0] unchecked, so an empty list must not reach it.
		if (!w.empty() && command(w, place)) {
			return;
		}
		std::fflush(stdout);
	}
}

// Runs one command; true when it lets the game go on.
bool Debugger::command(const std::vector<std::string> &w, Place place) {
	const std::string &c = w[0];
	// These commands use the script variables, so they are turned away here, once, before their
	// handlers run. The others stay available.
	if (!_varsReady && (c == "vars" || c == "print" || c == "p" || c == "set" || c == "watch")) {
		say("the game stopped before its variables were set up");
		return false;
	}
	if (c == "quit" || c == "q") {
		throw QuitSession();
	}
	if (c == "run" || c == "frames" || c == "continue" || c == "c" || c == "step" || c == "s") {
		return resumeCommand(w, place);
	}
	if (c == "help" || c == "h") {
		std::fputs(kHelp, stdout);
	} else if (c == "where") {
		showWhere(place);
	} else if (c == "break" || c == "b") {
		breakCommand(w);
	} else if (c == "watch") {
		if (w.size() == 2) {
			addWatch(w[1]);
		} else {
			say("usage: watch NAME");
		}
	} else if (c == "delete" || c == "d") {
		deleteCommand(w);
	} else if (c == "threads") {
		showThreads();
	} else if (c == "vars") {
		showVars(true);
	} else if (c == "print" || c == "p") {
		printCommand(w);
	} else if (c == "set") {
		setCommand(w);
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

// run, frames, continue and step: true when the game goes on.
bool Debugger::resumeCommand(const std::vector<std::string> &w, Place place) {
	const std::string &c = w[0];
	// A game that has ended or failed cannot be resumed; false keeps the prompt open for the other
	// commands.
	if (place != IN_THREAD && place != BETWEEN_FRAMES) {
		say(place == GAME_ENDED ? "the game has ended" : "the game stopped with a fatal error");
		return false;
	}
	if (c == "run" || c == "frames") {
		unsigned long n = 1;
		if (w.size() > 2 || (w.size() == 2 && (!parseNumberIn(w[1], 1, 0xFFFFFFF, n)))) {
			say("usage: " + c + " [N], N at least 1");
			return false;
		}
		// The target is a total, not a countdown: with 40 pages shown, 'run 5' sets 45. Each of
		// the three branches sets both _frameTarget and _step, so no goal of an earlier command
		// stays in force.
		_frameTarget = _stub.frameCount() + (uint32)n;
		_step = STEP_NONE;
	} else if (c == "continue" || c == "c") {
		_frameTarget = 0;
		_step = STEP_NONE;
	} else {
		_frameTarget = 0;
		// Inside a thread the step is tied to that thread through _stepThread. Between frames none
		// is running, so the next instruction of any thread counts.
		_step = place == IN_THREAD ? STEP_THREAD : STEP_ANY;
		_stepThread = _logic._thread;
	}
	return true;
}

void Debugger::breakCommand(const std::vector<std::string> &w) {
	if (w.size() == 1) {
		listBreaks();
	} else if (w.size() == 2) {
		addBreak(w[1]);
	} else {
		say("usage: break LABEL | FILE:LINE | OFFSET");
	}
}

void Debugger::deleteCommand(const std::vector<std::string> &w) {
	unsigned long id;
	if (w.size() == 1) {
		// Only the lists are emptied; _nextId goes on, so old numbers do not come back.
		_breaks.clear();
		_watches.clear();
		say("deleted every breakpoint and watch");
	} else if (w.size() == 2 && parseNumberIn(w[1], 1, 0x7FFFFFFF, id)) {
		// The second list is tried only when the first does not hold the id.
		const bool gone = eraseId(_breaks, (int)id) || eraseId(_watches, (int)id);
		say(gone ? "deleted " + w[1] : "delete: no breakpoint or watch " + w[1]);
	} else {
		say("usage: delete [N]");
	}
}

void Debugger::printCommand(const std::vector<std::string> &w) {
	uint8 idx;
	if (w.size() != 2) {
		say("usage: print NAME");
	} else if (!resolveVar(w[1], idx)) {
		say("print: no variable '" + w[1] + "'");
	} else {
		say(varLine(idx));
	}
}

void Debugger::setCommand(const std::vector<std::string> &w) {
	uint8 idx;
	int64_t value = 0;
	// A lone '-' does not count as negative; it goes to the parser whole instead of as an empty
	// string.
	const bool negative = w.size() == 3 && w[2].size() > 1 && w[2][0] == '-';
	if (w.size() != 3) {
		say("usage: set NAME VALUE");
	} else if (!resolveVar(w[1], idx)) {
		say("set: no variable '" + w[1] + "'");
	} else if (!parseNumberIn(negative ? w[2].substr(1) : w[2], 0, negative ? 32768 : 65535, value)) {
		say("set: '" + w[2] + "' is not a value from -32768 to 65535");
	} else {
		// Values above 32767 are taken as 16-bit patterns: 65535 is stored as -1 and 40000 as
		// -25536.
		const int16 v = (int16)(uint16)(negative ? -value : value);
		_logic._scriptVars[idx] = v;
		// Watches on this variable take the new value as already seen; otherwise checkWatches
		// would report the user's own change.
		for (Watch &wt : _watches) {
			if (wt.var == idx) {
				wt.value = v;
			}
		}
		say(varLine(idx));
	}
}

} // namespace debugger
} // namespace orvkit

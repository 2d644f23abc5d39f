// SPDX-License-Identifier: MIT
// orvkit debug: what the session shows of the game (positions, source lines,
// threads, variables, pages, the palette) and its breakpoints and watches.
#include "debugger.h"

#include "bytecode_syntax.h"
#include "debug_info.h"
#include "numbers.h"
#include "pagepixels.h"
#include "png_writer.h"
#include "util.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace orvkit {
namespace debugger {

namespace {

// Turns the engine's raw state into the text the session prints, and keeps its breakpoints and
// watches. Positions go through where, which finds the running part's record with currentRecord
// and falls back to a plain hex offset when there is none. Variable names likewise come from that
// record first, then from the fixed names, then from the number. addBreak and addWatch draw ids
// from one counter, and checkWatches compares the script variables with the values last seen,
// adding a reason for each change.
std::string hex(unsigned long v, int digits) {
	char buf[24];
	std::snprintf(buf, sizeof(buf), "0x%0*lX", digits, v);
	return buf;
}

std::string pages(uint32 n) {
	return std::to_string(n) + (n == 1 ? " page" : " pages");
}

std::string baseName(const std::string &path) {
	const size_t slash = path.find_last_of('/');
	return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "FILE:LINE (LABEL+DISTANCE, 0xOFFSET)" of an offset of an entry.
std::string describe(const BytecodeDebugInfo &rec, uint32 offset) {
	std::string label;
	uint32 distance = 0;
	std::string text = rec.source + ":" + std::to_string(rec.lineAt(offset)) + " (";
	// With label main at 0x10, offset 0x13 gives 'main+3, 0x0013'. At the label itself the
	// distance is left out, and before the first label only the offset is shown.
	if (rec.labelAt(offset, label, distance)) {
		text += label + (distance ? "+" + std::to_string(distance) : "") + ", ";
	}
	return text + hex(offset, 4) + ")";
}

} // namespace

int Debugger::currentEntry() const {
	const uint16 part = _game._resource._currentPartId;
	// The table's rows start at PART_FIRST, so an id outside the range has no row; -1 tells the
	// callers that no part is current.
	if (part < Resource::PART_FIRST || part >= Resource::PART_FIRST + Resource::NUM_PARTS) {
		return -1;
	}
	return Resource::partTable[part - Resource::PART_FIRST][1];
}

const BytecodeDebugInfo *Debugger::currentRecord() const {
	const int e = currentEntry();
	// -1 has to be caught before the cast, which would turn it into a huge index.
	return e < 0 ? nullptr : _info.find((unsigned)e);
}

std::string Debugger::where(uint32 pos) const {
	// Checked before any lookup, because lineAt answers for any offset past the last statement and
	// would give a position outside the bytecode a plausible line.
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
	// Each source is read once and kept under its path, so later edits to the file do not show in
	// this session. A file that cannot be opened is kept as an empty list, which gives an empty
	// text below and is not tried again.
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
		// For the thread whose script is running, the position shown is _curPos, the instruction
		// at hand, in place of the one in the table.
		const bool current = _inScripts && i == _logic._thread;
		const uint16 pos = current ? (uint16)_curPos : _logic._threadPos[0][i];
		const uint16 next = _logic._threadPos[1][i];
		// Row 0 holds the present state and row 1 what the next frame brings. A thread that is
		// inactive now but due to start is still listed.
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
		// THREAD_REMOVE is a marker, not a position, so it must be sorted out before where gets
		// the value.
		if (next == THREAD_REMOVE) {
			line += "; ends at the next frame";
		} else if (next != THREAD_INACTIVE) {
			line += "; goes to " + where(next) + " at the next frame";
		}
		// A pause or resume is mentioned only when the next frame will change the present state.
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
		// Names from the source come before the fixed ones. If two of them stand for the same
		// index, the first met is shown.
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
	// Index 42 gives v0x2A, a form that resolveVar reads back.
	return "v" + hex(idx, 2);
}

std::string Debugger::varLine(uint8 idx) const {
	const int16 v = _logic._scriptVars[idx];
	const std::string name = varName(idx);
	std::string line = name;
	// Tests whether varName fell back to the form v0x2A, which is five characters long and already
	// holds the index. Other names get it added, as in 'score (v0x2A) = 7 (0x0007)'.
	if (name[0] != 'v' || name.size() != 5 || name.compare(1, 2, "0x") != 0) {
		line += " (v" + hex(idx, 2) + ")";
	}
	// Without the cast to uint16 a negative value would be sign-extended: -1 has to show as
	// 0xFFFF.
	return line + " = " + std::to_string(v) + " (" + hex((uint16)v, 4) + ")";
}

void Debugger::showVars(bool fixed) {
	// Marks what has been shown, so that a variable found in more than one group is printed once.
	bool named[VM_NUM_VARIABLES] = {};
	if (const BytecodeDebugInfo *rec = currentRecord()) {
		for (const auto &v : rec->assembly.variables) {
			// Marking first and printing afterwards puts the lines in index order and gives one
			// line to a variable with two names.
			named[v.second] = true;
		}
		for (int i = 0; i < VM_NUM_VARIABLES; ++i) {
			if (named[i]) {
				say(varLine((uint8)i));
			}
		}
	}
	for (const FixedVar &fv : kFixedVars) {
		// When `fixed` is false these stay unmarked and fall to the last list, which shows them
		// only if they are not 0.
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
	// The order settles clashes: the running part's names, the fixed names, a number, and last the
	// names of other parts. A name defined in several parts thus means the running part's variable
	// first.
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
	// Reads v10 as 10; a lone 'v' is left as it is.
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
	// Collects the matches with id 0; real ids are given at the end, so a command that finds
	// nothing uses up no number.
	std::vector<Breakpoint> found;
	std::string why;
	const size_t colon = arg.rfind(':');
	unsigned long number;
	// The last colon divides file and line, so a path may hold colons itself. With nothing before
	// the colon, the text is tried as an offset or label.
	if (colon != std::string::npos && colon > 0) {
		const std::string file = arg.substr(0, colon);
		unsigned long line;
		if (!parseNumberIn(arg.substr(colon + 1), 1, 0x7FFFFFFF, line)) {
			say("break: '" + arg.substr(colon + 1) + "' is not a line number");
			return;
		}
		bool known = false;
		for (const BytecodeDebugInfo &rec : _info.bytecode) {
			// Accepts the recorded path, the bare file name or a tail that starts after a slash:
			// src/levels/intro.asm matches intro.asm and levels/intro.asm, but not ro.asm. The
			// size test comes first because the subtraction is unsigned.
			const bool same =
			    rec.source == file || baseName(rec.source) == file ||
			    (rec.source.size() > file.size() &&
			     rec.source.compare(rec.source.size() - file.size() - 1, std::string::npos, "/" + file) == 0);
			uint32_t offset;
			if (same) {
				known = true;
				// One source may have been assembled into several entries; each that has a
				// statement at or below the line gets its own breakpoint.
				if (rec.offsetOfLine((int)line, offset)) {
					found.push_back(Breakpoint{0, rec.index, offset});
				}
			}
		}
		why = known ? "no instruction on line " + std::to_string(line) + " of " + file + " or below"
		            : "no bytecode entry was assembled from '" + file + "'";
	} else if (parseNumberIn(arg, 0, 0xFFFF, number)) {
		// A bare offset names no entry, so it belongs to the running part or, while none is
		// current, to the first row of the table.
		const int e = currentEntry() < 0 ? Resource::partTable[0][1] : currentEntry();
		found.push_back(Breakpoint{0, (unsigned)e, (uint32)number});
	} else {
		for (const BytecodeDebugInfo &rec : _info.bytecode) {
			const std::string prefix = rec.entry + ".";
			for (const auto &l : rec.labels) {
				// A label found in two entries gives two breakpoints; writing ENTRY.LABEL narrows
				// it to one entry.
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
	// A breakpoint set by offset may lie in an entry without a record, so only the hex offset and
	// the entry number are sure to be there.
	return std::to_string(b.id) + " at " + (rec ? describe(*rec, b.offset) : hex(b.offset, 4)) + " of entry " +
	       std::to_string(b.entry) + (rec ? " (" + rec->entry + ")" : "");
}

void Debugger::addWatch(const std::string &arg) {
	uint8 idx;
	if (!resolveVar(arg, idx)) {
		say("watch: no variable '" + arg + "'");
		return;
	}
	// The present value is noted as seen, so only changes from here on are reported.
	const Watch w{_nextId++, idx, _logic._scriptVars[idx]};
	_watches.push_back(w);
	say("watch " + std::to_string(w.id) + ": " + varLine(idx));
}

void Debugger::listBreaks() {
	// No return is needed, as both loops below then have nothing to go through.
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
	// The range is also what keeps `n` within the page array below.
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
		// Three components a colour, 48 in all, since both the PNG palette and the printed codes
		// take 8 bits each.
		rgb[i] = paletteComponent8(_stub.palette()[i]);
	}
	std::vector<uint8> rows(SWATCH * COLOURS * SWATCH);
	for (size_t i = 0; i < rows.size(); ++i) {
		// A pixel holds its palette index, found from its column in the 256-pixel row: i = 300 is
		// column 44, which lies in swatch 2.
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
		// A space, six hex digits and the closing null fill the eight bytes exactly.
		std::snprintf(buf, sizeof(buf), " %02X%02X%02X", rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]);
		colours += buf;
	}
	say("wrote the palette to " + path + ":" + colours);
}

void Debugger::checkWatches(const std::string &cause, std::vector<std::string> &reasons) {
	for (Watch &w : _watches) {
		// Compares values and does not see writes: a variable changed and set back between two
		// calls gives no report.
		const int16 now = _logic._scriptVars[w.var];
		if (now != w.value) {
			reasons.push_back("watch " + std::to_string(w.id) + ": " + varName(w.var) + " changed from " +
			                  std::to_string(w.value) + " to " + std::to_string(now) + ", " + cause);
			// Stored after the message has used the old value, so that the next call does not
			// report the same change again.
			w.value = now;
		}
	}
}

} // namespace debugger
} // namespace orvkit

// SPDX-License-Identifier: MIT
#include "debug_info.h"

#include "gamedir.h"
#include "lineerror.h"
#include "numbers.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace orvkit {

// Writes and reads the text form of a game's debug information, and answers lookups between byte
// offsets, source lines and labels. formatDebugInfo puts out a magic line and then, for each
// record, a 'bytecode' line followed by its labels, variables and statement lines. parseDebugInfo
// adds those lines to the record begun last, so their order matters. lineAt needs the statement
// lines in offset order, which the parser enforces; labelAt and offsetOfLine scan the whole list.
const char kDebugInfoFileName[] = "debug.txt";

namespace {

// parseDebugInfo compares the whole first line with this, so changing it makes files already
// written unreadable.
const char kMagic[] = "orvkit-debug 1";

// `digits` is a minimum width: hex(10, 4) gives 0x000A, while hex(300, 2) grows to 0x12C.
std::string hex(unsigned long v, int digits) {
	char buf[16];
	std::snprintf(buf, sizeof(buf), "0x%0*lX", digits, v);
	return buf;
}

} // namespace

int BytecodeDebugInfo::lineAt(uint32_t offset) const {
	const std::vector<AssemblyDebug::Line> &ls = assembly.lines;
	// Finds the first statement that starts past `offset`; the one before it is the answer. With
	// statements at 0, 3 and 7, offset 5 stops at 7 and gives the line of the one at 3.
	auto it = std::upper_bound(ls.begin(), ls.end(), offset,
	                           [](uint32_t o, const AssemblyDebug::Line &l) { return o < l.offset; });
	// No statement starts early enough, or there are none, so there is nothing to step back to.
	if (it == ls.begin()) {
		return 0;
	}
	return (it - 1)->line;
}

bool BytecodeDebugInfo::labelAt(uint32_t offset, std::string &name, uint32_t &distance) const {
	bool found = false;
	for (const auto &l : labels) {
		const long at = l.second;
		// `distance` is read only once a label has been found, so the caller need not set it. For
		// offset 12 and labels at 4 and 10, the distances are 8 and 2 and the second wins; at
		// equal offsets the first name in map order stays.
		if (at <= (long)offset && (!found || (uint32_t)(offset - at) < distance)) {
			name = l.first;
			distance = (uint32_t)(offset - at);
			found = true;
		}
	}
	return found;
}

bool BytecodeDebugInfo::offsetOfLine(int line, uint32_t &offset) const {
	bool found = false;
	int best = 0;
	for (const AssemblyDebug::Line &l : assembly.lines) {
		// Statements need not follow the order of the source lines, so the whole list is searched
		// for the smallest line not below `line`. Asking for 10 with statements on 8, 15 and 12
		// gives 12; of several on one line, the first in the list is kept.
		if (l.line >= line && (!found || l.line < best)) {
			best = l.line;
			offset = l.offset;
			found = true;
		}
	}
	return found;
}

const BytecodeDebugInfo *GameDebugInfo::find(unsigned index) const {
	for (const BytecodeDebugInfo &b : bytecode) {
		if (b.index == index) {
			// Points into the vector, so it holds only until `bytecode` is changed.
			return &b;
		}
	}
	return nullptr;
}

std::string formatDebugInfo(const GameDebugInfo &info) {
	std::string out = std::string(kMagic) + "\n# Written by orvkit build for orvkit debug (docs/debugger.md).\n";
	for (const BytecodeDebugInfo &b : info.bytecode) {
		// The source path goes last because the parser takes everything after the entry name as
		// the path, spaces included.
		out += "bytecode " + std::to_string(b.index) + " " + b.entry + " " + b.source + "\n";
		// The map runs by name; pairs with the offset in front sort by offset first, then by name.
		std::vector<std::pair<long, std::string>> byOffset;
		for (const auto &l : b.labels) {
			byOffset.emplace_back(l.second, l.first);
		}
		std::sort(byOffset.begin(), byOffset.end());
		for (const auto &l : byOffset) {
			out += "label " + hex((unsigned long)l.first, 4) + " " + l.second + "\n";
		}
		for (const auto &v : b.assembly.variables) {
			out += "var " + hex(v.second, 2) + " " + v.first + "\n";
		}
		for (const AssemblyDebug::Line &l : b.assembly.lines) {
			out += "line " + hex(l.offset, 4) + " " + std::to_string(l.line) + "\n";
		}
	}
	return out;
}

bool parseDebugInfo(const std::string &text, const std::string &name, GameDebugInfo &info, std::string &err) {
	// Earlier records are dropped even when the text proves faulty; after a failure `info` holds
	// what was read before the fault.
	info.bytecode.clear();
	std::istringstream in(text);
	std::string line;
	int lineNo = 0;
	while (std::getline(in, line)) {
		++lineNo;
		if (!line.empty() && line.back() == '\r') {
			line.pop_back();
		}
		if (lineNo == 1) {
			if (line != kMagic) {
				err = lineError(name, lineNo, std::string("not orvkit debug information (expected '") + kMagic + "')");
				return false;
			}
			continue;
		}
		if (line.empty() || line[0] == '#') {
			continue;
		}
		std::istringstream words(line);
		std::string key, a, b;
		words >> key >> a;
		// Takes the rest of the line as one value. If a word is missing, `b` stays empty and the
		// check below refuses the line.
		std::getline(words >> std::ws, b);
		if (a.empty() || b.empty()) {
			err = lineError(name, lineNo, "expected a keyword and two values");
			return false;
		}
		if (key == "bytecode") {
			unsigned long index;
			const size_t sp = b.find(' ');
			// The first space must have text on both sides: 'intro src/intro.asm' splits at 5.
			if (!parseNumberIn(a, 0, 0xFFFF, index) || sp == std::string::npos || sp == 0 || sp + 1 >= b.size()) {
				err = lineError(name, lineNo, "expected 'bytecode INDEX ENTRY SOURCE'");
				return false;
			}
			BytecodeDebugInfo rec;
			rec.index = (unsigned)index;
			rec.entry = b.substr(0, sp);
			rec.source = b.substr(sp + 1);
			info.bytecode.push_back(rec);
			continue;
		}
		// Without a record, back() below would have nothing to refer to.
		if (info.bytecode.empty()) {
			err = lineError(name, lineNo, "'" + key + "' before the first 'bytecode' line");
			return false;
		}
		BytecodeDebugInfo &rec = info.bytecode.back();
		unsigned long n;
		if (key == "label") {
			if (!parseNumberIn(a, 0, 0xFFFF, n) || b.find(' ') != std::string::npos) {
				err = lineError(name, lineNo, "expected 'label OFFSET NAME'");
				return false;
			}
			rec.labels[b] = (long)n;
		} else if (key == "var") {
			if (!parseNumberIn(a, 0, 0xFF, n) || b.find(' ') != std::string::npos) {
				err = lineError(name, lineNo, "expected 'var INDEX NAME'");
				return false;
			}
			rec.assembly.variables[b] = (uint8_t)n;
		} else if (key == "line") {
			unsigned long src;
			// Lines count from 1, which leaves 0 free as lineAt's answer for none. Equal offsets
			// pass, but a smaller one would break its binary search.
			if (!parseNumberIn(a, 0, 0xFFFF, n) || !parseNumberIn(b, 1, 0x7FFFFFFF, src) ||
			    (!rec.assembly.lines.empty() && n < rec.assembly.lines.back().offset)) {
				err = lineError(name, lineNo, "expected 'line OFFSET LINE', offsets in order");
				return false;
			}
			rec.assembly.lines.push_back(AssemblyDebug::Line{(uint32_t)n, (int)src});
		} else {
			err = lineError(name, lineNo, "unknown keyword '" + key + "'");
			return false;
		}
	}
	// Not one line was read, so the magic check inside the loop never ran.
	if (lineNo == 0) {
		err = lineError(name, 1, "empty file");
		return false;
	}
	return true;
}

bool readDebugInfo(const std::string &path, GameDebugInfo &info, std::string &err) {
	std::vector<uint8_t> bytes;
	if (!readFileBytes(path, bytes, err)) {
		return false;
	}
	return parseDebugInfo(std::string(bytes.begin(), bytes.end()), path, info, err);
}

} // namespace orvkit

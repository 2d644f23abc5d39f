// SPDX-License-Identifier: MIT
// The debug information `orvkit build` writes beside a game (debug.txt in the
// game directory): for each bytecode entry assembled from source, its labels,
// the source line of every statement and the names of its variables, so that
// `orvkit debug` can speak of FILE:LINE and names instead of offsets. The
// interpreter never reads it. The format is in docs/debugger.md.
#ifndef ORVKIT_DEBUG_INFO_H
#define ORVKIT_DEBUG_INFO_H

#include "bytecode.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace orvkit {

// The file's name in the game directory.
extern const char kDebugInfoFileName[];

struct BytecodeDebugInfo {
	unsigned index = 0;                 // catalogue index of the entry
	std::string entry;                  // its manifest name
	std::string source;                 // the source path, as the build named it
	std::map<std::string, long> labels; // label -> byte offset
	AssemblyDebug assembly;             // source lines and variable names

	// The source line of the last statement that starts at or before byte
	// `offset` (the one holding it, inside the bytecode), or 0 when none does.
	int lineAt(uint32_t offset) const;
	// The nearest label at or before `offset`: true and name and distance, or
	// false when none lies before it.
	bool labelAt(uint32_t offset, std::string &name, uint32_t &distance) const;
	// The first statement on line `line` or, if that line holds none, on the
	// next line that does: true and its offset.
	bool offsetOfLine(int line, uint32_t &offset) const;
};

struct GameDebugInfo {
	std::vector<BytecodeDebugInfo> bytecode;

	// The record of catalogue entry `index`, or 0.
	const BytecodeDebugInfo *find(unsigned index) const;
};

std::string formatDebugInfo(const GameDebugInfo &info);
// Reads the text formatDebugInfo writes; a fault gives "NAME:LINE: why".
bool parseDebugInfo(const std::string &text, const std::string &name, GameDebugInfo &info, std::string &err);
bool readDebugInfo(const std::string &path, GameDebugInfo &info, std::string &err);

} // namespace orvkit

#endif

// SPDX-License-Identifier: MIT
// The bytecode assembler and disassembler (syntax in docs/assembly.md).
#ifndef ORVKIT_BYTECODE_H
#define ORVKIT_BYTECODE_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace orvkit {

// Assembles `source`. `fileName` prefixes error messages ("FILE:LINE: what").
// `symbols` are names usable wherever a number is (a build's symbols); labels
// of the source, when `labels` is given, are returned there with their byte
// offsets. Returns false with the first fault in `err`.
bool assembleBytecode(const std::string &source, const std::string &fileName,
                      const std::map<std::string, long> &symbols, std::vector<uint8_t> &out,
                      std::map<std::string, long> *labels, std::string &err);

// What the assembler tells a debugger about the bytes it wrote.
struct AssemblyDebug {
	struct Line {
		uint32_t offset; // first byte of a statement
		int line;        // its line in the source, from 1
	};
	std::vector<Line> lines;                  // every instruction and data statement, in offset order
	std::map<std::string, uint8_t> variables; // each `.define` name that stands for a variable
	std::vector<std::string> warnings;        // "FILE:LINE: warning: ..." lines, nothing failed
};
// The same, filling `debug` as well when it is given.
bool assembleBytecode(const std::string &source, const std::string &fileName,
                      const std::map<std::string, long> &symbols, std::vector<uint8_t> &out,
                      std::map<std::string, long> *labels, AssemblyDebug *debug, std::string &err);

// Prints bytecode as assembly that assembles back to the same bytes. Bytes
// that do not decode as an instruction are written with `.byte`.
std::string disassembleBytecode(const uint8_t *code, size_t size);

// Length in bytes of the instruction at code[0] (opcode included), or 0 when
// the opcode is unknown or the instruction runs past `avail` bytes.
size_t bytecodeInstructionSize(const uint8_t *code, size_t avail);

} // namespace orvkit

#endif

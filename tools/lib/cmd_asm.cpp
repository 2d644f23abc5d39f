// SPDX-License-Identifier: MIT
#include "bytecode.h"
#include "commands.h"
#include "gamedir.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace orvkit {

namespace {

// Converts assembly source to a bytecode file and bytecode back to a listing, as two subcommands
// that return their exit status. Each answers a help request first, then checks the argument
// count, then reads its whole input into memory before converting it. Faults and warnings go to
// stderr, so stdout carries only help or the listing.
const char kAsmUsage[] = "Usage: orvkit asm SRC OUT\n"
                         "Assembles the bytecode source SRC (syntax in docs/assembly.md) into OUT.\n"
                         "Exit status: 0 done, 1 a fault in the source or a file, 2 bad usage.\n";

const char kDisasmUsage[] = "Usage: orvkit disasm IN\n"
                            "Prints the bytecode file IN as assembly, with the offset of every line;\n"
                            "'orvkit asm' of the output gives back the same bytes.\n"
                            "Exit status: 0 done, 1 the file cannot be read, 2 bad usage.\n";

} // namespace

int cmdAsm(int argc, char **argv) {
	if (wantsHelp(argc, argv)) {
		std::fputs(kAsmUsage, stdout);
		return 0;
	}
	if (argc != 2) {
		std::fputs(kAsmUsage, stderr);
		return 2;
	}
	std::string err;
	std::vector<uint8_t> text;
	if (!readInputFile(argv[0], text, err)) {
		std::fprintf(stderr, "orvkit asm: %s\n", err.c_str());
		return 1;
	}
	std::vector<uint8_t> code;
	std::map<std::string, long> noSymbols;
	AssemblyDebug record;
	// The symbol map is empty, so no build symbols are supplied to the source, and label offsets
	// are not requested. The debug record is passed for its warnings alone.
	if (!assembleBytecode(std::string(text.begin(), text.end()), argv[0], noSymbols, code, nullptr, &record, err)) {
		std::fprintf(stderr, "orvkit asm: %s\n", err.c_str());
		return 1;
	}
	for (const std::string &w : record.warnings) {
		std::fprintf(stderr, "%s\n", w.c_str());
	}
	// OUT is first touched here, after assembly has succeeded, so a fault in the source leaves an
	// existing OUT as it was.
	if (!writeFileBytes(argv[1], code, err)) {
		std::fprintf(stderr, "orvkit asm: %s\n", err.c_str());
		return 1;
	}
	return 0;
}

int cmdDisasm(int argc, char **argv) {
	if (wantsHelp(argc, argv)) {
		std::fputs(kDisasmUsage, stdout);
		return 0;
	}
	if (argc != 1) {
		std::fputs(kDisasmUsage, stderr);
		return 2;
	}
	std::string err;
	std::vector<uint8_t> code;
	if (!readInputFile(argv[0], code, err)) {
		std::fprintf(stderr, "orvkit disasm: %s\n", err.c_str());
		return 1;
	}
	std::string text = disassembleBytecode(code.data(), code.size());
	std::fwrite(text.data(), 1, text.size(), stdout);
	return 0;
}

} // namespace orvkit

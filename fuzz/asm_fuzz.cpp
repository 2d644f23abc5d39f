// SPDX-License-Identifier: MIT
// Assembles arbitrary text; whatever assembles must disassemble and assemble
// again to the same bytes.
#include "bytecode.h"

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <string>
#include <vector>

// Takes the first pass's bytes as the reference for a second pass over their listing; text the
// assembler rejects just ends the run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 0x10000) {
		return 0;
	}
	const std::string source((const char *)data, size);
	const std::map<std::string, long> noSymbols;
	std::vector<uint8_t> code, again;
	std::map<std::string, long> labels;
	std::string err;
	if (!orvkit::assembleBytecode(source, "fuzz.asm", noSymbols, code, &labels, err)) {
		return 0;
	}
	const std::string listing = orvkit::disassembleBytecode(code.data(), code.size());
	// A listing that is refused traps just like one giving other bytes, and neither pass gets
	// predefined symbols.
	if (!orvkit::assembleBytecode(listing, "listing.asm", noSymbols, again, nullptr, err) || again != code) {
		__builtin_trap();
	}
	return 0;
}

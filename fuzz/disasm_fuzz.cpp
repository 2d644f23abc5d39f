// SPDX-License-Identifier: MIT
// Disassembles arbitrary bytes and assembles the listing again: the assembler
// must accept every listing and give back exactly the input.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <map>
#include <string>
#include <vector>

#include "bytecode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 0x10000) {
		return 0;
	}
	// An exactly sized copy, so that a read past the end is caught.
	std::vector<uint8_t> code(data, data + size);
	std::string listing = orvkit::disassembleBytecode(code.data(), code.size());
	std::vector<uint8_t> again;
	std::string err;
	std::map<std::string, long> noSymbols;
	if (!orvkit::assembleBytecode(listing, "fuzz.asm", noSymbols, again, nullptr, err) || again != code) {
		abort();
	}
	return 0;
}

// SPDX-License-Identifier: MIT
// Compiles arbitrary text as palette source: an accepted source always gives
// a whole palette entry.
#include "palettes.h"

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 0x10000) {
		return 0;
	}
	std::vector<uint8_t> out;
	std::string err;
	if (orvkit::compilePaletteText(std::string((const char *)data, size), "fuzz.pal", out, err) &&
	    out.size() != orvkit::PALETTE_ENTRY_SIZE) {
		__builtin_trap();
	}
	return 0;
}

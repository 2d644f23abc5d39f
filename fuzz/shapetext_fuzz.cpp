// SPDX-License-Identifier: MIT
// Compiles arbitrary text as shape source. Every shape the compiler defines
// must lie inside the segment it wrote.
#include "shapes.h"

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 0x10000) {
		return 0;
	}
	orvkit::BuildContext ctx;
	std::vector<uint8_t> out;
	std::string err;
	if (!orvkit::compileShapeText(std::string((const char *)data, size), "fuzz.shp", "fuzz", ctx, out, err)) {
		return 0;
	}
	for (const auto &sym : ctx.symbols) {
		if (sym.second < 0 || (size_t)sym.second * 2 >= out.size()) {
			__builtin_trap();
		}
	}
	return 0;
}

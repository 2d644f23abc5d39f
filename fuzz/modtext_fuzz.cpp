// SPDX-License-Identifier: MIT
// Compiles arbitrary text as module source, with the demo's sample names
// defined, so that its sources compile whole. An accepted module must fit a
// catalogue entry.
#include "module_text.h"

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 0x20000) {
		return 0;
	}
	static const std::map<std::string, long> samples = {{"snd_zap", 1},  {"ins_bass", 2}, {"ins_lead", 3},
	                                                    {"ins_drum", 4}, {"ins_bell", 5}, {"ins_drone", 9}};
	std::vector<uint8_t> out;
	std::string err;
	if (orvkit::compileModuleText(std::string((const char *)data, size), "fuzz.mod", samples, out, err) &&
	    out.size() > 0xFFFF) {
		__builtin_trap();
	}
	return 0;
}

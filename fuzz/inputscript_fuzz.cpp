// SPDX-License-Identifier: MIT
// Parses arbitrary text as an input script. Accepted events come sorted by
// frame; a refused script leaves no events and says where it went wrong.
#include "inputscript.h"

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 0x10000) {
		return 0;
	}
	const std::string text((const char *)data, size);
	std::vector<InputScript::Event> events;
	std::string error;
	if (!InputScript::parse(text, "fuzz.txt", events, &error)) {
		if (!events.empty() || error.compare(0, 9, "fuzz.txt:") != 0) {
			__builtin_trap();
		}
		return 0;
	}
	for (size_t i = 1; i < events.size(); ++i) {
		if (events[i].frame < events[i - 1].frame) {
			__builtin_trap();
		}
	}
	return 0;
}

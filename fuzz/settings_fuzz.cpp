// SPDX-License-Identifier: MIT
// Parses arbitrary bytes as the window's settings file (orv.cfg): every value
// stays in its range whatever the text, a problem is reported as
// "orv.cfg:LINE: why", and the settings written back read as themselves.
#include "settings.h"

#include <stddef.h>
#include <stdint.h>

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 0x10000) {
		return 0;
	}
	const std::string text((const char *)data, size);
	Settings s;
	std::string problems;
	s.parse(text, "orv.cfg", &problems);
	if (!problems.empty() && problems.compare(0, 8, "orv.cfg:") != 0) {
		__builtin_trap();
	}
	if (s.volume > Settings::VOLUME_MAX || s.volume % Settings::VOLUME_STEP != 0 || s.scale > Settings::MAX_SCALE ||
	    s.padAction > Settings::MAX_PAD_BUTTON || s.padCode > Settings::MAX_PAD_BUTTON ||
	    s.padPause > Settings::MAX_PAD_BUTTON) {
		__builtin_trap();
	}
	Settings back;
	std::string again;
	back.parse(s.format(), "orv.cfg", &again);
	if (!again.empty() || back.format() != s.format()) {
		__builtin_trap();
	}
	return 0;
}

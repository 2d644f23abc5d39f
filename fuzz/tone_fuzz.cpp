// SPDX-License-Identifier: MIT
// Generates the samples of an arbitrary tone description and encodes them
// as a sample entry, with and without a loop.
#include "wav_io.h"

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 0x4000) {
		return 0;
	}
	std::vector<int8_t> pcm;
	std::vector<uint8_t> out;
	std::string err;
	if (!orvkit::generateTone(std::string((const char *)data, size), "fuzz.tone", pcm, err)) {
		return 0;
	}
	if (pcm.size() > orvkit::MAX_SAMPLE_COUNT) {
		__builtin_trap();
	}
	orvkit::encodeSample(pcm, -1, -1, out, err);
	orvkit::encodeSample(pcm, (long)(pcm.size() / 3), -1, out, err);
	return 0;
}

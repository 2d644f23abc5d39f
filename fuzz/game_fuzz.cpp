// SPDX-License-Identifier: MIT
// Runs a whole made-up game directory on the headless platform: the catalogue
// (memlist.bin), the bank files and the text table come from the input, are
// held in memory, and the game runs from its first part for up to FRAMES
// displayed frames.
//
// Input: records of a tag byte, a 16-bit big-endian size and that many bytes.
// Tag 0 is memlist.bin, 0xFF texts.txt, any other tag N the bank file of bank
// number N. A later record of the same tag replaces an earlier one.
#include "fuzz_engine.h"

#include "file.h"

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

namespace {

enum { FRAMES = 40, IDLE_POLLS = 200, FRAME_WORK = 1 << 16 };

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static const bool quiet = fuzzengine::quiet();
	(void)quiet;
	static std::string names[256];
	if (names[0].empty()) {
		names[0] = "memlist.bin";
		names[0xFF] = "texts.txt";
		for (int i = 1; i < 0xFF; ++i) {
			char buf[8];
			snprintf(buf, sizeof(buf), "bank%02x", i);
			names[i] = buf;
		}
	}
	// Exactly sized copies, so that a read past a file's end is caught.
	std::vector<std::vector<uint8_t>> contents(256);
	std::vector<bool> present(256, false);
	for (size_t at = 0; at + 3 <= size;) {
		const uint8_t tag = data[at];
		size_t len = (size_t)data[at + 1] << 8 | data[at + 2];
		at += 3;
		if (len > size - at) {
			len = size - at;
		}
		contents[tag].assign(data + at, data + at + len);
		present[tag] = true;
		at += len;
	}
	std::vector<MemoryFile> files;
	for (int tag = 0; tag < 256; ++tag) {
		if (present[tag]) {
			files.push_back({names[tag].c_str(), contents[tag].data(), (uint32)contents[tag].size()});
		}
	}
	fuzzengine::runInMemory(files, FRAMES, IDLE_POLLS, FRAME_WORK);
	return 0;
}

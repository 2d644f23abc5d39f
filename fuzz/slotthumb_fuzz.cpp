// SPDX-License-Identifier: MIT
// Reads arbitrary bytes as a state slot's picture (orv.sNN.png beside the
// state file orv.sNN), as the menu's slot list does: the slot is in use
// whatever the picture holds, with its time as a string.
#include "slotthumbs.h"

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

namespace {

struct SlotDir {
	std::string dir;

	SlotDir() {
		char tmp[] = "/tmp/slotthumb_fuzz.XXXXXX";
		if (!mkdtemp(tmp)) {
			fprintf(stderr, "slotthumb_fuzz: cannot make a directory\n");
			abort();
		}
		dir = tmp;
		FILE *fp = fopen((dir + "/orv.s00").c_str(), "wb");
		if (!fp || fclose(fp) != 0) {
			fprintf(stderr, "slotthumb_fuzz: cannot write the state file\n");
			abort();
		}
	}
	~SlotDir() {
		remove((dir + "/orv.s00.png").c_str());
		remove((dir + "/orv.s00").c_str());
		remove(dir.c_str());
	}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static SlotDir slots;
	const std::string png = slots.dir + "/orv.s00.png";
	FILE *fp = fopen(png.c_str(), "wb");
	if (!fp) {
		return 0;
	}
	const bool written = fwrite(data, 1, size, fp) == size;
	if (fclose(fp) != 0 || !written) {
		return 0;
	}
	SlotThumb thumb;
	readSlotThumb(slots.dir.c_str(), 0, thumb);
	if (!thumb.used || strnlen(thumb.when, sizeof(thumb.when)) == sizeof(thumb.when)) {
		__builtin_trap();
	}
	return 0;
}

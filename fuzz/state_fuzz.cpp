// SPDX-License-Identifier: MIT
// Fuzzes state-file loading: patches of a good state image (or a whole raw
// input) are written as a slot file and loaded into a running game, which
// then runs a few frames on whatever was accepted.
//
// Input: the first byte picks the mode. Mode 0: the rest of the input is the
// file itself. Otherwise the rest is a list of 4-byte patches (a 3-byte
// offset and the new byte). The offsets reach every byte outside the four
// pages, where all values are valid anyway. In mode 1 the patched image is
// also cut at an offset given by the first patch.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

// The fuzzer has no GoogleTest: only the temporary directories of the
// test support are used.
#define ORV_TEST_SUPPORT_NO_GTEST
#include "../tests/state_fixture.h"
#include "fuzz_engine.h"
#include "statecheck.h"
#include "util.h"

using namespace statefixture;

namespace {

std::string g_gameDir;

void removeGameDir() {
	testsupport::removeTree(g_gameDir);
}

struct Harness {
	std::string dir;
	Running *run;
	Bytes image;

	Harness() : run(0) {
		fuzzengine::quiet();
		// The game directory goes to TMPDIR (else /tmp), never into the
		// directory the fuzzer runs from, and is removed at exit.
		setenv("TMPDIR", "/tmp", 0);
		dir = makeTempDir();
		g_gameDir = dir;
		if (!dir.empty()) {
			atexit(removeGameDir);
		}
		if (dir.empty() || !writeGame(dir)) {
			fprintf(stderr, "state_fuzz: cannot build the game directory\n");
			abort();
		}
		run = new Running(dir, dir);
		run->game._logic._frameWorkBudget = fuzzengine::FUZZ_FRAME_WORK_BUDGET;
		run->frames(4);
		run->game.saveGameState(0, "quicksave");
		image = gunzipFile(dir + "/orv.s00");
		if (image.size() != STATE_SIZE_V2) {
			fprintf(stderr, "state_fuzz: no good state to start from\n");
			abort();
		}
	}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static Harness h;
	if (size == 0) {
		return 0;
	}
	const std::string path = h.dir + "/orv.s01";
	if (data[0] == 0) {
		if (!writeRaw(path, Bytes(data + 1, data + size))) {
			return 0;
		}
	} else {
		Bytes img = h.image;
		size_t cut = img.size();
		for (size_t i = 1; i + 4 <= size; i += 4) {
			const uint32 head = STATE_VIDEO_OFFSET + 3;
			const uint32 tail = STATE_SIZE_V2 - STATE_SFX_OFFSET;
			uint32 off = ((uint32)data[i] << 16 | (uint32)data[i + 1] << 8 | data[i + 2]) % (head + tail);
			if (off >= head) {
				off = STATE_SFX_OFFSET + (off - head);
			}
			if (i == 1 && data[0] == 1) {
				cut = off;
			}
			img[off] = data[i + 3];
		}
		img.resize(cut);
		if (!gzipFile(path, img)) {
			return 0;
		}
	}
	h.run->game.loadGameState(1);
	// A thread position that lies inside the bytecode but in the middle of an
	// instruction passes the file check (nothing in a state file says where
	// instructions start) and may then meet the machine's clean fatal error
	// for a cut-off instruction, which libFuzzer would report as a crash. Run
	// frames only on states whose threads stand where the good state's did.
	const Logic &logic = h.run->game._logic;
	const uint32 posOffset = STATE_LOGIC_OFFSET + 2 * 256 + 2 * 256;
	for (int row = 0; row < 2; ++row) {
		for (int t = 0; t < 64; ++t) {
			const uint32 at = posOffset + 2 * (row * 64 + t);
			if (logic._threadPos[row][t] != ((h.image[at] << 8) | h.image[at + 1])) {
				return 0;
			}
		}
	}
	h.run->frames(2);
	return 0;
}

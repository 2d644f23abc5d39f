// SPDX-License-Identifier: MIT
// Fuzzes the music player and mixer with arbitrary module bytes and sample
// word counts. (The module text compiler has its own target, modtext_fuzz.)
#include "fuzz_engine.h"
#include "headlessstub.h"
#include "mixer.h"
#include "resource.h"
#include "sfxplayer.h"

#include <string.h>
#include <vector>

enum { MOD = 1, SAMPLE = 2, NUM_ENTRIES = 3, SAMPLE_BYTES = 72 };

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 8 || size > 0xFFFF + 6) {
		return 0;
	}
	static const bool quiet = fuzzengine::quiet();
	(void)quiet;
	// Bytes 0-3: the sample's word counts; 4: start order; 5: tempo override;
	// the rest is the module. Instrument records either name the one sample or
	// are empty, since any other index ends the program by design.
	std::vector<uint8> sample(SAMPLE_BYTES, 0x55);
	memcpy(sample.data(), data, 4);
	const uint8 pos = data[4];
	const uint16 delay = data[5];
	std::vector<uint8> mod(data + 6, data + size);
	if (mod.size() >= 2 + 15 * 4) {
		for (int i = 0; i < 15; ++i) {
			uint8 *r = &mod[2 + i * 4];
			const bool used = r[1] & 1;
			r[0] = 0;
			r[1] = used ? SAMPLE : 0;
		}
	}

	HeadlessStub stub;
	Resource res(nullptr, ".");
	Mixer mixer(&stub);
	SfxPlayer player(&mixer, &res, &stub);
	int16 mark = 0;
	player._markVar = &mark;
	mixer.init();
	player.init();
	res._numMemList = NUM_ENTRIES;
	MemEntry &m = res._memList[MOD];
	m.state = Resource::STATE_LOADED;
	m.type = Resource::TYPE_MODULE;
	m.dataPtr = mod.data();
	m.unpackedSize = (uint16)mod.size();
	MemEntry &s = res._memList[SAMPLE];
	s.state = Resource::STATE_LOADED;
	s.type = Resource::TYPE_SAMPLE;
	s.dataPtr = sample.data();
	s.unpackedSize = SAMPLE_BYTES;

	player.loadSfxModule(MOD, delay, pos);
	player.start();
	int8 buf[256];
	for (int row = 0; row < 64 * 3 && player._resNum; ++row) {
		player.handleEvents();
		mixer.mix(buf, sizeof(buf));
	}
	player.free();
	mixer.free();
	return 0;
}

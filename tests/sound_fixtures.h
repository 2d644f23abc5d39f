// SPDX-License-Identifier: MIT
// Shared pieces of the sound tests: a counting platform and a module builder.
#ifndef ORV_TESTS_SOUND_FIXTURES_H
#define ORV_TESTS_SOUND_FIXTURES_H

#include "headlessstub.h"
#include "resource.h"

#include <vector>

// The headless platform with an adjustable output rate, counting timer calls.
// At rate 256 a channel's increment equals the frequency it was started with;
// low rates make increments above one sample per output sample reachable.
struct CountingStub : HeadlessStub {
	uint32 rate = 44100;
	int added = 0, removed = 0;
	uint32 lastDelay = 0;
	uint32 getAudioRate() override {
		return rate;
	}
	void *addTimer(uint32 delay, TimerCallback cb, void *param) override {
		++added;
		lastDelay = delay;
		return HeadlessStub::addTimer(delay, cb, param);
	}
	void removeTimer(void *id) override {
		++removed;
		HeadlessStub::removeTimer(id);
	}
};

// A music module resource in memory.
struct Module {
	std::vector<uint8> bytes;
	Module(uint16 tempo, uint8 numOrder, int numPatterns) : bytes(0xC0 + numPatterns * 1024, 0) {
		WRITE_BE_UINT16(&bytes[0], tempo);
		bytes[0x3F] = numOrder;
	}
	void instrument(int slot, uint16 resNum, uint16 volume) {
		WRITE_BE_UINT16(&bytes[2 + slot * 4], resNum);
		WRITE_BE_UINT16(&bytes[4 + slot * 4], volume);
	}
	void order(int i, uint8 pattern) {
		bytes[0x40 + i] = pattern;
	}
	void cell(int pattern, int row, int ch, uint16 n1, uint16 n2) {
		uint8 *p = &bytes[0xC0 + pattern * 1024 + row * 16 + ch * 4];
		WRITE_BE_UINT16(p, n1);
		WRITE_BE_UINT16(p + 2, n2);
	}
};

// Makes catalogue entry num a loaded resource of the given type over bytes.
inline void setLoadedEntry(Resource &res, int num, uint8 type, std::vector<uint8> &bytes) {
	MemEntry &me = res._memList[num];
	me.state = Resource::STATE_LOADED;
	me.type = type;
	me.dataPtr = bytes.data();
	me.unpackedSize = (uint16)bytes.size();
}

// A sample resource: header with the two word counts, then n bytes of value.
inline std::vector<uint8> makeSample(uint16 onceWords, uint16 loopWords, size_t n, uint8 value) {
	std::vector<uint8> s(8 + n, value);
	WRITE_BE_UINT16(&s[0], onceWords);
	WRITE_BE_UINT16(&s[2], loopWords);
	s[4] = s[5] = s[6] = s[7] = 0;
	return s;
}

#endif

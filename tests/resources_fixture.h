// SPDX-License-Identifier: MIT
// Shared pieces of the file, bank, resource and packer tests: a temporary
// directory and a builder of hand-made packed streams.
#ifndef ORV_TESTS_RESOURCES_FIXTURE_H
#define ORV_TESTS_RESOURCES_FIXTURE_H

#include "gamedir.h"
#include "intern.h"
#include "test_support.h"

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

using testsupport::TempDir;

// Builds a packed stream bit by bit, in the order the unpacker takes them.
// The first `w0Bits` bits go below the marker of W0, the rest fill W1, W2...
// from bit 0 up; `unusedWords` extra words of zeros lie below the last one
// (never loaded). The check word covers W0 and the words holding bits, plus
// `extraCheckedWords` of the unused ones.
struct StreamBuilder {
	std::vector<int> bits;

	StreamBuilder &put(uint32 value, int count) {
		for (int b = count - 1; b >= 0; --b) {
			bits.push_back((value >> b) & 1);
		}
		return *this;
	}
	// Decision helpers.
	StreamBuilder &literals(const std::vector<uint8> &bytes) {
		if (bytes.size() <= 8) {
			put(0, 2).put((uint32)bytes.size() - 1, 3);
		} else {
			put(7, 3).put((uint32)bytes.size() - 9, 8);
		}
		for (uint8 b : bytes) {
			put(b, 8);
		}
		return *this;
	}
	StreamBuilder &copyLong(uint32 count, uint32 offset) {
		return put(6, 3).put(count - 1, 8).put(offset, 12);
	}
	StreamBuilder &copy2(uint32 offset) {
		return put(1, 2).put(offset, 8);
	}

	std::vector<uint8> build(uint32 unpackedSize, int w0Bits, int unusedWords = 0, int extraCheckedWords = 0) const {
		std::vector<uint32> words;
		uint32 w0 = (uint32)1 << w0Bits;
		size_t i = 0;
		for (; i < bits.size() && (int)i < w0Bits; ++i) {
			w0 |= (uint32)bits[i] << i;
		}
		while (i < bits.size()) {
			uint32 w = 0;
			for (int b = 0; b < 32 && i < bits.size(); ++b, ++i) {
				w |= (uint32)bits[i] << b;
			}
			words.push_back(w);
		}
		uint32 check = w0;
		for (uint32 w : words) {
			check ^= w;
		}
		for (int u = 0; u < unusedWords; ++u) {
			const uint32 filler = 0x01010101u * (uint32)(u + 1);
			words.push_back(filler);
			if (u < extraCheckedWords) {
				check ^= filler;
			}
		}
		std::vector<uint8> out(12 + 4 * words.size());
		const size_t s = out.size();
		for (size_t j = 0; j < words.size(); ++j) {
			WRITE_BE_UINT32(&out[s - 16 - 4 * j], words[j]);
		}
		WRITE_BE_UINT32(&out[s - 12], w0);
		WRITE_BE_UINT32(&out[s - 8], check);
		WRITE_BE_UINT32(&out[s - 4], unpackedSize);
		return out;
	}
};

#endif

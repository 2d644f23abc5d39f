// SPDX-License-Identifier: MIT
// Packs arbitrary bytes: whatever the packer turns into a stream must unpack
// to itself, with the toolkit's unpacker and in place with the engine's.
#include "bank.h"
#include "packer.h"

#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 0x1000) {
		return 0;
	}
	const std::vector<uint8_t> in(data, data + size);
	std::vector<uint8_t> stream, out;
	std::string err;
	if (!orvkit::packData(in, stream, err)) {
		return 0;
	}
	if (!orvkit::unpackData(stream, out, err) || out != in) {
		__builtin_trap();
	}
	// In place, in a room of exactly the unpacked size as the engine gives it.
	std::vector<uint8_t> room(in.size() > stream.size() ? in.size() : stream.size());
	memcpy(room.data(), stream.data(), stream.size());
	Bank bk(0);
	if (!bk.unpackStream(room.data(), (uint32_t)stream.size(), (uint32_t)in.size(), (uint32_t)room.size()) ||
	    memcmp(room.data(), in.data(), in.size()) != 0) {
		__builtin_trap();
	}
	return 0;
}

// SPDX-License-Identifier: MIT
// Feeds arbitrary bytes to the engine's in-place unpacker as a packed stream,
// with the room and unpacked size taken from the input. The unpacker must
// neither read nor write outside the buffer, whatever the stream says; when it
// accepts a stream, the toolkit's unpacker must give the same bytes. (The
// packer's round trip has its own target, pack_fuzz.)
#include "bank.h"
#include "packer.h"

#include <stdint.h>
#include <string.h>

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 4) {
		return 0;
	}
	const uint32_t room = 1 + ((uint32_t)data[0] << 8 | data[1]) % 8192;
	const uint32_t unpacked = READ_BE_UINT32(data + size - 4) & 0xFFFF;
	const uint32_t stored = (uint32_t)(size - 2);
	std::vector<uint8_t> buf(room > stored ? room : stored);
	memcpy(buf.data(), data + 2, stored);
	Bank bk(0);
	// The vector has exactly the room's bytes (or the stream's): the address
	// sanitizer catches any access beyond.
	const bool ok = bk.unpackStream(buf.data(), stored, unpacked, (uint32_t)buf.size());
	if (ok) {
		std::vector<uint8_t> again;
		std::string err;
		const std::vector<uint8_t> stream(data + 2, data + size);
		if (!orvkit::unpackData(stream, again, err) || memcmp(again.data(), buf.data(), unpacked) != 0) {
			__builtin_trap();
		}
	}
	return 0;
}

// SPDX-License-Identifier: MIT
// Reads arbitrary bytes as a PNG and compiles what decodes into a bitmap
// entry. The chunks' check sums are made right first, so that mutated data
// reaches the decoder and the compiler instead of stopping at a CRC fault.
#include "compilers.h"
#include "png_io.h"

#include <stddef.h>
#include <stdint.h>
#include <zlib.h>

#include <string>
#include <vector>

static uint32_t be32(const uint8_t *p) {
	return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 0x40000) {
		return 0;
	}
	std::vector<uint8_t> png(data, data + size);
	// After the signature: chunks of length, type, data and CRC (over type and data).
	for (size_t at = 8; at + 12 <= png.size();) {
		const uint32_t len = be32(&png[at]);
		if (len > png.size() - at - 12) {
			break;
		}
		const uint32_t crc = (uint32_t)crc32(0, &png[at + 4], len + 4);
		uint8_t *c = &png[at + 8 + len];
		c[0] = (uint8_t)(crc >> 24);
		c[1] = (uint8_t)(crc >> 16);
		c[2] = (uint8_t)(crc >> 8);
		c[3] = (uint8_t)crc;
		at += 12 + len;
	}
	orvkit::PngImage img;
	std::string err;
	if (!orvkit::readPngData(png.data(), png.size(), "fuzz.png", img, err)) {
		return 0;
	}
	if (img.indexed && img.pixels.size() != (size_t)img.width * img.height) {
		__builtin_trap();
	}
	std::vector<uint8_t> out;
	if (orvkit::bitmapFromPng(img, "fuzz.png", out, err) && out.size() != 32000) {
		__builtin_trap();
	}
	return 0;
}

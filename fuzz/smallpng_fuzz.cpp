// SPDX-License-Identifier: MIT
// Reads arbitrary bytes as a slot picture with the small PNG coder (the
// browser's reader of orv.sNN.png): a picture it accepts re-encodes, as
// indexed colours, to a file it reads back as the same picture.
#include "smallpng.h"

#include <stddef.h>
#include <stdint.h>
#include <string.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	enum { W = 80, H = 50 };
	static uint8 rgb[W * H * 3];
	if (!decodePngRgb(data, size, W, H, rgb)) {
		return 0;
	}
	// The picture's colours as a palette of up to 256, where they fit.
	static uint8 palette[256 * 3];
	static uint8 index[W * H];
	int colours = 0;
	for (int i = 0; i < W * H; ++i) {
		int c = 0;
		while (c < colours && memcmp(palette + c * 3, rgb + i * 3, 3) != 0) {
			++c;
		}
		if (c == colours) {
			if (colours == 256) {
				return 0;
			}
			memcpy(palette + colours++ * 3, rgb + i * 3, 3);
		}
		index[i] = (uint8)c;
	}
	static uint8 png[SMALL_PNG_MAX_BYTES];
	const size_t n = encodeIndexedPng(W, H, index, W, palette, colours, png, sizeof(png));
	static uint8 back[W * H * 3];
	if (n == 0 || !decodePngRgb(png, n, W, H, back) || memcmp(rgb, back, sizeof(back)) != 0) {
		__builtin_trap();
	}
	return 0;
}

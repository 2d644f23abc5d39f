// SPDX-License-Identifier: MIT
#include "smallpng.h"

#include <zlib.h>

#include <string.h>

namespace {

const uint8 SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// A chunk at out: its length, type, data and CRC; false when it does not fit.
bool putChunk(uint8 *out, size_t capacity, size_t &at, const char *type, const uint8 *data, uint32 len) {
	// The 12 bytes are the length, the type and the CRC, 4 each. `at` must not exceed capacity, or
	// the unsigned subtraction would wrap and let the copy through.
	if (capacity - at < (size_t)len + 12) {
		return false;
	}
	uint8 *p = out + at;
	WRITE_BE_UINT32(p, len);
	memcpy(p + 4, type, 4);
	if (len) {
		memcpy(p + 8, data, len);
	}
	// The CRC covers the type and the data but not the length, as decodePngRgb checks it.
	WRITE_BE_UINT32(p + 8 + len, (uint32)crc32(0, p + 4, len + 4));
	at += (size_t)len + 12;
	return true;
}

// Paeth's predictor of PNG's filter type 4.
uint8 paeth(int a, int b, int c) {
	const int p = a + b - c;
	const int pa = p > a ? p - a : a - p;
	const int pb = p > b ? p - b : b - p;
	const int pc = p > c ? p - c : c - p;
	// Ties go to the left byte, then the one above; the order must match the writer's or pixels
	// decode wrong. With a = 10, b = 20, c = 15, p is 15, the distances are 5, 5 and 0, and c
	// wins.
	return (uint8)(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

} // namespace

size_t encodeIndexedPng(int w, int h, const uint8 *pixels, uint32 pitch, const uint8 *paletteRgb, int numColours,
                        uint8 *out, size_t capacity) {
	if (w <= 0 || h <= 0 || w * h > SMALL_PNG_MAX_PIXELS || numColours < 1 || numColours > 256 ||
	    capacity < sizeof(SIGNATURE)) {
		return 0;
	}
	// The rows, each after its filter type 0 (none).
	uint8 raw[SMALL_PNG_MAX_PIXELS + 256];
	size_t rawLen = 0;
	for (int y = 0; y < h; ++y) {
		raw[rawLen++] = 0;
		memcpy(raw + rawLen, pixels + (size_t)y * pitch, (size_t)w);
		rawLen += (size_t)w;
	}
	uint8 packed[SMALL_PNG_MAX_BYTES];
	// In: the room in packed. Out: the compressed size, which becomes the IDAT length.
	uLongf packedLen = sizeof(packed);
	if (compress2(packed, &packedLen, raw, (uLong)rawLen, Z_BEST_COMPRESSION) != Z_OK) {
		return 0;
	}
	uint8 head[13];
	WRITE_BE_UINT32(head, (uint32)w);
	WRITE_BE_UINT32(head + 4, (uint32)h);
	head[8] = 8;  // bits a pixel
	head[9] = 3;  // indexed colour
	head[10] = 0; // deflate
	head[11] = 0; // the five row filters
	head[12] = 0; // not interlaced
	size_t at = 0;
	memcpy(out, SIGNATURE, sizeof(SIGNATURE));
	at = sizeof(SIGNATURE);
	// Each call moves `at` past its chunk; the first that does not fit stops the rest and leaves a
	// partial file in out. The palette has to precede the pixel data.
	if (!putChunk(out, capacity, at, "IHDR", head, sizeof(head)) ||
	    !putChunk(out, capacity, at, "PLTE", paletteRgb, (uint32)numColours * 3) ||
	    !putChunk(out, capacity, at, "IDAT", packed, (uint32)packedLen) || !putChunk(out, capacity, at, "IEND", 0, 0)) {
		return 0;
	}
	return at;
}

bool decodePngRgb(const uint8 *data, size_t size, int w, int h, uint8 *rgb) {
	if (w <= 0 || h <= 0 || w * h > SMALL_PNG_MAX_PIXELS || size < sizeof(SIGNATURE) + 12 ||
	    size > SMALL_PNG_MAX_BYTES || memcmp(data, SIGNATURE, sizeof(SIGNATURE)) != 0) {
		return false;
	}
	uint8 packed[SMALL_PNG_MAX_BYTES];
	size_t packedLen = 0;
	uint8 palette[256 * 3];
	int numColours = 0;
	int colourType = -1;
	bool ended = false;
	size_t at = sizeof(SIGNATURE);
	while (!ended) {
		if (size - at < 12) {
			return false;
		}
		const uint32 len = READ_BE_UINT32(data + at);
		// Checked before the CRC reads the body; subtracting keeps a huge length from wrapping a
		// sum.
		if (len > size - at - 12) {
			return false;
		}
		const uint8 *type = data + at + 4;
		const uint8 *body = data + at + 8;
		if ((uint32)crc32(0, type, len + 4) != READ_BE_UINT32(body + len)) {
			return false;
		}
		// colourType stays -1 until IHDR is seen, so it also rejects a second IHDR.
		if (memcmp(type, "IHDR", 4) == 0) {
			// Bit depth 8, deflate, the standard filters, not interlaced.
			if (len != 13 || colourType >= 0 || READ_BE_UINT32(body) != (uint32)w ||
			    READ_BE_UINT32(body + 4) != (uint32)h || body[8] != 8 || body[10] != 0 || body[11] != 0 ||
			    body[12] != 0) {
				return false;
			}
			colourType = body[9];
			if (colourType != 0 && colourType != 2 && colourType != 3 && colourType != 4 && colourType != 6) {
				return false;
			}
		} else if (colourType < 0) {
			return false; // IHDR comes first
		} else if (memcmp(type, "PLTE", 4) == 0) {
			if (len % 3 != 0 || len > sizeof(palette)) {
				return false;
			}
			memcpy(palette, body, len);
			numColours = (int)(len / 3);
		} else if (memcmp(type, "IDAT", 4) == 0) {
			// Several IDAT bodies join into one zlib stream.
			memcpy(packed + packedLen, body, len); // fits: the file does
			packedLen += len;
		} else if (memcmp(type, "IEND", 4) == 0) {
			ended = true;
		} else if (!(type[0] & 0x20)) {
			// Bit 0x20 marks a lower-case first letter, a chunk that may be skipped: tEXt passes,
			// an unknown upper-case one fails.
			return false; // a critical chunk not known here
		}
		at += (size_t)len + 12;
	}
	// Bytes a pixel by colour type; the zeros at 1 and 5 are never reached, as the IHDR check
	// rejects those types.
	static const int CHANNELS[7] = {1, 0, 3, 1, 2, 0, 4};
	const int bpp = CHANNELS[colourType];
	if (colourType == 3 && numColours == 0) {
		return false;
	}
	// One filter byte and the pixels: 80 RGB pixels take 241 bytes.
	const size_t stride = (size_t)w * bpp + 1;
	uint8 raw[SMALL_PNG_MAX_PIXELS * 4 + 256];
	uLongf rawLen = (uLongf)(stride * h);
	if (uncompress(raw, &rawLen, packed, (uLong)packedLen) != Z_OK || rawLen != stride * h) {
		return false;
	}
	// The rows unfiltered in place: each byte from its left neighbour (a),
	// the byte above (b) and the one above its left neighbour (c).
	for (int y = 0; y < h; ++y) {
		uint8 *row = raw + y * stride;
		// Skips the filter byte of the row above, which is already unfiltered because rows go top
		// down.
		const uint8 *up = y > 0 ? row - stride + 1 : 0;
		const uint8 filter = row[0];
		uint8 *px = row + 1;
		if (filter > 4) {
			return false;
		}
		for (size_t i = 0; i < stride - 1; ++i) {
			const int a = i >= (size_t)bpp ? px[i - bpp] : 0;
			const int b = up ? up[i] : 0;
			const int c = up && i >= (size_t)bpp ? up[i - bpp] : 0;
			const int pred = filter == 1   ? a
			                 : filter == 2 ? b
			                 : filter == 3 ? (a + b) / 2
			                 : filter == 4 ? paeth(a, b, c)
			                               : 0;
			// Wraps modulo 256 as the filters require: 250 + 10 gives 4.
			px[i] = (uint8)(px[i] + pred);
		}
	}
	for (int y = 0; y < h; ++y) {
		const uint8 *px = raw + y * stride + 1;
		for (int x = 0; x < w; ++x, px += bpp, rgb += 3) {
			if (colourType == 3) {
				// Entries from numColours on are not part of the palette. Pixels already written
				// to rgb stay there on failure.
				if (px[0] >= numColours) {
					return false;
				}
				memcpy(rgb, palette + px[0] * 3, 3);
			} else if (colourType == 2 || colourType == 6) {
				// Alpha, if there is one, is dropped; px still steps over it by bpp.
				memcpy(rgb, px, 3);
			} else {
				rgb[0] = rgb[1] = rgb[2] = px[0];
			}
		}
	}
	return true;
}

// SPDX-License-Identifier: MIT
#include "compilers.h"
#include "gamedir.h"

#include "png_io.h"
#include "video.h"

namespace orvkit {

namespace {

// Turns an indexed picture into the engine's planar bitmap. compileBitmap reads and decodes the
// PNG, then hands it to bitmapFromPng, which checks its size, kind and colour numbers and spreads
// the four bits of each pixel over four planes. The sizes come from Video, so the layout follows
// the engine's.
enum {
	WIDTH = Video::VID_PAGE_WIDTH,
	HEIGHT = Video::VID_PAGE_HEIGHT,
	PLANE_PITCH = Video::BITMAP_PLANE_PITCH,
	PLANE_SIZE = Video::BITMAP_PLANE_SIZE
};

} // namespace

// An indexed 320x200 PNG whose indices are the game's colour numbers
// (0..15) becomes four bit planes of 8000 bytes, plane 0 first, bit 7 of each
// byte the leftmost of its 8 pixels.
bool compileBitmap(const CompileInput &in, BuildContext &ctx, std::vector<uint8_t> &out, std::string &err) {
	PngImage img;
	std::vector<uint8_t> bytes;
	if (!readRegularFile(in.sourcePath, MAX_PICTURE_SOURCE_BYTES, bytes, err)) {
		err = in.sourcePath + ": " + err;
		return false;
	}
	return readPngData(bytes.data(), bytes.size(), in.sourcePath, img, err) &&
	       bitmapFromPng(img, in.sourcePath, out, err);
}

bool bitmapFromPng(const PngImage &img, const std::string &name, std::vector<uint8_t> &out, std::string &err) {
	if (img.width != WIDTH || img.height != HEIGHT) {
		err = name + ": the picture is " + std::to_string(img.width) + "x" + std::to_string(img.height) +
		      ", a bitmap is 320x200";
		return false;
	}
	if (!img.indexed) {
		err = name + ": not an indexed (palette) PNG; a bitmap's pixels are colour numbers 0..15";
		return false;
	}
	// Must start at zero, since the loop below sets bits and clears none.
	out.assign(4 * PLANE_SIZE, 0);
	for (int y = 0; y < HEIGHT; ++y) {
		for (int x = 0; x < WIDTH; ++x) {
			const uint8_t c = img.pixels[y * WIDTH + x];
			if (c > 15) {
				err = name + ": pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") has colour index " +
				      std::to_string(c) + ", above 15";
				// A refused picture leaves no half-filled planes behind.
				out.clear();
				return false;
			}
			// Pixel (10, 1) falls in byte 40 + 1 = 41 of a plane, at bit 0x80 >> 2 = 0x20. With
			// colour 5 that bit is set in planes 0 and 2, bytes 41 and 16041 of out.
			const int o = y * PLANE_PITCH + x / 8;
			const uint8_t bit = (uint8_t)(0x80 >> (x & 7));
			for (int plane = 0; plane < 4; ++plane) {
				if (c & (1 << plane)) {
					out[plane * PLANE_SIZE + o] |= bit;
				}
			}
		}
	}
	return true;
}

} // namespace orvkit

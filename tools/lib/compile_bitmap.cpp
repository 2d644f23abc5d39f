#include "compilers.h"

#include "png_io.h"

namespace orvkit {

// An indexed 320x200 PNG whose indices are the game's colour numbers
// (0..15) becomes four bit planes of 8000 bytes, plane 0 first, bit 7 of each
// byte the leftmost of its 8 pixels.
bool compileBitmap(const CompileInput &in, BuildContext &ctx, std::vector<uint8_t> &out, std::string &err) {
	PngImage img;
	if (!readPng(in.sourcePath, img, err)) {
		return false;
	}
	if (img.width != 320 || img.height != 200) {
		err = in.sourcePath + ": the picture is " + std::to_string(img.width) + "x" + std::to_string(img.height) +
		      ", a bitmap is 320x200";
		return false;
	}
	if (!img.indexed) {
		err = in.sourcePath + ": not an indexed (palette) PNG; a bitmap's pixels are colour numbers 0..15";
		return false;
	}
	out.assign(32000, 0);
	for (int y = 0; y < 200; ++y) {
		for (int x = 0; x < 320; ++x) {
			const uint8_t c = img.pixels[y * 320 + x];
			if (c > 15) {
				err = in.sourcePath + ": pixel (" + std::to_string(x) + ", " + std::to_string(y) +
				      ") has colour index " + std::to_string(c) + ", above 15";
				out.clear();
				return false;
			}
			const int o = y * 40 + x / 8;
			const uint8_t bit = (uint8_t)(0x80 >> (x & 7));
			for (int plane = 0; plane < 4; ++plane) {
				if (c & (1 << plane)) {
					out[plane * 8000 + o] |= bit;
				}
			}
		}
	}
	return true;
}

} // namespace orvkit

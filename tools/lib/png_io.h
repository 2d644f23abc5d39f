// SPDX-License-Identifier: MIT
// Reading and writing PNG files for the picture tools and the golden-image
// tests: images are handled as one byte per pixel.
#ifndef ORVKIT_PNG_IO_H
#define ORVKIT_PNG_IO_H

#include <cstdint>
#include <string>
#include <vector>

namespace orvkit {

struct PngImage {
	int width = 0;
	int height = 0;
	bool indexed = false;            // a palette image: `pixels` holds indices
	std::vector<uint8_t> pixels;     // width * height indices (indexed images only)
	std::vector<uint8_t> paletteRgb; // 8-bit RGB triples of an indexed image's palette
};

// Widest and tallest picture read: far above the game's 320x200, and small
// enough that a damaged header cannot ask for gigabytes.
enum { PNG_MAX_SIDE = 4096 };

// Reads a PNG. Indexed images of any bit depth come back as one index per
// byte; other images are read only far enough to know their size and kind.
bool readPng(const std::string &path, PngImage &img, std::string &err);
// The same from the file's bytes in memory; `name` names them in messages.
bool readPngData(const uint8_t *data, size_t size, const std::string &name, PngImage &img, std::string &err);

// Writes an indexed PNG of bit depth 8 from one index per pixel and
// `numColours` 8-bit RGB triples.
bool writeIndexedPng(const std::string &path, int width, int height, const uint8_t *pixels, const uint8_t *paletteRgb,
                     int numColours, std::string &err);

} // namespace orvkit

#endif

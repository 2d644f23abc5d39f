// SPDX-License-Identifier: MIT
// Comparing a picture with its golden image, through the toolkit's PNG code.
#ifndef ORV_TESTS_GOLDEN_H
#define ORV_TESTS_GOLDEN_H

#include "png_io.h"
#include "test_support.h"

namespace testsupport {

// Compares an indexed picture with tests/golden/NAME.png.
//
// Rebaselining: with ORV_UPDATE_GOLDEN=1 in the environment the golden PNG is
// first rewritten from the picture (then compared, so the test passes). Do
// it only after checking the new picture by eye, and commit the PNG with the
// change that altered it.
//
// On a difference the picture is written to ORV_BINARY_DIR/golden/NAME.actual.png
// and a difference image to NAME.diff.png (the golden picture dimmed, every
// differing pixel bright magenta), and the failure names the number of
// differing pixels, the first of them, and both files.
inline ::testing::AssertionResult matchesGolden(const std::string &name, int width, int height,
                                                const std::vector<uint8_t> &pixels, const uint8_t *paletteRgb,
                                                int colours) {
	const std::string path = std::string(ORV_SOURCE_DIR) + "/tests/golden/" + name + ".png";
	std::string err;
	const char *update = getenv("ORV_UPDATE_GOLDEN");
	if (update && strcmp(update, "1") == 0 &&
	    !orvkit::writeIndexedPng(path, width, height, pixels.data(), paletteRgb, colours, err)) {
		return ::testing::AssertionFailure() << err;
	}
	orvkit::PngImage golden;
	if (!orvkit::readPng(path, golden, err)) {
		return ::testing::AssertionFailure() << err << " (ORV_UPDATE_GOLDEN=1 writes it)";
	}
	if (!golden.indexed || golden.width != width || golden.height != height ||
	    pixels.size() != (size_t)width * height) {
		return ::testing::AssertionFailure() << path << " is not an indexed " << width << "x" << height << " image";
	}
	size_t diffs = 0, first = 0;
	std::vector<uint8_t> diff(pixels.size());
	for (size_t i = 0; i < pixels.size(); ++i) {
		diff[i] = golden.pixels[i] < 16 ? golden.pixels[i] : 0;
		if (golden.pixels[i] != pixels[i]) {
			if (diffs++ == 0) {
				first = i;
			}
			diff[i] = 16;
		}
	}
	if (diffs == 0) {
		return ::testing::AssertionSuccess();
	}
	// Difference palette: the first 16 colours of the golden one at a third
	// of their brightness, then magenta.
	uint8_t diffPalette[17 * 3] = {0};
	for (int i = 0; i < 16 * 3 && i < (int)golden.paletteRgb.size(); ++i) {
		diffPalette[i] = golden.paletteRgb[i] / 3;
	}
	diffPalette[48] = 255;
	diffPalette[50] = 255;
	const std::string outDir = std::string(ORV_BINARY_DIR) + "/golden";
	const std::string actual = outDir + "/" + name + ".actual.png";
	const std::string diffPath = outDir + "/" + name + ".diff.png";
	std::error_code ec;
	std::filesystem::create_directories(outDir, ec);
	std::string werr;
	const bool written = orvkit::writeIndexedPng(actual, width, height, pixels.data(), paletteRgb, colours, werr) &&
	                     orvkit::writeIndexedPng(diffPath, width, height, diff.data(), diffPalette, 17, werr);
	::testing::AssertionResult r = ::testing::AssertionFailure();
	r << diffs << " pixels differ from " << path << ", the first at " << first % width << "," << first / width;
	if (written) {
		r << "; actual: " << actual << ", difference: " << diffPath;
	} else {
		r << "; could not write the actual and difference images: " << werr;
	}
	return r << " (ORV_UPDATE_GOLDEN=1 rebaselines after a check by eye)";
}

} // namespace testsupport

#endif

// SPDX-License-Identifier: MIT
// The picture's place on screens and windows of any size.
#include "screenfit.h"

#include <gtest/gtest.h>

namespace {

// The tighter side sets the factor: 1920x1080 holds 6 widths of 320 but 4 heights of 240, so 4,
// leaving margins of 320 and 60. Odd remainders round down, as 639 - 320 gives x 159.
TEST(ScreenFit, LargestWholeFactorThatFitsCentred) {
	struct Case {
		uint32 w, h, factor, x, y;
	} cases[] = {
	    {320, 240, 1, 0, 0},     {1280, 1024, 4, 0, 32},  {1920, 1080, 4, 320, 60},
	    {3840, 2160, 9, 480, 0}, {1024, 768, 3, 32, 24},  {639, 479, 1, 159, 119},
	    {640, 480, 2, 0, 0},     {2560, 1440, 6, 320, 0}, {200, 100, 1, 0, 0}, // smaller than the picture
	};
	for (const Case &c : cases) {
		const ScreenFit f = ScreenFit::forSurface(c.w, c.h);
		EXPECT_EQ(f.factor, c.factor) << c.w << "x" << c.h;
		EXPECT_EQ(f.x, c.x) << c.w << "x" << c.h;
		EXPECT_EQ(f.y, c.y) << c.w << "x" << c.h;
	}
}

// A surface below 320x240 still gets factor 1, so 100x100 grows to 320x240.
TEST(ScreenFit, AResizedWindowKeepsAWholeFactor) {
	struct Case {
		uint32 w, h, outW, outH;
	} cases[] = {
	    {700, 500, 640, 480},
	    {1000, 500, 640, 480},
	    {100, 100, 320, 240},
	    {1300, 980, 1280, 960},
	};
	for (const Case &c : cases) {
		// Left unset because wholeWindow fills both through its reference parameters.
		uint32 w, h;
		ScreenFit::wholeWindow(c.w, c.h, w, h);
		EXPECT_EQ(w, c.outW) << c.w << "x" << c.h;
		EXPECT_EQ(h, c.outH) << c.w << "x" << c.h;
	}
}

} // namespace

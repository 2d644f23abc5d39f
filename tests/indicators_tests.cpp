// SPDX-License-Identifier: MIT
// Steady indicators: a label per lasting state, right to left in the corner.
#include "indicators.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Non-transparent pixels of the canvas, and of them those outside the box.
void countDrawn(const std::vector<uint32> &c, const Indicators &ind, int &drawn, int &outside) {
	// The box is taken from the indicators themselves, so the count of stray pixels judges
	// render() against bounds() for the same flags.
	int x, y, w, h;
	ind.bounds(x, y, w, h);
	drawn = outside = 0;
	for (int j = 0; j < Indicators::SCREEN_H; ++j) {
		for (int i = 0; i < Indicators::SCREEN_W; ++i) {
			if (c[j * Indicators::SCREEN_W + i] != 0) {
				++drawn;
				// The box is half open: column x + w and row y + h already lie outside. The bool
				// adds 0 or 1.
				outside += !(i >= x && i < x + w && j >= y && j < y + h);
			}
		}
	}
}

TEST(Indicators, EachStateThatLastsShowsItsLabelUntilItEnds) {
	struct Case {
		uint32 flags;
		int width; // labels of 8-pixel letters, 2-pixel margins, 4-pixel gaps
	} cases[] = {
	    {0, 0},
	    {Indicators::PAUSED, 6 * 8 + 4},
	    {Indicators::RECORDING, 3 * 8 + 4},
	    {Indicators::RECORDING | Indicators::FAST_FORWARD, 3 * 8 + 4 + 4 + 7 * 8 + 4},
	    {Indicators::PAUSED | Indicators::RECORDING | Indicators::FAST_FORWARD | Indicators::REWINDING |
	         Indicators::MUTED,
	     (6 + 3 + 7 + 6 + 5) * 8 + 5 * 4 + 4 * 4},
	    {Indicators::PAUSED | Indicators::RECORDING | Indicators::FAST_FORWARD | Indicators::REWINDING |
	         Indicators::MUTED | Indicators::REPLAYING,
	     (6 + 3 + 7 + 6 + 5 + 6) * 8 + 6 * 4 + 5 * 4},
	};
	for (const Case &c : cases) {
		Indicators ind;
		ind.flags = c.flags;
		int x, y, w, h;
		ind.bounds(x, y, w, h);
		EXPECT_EQ(w, c.width) << c.flags;
		// The right edge stays put and the box grows leftwards; with no flags x is RIGHT and w is
		// 0.
		EXPECT_EQ(x + w, (int)Indicators::RIGHT) << c.flags;
		std::vector<uint32> canvas(Indicators::SCREEN_W * Indicators::SCREEN_H, 0);
		ind.render(canvas.data());
		int drawn, outside;
		countDrawn(canvas, ind, drawn, outside);
		// Gaps stay transparent, while a label fills its whole box, margins included. RECORDING
		// with FAST_FORWARD is 92 wide with one gap, so 88 columns of h pixels are drawn. No flags
		// would count -1 gaps, hence the separate 0.
		EXPECT_EQ(drawn, c.width ? (c.width - 4 * (__builtin_popcount(c.flags) - 1)) * h : 0) << c.flags;
		EXPECT_EQ(outside, 0) << c.flags;
	}
	// Clearing one flag must leave the others set.
	Indicators ind;
	ind.set(Indicators::MUTED, true);
	ind.set(Indicators::PAUSED, true);
	ind.set(Indicators::MUTED, false);
	EXPECT_EQ(ind.flags, (uint32)Indicators::PAUSED);
}

} // namespace

// SPDX-License-Identifier: MIT
// Where the picture goes on a screen or window of any size: enlarged by the
// largest whole factor that fits (any factor, at least 1), centred, the rest
// of the surface black.
#ifndef ORV_SCREENFIT_H
#define ORV_SCREENFIT_H

#include "intern.h"
#include "pagepixels.h"

struct ScreenFit {
	enum { PICTURE_W = PIXELS_SCREEN_W, PICTURE_H = PIXELS_SCREEN_H };

	uint32 factor;
	uint32 x, y; // the picture's top left corner on the surface

	// The fit for a surface of w x h pixels; one smaller than the picture
	// gets factor 1 at (0, 0) (the picture is cut).
	static ScreenFit forSurface(uint32 w, uint32 h);
	// The window size nearest to w x h that keeps a whole factor (for a
	// window the player resized): the factor that fits, at least 1.
	static void wholeWindow(uint32 w, uint32 h, uint32 &outW, uint32 &outH);
};

#endif

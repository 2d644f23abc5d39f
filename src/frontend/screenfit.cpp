// SPDX-License-Identifier: MIT
#include "screenfit.h"

ScreenFit ScreenFit::forSurface(uint32 w, uint32 h) {
	ScreenFit f;
	const uint32 fw = w / PICTURE_W;
	const uint32 fh = h / PICTURE_H;
	f.factor = fw < fh ? fw : fh;
	// A side smaller than the picture divides to 0; returning here keeps the unsigned subtractions
	// below from wrapping.
	if (f.factor < 1) {
		f.factor = 1;
		f.x = f.y = 0;
		return f;
	}
	// Halving rounds down, so an odd spare pixel goes right or below.
	f.x = (w - PICTURE_W * f.factor) / 2;
	f.y = (h - PICTURE_H * f.factor) / 2;
	return f;
}

void ScreenFit::wholeWindow(uint32 w, uint32 h, uint32 &outW, uint32 &outH) {
	const ScreenFit f = forSurface(w, h);
	outW = PICTURE_W * f.factor;
	outH = PICTURE_H * f.factor;
}

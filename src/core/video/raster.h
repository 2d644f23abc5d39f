// SPDX-License-Identifier: MIT
// The polygon a shape record decodes to, as the rasteriser takes it. The
// fill itself (Video::drawPolygon, the drawLine routines, drawPoint and the
// fill paths) is raster.cpp.
#ifndef ORV_RASTER_H
#define ORV_RASTER_H

#include "intern.h"

#define MAX_POINTS 50

// Points run down the right side from point 0 and back up the left side to
// the last point; the box is width by height around the drawing position.
struct Polygon {
	uint16 width;
	uint16 height;
	uint8 numPoints;
	Point points[MAX_POINTS];

	void init(const uint8 *p, uint16 zoom);
};

#endif

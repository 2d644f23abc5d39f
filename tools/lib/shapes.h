// SPDX-License-Identifier: MIT
// The shape source format (docs/shapes.md): polygons and groups compiled into
// one shape segment.
#ifndef ORVKIT_SHAPES_H
#define ORVKIT_SHAPES_H

#include <cstdint>
#include <string>
#include <vector>

#include "compilers.h"

namespace orvkit {

struct ShapePoint {
	int x = 0;
	int y = 0;
};

// Turns a convex outline (any winding, any start) into the point order the
// polygon filler walks: the right side from the top down, then the left side
// from the bottom up, one point of each side at every corner's height. The
// points come back relative to the bounding box's top-left corner, with the
// box's width and height. On failure `why` says what is wrong.
bool outlineToFillerPoints(const std::vector<ShapePoint> &outline, std::vector<ShapePoint> &points, int &width,
                           int &height, std::string &why);

// Checks points given in the filler's order: an even count of 2..48, points
// i and n-1-i on one row, neither side going up.
bool checkFillerPoints(const std::vector<ShapePoint> &points, std::string &why);

// Compiles shape source text into a segment and defines "<entry>.<shape>" in
// `ctx` as each shape's offset in 2-byte units. `fileName` names the source
// in messages ("file:line: what").
bool compileShapeText(const std::string &text, const std::string &fileName, const std::string &entryName,
                      BuildContext &ctx, std::vector<uint8_t> &out, std::string &err);

} // namespace orvkit

#endif

// SPDX-License-Identifier: MIT
#include "shapes.h"
#include "lineerror.h"
#include "numbers.h"

#include "big_endian.h"
#include "video.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

namespace orvkit {

namespace {

// The format holds fewer than 50 points per polygon, two per corner height.
enum { MAX_FILLER_POINTS = 48, MAX_LEVELS = MAX_FILLER_POINTS / 2 };

// Twice the signed area of the triangle o, a, b: its sign tells which way the outline turns at a,
// and 0 means that the three lie on one line. The products are 64-bit because corners up to 100000
// either way can differ by 200000, and the square of that does not fit a 32-bit int.
long long cross(const ShapePoint &o, const ShapePoint &a, const ShapePoint &b) {
	return (long long)(a.x - o.x) * (b.y - o.y) - (long long)(a.y - o.y) * (b.x - o.x);
}

// Counts how often the direction of one coordinate turns round along the
// closed outline; a convex outline turns twice in x and twice in y.
int directionChanges(const std::vector<ShapePoint> &p, bool useY) {
	const size_t n = p.size();
	int last = 0, first = 0, changes = 0;
	for (size_t i = 0; i < n; ++i) {
		const ShapePoint &a = p[i], &b = p[(i + 1) % n];
		const int d = useY ? b.y - a.y : b.x - a.x;
		const int s = d > 0 ? 1 : (d < 0 ? -1 : 0);
		// A step that keeps this coordinate has no direction. Skipping it leaves `last` as it was,
		// so a flat edge between two falling ones counts as no turn.
		if (s == 0) {
			continue;
		}
		if (first == 0) {
			first = s;
		} else if (s != last) {
			++changes;
		}
		last = s;
	}
	// The outline is closed, so a change from the last direction back to the first counts as well.
	// The square (0,0) (4,0) (4,4) (0,4) steps in x by 4, 0, -4, 0: one change inside the loop and
	// one here make 2.
	if (first != 0 && last != first) {
		++changes;
	}
	return changes;
}

// x of the edge a-b at row y (a.y != b.y), rounded to the nearest column.
int edgeXAt(const ShapePoint &a, const ShapePoint &b, int y) {
	const long long num = (long long)(y - a.y) * (b.x - a.x);
	const long long den = b.y - a.y;
	// Round half away from zero without floating point.
	const long long n = std::llabs(num), d = std::llabs(den);
	// Adding half the divisor before dividing rounds the magnitude; the sign goes back on
	// afterwards. For the edge (0,0) to (5,10) at row 5, num is 25 and den 10, so q = 60 / 20 = 3
	// for the exact 2.5.
	const long long q = (2 * n + d) / (2 * d);
	return a.x + (int)(((num < 0) != (den < 0)) ? -q : q);
}

} // namespace

bool outlineToFillerPoints(const std::vector<ShapePoint> &outline, std::vector<ShapePoint> &points, int &width,
                           int &height, std::string &why) {
	std::vector<ShapePoint> p;
	for (const ShapePoint &q : outline) {
		if (p.empty() || p.back().x != q.x || p.back().y != q.y) {
			p.push_back(q);
		}
	}
	// An outline may repeat its first corner to close itself; the copy would leave an edge of no
	// length between last and first.
	while (p.size() > 1 && p.front().x == p.back().x && p.front().y == p.back().y) {
		p.pop_back();
	}
	if (p.size() < 3) {
		why = "outline is not convex (it needs 3 or more different corners)";
		return false;
	}
	int minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
	for (const ShapePoint &q : p) {
		minX = std::min(minX, q.x);
		maxX = std::max(maxX, q.x);
		minY = std::min(minY, q.y);
		maxY = std::max(maxY, q.y);
	}
	if (maxY == minY) {
		why = "outline has no height";
		return false;
	}
	const size_t n = p.size();
	int sign = 0;
	for (size_t i = 0; i < n; ++i) {
		// Corners in the middle of a straight side give 0 and are let through. The other turns
		// must agree with each other, clockwise or not.
		const long long c = cross(p[i], p[(i + 1) % n], p[(i + 2) % n]);
		const int s = c > 0 ? 1 : (c < 0 ? -1 : 0);
		if (s != 0) {
			if (sign != 0 && s != sign) {
				why = "outline is not convex";
				return false;
			}
			sign = s;
		}
	}
	// Turns that all go one way are not enough: a five-pointed star drawn in one stroke passes the
	// loop above, but changes direction more than twice. A sign still 0 means that all corners lie
	// on one line.
	if (sign == 0 || directionChanges(p, true) != 2 || directionChanges(p, false) != 2) {
		why = "outline is not convex";
		return false;
	}
	// compileShapeText writes the width, the height and each relative coordinate as a single byte.
	if (maxX - minX > 255 || maxY - minY > 255) {
		why = maxX - minX > 255 ? "polygon is wider than 255" : "polygon is taller than 255";
		return false;
	}
	// The set sorts the heights and drops repeats, so levels run from the top down. Each level
	// gives one point on either side, so 24 levels make the 48 points allowed.
	std::set<int> levelSet;
	for (const ShapePoint &q : p) {
		levelSet.insert(q.y);
	}
	if (levelSet.size() > MAX_LEVELS) {
		why = "outline has more than 24 different corner heights";
		return false;
	}
	const std::vector<int> levels(levelSet.begin(), levelSet.end());
	std::vector<int> left(levels.size()), right(levels.size());
	for (size_t k = 0; k < levels.size(); ++k) {
		const int y = levels[k];
		int lo = 0, hi = 0;
		bool any = false;
		// Finds how far the outline reaches on this row, from corners lying on it and from edges
		// passing through it. For the corners (4,0) (8,5) (0,10), row 5 has the corner at x 8, and
		// the edge from (0,10) to (4,0) crosses at 2, so left is 2 and right is 8.
		for (size_t i = 0; i < n; ++i) {
			const ShapePoint &a = p[i], &b = p[(i + 1) % n];
			int xs[2];
			int count = 0;
			if (a.y == y) {
				xs[count++] = a.x;
			}
			if (b.y == y) {
				xs[count++] = b.x;
			}
			if (count == 0 && ((a.y < y && y < b.y) || (b.y < y && y < a.y))) {
				xs[count++] = edgeXAt(a, b, y);
			}
			for (int c = 0; c < count; ++c) {
				lo = any ? std::min(lo, xs[c]) : xs[c];
				hi = any ? std::max(hi, xs[c]) : xs[c];
				any = true;
			}
		}
		left[k] = lo - minX;
		right[k] = hi - minX;
	}
	points.clear();
	for (size_t k = 0; k < levels.size(); ++k) {
		points.push_back({right[k], levels[k] - minY});
	}
	// The triangle (4,0) (8,5) (0,10) comes out as those three points down the right side, then
	// (0,10) (2,5) (4,0) up the left, so points i and n-1-i share a row. A pointed top or bottom
	// gives its point twice.
	for (size_t k = levels.size(); k-- > 0;) {
		points.push_back({left[k], levels[k] - minY});
	}
	width = maxX - minX;
	height = maxY - minY;
	return true;
}

bool checkFillerPoints(const std::vector<ShapePoint> &points, std::string &why) {
	const size_t n = points.size();
	if (n < 2 || n > MAX_FILLER_POINTS || (n & 1) != 0) {
		why = "a polygon has an even number of points, 2 to 48";
		return false;
	}
	for (const ShapePoint &q : points) {
		if (q.x < 0 || q.x > 255 || q.y < 0 || q.y > 255) {
			why = "points lie in 0..255";
			return false;
		}
	}
	for (size_t i = 0; i < n / 2; ++i) {
		if (points[i].y != points[n - 1 - i].y) {
			why = "points " + std::to_string(i) + " and " + std::to_string(n - 1 - i) + " are not on one row";
			return false;
		}
		// Testing the first half is enough, since the row test above ties each point of the second
		// half to its partner. Equal rows are allowed.
		if (i > 0 && points[i].y < points[i - 1].y) {
			why = "the sides go up at point " + std::to_string(i);
			return false;
		}
	}
	return true;
}

namespace {

// These only tell parsed shapes apart. The tag bytes of the segment are the constants of the same
// names in Video, so the writing code has to qualify them.
enum ShapeKind { SHAPE_POLYGON, SHAPE_GROUP };

struct Child {
	std::string name;
	int line = 0;
	int x = 0, y = 0;
	int colour = -1; // -1: the child's own colours
};

// One parsed shape. `line` is its head line, for messages. `offset` is filled in by
// compileShapeText and counts bytes, while child words and symbols hold half of it.
struct Shape {
	std::string name;
	int line = 0;
	ShapeKind kind = SHAPE_POLYGON;
	int colour = 0;
	int width = 0, height = 0;
	std::vector<ShapePoint> points; // polygons, in filler order
	int dx = 0, dy = 0;
	std::vector<Child> children; // groups
	size_t offset = 0;

	// Must agree with the bytes compileShapeText writes, because offsets are handed out from it
	// before anything is written. Each term is even, so half an offset is exact: a polygon of 6
	// points takes 16 bytes, a group of one coloured and one plain child 14.
	size_t sizeBytes() const {
		if (kind == SHAPE_POLYGON) {
			return 4 + 2 * points.size();
		}
		size_t s = 4;
		for (const Child &c : children) {
			s += c.colour >= 0 ? 6 : 4;
		}
		return s;
	}
};

// Thrown by the parsing helpers and by compileShapeText itself, which catches it and adds the file
// name. `line` is the source line to blame, counted from 1.
struct ParseError {
	int line;
	std::string what;
};

bool parsePair(const std::string &t, int &x, int &y) {
	const size_t c = t.find(',');
	// Wider than any field, so that a number outside its field is named as such.
	return c != std::string::npos && parseNumberIn(t.substr(0, c), -100000, 100000, x) &&
	       parseNumberIn(t.substr(c + 1), -100000, 100000, y);
}

void needPair(const std::string &t, int line, int lo, int hi, int &x, int &y, const char *what) {
	if (!parsePair(t, x, y)) {
		throw ParseError{line, std::string("expected ") + what + " as x,y, got '" + t + "'"};
	}
	if (x < lo || x > hi || y < lo || y > hi) {
		throw ParseError{line,
		                 std::string(what) + " " + t + " outside " + std::to_string(lo) + ".." + std::to_string(hi)};
	}
}

// The two words give 16 and 17 whatever maxColour is, so a limit below 17 would not hold them
// back.
int needColour(const std::string &t, int line, int maxColour) {
	if (t == "bright") {
		return 16;
	}
	if (t == "page0") {
		return 17;
	}
	int v;
	if (!parseNumberIn(t, 0, maxColour, v)) {
		throw ParseError{line, "expected a colour 0.." + std::to_string(maxColour) + ", 'bright' or 'page0', got '" +
		                           t + "'"};
	}
	return v;
}

// Keeps dots out of names, as compileShapeText joins the entry and shape names with a dot to form
// a symbol.
bool isName(const std::string &t) {
	if (t.empty() || (t[0] >= '0' && t[0] <= '9')) {
		return false;
	}
	for (char c : t) {
		if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) {
			return false;
		}
	}
	return true;
}

std::vector<std::string> splitTokens(const std::string &line) {
	// On a line without '#', find gives npos and substr takes the whole line.
	std::string s = line.substr(0, line.find('#'));
	std::istringstream is(s);
	std::vector<std::string> out;
	std::string t;
	while (is >> t) {
		out.push_back(t);
	}
	return out;
}

// The head line of a shape (polygon, rawpolygon or group): the shape it
// starts, added to shapes.
Shape *startShape(const std::vector<std::string> &tok, int lineNo, std::map<std::string, int> &lines,
                  std::vector<Shape> &shapes, bool &raw, std::vector<ShapePoint> &outline) {
	const std::string &kw = tok[0];
	if (kw != "polygon" && kw != "rawpolygon" && kw != "group") {
		throw ParseError{lineNo, "expected 'polygon', 'rawpolygon' or 'group', got '" + kw + "'"};
	}
	const size_t want = kw == "rawpolygon" ? 4 : 3;
	if (tok.size() != want) {
		throw ParseError{lineNo, kw == "rawpolygon" ? "expected 'rawpolygon NAME COLOUR W,H'"
		                                            : (kw == "polygon" ? "expected 'polygon NAME COLOUR'"
		                                                               : "expected 'group NAME DX,DY'")};
	}
	if (!isName(tok[1])) {
		throw ParseError{lineNo, "'" + tok[1] + "' is not a name (letters, digits and _)"};
	}
	// One map covers polygons and groups alike, since children and symbols refer to either by name
	// alone.
	if (lines.count(tok[1])) {
		throw ParseError{lineNo, "shape '" + tok[1] + "' is already defined on line " + std::to_string(lines[tok[1]])};
	}
	lines[tok[1]] = lineNo;
	// Growing the vector may move the shapes already in it, so the pointer returned here holds
	// only until the next head line. parseShapes drops it at 'end', before another shape can
	// start.
	shapes.emplace_back();
	Shape *cur = &shapes.back();
	cur->name = tok[1];
	cur->line = lineNo;
	if (kw == "group") {
		cur->kind = SHAPE_GROUP;
		needPair(tok[2], lineNo, 0, 255, cur->dx, cur->dy, "the drawing position");
	} else {
		cur->kind = SHAPE_POLYGON;
		// 0..15 plain, 16 bright, 17 page 0: the kinds docs/shapes.md names.
		cur->colour = needColour(tok[2], lineNo, 17);
		raw = kw == "rawpolygon";
		if (raw) {
			needPair(tok[3], lineNo, 0, 255, cur->width, cur->height, "the size");
		}
		// The caller's buffer serves one polygon after another, so the corners of the previous one
		// have to go.
		outline.clear();
	}
	return cur;
}

// A shape's 'end': a group's children counted, a polygon's outline made
// into the filler's points.
void endShape(Shape *cur, int lineNo, bool raw, const std::vector<ShapePoint> &outline) {
	if (cur->kind == SHAPE_GROUP) {
		// The segment stores the count less one in a byte: 256 children become 255, and an empty
		// group has no encoding.
		if (cur->children.empty() || cur->children.size() > 256) {
			throw ParseError{lineNo, "group '" + cur->name + "' has " + std::to_string(cur->children.size()) +
			                             " children, not 1..256"};
		}
	} else {
		std::string why;
		// A raw polygon keeps its points as written and the size from its head line, while an
		// outline gets both worked out here. Either failure concerns the whole polygon, so the
		// head line is blamed and not the 'end'.
		const bool ok = raw ? checkFillerPoints(outline, why)
		                    : outlineToFillerPoints(outline, cur->points, cur->width, cur->height, why);
		if (!ok) {
			throw ParseError{cur->line, "polygon '" + cur->name + "': " + why};
		}
		if (raw) {
			cur->points = outline;
		}
	}
}

// A line inside a shape: a group's child, or a polygon's corners or points.
void shapeBodyLine(Shape *cur, const std::vector<std::string> &tok, int lineNo, bool raw,
                   std::vector<ShapePoint> &outline) {
	if (cur->kind == SHAPE_GROUP) {
		if (tok.size() < 2 || tok.size() > 3 || !isName(tok[0])) {
			throw ParseError{lineNo, "expected 'CHILD X,Y [COLOUR]' or 'end'"};
		}
		Child c;
		c.name = tok[0];
		c.line = lineNo;
		needPair(tok[1], lineNo, 0, 255, c.x, c.y, "the child position");
		if (tok.size() == 3) {
			// Without a third token the colour stays -1, which sizeBytes and the writing code take
			// as a child of 4 bytes instead of 6.
			c.colour = needColour(tok[2], lineNo, 127);
		}
		cur->children.push_back(c);
	} else {
		for (const std::string &t : tok) {
			ShapePoint q;
			if (raw) {
				needPair(t, lineNo, 0, 255, q.x, q.y, "a point");
			} else {
				// Corners may be negative or far from the origin, because outlineToFillerPoints
				// moves them to the bounding box; it is the box that is held to 255.
				needPair(t, lineNo, -100000, 100000, q.x, q.y, "a corner");
			}
			outline.push_back(q);
		}
	}
}

std::vector<Shape> parseShapes(const std::string &text) {
	std::vector<Shape> shapes;
	std::map<std::string, int> lines;
	std::istringstream is(text);
	std::string line;
	int lineNo = 0;
	Shape *cur = 0;
	bool raw = false;
	std::vector<ShapePoint> outline;
	while (std::getline(is, line)) {
		++lineNo;
		const std::vector<std::string> tok = splitTokens(line);
		if (tok.empty()) {
			continue;
		}
		if (!cur) {
			cur = startShape(tok, lineNo, lines, shapes, raw, outline);
		} else if (tok.size() == 1 && tok[0] == "end") {
			// Only the word alone on its line closes a shape: 'end 3,4' inside a group is a child
			// called end.
			endShape(cur, lineNo, raw, outline);
			cur = 0;
		} else {
			shapeBodyLine(cur, tok, lineNo, raw, outline);
		}
	}
	if (cur) {
		throw ParseError{cur->line, "shape '" + cur->name + "' has no 'end'"};
	}
	return shapes;
}

} // namespace

bool compileShapeText(const std::string &text, const std::string &fileName, const std::string &entryName,
                      BuildContext &ctx, std::vector<uint8_t> &out, std::string &err) {
	out.clear();
	try {
		std::vector<Shape> shapes = parseShapes(text);
		std::map<std::string, size_t> index;
		size_t offset = 0;
		// Offsets are settled for all shapes before any are written, so a group can name a child
		// that is defined further down.
		for (size_t i = 0; i < shapes.size(); ++i) {
			index[shapes[i].name] = i;
			shapes[i].offset = offset;
			// Half the offset must stay within 15 bits: a shape may start at byte 65534, which is
			// 0x7FFF, but not at 65536.
			if (offset / 2 > 0x7FFF) {
				throw ParseError{shapes[i].line,
				                 "shape '" + shapes[i].name + "' lies beyond the 64 KiB a segment can address"};
			}
			offset += shapes[i].sizeBytes();
		}
		for (const Shape &s : shapes) {
			for (const Child &c : s.children) {
				// Has to run before the search and the writing, where index[c.name] would quietly
				// add an unknown name with index 0.
				if (!index.count(c.name)) {
					throw ParseError{c.line, "unknown shape '" + c.name + "'"};
				}
			}
		}
		// A group that contains itself, directly or through others, would
		// draw without end: depth-first search for a path back to a group on
		// the current path.
		std::vector<int> state(shapes.size(), 0); // 0 unseen, 1 on the path, 2 done
		struct Walker {
			std::vector<Shape> &shapes;
			std::map<std::string, size_t> &index;
			std::vector<int> &state;
			void visit(size_t i) {
				state[i] = 1;
				for (const Child &c : shapes[i].children) {
					const size_t j = index[c.name];
					// State 1 means that j is still being visited further up the recursion, so
					// this child closes a loop. A child in state 2 is skipped, which lets several
					// groups share it and searches it once.
					if (state[j] == 1) {
						throw ParseError{c.line, "group '" + shapes[j].name + "' contains itself"};
					}
					if (state[j] == 0) {
						visit(j);
					}
				}
				state[i] = 2;
			}
		} walker{shapes, index, state};
		for (size_t i = 0; i < shapes.size(); ++i) {
			if (state[i] == 0) {
				walker.visit(i);
			}
		}
		// Shapes must be written in the order in which their offsets were given out, or child
		// words and symbols would point at the wrong bytes.
		for (const Shape &s : shapes) {
			if (s.kind == SHAPE_POLYGON) {
				out.push_back((uint8_t)(Video::SHAPE_POLYGON | s.colour));
				out.push_back((uint8_t)s.width);
				out.push_back((uint8_t)s.height);
				out.push_back((uint8_t)s.points.size());
				for (const ShapePoint &q : s.points) {
					out.push_back((uint8_t)q.x);
					out.push_back((uint8_t)q.y);
				}
			} else {
				out.push_back(Video::SHAPE_GROUP);
				out.push_back((uint8_t)s.dx);
				out.push_back((uint8_t)s.dy);
				out.push_back((uint8_t)(s.children.size() - 1));
				for (const Child &c : s.children) {
					uint16_t word = (uint16_t)(shapes[index[c.name]].offset / 2);
					if (c.colour >= 0) {
						word |= Video::CHILD_HAS_COLOUR;
					}
					appendBE16(out, word);
					out.push_back((uint8_t)c.x);
					out.push_back((uint8_t)c.y);
					if (c.colour >= 0) {
						out.push_back((uint8_t)c.colour);
						// Fills a coloured child up to 6 bytes, so that whatever follows starts at
						// an even offset.
						out.push_back(0);
					}
				}
			}
		}
		// Comes after the last place that throws, so a source with an error adds no symbols to
		// ctx.
		for (const Shape &s : shapes) {
			ctx.symbols[entryName + "." + s.name] = (long)(s.offset / 2);
		}
	} catch (const ParseError &e) {
		err = lineError(fileName, e.line, e.what);
		out.clear();
		return false;
	}
	return true;
}

} // namespace orvkit

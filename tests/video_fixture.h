// SPDX-License-Identifier: MIT
// A Video wired to a headless platform and an empty resource, for the video,
// rasteriser and text tests.
#ifndef ORV_TESTS_VIDEO_FIXTURE_H
#define ORV_TESTS_VIDEO_FIXTURE_H

#include <string.h>

#include <string>
#include <vector>

#include "headlessstub.h"
#include "resource.h"
#include "video.h"

struct VideoRig {
	HeadlessStub stub;
	Resource res;
	Video vid;

	explicit VideoRig(const char *dataPath = "/nonexistent/orv-test-data") : res(&vid, dataPath), vid(&res, &stub) {
		vid.init();
	}

	static uint8 pixel(const uint8 *page, int x, int y) {
		const uint8 b = page[y * 160 + x / 2];
		return (x & 1) ? (b & 0x0F) : (b >> 4);
	}

	static void setPixel(uint8 *page, int x, int y, uint8 c) {
		uint8 &b = page[y * 160 + x / 2];
		b = (x & 1) ? (uint8)((b & 0xF0) | c) : (uint8)((b & 0x0F) | (c << 4));
	}

	// Draws the shape at `offset` of `segment` (whose size is the vector's).
	void draw(const std::vector<uint8> &segment, uint16 offset, uint16 zoom, int16 x, int16 y, uint8 colour = 0xFF) {
		vid.setShapeSource(segment.data(), offset, (uint32)segment.size());
		vid.drawShape(colour, zoom, Point(x, y));
	}

	// The painted area of a page filled with 0 before drawing: min and max
	// column and row of the pixels that are not 0, or all -1 when none is.
	struct Box {
		int x0, x1, y0, y1;
	};
	static Box paintedBox(const uint8 *page) {
		Box b = {-1, -1, -1, -1};
		for (int y = 0; y < 200; ++y) {
			for (int x = 0; x < 320; ++x) {
				if (pixel(page, x, y) != 0) {
					if (b.x0 < 0 || x < b.x0)
						b.x0 = x;
					if (x > b.x1)
						b.x1 = x;
					if (b.y0 < 0)
						b.y0 = y;
					b.y1 = y;
				}
			}
		}
		return b;
	}

	// The painted area as "x0..x1,y0..y1", for comparing in one line.
	static std::string boxText(const uint8 *page) {
		const Box b = paintedBox(page);
		return std::to_string(b.x0) + ".." + std::to_string(b.x1) + "," + std::to_string(b.y0) + ".." +
		       std::to_string(b.y1);
	}

	static int countPainted(const uint8 *page) {
		int n = 0;
		for (int y = 0; y < 200; ++y) {
			for (int x = 0; x < 320; ++x) {
				n += pixel(page, x, y) != 0;
			}
		}
		return n;
	}
};

#endif

// Video: the four pages, palettes, shape decoding, the polygon rasteriser and text.
#ifndef ORV_VIDEO_H
#define ORV_VIDEO_H

#include "intern.h"

struct Resource;
struct Serializer;
struct SystemStub;

#define MAX_POINTS 50

struct Polygon {
	uint16 width;
	uint16 height;
	uint8 numPoints;
	Point points[MAX_POINTS];

	void init(const uint8 *p, uint16 zoom);
};

struct Video {
	enum {
		// Two 4-bit pixels share a byte, so a row takes 160 bytes and a page 32000.
		VID_PAGE_SIZE = 320 * 200 / 2
	};

	Resource *_resource;
	SystemStub *_system;
	uint8 _pendingPalette;
	uint8 _currentPalette;
	// A state file holds all four pages whole: 4 x 32000 bytes, plus 3 for the palettes and page
	// roles.
	uint8 *_pages[4];
	// The three roles point into _pages and own nothing. A state file stores them as page numbers:
	// pages 2, 0 and 1 give the mask 0x21, and a pointer that matches no page is stored as 0.
	uint8 *_pagePtr1;
	uint8 *_pagePtr2;
	uint8 *_pagePtr3;
	Polygon _polygon;
	int16 _scanline;
	uint16 _reciprocals[1024];
	const uint8 *_shapeCursor;
	const uint8 *_shapeBase;

	Video(Resource *res, SystemStub *stub);

	void init();

	uint8 *getPagePtr(uint8 page);
	void changePagePtr1(uint8 page);
	void fillPage(uint8 page, uint8 color);
	void copyPage(uint8 src, uint8 dst, int16 vscroll);
	void copyPagePtr(const uint8 *src);
	// A load calls this with the restored _currentPalette, since the file holds the palette's
	// number and not its colours.
	void applyPalette(uint8 num);
	void updateDisplay(uint8 page);

	void setShapeSource(const uint8 *segment, uint16 offset);
	void drawShape(uint8 color, uint16 zoom, const Point &pt);
	void drawShapeParts(uint16 zoom, const Point &pt);

	void drawPolygon(uint8 color, const Point &pt);
	int32 edgeStep(const Point &p1, const Point &p2, uint16 &dy);
	void drawLineN(int16 x1, int16 x2, uint8 color);
	void drawLineT(int16 x1, int16 x2, uint8 color);
	void drawLineP(int16 x1, int16 x2, uint8 color);
	void drawPoint(uint8 color, int16 x, int16 y);

	void drawString(uint8 color, uint16 x, uint16 y, uint16 strId);
	void drawGlyph(uint8 character, uint16 x, uint16 y, uint8 color, uint8 *buf);

	void saveOrLoad(Serializer &ser);
};

#endif

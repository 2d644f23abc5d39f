// SPDX-License-Identifier: MIT
// Video: the four pages, palettes, shape decoding and text; the polygon
// rasteriser behind drawPolygon and the drawLine routines is raster.cpp.
#ifndef ORV_VIDEO_H
#define ORV_VIDEO_H

#include "intern.h"
#include "raster.h"
#include "systemstub.h"
#include "texts.h"

struct Resource;
struct Serializer;
struct SystemStub;

struct Video {
	enum {
		// A page holds 320 x 200 pixels of 4 bits, two to a byte (the left
		// one in the high nibble), rows VID_PAGE_PITCH bytes apart.
		VID_PAGE_WIDTH = SYS_PAGE_W,
		VID_PAGE_HEIGHT = SYS_PAGE_H,
		VID_PAGE_PITCH = SYS_PAGE_PITCH,
		VID_PAGE_SIZE = VID_PAGE_PITCH * VID_PAGE_HEIGHT,
		// A full-screen picture is four bit planes of one bit per pixel,
		// lowest bit first.
		BITMAP_PLANE_PITCH = VID_PAGE_WIDTH / 8,
		BITMAP_PLANE_SIZE = BITMAP_PLANE_PITCH * VID_PAGE_HEIGHT,
		// A palette entry holds PALETTE_COUNT palettes of PALETTE_COLOURS
		// colours, each two bytes: 0R (low nibble), then GB.
		PALETTE_COUNT = 32,
		PALETTE_COLOURS = 16,
		PALETTE_BYTES = PALETTE_COLOURS * 2,
		// Shape records: a type byte from SHAPE_POLYGON on is a polygon
		// whose colour is the low six bits; type SHAPE_GROUP is a group,
		// whose child records name the child's offset in 2-byte units and,
		// with CHILD_HAS_COLOUR set, a colour of their own.
		SHAPE_POLYGON = 0xC0,
		SHAPE_COLOUR_MASK = 0x3F,
		SHAPE_GROUP = 2,
		CHILD_HAS_COLOUR = 0x8000,
		// Groups nested deeper than this are not drawn: valid data nests a
		// few levels, and a group that contains itself would recurse forever.
		MAX_SHAPE_DEPTH = 16,
		// Shapes one top-level drawShape may visit, all nesting included; it
		// bounds the work of groups whose children point back at the group.
		MAX_SHAPE_VISITS = 4096,
		// Work units per page of bytes filled or copied (one per 64 bytes),
		// and for a picture's conversion from bit planes (bit by bit).
		PAGE_BYTES_WORK = VID_PAGE_SIZE / 64,
		BITMAP_WORK = VID_PAGE_SIZE / 4
	};

	Resource *_resource;
	SystemStub *_system;
	uint8 _pendingPalette;
	uint8 _currentPalette;
	uint8 *_pages[4];
	// Counts the writes into each page (drawing, fills, copies, bitmaps,
	// restores): while a count stands, the page holds what it held.
	uint32 _pageWrites[4];
	void markWritten(const uint8 *page);
	uint8 *_pagePtr1;
	uint8 *_pagePtr2;
	uint8 *_pagePtr3;
	Polygon _polygon;
	int16 _scanline;
	uint16 _reciprocals[1024];
	const uint8 *_shapeCursor;
	const uint8 *_shapeBase;
	// One past the last byte of the current shape segment; reads of shape
	// data never reach it.
	const uint8 *_shapeEnd;
	// The offset last asked for when it lay outside the segment; the cursor
	// then rests at `_shapeEnd`, never outside the segment.
	uint32 _shapeBadOffset;
	uint16 _shapeDepth;
	uint16 _shapeVisits;
	// Work done since the script machine last took it, in its units (about
	// one simple instruction's time each): page fills and copies count their
	// bytes, drawing counts the shapes visited and the rows and bytes of the
	// polygons' boxes, text its characters. The script machine charges it to
	// the frame's work budget after every drawing or page instruction.
	uint32 _work;

	// The text table in use: the built-in one, or the game directory's
	// text-table file read by init into `_textStore`.
	const TextEntry *_textTable;
	TextStore _textStore;
	// The rows drawString found last, by id modulo TEXT_LOOKUPS.
	enum { TEXT_LOOKUPS = 16 };
	struct TextLookup {
		const TextEntry *table;
		uint16 id;
		const TextEntry *entry;
	};
	TextLookup _textLookups[TEXT_LOOKUPS];

	Video(Resource *res, SystemStub *stub);
	~Video();
	Video(const Video &) = delete;
	Video &operator=(const Video &) = delete;

	void init();
	uint8 *allocPage();
	// Reads "texts.txt" (or "TEXTS.TXT") from the data path, if present.
	void loadTextTable(const char *dataPath);

	uint8 *getPagePtr(uint8 page);
	void changePagePtr1(uint8 page);
	void fillPage(uint8 page, uint8 color);
	void copyPage(uint8 src, uint8 dst, int16 vscroll);
	void copyPagePtr(const uint8 *src);
	void applyPalette(uint8 num);
	void updateDisplay(uint8 page);

	// The segment's size comes from the resource when the segment is the
	// part's shape data or second shape set; other segments need the
	// three-argument form.
	void setShapeSource(const uint8 *segment, uint16 offset);
	void setShapeSource(const uint8 *segment, uint16 offset, uint32 segmentSize);
	void placeShapeCursor(uint32 offset);
	void drawShape(uint8 color, uint16 zoom, const Point &pt);
	void drawShapeParts(uint16 zoom, const Point &pt);

	// How plain polygons store their spans: 16-byte blocks on every CPU, or
	// 32-byte blocks where the CPU has them. The best one the CPU supports is
	// picked when the program starts; both give the same pixels.
	enum FillPath { FILL_PORTABLE, FILL_WIDE };
	static bool fillPathSupported(FillPath path);
	// For tests that run the filler on each path; false (and no change) for
	// a path this CPU lacks.
	static bool setFillPath(FillPath path);
	static FillPath fillPath();

	void drawPolygon(uint8 color, const Point &pt);
	// Whether every edge of `_polygon` runs downwards by at most 1023 rows.
	bool checkPolygonEdges() const;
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

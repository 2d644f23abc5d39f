// SPDX-License-Identifier: MIT
#include "video.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "file.h"
#include "font.h"
#include "resource.h"
#include "systemstub.h"
#include "util.h"

Video::Video(Resource *res, SystemStub *stub)
    : _resource(res), _system(stub), _pendingPalette(0xFF), _currentPalette(0), _pagePtr1(0), _pagePtr2(0),
      _pagePtr3(0), _scanline(0), _shapeCursor(0), _shapeBase(0), _shapeEnd(0), _shapeBadOffset(0), _shapeDepth(0),
      _shapeVisits(0), _work(0), _textTable(textTable) {
	for (int i = 0; i < 4; ++i) {
		_pages[i] = 0;
		_pageWrites[i] = 0;
	}
	_polygon.width = _polygon.height = 0;
	_polygon.numPoints = 0;
	memset(_reciprocals, 0, sizeof(_reciprocals));
	memset(_textLookups, 0, sizeof(_textLookups));
}

Video::~Video() {
	for (int i = 0; i < 4; ++i) {
		free(_pages[i]);
	}
}

uint8 *Video::allocPage() {
	uint8 *buf = (uint8 *)malloc(VID_PAGE_SIZE);
	if (!buf) {
		// Without its pages the interpreter cannot draw anything at all.
		error("Video::allocPage() unable to allocate page memory");
	}
	memset(buf, 0, VID_PAGE_SIZE);
	return buf;
}

void Video::init() {
	for (int i = 0; i < 4; ++i) {
		if (!_pages[i]) {
			_pages[i] = allocPage();
		}
	}
	_pendingPalette = 0xFF;
	_pagePtr3 = _pages[1];
	_pagePtr2 = _pages[2];
	changePagePtr1(0xFE);
	_reciprocals[0] = 0x4000;
	for (int i = 1; i < 1024; ++i) {
		_reciprocals[i] = (uint16)(0x4000 / i);
	}
	if (_resource && _resource->_dataPath) {
		loadTextTable(_resource->_dataPath);
	}
}

void Video::loadTextTable(const char *dataPath) {
	File f;
	if (!f.open("texts.txt", dataPath, "rb")) {
		return;
	}
	// The file is read once, at start-up, into fixed storage; one byte more
	// than the limit tells a file that is too large.
	static char fileBuf[TextStore::MAX_FILE_SIZE + 1];
	const uint32 size = f.readUpTo(fileBuf, sizeof(fileBuf));
	const char *path = f.path();
	char err[128];
	if (size > TextStore::MAX_FILE_SIZE) {
		warning("Video::loadTextTable() '%s' is larger than %d bytes, using the built-in texts", path,
		        (int)TextStore::MAX_FILE_SIZE);
		return;
	}
	// The store's rows are about to change where they lie.
	memset(_textLookups, 0, sizeof(_textLookups));
	if (!_textStore.parse(fileBuf, (uint32)size, err, sizeof(err))) {
		warning("Video::loadTextTable() '%s' %s, using the built-in texts", path, err);
		return;
	}
	_textTable = _textStore._rows;
}

uint8 *Video::getPagePtr(uint8 page) {
	if (page <= 3) {
		return _pages[page];
	}
	switch (page) {
		case 0xFF:
			return _pagePtr3;
		case 0xFE:
			return _pagePtr2;
		default:
			warning("Video::getPagePtr() p != [0,1,2,3,0xFF,0xFE] == 0x%X", page);
			return _pages[0];
	}
}

void Video::changePagePtr1(uint8 page) {
	debug(DEBUG_VIDEO, "Video::changePagePtr1(%d)", page);
	_pagePtr1 = getPagePtr(page);
}

void Video::markWritten(const uint8 *page) {
	for (int i = 0; i < 4; ++i) {
		if (_pages[i] == page) {
			++_pageWrites[i];
		}
	}
}

void Video::fillPage(uint8 page, uint8 color) {
	debug(DEBUG_VIDEO, "Video::fillPage(%d, %d)", page, color);
	uint8 *p = getPagePtr(page);
	markWritten(p);
	memset(p, (color | (color << 4)) & 0xFF, VID_PAGE_SIZE);
	_work += PAGE_BYTES_WORK;
}

void Video::copyPage(uint8 src, uint8 dst, int16 vscroll) {
	debug(DEBUG_VIDEO, "Video::copyPage(%d, %d)", src, dst);
	_work += PAGE_BYTES_WORK;
	if (src < 0xFE) {
		src &= ~0x40;
		if (src & 0x80) {
			uint8 *s = _pages[src & 3];
			uint8 *d = getPagePtr(dst);
			markWritten(d);
			if (s != d && vscroll > -VID_PAGE_HEIGHT && vscroll < VID_PAGE_HEIGHT) {
				const int rows = VID_PAGE_HEIGHT - (vscroll < 0 ? -vscroll : vscroll);
				if (vscroll >= 0) {
					memmove(d + vscroll * VID_PAGE_PITCH, s, rows * VID_PAGE_PITCH);
				} else {
					memmove(d, s - vscroll * VID_PAGE_PITCH, rows * VID_PAGE_PITCH);
				}
			}
			return;
		}
	}
	uint8 *s = getPagePtr(src);
	uint8 *d = getPagePtr(dst);
	markWritten(d);
	if (s != d) {
		memcpy(d, s, VID_PAGE_SIZE);
	}
}

namespace {

// The eight bits of one plane byte spread to the low bit of eight nibbles, the
// first pixel (bit 7) in the top nibble: four planes OR'd together, each
// shifted by its number, make eight packed pixels.
struct PlaneSpread {
	uint32 t[256];
	constexpr PlaneSpread() : t() {
		for (int p = 0; p < 256; ++p) {
			uint32 v = 0;
			for (int m = 0; m < 8; ++m) {
				v |= (uint32)((p >> (7 - m)) & 1) << (28 - 4 * m);
			}
			t[p] = v;
		}
	}
};

constexpr PlaneSpread kPlaneSpread;

} // namespace

void Video::copyPagePtr(const uint8 *src) {
	debug(DEBUG_VIDEO, "Video::copyPagePtr()");
	_work += BITMAP_WORK;
	uint8 *dst = _pages[0];
	markWritten(dst);
	for (int o = 0; o < BITMAP_PLANE_SIZE; ++o) {
		const uint32 *t = kPlaneSpread.t;
		WRITE_BE_UINT32(dst, t[src[o]] | t[src[BITMAP_PLANE_SIZE + o]] << 1 | t[src[2 * BITMAP_PLANE_SIZE + o]] << 2 |
		                         t[src[3 * BITMAP_PLANE_SIZE + o]] << 3);
		dst += 4;
	}
}

void Video::applyPalette(uint8 num) {
	if (num >= PALETTE_COUNT) {
		return;
	}
	if (!_resource || !_resource->_partPalettes || _resource->_partPalettesSize < (uint32)(num + 1) * PALETTE_BYTES) {
		warning("Video::applyPalette() no palette %d in the palette data", num);
		return;
	}
	const uint8 *p = _resource->_partPalettes + num * PALETTE_BYTES;
	uint8 pal[PALETTE_COLOURS * 3];
	for (int i = 0; i < PALETTE_COLOURS; ++i) {
		const uint8 c[3] = {(uint8)(p[0] & 0x0F), (uint8)(p[1] >> 4), (uint8)(p[1] & 0x0F)};
		for (int k = 0; k < 3; ++k) {
			pal[i * 3 + k] = (uint8)((c[k] << 2) | (c[k] >> 2));
		}
		p += 2;
	}
	_system->setPalette(0, PALETTE_COLOURS, pal);
	_currentPalette = num;
}

void Video::updateDisplay(uint8 page) {
	debug(DEBUG_VIDEO, "Video::updateDisplay(%d)", page);
	if (page != 0xFE) {
		if (page == 0xFF) {
			SWAP(_pagePtr2, _pagePtr3);
		} else {
			_pagePtr2 = getPagePtr(page);
		}
	}
	if (_pendingPalette != 0xFF) {
		applyPalette(_pendingPalette);
		_pendingPalette = 0xFF;
	}
	_system->displayRect(0, 0, VID_PAGE_WIDTH, VID_PAGE_HEIGHT, _pagePtr2, VID_PAGE_PITCH);
}

void Video::setShapeSource(const uint8 *segment, uint16 offset) {
	uint32 size = 0;
	if (_resource && segment) {
		if (segment == _resource->_partShapes) {
			size = _resource->_partShapesSize;
		} else if (segment == _resource->_partShapes2) {
			size = _resource->_partShapes2Size;
		}
	}
	setShapeSource(segment, offset, size);
}

void Video::setShapeSource(const uint8 *segment, uint16 offset, uint32 segmentSize) {
	_shapeBase = segment;
	_shapeEnd = segment ? segment + segmentSize : 0;
	placeShapeCursor(offset);
}

void Video::placeShapeCursor(uint32 offset) {
	if (_shapeBase && offset < (uint32)(_shapeEnd - _shapeBase)) {
		_shapeCursor = _shapeBase + offset;
	} else {
		_shapeCursor = _shapeEnd;
		_shapeBadOffset = offset;
	}
}

void Video::drawShape(uint8 color, uint16 zoom, const Point &pt) {
	// Shapes draw on the page of _pagePtr1 only.
	markWritten(_pagePtr1);
	if (_shapeDepth == 0) {
		_shapeVisits = 0;
	}
	// The count stops one past the budget, so the warning comes once and the
	// counter cannot wrap round.
	if (_shapeVisits >= MAX_SHAPE_VISITS) {
		if (_shapeVisits == MAX_SHAPE_VISITS) {
			warning("Video::drawShape() more than %d shapes in one drawing, the rest is skipped",
			        (int)MAX_SHAPE_VISITS);
			++_shapeVisits;
		}
		return;
	}
	++_shapeVisits;
	++_work;
	if (!_shapeBase || _shapeCursor >= _shapeEnd) {
		warning("Video::drawShape() offset 0x%X outside the shape segment", (unsigned)_shapeBadOffset);
		return;
	}
	const uint8 *typePos = _shapeCursor;
	uint8 i = *_shapeCursor++;
	if (i >= SHAPE_POLYGON) {
		if (color & 0x80) {
			color = i & SHAPE_COLOUR_MASK;
		}
		const uint32 avail = (uint32)(_shapeEnd - _shapeCursor);
		if (avail < 3) {
			warning("Video::drawShape() polygon at 0x%X runs past the shape segment", (unsigned)(typePos - _shapeBase));
			return;
		}
		const uint8 n = _shapeCursor[2];
		if ((n & 1) != 0 || n >= MAX_POINTS) {
			warning(
			    "Video::drawShape() polygon at 0x%X has %d points, not (numPoints & 1) == 0 && numPoints < MAX_POINTS",
			    (unsigned)(typePos - _shapeBase), n);
			return;
		}
		if (avail < 3u + 2u * n) {
			warning("Video::drawShape() polygon at 0x%X runs past the shape segment", (unsigned)(typePos - _shapeBase));
			return;
		}
		_polygon.init(_shapeCursor, zoom);
		drawPolygon(color, pt);
	} else {
		i &= SHAPE_COLOUR_MASK;
		if (i == SHAPE_GROUP) {
			if (_shapeDepth >= MAX_SHAPE_DEPTH) {
				warning("Video::drawShape() group at 0x%X nested deeper than %d", (unsigned)(typePos - _shapeBase),
				        (int)MAX_SHAPE_DEPTH);
				return;
			}
			++_shapeDepth;
			drawShapeParts(zoom, pt);
			--_shapeDepth;
		} else if (i == 1) {
			warning("Video::drawShape() ec=0x%X (i != 2)", 0xF80);
		} else {
			warning("Video::drawShape() ec=0x%X (i != 2)", 0xFBB);
		}
	}
}

void Video::drawShapeParts(uint16 zoom, const Point &pgc) {
	if (_shapeEnd - _shapeCursor < 3) {
		warning("Video::drawShapeParts() group runs past the shape segment");
		return;
	}
	Point pt;
	pt.x = (int16)(pgc.x - (int16)(((uint32)_shapeCursor[0] * zoom) >> 6));
	pt.y = (int16)(pgc.y - (int16)(((uint32)_shapeCursor[1] * zoom) >> 6));
	const int16 n = _shapeCursor[2];
	_shapeCursor += 3;
	debug(DEBUG_VIDEO, "Video::drawShapeParts n=%d", n);
	for (int c = 0; c <= n; ++c) {
		if (_shapeEnd - _shapeCursor < 4) {
			warning("Video::drawShapeParts() child record runs past the shape segment");
			return;
		}
		const uint16 off = READ_BE_UINT16(_shapeCursor);
		Point po(pt);
		po.x = (int16)(po.x + (int16)(((uint32)_shapeCursor[2] * zoom) >> 6));
		po.y = (int16)(po.y + (int16)(((uint32)_shapeCursor[3] * zoom) >> 6));
		_shapeCursor += 4;
		uint8 color = 0xFF;
		if (off & CHILD_HAS_COLOUR) {
			if (_shapeEnd - _shapeCursor < 2) {
				warning("Video::drawShapeParts() child record runs past the shape segment");
				return;
			}
			color = _shapeCursor[0] & 0x7F;
			_shapeCursor += 2;
		}
		const uint8 *bak = _shapeCursor;
		placeShapeCursor((uint32)(off & ~CHILD_HAS_COLOUR) * 2);
		drawShape(color, zoom, po);
		_shapeCursor = bak;
	}
}

void Video::drawString(uint8 color, uint16 x, uint16 y, uint16 strId) {
	markWritten(_pagePtr1);
	// A game draws the same few texts frame after frame: the rows found
	// last are kept by id, with the table they were found in.
	TextLookup &hit = _textLookups[strId % TEXT_LOOKUPS];
	if (hit.table != _textTable || hit.id != strId) {
		const TextEntry *te = _textTable;
		while (te->id != TEXT_END_ID && te->id != strId) {
			++te;
		}
		hit.table = _textTable;
		hit.id = strId;
		hit.entry = te;
	}
	const TextEntry *te = hit.entry;
	debug(DEBUG_VIDEO, "drawString(%d, %d, %d, '%s')", color, x, y, te->str);
	uint16 xx = x;
	for (const char *s = te->str; *s; ++s) {
		++_work;
		if (*s == '\n') {
			y += 8;
			xx = x;
		} else {
			drawGlyph((uint8)*s, xx, y, color, _pagePtr1);
			++xx;
		}
	}
}

namespace {

// For each value of a glyph row (bit 7 the leftmost of its 8 pixels): the
// four page bytes the row covers, as masks of the nibbles its set bits
// paint (0xF0 the left pixel of a byte, 0x0F the right one).
struct GlyphRowMasks {
	uint8 bytes[256][4];
	constexpr GlyphRowMasks() : bytes() {
		for (int bits = 0; bits < 256; ++bits) {
			for (int i = 0; i < 4; ++i) {
				bytes[bits][i] =
				    (uint8)(((bits & (0x80 >> (i * 2))) ? 0xF0 : 0) | ((bits & (0x40 >> (i * 2))) ? 0x0F : 0));
			}
		}
	}
};
constexpr GlyphRowMasks GLYPH_ROW_MASKS;

} // namespace

void Video::drawGlyph(uint8 character, uint16 x, uint16 y, uint8 color, uint8 *buf) {
	if (x > 39 || y > 192) {
		return;
	}
	// Only 0x20..0x7F have glyphs; other characters draw nothing.
	if (character < FONT_FIRST_CHAR || character >= FONT_FIRST_CHAR + FONT_NUM_GLYPHS) {
		return;
	}
	const uint8 *ft = font + (character - FONT_FIRST_CHAR) * 8;
	uint8 *p = buf + x * 4 + y * VID_PAGE_PITCH;
	// The colour in every nibble; a row's mask picks the nibbles it paints.
	// The four bytes are handled as one word in memory order, so the result
	// does not depend on the host's byte order.
	const uint32 colour = (uint32)(color & 0x0F) * 0x11111111u;
#pragma GCC unroll 8
	for (int j = 0; j < 8; ++j) {
		uint32 mask, bytes;
		memcpy(&mask, GLYPH_ROW_MASKS.bytes[ft[j]], 4);
		memcpy(&bytes, p, 4);
		bytes ^= (bytes ^ colour) & mask;
		memcpy(p, &bytes, 4);
		p += VID_PAGE_PITCH;
	}
}

/*
 * Ties a Video to the resource and platform objects it is built with. The constructor stores those
 * two pointers and leaves the pages, page roles and palette numbers as they are. Video::saveOrLoad
 * needs _pages to point at four full pages beforehand, both to save and to load, because it copies
 * straight from or into them.
 */
#include "video.h"

// Filled in by the video work.
void Polygon::init(const uint8 *p, uint16 zoom) {}
Video::Video(Resource *res, SystemStub *stub) : _resource(res), _system(stub) {}
void Video::init() {}
uint8 *Video::getPagePtr(uint8 page) { return _pages[0]; }
void Video::changePagePtr1(uint8 page) {}
void Video::fillPage(uint8 page, uint8 color) {}
void Video::copyPage(uint8 src, uint8 dst, int16 vscroll) {}
void Video::copyPagePtr(const uint8 *src) {}
void Video::applyPalette(uint8 num) {}
void Video::updateDisplay(uint8 page) {}
void Video::setShapeSource(const uint8 *segment, uint16 offset) {}
void Video::drawShape(uint8 color, uint16 zoom, const Point &pt) {}
void Video::drawShapeParts(uint16 zoom, const Point &pt) {}
void Video::drawPolygon(uint8 color, const Point &pt) {}
int32 Video::edgeStep(const Point &p1, const Point &p2, uint16 &dy) { dy = 0; return 0; }
void Video::drawLineN(int16 x1, int16 x2, uint8 color) {}
void Video::drawLineT(int16 x1, int16 x2, uint8 color) {}
void Video::drawLineP(int16 x1, int16 x2, uint8 color) {}
void Video::drawPoint(uint8 color, int16 x, int16 y) {}
void Video::drawString(uint8 color, uint16 x, uint16 y, uint16 strId) {}
void Video::drawGlyph(uint8 character, uint16 x, uint16 y, uint8 color, uint8 *buf) {}

/*
 * Holds the table that gives the ten parts their memory-list entries, and a constructor that
 * starts a Resource with null pointers and zero sizes. The state check indexes the table by saved
 * part id minus 16000; its columns are palette, bytecode, shapes and second shapes, where 0 in the
 * last means there are none.
 */
#include "resource.h"

// Filled in by the resource work.
const uint16 Resource::partTable[10][4] = {
	{ 20, 21, 22, 0 },
	{ 23, 24, 25, 0 },
	{ 26, 27, 28, 17 },
	{ 29, 30, 31, 17 },
	{ 32, 33, 34, 17 },
	{ 35, 36, 37, 0 },
	{ 38, 39, 40, 17 },
	{ 41, 42, 43, 17 },
	{ 125, 126, 127, 0 },
	{ 125, 126, 127, 0 }
};

// With _numMemList at 0, the state check rejects any listed entry.
Resource::Resource(Video *vid, const char *dataPath)
	: _video(vid), _dataPath(dataPath), _numMemList(0), _currentPartId(0), _requestedPartId(0),
	  _memBlock(0), _scriptMark(0), _scriptFree(0), _scriptEnd(0), _bitmapArea(0), _useShapes2(0),
	  _partPalettes(0), _partBytecode(0), _partShapes(0), _partShapes2(0),
	  _partPalettesSize(0), _partBytecodeSize(0), _partShapesSize(0), _partShapes2Size(0) {}
void Resource::allocateMemory() {}
void Resource::freeMemory() {}
void Resource::readEntries() {}
void Resource::readBank(const MemEntry *me, uint8 *dstBuf) {}
void Resource::load() {}
void Resource::releaseTransient() {}
void Resource::releaseAll() {}
void Resource::updateMemList(uint16 num) {}
void Resource::setupPtrs(uint16 ptrId) {}
void Resource::buildLoadedList(uint8 list[64]) {}
void Resource::restoreLoadedList(const uint8 list[64]) {}

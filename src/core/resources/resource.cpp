// SPDX-License-Identifier: MIT
#include "resource.h"

#include "bank.h"
#include "file.h"
#include "util.h"
#include "video.h"

#include <stdlib.h>
#include <string.h>

const uint16 Resource::partTable[NUM_PARTS][4] = {
    {20, 21, 22, 0}, {23, 24, 25, 0},  {26, 27, 28, 17}, {29, 30, 31, 17},   {32, 33, 34, 17},
    {35, 36, 37, 0}, {38, 39, 40, 17}, {41, 42, 43, 17}, {125, 126, 127, 0}, {125, 126, 127, 0}};

Resource::Resource(Video *vid, const char *dataPath)
    : _video(vid), _dataPath(dataPath), _numMemList(0), _currentPartId(0), _requestedPartId(0), _memBlock(0),
      _blockWrites(0), _scriptMark(0), _scriptFree(0), _scriptEnd(0), _bitmapArea(0), _useShapes2(0), _partPalettes(0),
      _partBytecode(0), _partShapes(0), _partShapes2(0), _partPalettesSize(0), _partBytecodeSize(0), _partShapesSize(0),
      _partShapes2Size(0), _work(0) {
	memset(_memList, 0, sizeof(_memList));
}

void Resource::allocateMemory() {
	_memBlock = (uint8 *)malloc(MEM_BLOCK_SIZE);
	if (!_memBlock) {
		error("Resource::allocateMemory() unable to allocate %d bytes", (int)MEM_BLOCK_SIZE);
	}
	_scriptMark = _memBlock;
	_scriptFree = _memBlock;
	_scriptEnd = _memBlock + SCRIPT_AREA_SIZE;
	_bitmapArea = _memBlock + SCRIPT_AREA_SIZE;
	_useShapes2 = 0;
}

void Resource::freeMemory() {
	free(_memBlock);
	_memBlock = 0;
}

void Resource::readEntries() {
	File f;
	if (!f.open("memlist.bin", _dataPath, "rb")) {
		error("Resource::readEntries() unable to open 'memlist.bin' file\n");
	}
	_numMemList = 0;
	for (;;) {
		if (!(_numMemList < (sizeof(_memList) / sizeof(_memList[0])))) {
			error("Resource::readEntries() more than %d entries (_numMemList < (sizeof(_memList)/sizeof(_memList[0])))",
			      (int)MAX_MEM_LIST - 1);
		}
		uint8 rec[MEMLIST_RECORD_SIZE] = {0};
		f.read(rec, sizeof(rec));
		// A catalogue cut short would otherwise yield records of zeros.
		if (f.ioError()) {
			error("Resource::readEntries() 'memlist.bin' ends before its end record (entry %d)", _numMemList);
		}
		MemEntry *me = &_memList[_numMemList];
		me->state = rec[MEMLIST_STATE];
		me->type = rec[MEMLIST_TYPE];
		me->dataPtr = 0;
		me->priority = rec[MEMLIST_PRIORITY];
		me->bankNum = rec[MEMLIST_BANK];
		me->bankOffset = READ_BE_UINT32(rec + MEMLIST_BANK_OFFSET);
		me->storedSize = READ_BE_UINT16(rec + MEMLIST_STORED_SIZE);
		me->unpackedSize = READ_BE_UINT16(rec + MEMLIST_UNPACKED_SIZE);
		if (me->state == STATE_END_OF_LIST) {
			break;
		}
		++_numMemList;
	}
}

void Resource::readBank(const MemEntry *me, uint8 *dstBuf) {
	const int index = (int)(me - _memList);
	debug(DEBUG_RESOURCE, "Resource::readBank(%d)", index);
	// The room of the area the destination lies in: an entry never spills
	// out of its area, whatever its catalogue record says.
	uint32 room = 0;
	if (dstBuf >= _memBlock && dstBuf < _scriptEnd) {
		room = (uint32)(_scriptEnd - dstBuf);
	} else if (dstBuf >= _bitmapArea && dstBuf < _memBlock + MEM_BLOCK_SIZE) {
		room = (uint32)(_memBlock + MEM_BLOCK_SIZE - dstBuf);
	}
	if (me->unpackedSize > room || me->storedSize > room) {
		error("Resource::readBank() entry %d of %d bytes does not fit its area of %d bytes\n", index,
		      me->unpackedSize > me->storedSize ? me->unpackedSize : me->storedSize, (int)room);
	}
	// Opening the file, reading the stored bytes and unpacking them.
	_work += BANK_READ_WORK + (me->storedSize + me->unpackedSize) / 16;
	++_blockWrites;
	Bank bk(_dataPath);
	if (!bk.read(me, dstBuf)) {
		warning("Resource::readBank() entry %d: %s", index, bk._failure ? bk._failure : "unknown fault");
		error("Resource::readBank() unable to unpack entry %d\n", index);
	}
}

void Resource::load() {
	for (;;) {
		MemEntry *me = 0;
		uint8 maxPrio = 0;
		for (uint16 i = 0; i < _numMemList; ++i) {
			MemEntry *it = &_memList[i];
			if (it->state == STATE_REQUESTED && (!me || it->priority >= maxPrio)) {
				me = it;
				maxPrio = it->priority;
			}
		}
		if (!me) {
			return;
		}
		uint8 *dst;
		if (me->type == TYPE_BITMAP) {
			dst = _bitmapArea;
		} else {
			dst = _scriptFree;
			if (me->unpackedSize > _scriptEnd - _scriptFree) {
				warning("Resource::load() not enough memory");
				me->state = STATE_NOT_LOADED;
				continue;
			}
		}
		if (me->bankNum == 0) {
			warning("Resource::load() ec=0x%X (me->bankNum == 0)", 0xF00);
			me->state = STATE_NOT_LOADED;
			continue;
		}
		debug(DEBUG_RESOURCE, "Resource::load() bufPos=%X size=%X type=%X pos=%X bankNum=%X",
		      (unsigned)(dst - _memBlock), me->storedSize, me->type, me->bankOffset, me->bankNum);
		readBank(me, dst);
		if (me->type == TYPE_BITMAP) {
			_video->copyPagePtr(_bitmapArea);
			me->state = STATE_NOT_LOADED;
		} else {
			me->dataPtr = dst;
			me->state = STATE_LOADED;
			_scriptFree += me->unpackedSize;
		}
	}
}

void Resource::releaseTransient() {
	for (uint16 i = 0; i < _numMemList; ++i) {
		MemEntry *me = &_memList[i];
		if (me->type < 3 || me->type > 6) {
			me->state = STATE_NOT_LOADED;
		}
	}
	_scriptFree = _scriptMark;
}

void Resource::releaseAll() {
	for (uint16 i = 0; i < _numMemList; ++i) {
		_memList[i].state = STATE_NOT_LOADED;
	}
	_scriptFree = _memBlock;
}

void Resource::updateMemList(uint16 num) {
	if (num > _numMemList) {
		_requestedPartId = num;
	} else {
		MemEntry *me = &_memList[num];
		if (me->state == STATE_NOT_LOADED) {
			me->state = STATE_REQUESTED;
			load();
		}
	}
}

void Resource::setupPtrs(uint16 ptrId) {
	if (ptrId != _currentPartId) {
		const uint16 p = (uint16)(ptrId - PART_FIRST);
		if (p >= NUM_PARTS) {
			error("Resource::setupPtrs() ec=0x%X invalid ptrId", ptrId);
		}
		const uint16 *row = partTable[p];
		// The part table is fixed while the catalogue comes from the game
		// directory: an index beyond it would name a slot holding no entry.
		for (int i = 0; i < 4; ++i) {
			if ((i < 3 || row[i] != 0) && row[i] >= _numMemList) {
				error("Resource::setupPtrs() ec=0x%X entry %d is not in the catalogue", ptrId, row[i]);
			}
		}
		releaseAll();
		_memList[row[0]].state = STATE_REQUESTED;
		_memList[row[1]].state = STATE_REQUESTED;
		_memList[row[2]].state = STATE_REQUESTED;
		if (row[3] != 0) {
			_memList[row[3]].state = STATE_REQUESTED;
		}
		load();
		// An entry that could not be loaded has no data: its dataPtr is null
		// or left from an earlier load, neither of which the part may run on.
		for (int i = 0; i < 4; ++i) {
			if ((i < 3 || row[i] != 0) && _memList[row[i]].state != STATE_LOADED) {
				error("Resource::setupPtrs() ec=0x%X entry %d of the part is not loaded", ptrId, row[i]);
			}
		}
		_partPalettes = _memList[row[0]].dataPtr;
		_partBytecode = _memList[row[1]].dataPtr;
		_partShapes = _memList[row[2]].dataPtr;
		_partPalettesSize = _memList[row[0]].unpackedSize;
		_partBytecodeSize = _memList[row[1]].unpackedSize;
		_partShapesSize = _memList[row[2]].unpackedSize;
		_currentPartId = ptrId;
		if (row[3] != 0) {
			_partShapes2 = _memList[row[3]].dataPtr;
			_partShapes2Size = _memList[row[3]].unpackedSize;
		}
	}
	_scriptMark = _scriptFree;
}

void Resource::buildLoadedList(uint8 list[LOADED_LIST_SIZE]) {
	memset(list, 0, LOADED_LIST_SIZE);
	uint8 *q = _memBlock;
	int p = 0;
	for (;;) {
		int found = -1;
		for (uint16 i = 0; i < _numMemList; ++i) {
			const MemEntry *me = &_memList[i];
			// An empty entry takes no room: listing it would not move q.
			if (me->state == STATE_LOADED && me->dataPtr == q && me->unpackedSize != 0) {
				found = i;
			}
		}
		if (found < 0) {
			break;
		}
		// A game may well have more entries loaded back to back than the
		// list holds: the state is still saved, with the first 64. The
		// restore then loads those only, and the others stay unloaded.
		if (!(p < LOADED_LIST_SIZE)) {
			warning(
			    "Resource::buildLoadedList() more than 64 loaded entries (p < loadedList + 64), the first 64 are kept");
			break;
		}
		if (found == 0) {
			// 0 ends the list, so entry 0 cannot be recorded; the list stops
			// before it and the entries after it are not restored.
			warning("Resource::buildLoadedList() entry 0 ends the list of loaded entries");
			break;
		}
		list[p++] = (uint8)found;
		q += _memList[found].unpackedSize;
	}
}

void Resource::restoreLoadedList(const uint8 list[LOADED_LIST_SIZE]) {
	// Entries loaded before the restore may lie where restored data now goes:
	// only the listed entries are loaded afterwards.
	for (uint16 i = 0; i < _numMemList; ++i) {
		_memList[i].state = STATE_NOT_LOADED;
	}
	uint8 *q = _memBlock;
	for (int p = 0; p < LOADED_LIST_SIZE && list[p] != 0; ++p) {
		const uint8 num = list[p];
		if (num >= _numMemList) {
			error("Resource::restoreLoadedList() entry %d is not in the catalogue", num);
		}
		MemEntry *me = &_memList[num];
		// The saved run lay in the script area; a damaged list may not
		// spill into the bitmap area.
		if (me->unpackedSize > _scriptEnd - q) {
			error("Resource::restoreLoadedList() entry %d does not fit the script area", num);
		}
		readBank(me, q);
		me->dataPtr = q;
		me->state = STATE_LOADED;
		q += me->unpackedSize;
	}
}

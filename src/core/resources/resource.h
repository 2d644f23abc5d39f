// SPDX-License-Identifier: MIT
// Resource catalogue, the one memory block, loading and game parts.
#ifndef ORV_RESOURCE_H
#define ORV_RESOURCE_H

#include "intern.h"
#include "memlist.h"

struct MemEntry {
	uint8 state;
	uint8 type;
	uint8 *dataPtr;
	uint8 priority;
	uint8 bankNum;
	uint32 bankOffset;
	uint16 storedSize;
	uint16 unpackedSize;
};

struct Serializer;
struct Video;

struct Resource {
	enum { TYPE_SAMPLE = 0, TYPE_MODULE = 1, TYPE_BITMAP = 2 };

	enum { STATE_NOT_LOADED = 0, STATE_LOADED = 1, STATE_REQUESTED = 2, STATE_END_OF_LIST = MEMLIST_END };

	enum {
		MEM_BLOCK_SIZE = 614400,               // 0x96000
		SCRIPT_AREA_SIZE = 581632,             // 0x8E000
		BITMAP_AREA_SIZE = 32768,              // 0x8000
		MAX_MEM_LIST = MEMLIST_MAX_ENTRIES + 1 // the records and the end record
	};

	// Game parts are numbered from PART_FIRST, the part the game starts
	// with; the code-entry key switches to PART_CODE_ENTRY.
	enum { PART_FIRST = 16000, NUM_PARTS = 10, PART_CODE_ENTRY = PART_FIRST + 9 };

	// The saved list of loaded entries holds at most this many indices.
	enum { LOADED_LIST_SIZE = 64 };

	// Catalogue indices of each part's palettes, bytecode, shapes and second
	// shapes (0: none), by part number - PART_FIRST.
	static const uint16 partTable[NUM_PARTS][4];

	Video *_video;
	const char *_dataPath;
	MemEntry _memList[MAX_MEM_LIST];
	uint16 _numMemList;
	uint16 _currentPartId;
	uint16 _requestedPartId;
	uint8 *_memBlock;
	// Counts the writes into the memory block (entries read into it, whole
	// restores): unchanged, the block holds what it held. No bytecode op
	// writes there.
	uint32 _blockWrites;
	uint8 *_scriptMark;
	uint8 *_scriptFree;
	uint8 *_scriptEnd;
	uint8 *_bitmapArea;
	uint8 _useShapes2;
	uint8 *_partPalettes;
	uint8 *_partBytecode;
	uint8 *_partShapes;
	uint8 *_partShapes2;

	// Sizes in bytes of the current part's entries (0 when absent), so that
	// readers of untrusted offsets can check them against their segment.
	uint32 _partPalettesSize;
	uint32 _partBytecodeSize;
	uint32 _partShapesSize;
	uint32 _partShapes2Size;

	// Work done since the script machine last took it, in its units (about
	// one simple instruction's time each; Video::_work has the same): every
	// entry read from a bank file counts the file's opening and its bytes.
	uint32 _work;
	enum { BANK_READ_WORK = 4096 };

	Resource(Video *vid, const char *dataPath);

	void allocateMemory();
	void freeMemory();
	void readEntries();
	void readBank(const MemEntry *me, uint8 *dstBuf);
	void load();
	void releaseTransient();
	void releaseAll();
	void updateMemList(uint16 num);
	void setupPtrs(uint16 ptrId);
	void saveOrLoad(Serializer &ser);

	// The state-file list of loaded entries: the catalogue indices of the
	// entries lying back to back from the block start, in memory order (at
	// most LOADED_LIST_SIZE, a zero ends a shorter list), and its restoration.
	void buildLoadedList(uint8 list[LOADED_LIST_SIZE]);
	void restoreLoadedList(const uint8 list[LOADED_LIST_SIZE]);
};

#endif

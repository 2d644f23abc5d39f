// Save-state serializer: modules describe their state as entry lists, which the
// serializer writes to or reads from a state file in list order.
#ifndef ORV_SERIALIZER_H
#define ORV_SERIALIZER_H

#include "intern.h"

#define CUR_VER 2

#define SE_INT(i, sz, ver) { Serializer::SET_INT, sz, 1, i, ver, CUR_VER }
#define SE_ARRAY(a, n, sz, ver) { Serializer::SET_ARRAY, sz, n, a, ver, CUR_VER }
#define SE_PTR(p, ver) { Serializer::SET_PTR, 0, 0, p, ver, CUR_VER }
#define SE_END() { Serializer::SET_END, 0, 0, 0, 0, 0 }

struct File;

struct Serializer {
	enum EntryType {
		SET_INT,
		SET_ARRAY,
		SET_PTR,
		SET_END
	};

	enum Mode {
		SM_SAVE,
		SM_LOAD
	};

	struct Entry {
		EntryType type;
		uint8 size;
		uint16 n;
		void *data;
		uint16 minVer;
		uint16 maxVer;
	};

	File *_file;
	Mode _mode;
	uint8 *_ptrBlock;
	uint16 _saveVer;
	uint32 _bytesCount;

	Serializer(File *stream, Mode mode, uint8 *ptrBlock, uint16 saveVer = CUR_VER);

	void saveOrLoadEntries(Entry *entry);

	void saveEntries(Entry *entry);
	void loadEntries(Entry *entry);

	void saveInt(uint8 es, void *p);
	void loadInt(uint8 es, void *p);
};

#endif

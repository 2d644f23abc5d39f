// SPDX-License-Identifier: MIT
// Save-state serializer: modules describe their state as entry lists, which the
// serializer writes to or reads from a state file in list order.
#ifndef ORV_SERIALIZER_H
#define ORV_SERIALIZER_H

#include "intern.h"

#define CUR_VER 2

#define SE_INT(i, sz, ver)                                                                                             \
	{ Serializer::SET_INT, sz, 1, i, ver, CUR_VER }
#define SE_ARRAY(a, n, sz, ver)                                                                                        \
	{ Serializer::SET_ARRAY, sz, n, a, ver, CUR_VER }
#define SE_PTR(p, ver)                                                                                                 \
	{ Serializer::SET_PTR, 0, 0, p, ver, CUR_VER }
#define SE_END()                                                                                                       \
	{ Serializer::SET_END, 0, 0, 0, 0, 0 }

struct File;

// The serializer moves bytes either through a File (the gzip stream of a
// state file) or through a caller's memory buffer. The game uses the buffer:
// a state is built completely in memory before it is written, and a file is
// read and checked completely before any of it is applied.
struct Serializer {
	enum EntryType { SET_INT, SET_ARRAY, SET_PTR, SET_END };

	enum Mode { SM_SAVE, SM_LOAD };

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

	// Memory buffer used when _file is null. A transfer that does not fit
	// moves nothing past the end, reads zeros instead, and sets _bufError.
	uint8 *_buf;
	uint32 _bufSize;
	uint32 _bufPos;
	bool _bufError;

	Serializer(File *stream, Mode mode, uint8 *ptrBlock, uint16 saveVer = CUR_VER);
	Serializer(uint8 *buf, uint32 bufSize, Mode mode, uint8 *ptrBlock, uint16 saveVer = CUR_VER);

	void saveOrLoadEntries(Entry *entry);

	void saveEntries(Entry *entry);
	void loadEntries(Entry *entry);

	void saveInt(uint8 es, void *p);
	void loadInt(uint8 es, void *p);

	// Raw transfers, through the file or the buffer.
	void writeBytes(const void *p, uint32 len);
	void readBytes(void *p, uint32 len);
};

#endif

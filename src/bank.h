// Bank files and the in-place unpacker of packed entries.
#ifndef ORV_BANK_H
#define ORV_BANK_H

#include "intern.h"

struct MemEntry;

struct Bank {
	uint16 _copySize;
	uint32 _checksum;
	uint32 _bits;
	int32 _bytesLeft;
	const char *_dataPath;
	uint8 *_iBuf;
	uint8 *_oBuf;
	uint8 *_startBuf;

	explicit Bank(const char *dataPath);

	bool read(const MemEntry *me, uint8 *buf);
};

#endif

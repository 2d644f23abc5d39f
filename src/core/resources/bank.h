// SPDX-License-Identifier: MIT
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

	// Why the last read failed (a fixed text), or null. Set on every fault the
	// unpacker detects instead of stopping the program, so the caller can
	// report it with the entry's index.
	const char *_failure;
	// The highest byte of the output (the first one written); copies must
	// take their source at or below it.
	uint8 *_outEnd;

	explicit Bank(const char *dataPath);

	// Reads the entry into buf, which may hold room bytes; false on any fault.
	bool read(const MemEntry *me, uint8 *buf);
	bool read(const MemEntry *me, uint8 *buf, uint32 room);

	// Unpacks, in place, the packed stream of storedSize bytes at the start of
	// buf (which holds room bytes) into unpackedSize bytes at the start of buf.
	bool unpackStream(uint8 *buf, uint32 storedSize, uint32 unpackedSize, uint32 room);

	// The decoding loop; true when the check word matched.
	bool unpackEntry();

  private:
	// The decoder proper (the decision table's forms, literal runs, copies,
	// readBits, nextChunk, shiftBit) works on a local copy of the fields
	// above, which the compiler can keep in registers: writes through the
	// output pointer would otherwise force every field back to memory.
	struct Decoder;
	void fail(const char *why);
};

#endif

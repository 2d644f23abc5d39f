// SPDX-License-Identifier: MIT
// The rewind ring: the last states of a run, newest first, in a fixed amount
// of memory taken once at start-up.
//
// A state is a block of bytes of one size for the whole run. The ring keeps
// the newest state whole (the head) and, for each older one, only how it
// differs from the state after it: the XOR of the two, stored as runs of
// changed bytes between unchanged stretches. Stepping back applies the
// newest difference to the head, which then is the state before; the oldest
// differences are dropped when the store is full. Between two frames of a
// game most bytes stay as they were, so a difference is small.
//
// A stored difference is a sequence of runs, each a 32-bit count of
// unchanged bytes to skip, a 32-bit count of changed bytes, and those bytes
// XORed (host order: the ring lives in memory only, never in a file).
#ifndef ORV_REWIND_RING_H
#define ORV_REWIND_RING_H

#include "intern.h"

#include <vector>

class RewindRing {
  public:
	// Room for states of `stateSize` bytes, with `storeBytes` for the
	// differences and at most `maxStates` states kept (the head included).
	RewindRing(uint32 stateSize, uint32 storeBytes, uint32 maxStates);

	// Makes `state` the newest, keeping how the head differs from it.
	void push(const uint8 *state);
	// The same for a state given in pieces, laid end to end from its
	// start. A piece without data is the caller's word that its bytes equal
	// the head's: they are neither read nor compared. The first state
	// pushed (or one after clear) needs the data of every piece. Runs end
	// where pieces end, which the room for a difference allows for up to
	// MAX_PIECES pieces; a state in more is kept as one too different to
	// keep (the history starts again from it).
	enum { MAX_PIECES = 8 };
	struct Piece {
		const uint8 *data;
		uint32 size;
	};
	void push(const Piece *pieces, uint32 numPieces);
	// The newest state, or null when nothing was pushed yet (or all is dropped).
	const uint8 *head() const {
		return _count > 0 ? _head.data() : 0;
	}
	// Drops the newest state: the head becomes the one before it. False (and
	// nothing changes) when the head is the oldest state kept.
	bool stepBack();
	// States kept, the head included.
	uint32 count() const {
		return _count;
	}
	void clear();

	uint32 stateSize() const {
		return _stateSize;
	}
	// Bytes the kept differences take in the store now.
	uint32 storedBytes() const;
	// The memory the ring holds for its whole life.
	uint32 memoryBytes() const;

	// The difference encoding on its own (for tests): writes how `to`
	// differs from `from` into `out` (room for maxEncodedSize) and returns
	// its length; apply() XORs it into a state.
	static uint32 encode(const uint8 *from, const uint8 *to, uint32 size, uint8 *out);
	static void apply(const uint8 *diff, uint32 diffSize, uint8 *state, uint32 size);
	static uint32 maxEncodedSize(uint32 size);
	// How differences are looked for: 16 bytes a step (8 without 16-byte
	// registers), or 32 where the CPU has such registers; the best one is
	// picked when the program starts, and both find the same differences.
	// For tests that run each; false (and no change) for a path this CPU
	// lacks.
	enum ScanPath { SCAN_PORTABLE, SCAN_WIDE };
	static bool setScanPath(ScanPath path);

  private:
	struct Record {
		uint32 offset; // in _store
		uint32 size;
	};

	void copyToHead(const Piece *pieces, uint32 numPieces);
	// Frees the oldest record; false when there is none.
	bool dropOldest();
	// Where a record of `size` bytes can go, dropping old records until it
	// fits; false when it cannot fit even in the empty store.
	bool reserve(uint32 size, uint32 *offset);
	// The oldest record that holds bytes, or null.
	const Record *oldestStored();

	uint32 _stateSize;
	std::vector<uint8> _head;
	std::vector<uint8> _scratch;
	std::vector<uint8> _store;
	std::vector<Record> _records; // a circle: _first is the oldest
	uint32 _first;
	uint32 _numRecords;
	uint32 _count; // states kept: the records plus the head
	// The first this many records from _first are known to be empty (two
	// equal states): oldestStored() passes each of them once.
	uint32 _leadingEmpty;
};

#endif

// SPDX-License-Identifier: MIT
#include "rewind_ring.h"

#include <string.h>

namespace {

// Unchanged stretches shorter than this stay inside a run: a run's header
// costs 8 bytes, so splitting there would not save anything.
const uint32 MIN_GAP = 8;

inline uint64_t load64(const uint8 *p) {
	uint64_t v;
	memcpy(&v, p, 8);
	return v;
}

inline void put32(uint8 *p, uint32 v) {
	memcpy(p, &v, 4);
}

inline uint32 get32(const uint8 *p) {
	uint32 v;
	memcpy(&v, p, 4);
	return v;
}

// Bytes compared by one call of the C library's memcmp while looking for a
// difference: its vector loop passes unchanged memory several times faster
// than eight bytes a step, and most of a state is unchanged. Large blocks
// keep the calls few; the block that differs is searched again in small
// ones, then eight bytes a step.
const uint32 LARGE_BLOCK = 4096;
const uint32 SMALL_BLOCK = 256;

// The first position from pos on where a and b differ, or size.
uint32 firstDifference(const uint8 *a, const uint8 *b, uint32 pos, uint32 size) {
	while (pos + LARGE_BLOCK <= size && memcmp(a + pos, b + pos, LARGE_BLOCK) == 0) {
		pos += LARGE_BLOCK;
	}
	while (pos + SMALL_BLOCK <= size && memcmp(a + pos, b + pos, SMALL_BLOCK) == 0) {
		pos += SMALL_BLOCK;
	}
	while (pos + 8 <= size && load64(a + pos) == load64(b + pos)) {
		pos += 8;
	}
	while (pos < size && a[pos] == b[pos]) {
		++pos;
	}
	return pos;
}

// The same, with the bytes of the spans `same` (in order, apart) known to
// be equal: they are passed over without being read.
uint32 firstDifference(const uint8 *a, const uint8 *b, uint32 pos, uint32 size, const RewindRing::Span *same,
                       uint32 numSame) {
	for (uint32 k = 0; k < numSame && pos < size; ++k) {
		const uint32 from = same[k].from < size ? same[k].from : size;
		const uint32 to = same[k].size < size - from ? from + same[k].size : size;
		if (pos >= to) {
			continue;
		}
		if (pos < from) {
			const uint32 at = firstDifference(a, b, pos, from);
			if (at < from) {
				return at;
			}
		}
		pos = to;
	}
	return firstDifference(a, b, pos, size);
}

} // namespace

RewindRing::RewindRing(uint32 stateSize, uint32 storeBytes, uint32 maxStates)
    : _stateSize(stateSize), _head(stateSize), _scratch(maxEncodedSize(stateSize)), _store(storeBytes),
      _records(maxStates > 1 ? maxStates - 1 : 1), _first(0), _numRecords(0), _count(0) {}

uint32 RewindRing::maxEncodedSize(uint32 size) {
	// Every run but the first follows at least MIN_GAP unchanged bytes and
	// holds at least one changed byte.
	return size + 8 * (size / (MIN_GAP + 1) + 1);
}

uint32 RewindRing::encode(const uint8 *from, const uint8 *to, uint32 size, uint8 *out, const Span *sameSpans,
                          uint32 numSame) {
	uint32 n = 0;
	uint32 pos = 0;
	uint32 runEnd = 0; // end of the last run written
	while (pos < size) {
		pos = firstDifference(from, to, pos, size, sameSpans, numSame);
		if (pos == size) {
			break;
		}
		const uint32 start = pos;
		// The run goes on over short unchanged stretches.
		uint32 end = pos;
		for (;;) {
			while (end < size && from[end] != to[end]) {
				++end;
			}
			uint32 same = end;
			while (same < size && same - end < MIN_GAP && from[same] == to[same]) {
				++same;
			}
			if (same == size || same - end >= MIN_GAP) {
				break;
			}
			end = same;
		}
		put32(out + n, start - runEnd);
		put32(out + n + 4, end - start);
		n += 8;
		for (uint32 i = start; i < end; ++i) {
			out[n++] = (uint8)(from[i] ^ to[i]);
		}
		runEnd = end;
		pos = end;
	}
	return n;
}

void RewindRing::apply(const uint8 *diff, uint32 diffSize, uint8 *state, uint32 size) {
	uint32 pos = 0;
	uint32 i = 0;
	while (i + 8 <= diffSize) {
		const uint32 skip = get32(diff + i);
		const uint32 len = get32(diff + i + 4);
		i += 8;
		// The ring writes its own records, but a bad one must still not
		// reach past the state.
		if (skip > size - pos || len > size - pos - skip || len > diffSize - i) {
			return;
		}
		pos += skip;
		uint32 k = 0;
		for (; k + 8 <= len; k += 8) {
			const uint64_t v = load64(state + pos + k) ^ load64(diff + i + k);
			memcpy(state + pos + k, &v, 8);
		}
		for (; k < len; ++k) {
			state[pos + k] ^= diff[i + k];
		}
		pos += len;
		i += len;
	}
}

void RewindRing::clear() {
	_first = _numRecords = _count = 0;
}

bool RewindRing::dropOldest() {
	if (_numRecords == 0) {
		return false;
	}
	_first = (_first + 1) % (uint32)_records.size();
	--_numRecords;
	--_count;
	return true;
}

bool RewindRing::reserve(uint32 size, uint32 *offset) {
	const uint32 cap = (uint32)_store.size();
	if (size > cap) {
		return false;
	}
	uint32 at = 0;
	if (_numRecords > 0) {
		const Record &newest = _records[(_first + _numRecords - 1) % _records.size()];
		at = newest.offset + newest.size;
		if (at + size > cap) {
			at = 0;
		}
	}
	// The records that lie where this one goes are the oldest ones: the
	// store fills in a circle.
	for (;;) {
		bool overlap = false;
		for (uint32 k = 0; k < _numRecords && !overlap; ++k) {
			const Record &r = _records[(_first + k) % _records.size()];
			overlap = r.size != 0 && size != 0 && r.offset < at + size && at < r.offset + r.size;
		}
		if (!overlap) {
			break;
		}
		dropOldest();
	}
	*offset = at;
	return true;
}

void RewindRing::push(const uint8 *state, const Span *same, uint32 numSame) {
	if (_count == 0) {
		memcpy(_head.data(), state, _stateSize);
		_count = 1;
		return;
	}
	const uint32 size = encode(state, _head.data(), _stateSize, _scratch.data(), same, numSame);
	if (_numRecords == _records.size()) {
		dropOldest();
	}
	uint32 offset = 0;
	if (!reserve(size, &offset)) {
		// Too different to keep: the history ends here.
		_first = _numRecords = 0;
		memcpy(_head.data(), state, _stateSize);
		_count = 1;
		return;
	}
	memcpy(_store.data() + offset, _scratch.data(), size);
	Record &r = _records[(_first + _numRecords) % _records.size()];
	r.offset = offset;
	r.size = size;
	++_numRecords;
	++_count;
	// The head becomes the new state by the same difference, which touches
	// only the bytes that changed.
	apply(_scratch.data(), size, _head.data(), _stateSize);
}

bool RewindRing::stepBack() {
	if (_numRecords == 0) {
		return false;
	}
	const Record &r = _records[(_first + _numRecords - 1) % _records.size()];
	apply(_store.data() + r.offset, r.size, _head.data(), _stateSize);
	--_numRecords;
	--_count;
	return true;
}

uint32 RewindRing::storedBytes() const {
	uint32 n = 0;
	for (uint32 k = 0; k < _numRecords; ++k) {
		n += _records[(_first + k) % _records.size()].size;
	}
	return n;
}

uint32 RewindRing::memoryBytes() const {
	return (uint32)(_head.size() + _scratch.size() + _store.size() + _records.size() * sizeof(Record));
}

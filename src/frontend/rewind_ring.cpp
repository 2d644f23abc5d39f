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

// A word loaded from memory with its first byte in the low bits, on hosts
// of either byte order.
inline uint64_t loadLow64(const uint8 *p) {
	const uint64_t v = load64(p);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
	return __builtin_bswap64(v);
#else
	return v;
#endif
}

// Bit k set when byte k of `x` (loaded by loadLow64) is zero.
inline uint32 zeroBytes(uint64_t x) {
	const uint64_t low7 = 0x7F7F7F7F7F7F7F7FULL;
	// A byte's top bit ends up set when the byte is zero, and only then.
	const uint64_t t = ~(((x & low7) + low7) | x) & 0x8080808080808080ULL;
	// Bit 8k + 7 moves to bit 49 + k: the products land on distinct bits.
	return (uint32)(((t >> 7) * 0x0002040810204081ULL) >> 49) & 0xFF;
}

// Which of the eight bytes from pos on are equal in a and b (bit k: byte
// pos + k); bytes at or past `size` count as equal.
inline uint32 equalBytes(const uint8 *a, const uint8 *b, uint32 pos, uint32 size) {
	if (pos + 8 <= size) {
		return zeroBytes(loadLow64(a + pos) ^ loadLow64(b + pos));
	}
	uint32 m = 0xFF;
	for (uint32 k = 0; pos + k < size; ++k) {
		if (a[pos + k] != b[pos + k]) {
			m &= ~(1u << k);
		}
	}
	return m;
}

// Bytes compared by one call of the C library's memcmp while looking for a
// difference: its vector loop passes unchanged memory several times faster
// than eight bytes a step, and most of a state is unchanged. Large blocks
// keep the calls few; the block that differs is searched again in small
// ones, then eight bytes a step. A difference close to where the search
// starts (the next run of a changed row) is found by the first few words.
const uint32 LARGE_BLOCK = 4096;
const uint32 SMALL_BLOCK = 256;
const uint32 NEAR_WORDS = 8;

// The index of the first nonzero byte of x (loaded by loadLow64), x != 0.
inline uint32 firstNonZeroByte(uint64_t x) {
	return (uint32)__builtin_ctzll(x) >> 3;
}

// The first position from pos on where a and b differ, or size.
uint32 firstDifference(const uint8 *a, const uint8 *b, uint32 pos, uint32 size) {
	for (uint32 w = 0; w < NEAR_WORDS && pos + 8 <= size; ++w, pos += 8) {
		const uint64_t x = loadLow64(a + pos) ^ loadLow64(b + pos);
		if (x != 0) {
			return pos + firstNonZeroByte(x);
		}
	}
	while (pos + LARGE_BLOCK <= size && memcmp(a + pos, b + pos, LARGE_BLOCK) == 0) {
		pos += LARGE_BLOCK;
	}
	while (pos + SMALL_BLOCK <= size && memcmp(a + pos, b + pos, SMALL_BLOCK) == 0) {
		pos += SMALL_BLOCK;
	}
	// Four words a step, then the word that differs.
	while (pos + 32 <= size &&
	       ((load64(a + pos) ^ load64(b + pos)) | (load64(a + pos + 8) ^ load64(b + pos + 8)) |
	        (load64(a + pos + 16) ^ load64(b + pos + 16)) | (load64(a + pos + 24) ^ load64(b + pos + 24))) == 0) {
		pos += 32;
	}
	for (; pos + 8 <= size; pos += 8) {
		const uint64_t x = loadLow64(a + pos) ^ loadLow64(b + pos);
		if (x != 0) {
			return pos + firstNonZeroByte(x);
		}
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

// The end of the run of changed bytes that starts at `start` (a and b
// differ there): the first equal byte that begins MIN_GAP equal bytes, or
// that only equal bytes follow. Eight positions at a time: a window of 16
// bytes' equality bits tells at once where among its first eight a stretch
// of eight equal bytes begins.
uint32 runEnd(const uint8 *a, const uint8 *b, uint32 start, uint32 size) {
	static_assert(MIN_GAP == 8, "the window holds gaps of eight bytes");
	uint32 lo = equalBytes(a, b, start, size);
	for (uint32 q = start;; q += 8) {
		const uint32 hi = equalBytes(a, b, q + 8, size);
		uint32 g = lo | hi << 8;
		g &= g >> 1;
		g &= g >> 2;
		g &= g >> 4;
		if (g & 0xFF) {
			return q + (uint32)__builtin_ctz(g & 0xFF);
		}
		lo = hi;
	}
}

} // namespace

RewindRing::RewindRing(uint32 stateSize, uint32 storeBytes, uint32 maxStates)
    : _stateSize(stateSize), _head(stateSize), _scratch(maxEncodedSize(stateSize)), _store(storeBytes),
      _records(maxStates > 1 ? maxStates - 1 : 1), _first(0), _numRecords(0), _count(0), _leadingEmpty(0) {}

uint32 RewindRing::maxEncodedSize(uint32 size) {
	// Every run but the first follows at least MIN_GAP unchanged bytes and
	// holds at least one changed byte; runs are written eight bytes a step,
	// so the last may reach up to seven bytes further.
	return size + 8 * (size / (MIN_GAP + 1) + 1) + 8;
}

uint32 RewindRing::encode(const uint8 *from, const uint8 *to, uint32 size, uint8 *out, const Span *sameSpans,
                          uint32 numSame) {
	uint32 n = 0;
	uint32 pos = 0;
	uint32 lastEnd = 0; // end of the last run written
	while (pos < size) {
		pos = firstDifference(from, to, pos, size, sameSpans, numSame);
		if (pos == size) {
			break;
		}
		// The run goes on over short unchanged stretches.
		const uint32 start = pos;
		const uint32 end = runEnd(from, to, start, size);
		put32(out + n, start - lastEnd);
		put32(out + n + 4, end - start);
		n += 8;
		// Eight bytes a step: the last step may write up to seven bytes
		// past the run, into the slack maxEncodedSize leaves.
		for (uint32 i = start; i < end; i += 8) {
			uint64_t x = 0;
			if (i + 8 <= size) {
				x = load64(from + i) ^ load64(to + i);
			} else {
				for (uint32 k = 0; i + k < size; ++k) {
					((uint8 *)&x)[k] = (uint8)(from[i + k] ^ to[i + k]);
				}
			}
			memcpy(out + n + (i - start), &x, 8);
		}
		n += end - start;
		lastEnd = end;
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
	_first = _numRecords = _count = _leadingEmpty = 0;
}

bool RewindRing::dropOldest() {
	if (_numRecords == 0) {
		return false;
	}
	_first = (_first + 1) % (uint32)_records.size();
	--_numRecords;
	if (_leadingEmpty > 0) {
		--_leadingEmpty;
	}
	--_count;
	return true;
}

const RewindRing::Record *RewindRing::oldestStored() {
	while (_leadingEmpty < _numRecords && _records[(_first + _leadingEmpty) % _records.size()].size == 0) {
		++_leadingEmpty;
	}
	return _leadingEmpty < _numRecords ? &_records[(_first + _leadingEmpty) % _records.size()] : 0;
}

bool RewindRing::reserve(uint32 size, uint32 *offset) {
	const uint32 cap = (uint32)_store.size();
	if (size > cap) {
		return false;
	}
	// Records go into the store one after the other, the next where the
	// newest ends, or at 0 when it would not fit before the end. So the
	// records that hold bytes lie, oldest first, either in one stretch
	// [s, end) or in two, [s, ..) up to the top and [0, end) after the
	// wrap, where s is where the oldest of them starts and end is where the
	// newest ends: whether this record meets one of them follows from s
	// alone. The ones it meets are dropped oldest first, as the oldest
	// records are where the store fills next.
	const uint32 end = _numRecords > 0 ? _records[(_first + _numRecords - 1) % _records.size()].offset +
	                                         _records[(_first + _numRecords - 1) % _records.size()].size
	                                   : 0;
	const bool wrap = end + size > cap;
	const uint32 at = wrap ? 0 : end;
	for (;;) {
		const Record *oldest = oldestStored();
		if (!oldest || size == 0) {
			break;
		}
		const bool twoStretches = oldest->offset >= end;
		const bool overlap =
		    wrap ? (twoStretches || oldest->offset < size) : (twoStretches && oldest->offset < at + size);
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
		_first = _numRecords = _leadingEmpty = 0;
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
	if (_leadingEmpty > _numRecords) {
		_leadingEmpty = _numRecords;
	}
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

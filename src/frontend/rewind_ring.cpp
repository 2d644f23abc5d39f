// SPDX-License-Identifier: MIT
#include "rewind_ring.h"

#include "cpu_os.h"
#include "pagepixels_neon.h"
#include "samebytes.h"

#include <string.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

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

// Bytes compared by one call of sameBytes (the C library's memcmp, or NEON
// on ARM) while looking for a difference, and the bytes scanned before it
// is called.
const uint32 LARGE_BLOCK = 4096;
const uint32 NEAR_BYTES = 256;

// The index of the first nonzero byte of x (loaded by loadLow64), x != 0.
inline uint32 firstNonZeroByte(uint64_t x) {
	return (uint32)__builtin_ctzll(x) >> 3;
}

#if defined(__SSE2__)
// Bit k set when byte k of the 16 at a and at b are equal.
inline uint32 equalMask16(const uint8 *a, const uint8 *b) {
	return (uint32)_mm_movemask_epi8(
	    _mm_cmpeq_epi8(_mm_loadu_si128((const __m128i *)a), _mm_loadu_si128((const __m128i *)b)));
}
#endif

// The first position in [pos, limit) where a and b differ, or limit: 64
// bytes a step where the CPU compares 16 at once (with NEON on an ARM CPU
// that has it), otherwise 32.
#if ORV_PIXELS_NEON
const bool HAVE_NEON = osCpuHasNeon();
#endif

uint32 scanDifference(const uint8 *a, const uint8 *b, uint32 pos, uint32 limit) {
#if ORV_PIXELS_NEON
	if (HAVE_NEON) {
		return firstDifferenceNeon(a, b, pos, limit);
	}
#endif
#if defined(__SSE2__)
	for (; pos + 64 <= limit; pos += 64) {
		const __m128i e0 =
		    _mm_cmpeq_epi8(_mm_loadu_si128((const __m128i *)(a + pos)), _mm_loadu_si128((const __m128i *)(b + pos)));
		const __m128i e1 = _mm_cmpeq_epi8(_mm_loadu_si128((const __m128i *)(a + pos + 16)),
		                                  _mm_loadu_si128((const __m128i *)(b + pos + 16)));
		const __m128i e2 = _mm_cmpeq_epi8(_mm_loadu_si128((const __m128i *)(a + pos + 32)),
		                                  _mm_loadu_si128((const __m128i *)(b + pos + 32)));
		const __m128i e3 = _mm_cmpeq_epi8(_mm_loadu_si128((const __m128i *)(a + pos + 48)),
		                                  _mm_loadu_si128((const __m128i *)(b + pos + 48)));
		if (_mm_movemask_epi8(_mm_and_si128(_mm_and_si128(e0, e1), _mm_and_si128(e2, e3))) != 0xFFFF) {
			const uint64_t same =
			    (uint64_t)(uint32)_mm_movemask_epi8(e0) | (uint64_t)(uint32)_mm_movemask_epi8(e1) << 16 |
			    (uint64_t)(uint32)_mm_movemask_epi8(e2) << 32 | (uint64_t)(uint32)_mm_movemask_epi8(e3) << 48;
			return pos + (uint32)__builtin_ctzll(~same);
		}
	}
	for (; pos + 16 <= limit; pos += 16) {
		const uint32 same = equalMask16(a + pos, b + pos);
		if (same != 0xFFFF) {
			return pos + (uint32)__builtin_ctz(~same);
		}
	}
#else
	while (pos + 32 <= limit &&
	       ((load64(a + pos) ^ load64(b + pos)) | (load64(a + pos + 8) ^ load64(b + pos + 8)) |
	        (load64(a + pos + 16) ^ load64(b + pos + 16)) | (load64(a + pos + 24) ^ load64(b + pos + 24))) == 0) {
		pos += 32;
	}
#endif
	for (; pos + 8 <= limit; pos += 8) {
		const uint64_t x = loadLow64(a + pos) ^ loadLow64(b + pos);
		if (x != 0) {
			return pos + firstNonZeroByte(x);
		}
	}
	while (pos < limit && a[pos] == b[pos]) {
		++pos;
	}
	return pos;
}

#if defined(__x86_64__) || defined(__i386__)
#define ORV_RING_AVX2 1
// The same 128 bytes a step with 32-byte registers, where the CPU has them
// (chosen at run time); the rest below 32 bytes goes as above.
__attribute__((target("avx2"))) uint32 scanDifferenceAvx2(const uint8 *a, const uint8 *b, uint32 pos, uint32 limit) {
	for (; pos + 128 <= limit; pos += 128) {
		const __m256i e0 = _mm256_cmpeq_epi8(_mm256_loadu_si256((const __m256i *)(a + pos)),
		                                     _mm256_loadu_si256((const __m256i *)(b + pos)));
		const __m256i e1 = _mm256_cmpeq_epi8(_mm256_loadu_si256((const __m256i *)(a + pos + 32)),
		                                     _mm256_loadu_si256((const __m256i *)(b + pos + 32)));
		const __m256i e2 = _mm256_cmpeq_epi8(_mm256_loadu_si256((const __m256i *)(a + pos + 64)),
		                                     _mm256_loadu_si256((const __m256i *)(b + pos + 64)));
		const __m256i e3 = _mm256_cmpeq_epi8(_mm256_loadu_si256((const __m256i *)(a + pos + 96)),
		                                     _mm256_loadu_si256((const __m256i *)(b + pos + 96)));
		if ((uint32)_mm256_movemask_epi8(_mm256_and_si256(_mm256_and_si256(e0, e1), _mm256_and_si256(e2, e3))) !=
		    0xFFFFFFFFu) {
			const uint64_t low = (uint64_t)(uint32)_mm256_movemask_epi8(e0) | (uint64_t)(uint32)_mm256_movemask_epi8(e1)
			                                                                      << 32;
			if (low != ~(uint64_t)0) {
				return pos + (uint32)__builtin_ctzll(~low);
			}
			const uint64_t high =
			    (uint64_t)(uint32)_mm256_movemask_epi8(e2) | (uint64_t)(uint32)_mm256_movemask_epi8(e3) << 32;
			return pos + 64 + (uint32)__builtin_ctzll(~high);
		}
	}
	for (; pos + 32 <= limit; pos += 32) {
		const uint32 same = (uint32)_mm256_movemask_epi8(_mm256_cmpeq_epi8(
		    _mm256_loadu_si256((const __m256i *)(a + pos)), _mm256_loadu_si256((const __m256i *)(b + pos))));
		if (same != 0xFFFFFFFFu) {
			return pos + (uint32)__builtin_ctz(~same);
		}
	}
	return scanDifference(a, b, pos, limit);
}

// Where a run that starts at q ends (see runEnd), 24 positions a step with
// a window of 32 bytes' equality bits; the last stretch goes as runEnd.
uint32 runEnd(const uint8 *a, const uint8 *b, uint32 start, uint32 size);

__attribute__((target("avx2"))) uint32 runEndAvx2(const uint8 *a, const uint8 *b, uint32 q, uint32 size) {
	for (; q + 32 <= size; q += 24) {
		uint32 g = (uint32)_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_loadu_si256((const __m256i *)(a + q)),
		                                                          _mm256_loadu_si256((const __m256i *)(b + q))));
		g &= g >> 1;
		g &= g >> 2;
		g &= g >> 4;
		if (g & 0xFFFFFFu) {
			return q + (uint32)__builtin_ctz(g & 0xFFFFFFu);
		}
	}
	return runEnd(a, b, q, size);
}

const bool HAVE_AVX2 = __builtin_cpu_supports("avx2");
// Whether the 32-byte steps are taken: where the CPU has them, unless a
// test picks the other path.
bool g_wideScan = HAVE_AVX2;
#else
#define ORV_RING_AVX2 0
#endif

// The first position from pos on where a and b differ, or size. The next
// difference often lies close (the next changed stretch of a row), so the
// bytes near pos are scanned first. With 32-byte registers the scan goes
// on over the rest, as fast as the C library's memcmp passes unchanged
// memory; otherwise memcmp (whose vector loop passes unchanged memory
// faster than the scan, but cannot tell where a difference lies) takes
// the unchanged memory a large block a call, and the block that differs
// is scanned.
uint32 firstDifference(const uint8 *a, const uint8 *b, uint32 pos, uint32 size) {
#if ORV_RING_AVX2
	if (g_wideScan) {
		return scanDifferenceAvx2(a, b, pos, size);
	}
#endif
	const uint32 near = size - pos > NEAR_BYTES ? pos + NEAR_BYTES : size;
	pos = scanDifference(a, b, pos, near);
	if (pos < near) {
		return pos;
	}
	while (pos + LARGE_BLOCK <= size && sameBytes(a + pos, b + pos, LARGE_BLOCK)) {
		pos += LARGE_BLOCK;
	}
	return scanDifference(a, b, pos, size);
}

// The end of the run of changed bytes that starts at `start` (a and b
// differ there): the first equal byte that begins MIN_GAP equal bytes, or
// that only equal bytes follow. Eight positions at a time: a window of 16
// bytes' equality bits tells at once where among its first eight a stretch
// of eight equal bytes begins.
uint32 runEnd(const uint8 *a, const uint8 *b, uint32 start, uint32 size) {
	static_assert(MIN_GAP == 8, "the window holds gaps of eight bytes");
	uint32 q = start;
#if defined(__SSE2__)
	for (; q + 16 <= size; q += 8) {
		uint32 g = equalMask16(a + q, b + q);
		g &= g >> 1;
		g &= g >> 2;
		g &= g >> 4;
		if (g & 0xFF) {
			return q + (uint32)__builtin_ctz(g & 0xFF);
		}
	}
#endif
	uint32 lo = equalBytes(a, b, q, size);
	for (;; q += 8) {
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
    : _stateSize(stateSize), _head(stateSize), _scratch(maxEncodedSize(stateSize) + 8 * MAX_PIECES), _store(storeBytes),
      _records(maxStates > 1 ? maxStates - 1 : 1), _first(0), _numRecords(0), _count(0), _leadingEmpty(0) {}

uint32 RewindRing::maxEncodedSize(uint32 size) {
	// Every run but the first follows at least MIN_GAP unchanged bytes and
	// holds at least one changed byte; runs are written eight bytes a step,
	// so the last may reach up to seven bytes further.
	return size + 8 * (size / (MIN_GAP + 1) + 1) + 8;
}

namespace {

// The runs of how `to` differs from `from`, appended to `out` at n; returns
// the new length. `skip` carries the unchanged bytes since the last run
// into the first header and out again past the end. With HEAD, `to` is the
// ring's head and takes the changed bytes of `from` as they are encoded.
template <bool HEAD> uint32 encodeRuns(const uint8 *from, uint8 *to, uint32 size, uint8 *out, uint32 n, uint32 &skip) {
	uint32 pos = 0;
	uint32 lastEnd = 0; // end of the last run written here
	while (pos < size) {
		pos = firstDifference(from, to, pos, size);
		if (pos == size) {
			break;
		}
		// The run goes on over short unchanged stretches.
		const uint32 start = pos;
#if ORV_RING_AVX2
		const uint32 end = g_wideScan ? runEndAvx2(from, to, start, size) : runEnd(from, to, start, size);
#else
		const uint32 end = runEnd(from, to, start, size);
#endif
		put32(out + n, skip + start - lastEnd);
		put32(out + n + 4, end - start);
		n += 8;
		skip = 0;
		// Sixteen bytes a step within the run, where the CPU has 16-byte
		// registers; then eight a step: the last step may write up to seven
		// bytes past the run, into the slack maxEncodedSize leaves (and, in
		// the head, over bytes equal to the state's: a run ends before
		// eight equal bytes or at the end).
		uint32 i = start;
#if defined(__SSE2__)
		for (; i + 16 <= end; i += 16) {
			const __m128i f = _mm_loadu_si128((const __m128i *)(from + i));
			_mm_storeu_si128((__m128i *)(out + n + (i - start)),
			                 _mm_xor_si128(f, _mm_loadu_si128((const __m128i *)(to + i))));
			if (HEAD) {
				_mm_storeu_si128((__m128i *)(to + i), f);
			}
		}
#endif
		for (; i < end; i += 8) {
			uint64_t x = 0;
			if (i + 8 <= size) {
				const uint64_t f = load64(from + i);
				x = f ^ load64(to + i);
				if (HEAD) {
					memcpy(to + i, &f, 8);
				}
			} else {
				for (uint32 k = 0; i + k < size; ++k) {
					((uint8 *)&x)[k] = (uint8)(from[i + k] ^ to[i + k]);
					if (HEAD) {
						to[i + k] = from[i + k];
					}
				}
			}
			memcpy(out + n + (i - start), &x, 8);
		}
		n += end - start;
		lastEnd = end;
		pos = end;
	}
	skip += size - lastEnd;
	return n;
}

} // namespace

bool RewindRing::setScanPath(ScanPath path) {
#if ORV_RING_AVX2
	if (path == SCAN_WIDE && !HAVE_AVX2) {
		return false;
	}
	g_wideScan = path == SCAN_WIDE;
	return true;
#else
	return path == SCAN_PORTABLE;
#endif
}

uint32 RewindRing::encode(const uint8 *from, const uint8 *to, uint32 size, uint8 *out) {
	uint32 skip = 0;
	return encodeRuns<false>(from, const_cast<uint8 *>(to), size, out, 0, skip);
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

void RewindRing::push(const uint8 *state) {
	const Piece whole = {state, _stateSize};
	push(&whole, 1);
}

void RewindRing::copyToHead(const Piece *pieces, uint32 numPieces) {
	uint32 at = 0;
	for (uint32 k = 0; k < numPieces && at < _stateSize; ++k) {
		const uint32 size = pieces[k].size < _stateSize - at ? pieces[k].size : _stateSize - at;
		if (pieces[k].data) {
			memcpy(_head.data() + at, pieces[k].data, size);
		}
		at += size;
	}
}

void RewindRing::push(const Piece *pieces, uint32 numPieces) {
	if (_count == 0) {
		copyToHead(pieces, numPieces);
		_count = 1;
		return;
	}
	// Each piece against the head's same bytes; runs do not reach across
	// the end of a piece. Pieces the caller vouches for are not read. The
	// head becomes the new state as the pieces are encoded: only the bytes
	// that changed are written.
	uint32 size = 0;
	uint32 skip = 0;
	uint32 at = 0;
	for (uint32 k = 0; k < numPieces && k < MAX_PIECES && at < _stateSize; ++k) {
		const uint32 len = pieces[k].size < _stateSize - at ? pieces[k].size : _stateSize - at;
		if (pieces[k].data) {
			size = encodeRuns<true>(pieces[k].data, _head.data() + at, len, _scratch.data(), size, skip);
		} else {
			skip += len;
		}
		at += len;
	}
	if (_numRecords == _records.size()) {
		dropOldest();
	}
	uint32 offset = 0;
	if (numPieces > MAX_PIECES || !reserve(size, &offset)) {
		// Too different to keep: the history ends here.
		_first = _numRecords = _leadingEmpty = 0;
		copyToHead(pieces, numPieces);
		_count = 1;
		return;
	}
	memcpy(_store.data() + offset, _scratch.data(), size);
	Record &r = _records[(_first + _numRecords) % _records.size()];
	r.offset = offset;
	r.size = size;
	++_numRecords;
	++_count;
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

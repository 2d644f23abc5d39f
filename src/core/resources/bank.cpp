// SPDX-License-Identifier: MIT
#include "bank.h"

#include "file.h"
#include "resource.h"
#include "util.h"

#include <stdint.h>
#include <stdio.h>
#include <string.h>

namespace {

// Bit reversal of a byte, for taking several bits at once from the buffer.
struct ReverseTable {
	uint8 v[256];
	ReverseTable() {
		for (int i = 0; i < 256; ++i) {
			uint8 r = 0;
			for (int b = 0; b < 8; ++b) {
				if (i & (1 << b)) {
					r |= (uint8)(0x80 >> b);
				}
			}
			v[i] = r;
		}
	}
};

const ReverseTable kReverse;

// The decision table: every step of the stream starts with a code (read bit
// by bit, the first bit read being the highest here) that picks a form. A
// literal run then reads a count of fieldBits bits and stores count + extra
// + 1 bytes; a copy reads its size less one (sizeBits bits, or the fixed
// `size` when sizeBits is 0), then an offset of fieldBits bits, and copies
// size + 1 bytes from the output already written. The codes are a complete
// prefix code, so reading bit by bit always ends on one of them.
enum FormKind { FORM_LITERALS, FORM_COPY };

struct Form {
	uint8 code;
	uint8 codeBits;
	uint8 kind;
	uint8 sizeBits;
	uint8 size;
	uint8 fieldBits;
	uint8 extra;
};

// clang-format off
constexpr Form kForms[] = {
	// code   bits  kind           sizeBits  size  fieldBits  extra
	{ 0x0,    2,    FORM_LITERALS, 0,        0,    3,         0 },
	{ 0x1,    2,    FORM_COPY,     0,        1,    8,         0 },
	{ 0x4,    3,    FORM_COPY,     0,        2,    9,         0 },
	{ 0x5,    3,    FORM_COPY,     0,        3,    10,        0 },
	{ 0x6,    3,    FORM_COPY,     8,        0,    12,        0 },
	{ 0x7,    3,    FORM_LITERALS, 0,        0,    8,         8 },
};
// clang-format on
constexpr int kNumForms = (int)ARRAYSIZE(kForms);

constexpr uint32 headerBits(const Form &f) {
	return (uint32)f.codeBits + f.sizeBits + f.fieldBits;
}

constexpr uint32 longestCode() {
	uint32 n = 0;
	for (const Form &f : kForms) {
		n = f.codeBits > n ? f.codeBits : n;
	}
	return n;
}

// The most bits one decision reads: code, size and field of its form.
constexpr uint32 longestHeader() {
	uint32 n = 0;
	for (const Form &f : kForms) {
		n = headerBits(f) > n ? headerBits(f) : n;
	}
	return n;
}

constexpr uint32 kLongestCode = longestCode();
constexpr uint32 kLongestHeader = longestHeader();
static_assert(kLongestHeader <= 32, "a header fits the next word and the bits before it");

// The form of code `code` of `bits` bits, or -1 when it names none.
constexpr int formOf(uint32 code, uint32 bits) {
	for (int i = 0; i < kNumForms; ++i) {
		if (kForms[i].codeBits == bits && kForms[i].code == code) {
			return i;
		}
	}
	return -1;
}

// Whether every code of `bits` bits starting with `code` leads to a form:
// the codes are a complete prefix code, so reading bit by bit always ends
// on a form within kLongestCode bits.
constexpr bool complete(uint32 code, uint32 bits) {
	return formOf(code, bits) >= 0 ||
	       (bits < kLongestCode && complete(code * 2, bits + 1) && complete(code * 2 + 1, bits + 1));
}
static_assert(complete(0, 0), "every code leads to a form");

} // namespace

Bank::Bank(const char *dataPath)
    : _copySize(0), _checksum(0), _bits(0), _bytesLeft(0), _dataPath(dataPath), _iBuf(0), _oBuf(0), _startBuf(0),
      _failure(0), _outEnd(0) {}

void Bank::fail(const char *why) {
	if (!_failure) {
		_failure = why;
	}
}

bool Bank::read(const MemEntry *me, uint8 *buf) {
	return read(me, buf, me->unpackedSize);
}

bool Bank::read(const MemEntry *me, uint8 *buf, uint32 room) {
	char name[10];
	snprintf(name, sizeof(name), "bank%02x", me->bankNum);
	File f;
	if (!f.open(name, _dataPath, "rb")) {
		error("Bank::read() unable to open '%s'", name);
	}
	_failure = 0;
	// The stored bytes are read to the start of the buffer before anything
	// else, so they must fit the room the caller gives the entry.
	if (me->storedSize > room) {
		fail("stored size larger than the room of the entry");
		return false;
	}
	f.seek(me->bankOffset);
	f.read(buf, me->storedSize);
	if (f.ioError()) {
		fail("short read of the bank file");
		return false;
	}
	if (me->storedSize == me->unpackedSize) {
		return true;
	}
	return unpackStream(buf, me->storedSize, me->unpackedSize, room);
}

bool Bank::unpackStream(uint8 *buf, uint32 storedSize, uint32 unpackedSize, uint32 room) {
	_failure = 0;
	if (storedSize < 12) {
		fail("packed stream shorter than 12 bytes");
		return false;
	}
	if (storedSize > room || unpackedSize > room) {
		fail("stored or unpacked size larger than the room of the entry");
		return false;
	}
	if (READ_BE_UINT32(buf + storedSize - 4) != unpackedSize) {
		fail("unpacked size in the stream differs from the catalogue");
		return false;
	}
	_startBuf = buf;
	_iBuf = buf + storedSize - 4;
	return unpackEntry();
}

struct Bank::Decoder {
	uint16 _copySize;
	uint32 _checksum;
	uint32 _bits;
	int32 _bytesLeft;
	uint8 *_iBuf;
	uint8 *_oBuf;
	uint8 *_startBuf;
	uint8 *_outEnd;
	const char *_failure;

	void fail(const char *why) {
		if (!_failure) {
			_failure = why;
		}
	}

	bool shiftBit(bool carryIn) {
		const bool b = (_bits & 1) != 0;
		_bits >>= 1;
		if (carryIn) {
			_bits |= 0x80000000;
		}
		return b;
	}

	bool nextChunk() {
		bool b = shiftBit(false);
		if (_bits == 0) {
			if (!(_iBuf >= _startBuf)) {
				fail("input position below the buffer start (_iBuf >= _startBuf)");
				return false;
			}
			_bits = READ_BE_UINT32(_iBuf);
			_checksum ^= _bits;
			_iBuf -= 4;
			b = shiftBit(true);
		}
		return b;
	}

	// Bits are taken in runs: as many at once as the buffer holds below its
	// marker, then one bit through nextChunk, which loads the next word. The
	// value and the moments at which words are loaded and checked are those
	// of taking the bits one at a time.
	uint16 readBits(uint8 bitCount) {
		uint32 value = 0;
		uint32 remaining = bitCount;
		for (;;) {
			if (_bits > 1) {
				const uint32 avail = 31 - __builtin_clz(_bits);
				const uint32 take = avail < remaining ? avail : remaining;
				const uint32 v = _bits & ((1u << take) - 1);
				_bits >>= take;
				value = (value << take) | reversed(v, (int)take);
				remaining -= take;
			}
			if (remaining == 0) {
				return (uint16)value;
			}
			value = (value << 1) | (nextChunk() ? 1 : 0);
			if (--remaining == 0) {
				return (uint16)value;
			}
		}
	}

	// Literal run: `n` read in bitCount bits, then n + extra + 1 bytes.
	void literals(uint8 bitCount, uint8 extra, uint16 n) {
		const uint16 count = (uint16)(n + extra + 1);
		if (g_debugMask & DEBUG_RESOURCE) {
			debug(DEBUG_RESOURCE, "Bank::decUnk1(%d, %d) count=%d", bitCount, extra, count);
		}
		_bytesLeft -= count;
		if (_failure) {
			return;
		}
		// The input position only moves down as words are loaded, so when
		// the last byte of the run passes the position check, every byte does.
		if (_oBuf - _startBuf >= (ptrdiff_t)count - 1 && _oBuf - (count - 1) >= _iBuf) {
			for (uint16 i = 0; i < count; ++i) {
				if (!literal()) {
					return;
				}
			}
			return;
		}
		for (uint16 i = 0; i < count; ++i) {
			if (!(_oBuf >= _iBuf && _oBuf >= _startBuf)) {
				fail("output position crossed the input (_oBuf >= _iBuf && _oBuf >= _startBuf)");
				return;
			}
			if (!literal()) {
				return;
			}
		}
	}

	// One byte of a literal run; false when the input runs out.
	bool literal() {
		uint8 b;
		if (_bits >= 0x100) {
			// Eight data bits lie below the marker: no word is loaded.
			b = kReverse.v[_bits & 0xFF];
			_bits >>= 8;
		} else if (_iBuf >= _startBuf) {
			// The bits below the marker, then the first ones of the next
			// word, which is loaded as taking the bits one at a time would.
			const uint32 avail = _bits > 1 ? 31 - __builtin_clz(_bits) : 0;
			const uint32 next = READ_BE_UINT32(_iBuf);
			b = kReverse.v[((_bits & ((1u << avail) - 1)) | (next << avail)) & 0xFF];
			consume(8, avail, next);
		} else {
			b = (uint8)readBits(8);
			if (_failure) {
				return false;
			}
		}
		*_oBuf = b;
		--_oBuf;
		return true;
	}

	// Copy: _copySize + 1 bytes from `offset` above in the output already
	// written (read in bitCount bits), byte by byte (offset 1 repeats a byte).
	void copyBytes(uint8 bitCount, uint16 offset) {
		const uint16 count = (uint16)(_copySize + 1);
		if (g_debugMask & DEBUG_RESOURCE) {
			debug(DEBUG_RESOURCE, "Bank::decUnk2(%d) i=%d count=%d", bitCount, offset, count);
		}
		_bytesLeft -= count;
		if (_failure) {
			return;
		}
		// The source must be a byte already written (or the byte itself);
		// the distance to the top only grows as the copy goes down, so the
		// first byte decides.
		if ((uint32)(_outEnd - _oBuf) < offset) {
			fail("copy source beyond the bytes already written");
			return;
		}
		// No bits are taken during a copy, so the input position stays put:
		// if the last byte passes the per-byte check, every byte does.
		if (_oBuf - _startBuf >= (ptrdiff_t)count - 1 && _oBuf - (count - 1) >= _iBuf) {
			uint8 *dst = _oBuf;
			const uint8 *src = _oBuf + offset;
			uint16 left = count;
			// Eight bytes at a time when the source lies at least eight
			// above: each block then reads only bytes written before it.
			if (offset >= 8) {
				while (left >= 8) {
					uint8 tmp[8];
					memcpy(tmp, src - 7, 8);
					memcpy(dst - 7, tmp, 8);
					dst -= 8;
					src -= 8;
					left -= 8;
				}
			}
			while (left--) {
				*dst-- = *src--;
			}
			_oBuf = dst;
			return;
		}
		for (uint16 i = 0; i < count; ++i) {
			if (!(_oBuf >= _iBuf && _oBuf >= _startBuf)) {
				fail("output position crossed the input (_oBuf >= _iBuf && _oBuf >= _startBuf)");
				return;
			}
			*_oBuf = _oBuf[offset];
			--_oBuf;
		}
	}

	// The value of the `count` bits of v, the lowest bit taken first (and
	// so the most significant), for count up to 16.
	static uint32 reversed(uint32 v, int count) {
		const uint32 rev = ((uint32)kReverse.v[v & 0xFF] << 8) | kReverse.v[(v >> 8) & 0xFF];
		return rev >> (16 - count);
	}

	// Takes n header bits that lie in the buffer (avail of them) and, beyond
	// it, in the next word `next`, loading that word exactly as taking the
	// bits one at a time would: when its first bit is needed.
	void consume(uint32 n, uint32 avail, uint32 next) {
		if (n <= avail) {
			_bits >>= n;
			return;
		}
		_checksum ^= next;
		_iBuf -= 4;
		const uint32 j = n - avail;
		_bits = (next >> j) | (1u << (32 - j));
	}

	// The step of form `f`, its size and field read.
	void run(const Form &f, uint16 size, uint16 field) {
		if (f.kind == FORM_LITERALS) {
			literals(f.fieldBits, f.extra, field);
		} else {
			_copySize = size;
			copyBytes(f.fieldBits, field);
		}
	}

	// One decision read bit by bit: the code until it names a form, then
	// the form's size and field.
	void decideBitByBit() {
		uint32 code = 0;
		for (uint32 bits = 1;; ++bits) {
			code = (code << 1) | (nextChunk() ? 1 : 0);
			const int form = formOf(code, bits);
			if (form >= 0) {
				const Form &f = kForms[form];
				const uint16 size = f.sizeBits ? readBits(f.sizeBits) : f.size;
				run(f, size, readBits(f.fieldBits));
				return;
			}
		}
	}

	// The decision of form I, whose header lies whole in `window`, first bit
	// lowest: the same bits as bit by bit, taken at once.
	template <int I> void decideAt(uint32 window, uint32 avail, uint32 next) {
		constexpr Form f = kForms[I];
		consume(headerBits(f), avail, next);
		const uint16 size =
		    f.sizeBits ? (uint16)reversed((window >> f.codeBits) & ((1u << f.sizeBits) - 1), f.sizeBits) : f.size;
		const uint16 field =
		    (uint16)reversed((window >> (f.codeBits + f.sizeBits)) & ((1u << f.fieldBits) - 1), f.fieldBits);
		run(f, size, field);
	}

	// The form of the header in `window` found bit by bit through the
	// table's codes: Code holds the Bits code bits read so far; a code that
	// names a form decodes it, any other tests the next bit.
	template <uint32 Code, uint32 Bits> void decideByCode(uint32 window, uint32 avail, uint32 next) {
		constexpr int form = formOf(Code, Bits);
		if constexpr (form >= 0) {
			decideAt<form>(window, avail, next);
		} else if constexpr (Bits < kLongestCode) {
			if ((window >> Bits) & 1) {
				decideByCode<Code * 2 + 1, Bits + 1>(window, avail, next);
			} else {
				decideByCode<Code * 2, Bits + 1>(window, avail, next);
			}
		}
	}

	// One decision: which form comes next, with its count or offset.
	void decide() {
		// When the longest header is at hand, in the buffer or in the buffer
		// and the next word, the header is decoded at once. Nothing is
		// written while a header is read, so looking at the next word early
		// sees what loading it later would.
		const uint32 avail = _bits > 1 ? 31 - __builtin_clz(_bits) : 0;
		uint64_t window = _bits & ((1u << avail) - 1);
		uint32 next = 0;
		uint32 windowBits = avail;
		if (avail < kLongestHeader && _iBuf >= _startBuf) {
			next = READ_BE_UINT32(_iBuf);
			window |= (uint64_t)next << avail;
			windowBits += 32;
		}
		if (windowBits >= kLongestHeader) {
			const uint32 w = (uint32)window;
			decideByCode<0, 0>(w, avail, next);
			return;
		}
		decideBitByBit();
	}
};

bool Bank::unpackEntry() {
	Decoder d;
	d._copySize = 0;
	d._startBuf = _startBuf;
	d._iBuf = _iBuf;
	d._failure = 0;
	const uint32 size = READ_BE_UINT32(d._iBuf);
	d._iBuf -= 4;
	d._oBuf = d._startBuf + size - 1;
	d._outEnd = d._oBuf;
	d._bytesLeft = (int32)size;
	const uint32 check = READ_BE_UINT32(d._iBuf);
	d._iBuf -= 4;
	const uint32 w0 = READ_BE_UINT32(d._iBuf);
	d._iBuf -= 4;
	d._checksum = check ^ w0;
	d._bits = w0;
	do {
		d.decide();
	} while (d._bytesLeft > 0 && !d._failure);
	_copySize = d._copySize;
	_checksum = d._checksum;
	_bits = d._bits;
	_bytesLeft = d._bytesLeft;
	_iBuf = d._iBuf;
	_oBuf = d._oBuf;
	_outEnd = d._outEnd;
	if (d._failure) {
		fail(d._failure);
		return false;
	}
	if (_checksum != 0) {
		fail("check word mismatch");
		return false;
	}
	return true;
}

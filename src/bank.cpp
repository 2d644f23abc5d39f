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

	// Literal run: a count of bitCount bits, then count + extra + 1 bytes.
	void decUnk1(uint8 bitCount, uint8 extra) {
		literals(bitCount, extra, readBits(bitCount));
	}

	void literals(uint8 bitCount, uint8 extra, uint16 n) {
		const uint16 count = (uint16)(n + extra + 1);
		if (g_debugMask & DEBUG_RESOURCE) {
			debug(DEBUG_RESOURCE, "Bank::decUnk1(%d, %d) count=%d", bitCount, extra, count);
		}
		_bytesLeft -= count;
		if (_failure) {
			return;
		}
		for (uint16 i = 0; i < count; ++i) {
			if (!(_oBuf >= _iBuf && _oBuf >= _startBuf)) {
				fail("output position crossed the input (_oBuf >= _iBuf && _oBuf >= _startBuf)");
				return;
			}
			uint8 b;
			if (_bits >= 0x100) {
				// Eight data bits lie below the marker: no word is loaded.
				b = kReverse.v[_bits & 0xFF];
				_bits >>= 8;
			} else {
				b = (uint8)readBits(8);
				if (_failure) {
					return;
				}
			}
			*_oBuf = b;
			--_oBuf;
		}
	}

	// Copy: an offset of bitCount bits, then _copySize + 1 bytes from the
	// output already written, byte by byte (offset 1 repeats a byte).
	void decUnk2(uint8 bitCount) {
		copyBytes(bitCount, readBits(bitCount));
	}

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

	// One decision: which form comes next, with its count or offset.
	void decide() {
		// The longest header (selector, length and offset of the long copy)
		// is 23 bits. When they are at hand, in the buffer or in the buffer
		// and the next word, the header is decoded at once. Nothing is
		// written while a header is read, so looking at the next word early
		// sees what loading it later would.
		const uint32 avail = _bits > 1 ? 31 - __builtin_clz(_bits) : 0;
		uint64_t window = _bits & ((1u << avail) - 1);
		uint32 next = 0;
		uint32 windowBits = avail;
		if (avail < 23 && _iBuf >= _startBuf) {
			next = READ_BE_UINT32(_iBuf);
			window |= (uint64_t)next << avail;
			windowBits += 32;
		}
		if (windowBits >= 23) {
			const uint32 w = (uint32)window;
			if (!(w & 1)) {
				_copySize = 1;
				if (!(w & 2)) {
					consume(5, avail, next);
					literals(3, 0, (uint16)reversed((w >> 2) & 7, 3));
				} else {
					consume(10, avail, next);
					copyBytes(8, (uint16)reversed((w >> 2) & 0xFF, 8));
				}
				return;
			}
			switch (reversed((w >> 1) & 3, 2)) {
				case 0:
					consume(12, avail, next);
					_copySize = 2;
					copyBytes(9, (uint16)reversed((w >> 3) & 0x1FF, 9));
					break;
				case 1:
					consume(13, avail, next);
					_copySize = 3;
					copyBytes(10, (uint16)reversed((w >> 3) & 0x3FF, 10));
					break;
				case 2:
					consume(23, avail, next);
					_copySize = (uint16)reversed((w >> 3) & 0xFF, 8);
					copyBytes(12, (uint16)reversed((w >> 11) & 0xFFF, 12));
					break;
				default:
					consume(11, avail, next);
					literals(8, 8, (uint16)reversed((w >> 3) & 0xFF, 8));
					break;
			}
			return;
		}
		if (!nextChunk()) {
			if (!nextChunk()) {
				_copySize = 1;
				decUnk1(3, 0);
			} else {
				_copySize = 1;
				decUnk2(8);
			}
		} else {
			const uint16 c = readBits(2);
			if (c == 3) {
				decUnk1(8, 8);
			} else if (c < 2) {
				_copySize = (uint16)(c + 2);
				decUnk2((uint8)(c + 9));
			} else {
				_copySize = readBits(8);
				decUnk2(12);
			}
		}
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

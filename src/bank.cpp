#include "bank.h"

#include "file.h"
#include "resource.h"
#include "util.h"

#include <stdio.h>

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

bool Bank::unpackEntry() {
	_copySize = 0;
	const uint32 size = READ_BE_UINT32(_iBuf);
	_iBuf -= 4;
	_oBuf = _startBuf + size - 1;
	_outEnd = _oBuf;
	_bytesLeft = (int32)size;
	const uint32 check = READ_BE_UINT32(_iBuf);
	_iBuf -= 4;
	const uint32 w0 = READ_BE_UINT32(_iBuf);
	_iBuf -= 4;
	_checksum = check ^ w0;
	_bits = w0;
	do {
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
				_copySize = c + 2;
				decUnk2(c + 9);
			} else {
				_copySize = readBits(8);
				decUnk2(12);
			}
		}
	} while (_bytesLeft > 0 && !_failure);
	if (_failure) {
		return false;
	}
	if (_checksum != 0) {
		fail("check word mismatch");
		return false;
	}
	return true;
}

void Bank::decUnk1(uint8 bitCount, uint8 extra) {
	const uint16 count = (uint16)(readBits(bitCount) + extra + 1);
	if (g_debugMask & DEBUG_RESOURCE) {
		debug(DEBUG_RESOURCE, "Bank::decUnk1(%d, %d) count=%d", bitCount, extra, count);
	}
	_bytesLeft -= count;
	for (uint16 i = 0; i < count && !_failure; ++i) {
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

void Bank::decUnk2(uint8 bitCount) {
	const uint16 offset = readBits(bitCount);
	const uint16 count = (uint16)(_copySize + 1);
	if (g_debugMask & DEBUG_RESOURCE) {
		debug(DEBUG_RESOURCE, "Bank::decUnk2(%d) i=%d count=%d", bitCount, offset, count);
	}
	_bytesLeft -= count;
	if (_failure) {
		return;
	}
	// The source must be a byte already written (or the byte itself); the
	// distance to the top only grows as the copy goes down, so the first
	// byte decides.
	if ((uint32)(_outEnd - _oBuf) < offset) {
		fail("copy source beyond the bytes already written");
		return;
	}
	// No bits are taken during a copy, so the input position stays put: if
	// the last byte passes the per-byte check, every byte does.
	if (_oBuf - _startBuf >= (ptrdiff_t)count - 1 && _oBuf - (count - 1) >= _iBuf) {
		uint8 *dst = _oBuf;
		const uint8 *src = _oBuf + offset;
		for (uint16 i = 0; i < count; ++i) {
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

bool Bank::shiftBit(bool carryIn) {
	const bool b = (_bits & 1) != 0;
	_bits >>= 1;
	if (carryIn) {
		_bits |= 0x80000000;
	}
	return b;
}

bool Bank::nextChunk() {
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
// marker, then one bit through nextChunk, which loads the next word. The value
// and the moments at which words are loaded and checked are those of taking
// the bits one at a time.
uint16 Bank::readBits(uint8 bitCount) {
	uint32 value = 0;
	uint32 remaining = bitCount;
	for (;;) {
		if (_bits > 1) {
			const uint32 avail = 31 - __builtin_clz(_bits);
			const uint32 take = avail < remaining ? avail : remaining;
			const uint32 v = _bits & ((1u << take) - 1);
			_bits >>= take;
			const uint32 rev = ((uint32)kReverse.v[v & 0xFF] << 8) | kReverse.v[(v >> 8) & 0xFF];
			value = (value << take) | (rev >> (16 - take));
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

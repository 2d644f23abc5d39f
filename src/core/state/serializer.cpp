// SPDX-License-Identifier: MIT
#include "serializer.h"

#include <string.h>

#include "file.h"
#include "util.h"

Serializer::Serializer(File *stream, Mode mode, uint8 *ptrBlock, uint16 saveVer)
    : _file(stream), _mode(mode), _ptrBlock(ptrBlock), _saveVer(saveVer), _bytesCount(0), _buf(0), _bufSize(0),
      _bufPos(0), _bufError(false) {}

Serializer::Serializer(uint8 *buf, uint32 bufSize, Mode mode, uint8 *ptrBlock, uint16 saveVer)
    : _file(0), _mode(mode), _ptrBlock(ptrBlock), _saveVer(saveVer), _bytesCount(0), _buf(buf), _bufSize(bufSize),
      _bufPos(0), _bufError(false) {}

void Serializer::saveOrLoadEntries(Entry *entry) {
	debug(DEBUG_SERIALIZER, "Serializer::saveOrLoadEntries() _mode=%d", _mode);
	_bytesCount = 0;
	switch (_mode) {
		case SM_SAVE:
			saveEntries(entry);
			break;
		case SM_LOAD:
			loadEntries(entry);
			break;
	}
	debug(DEBUG_SERIALIZER, "Serializer::saveOrLoadEntries() _bytesCount=%d", _bytesCount);
}

void Serializer::writeBytes(const void *p, uint32 len) {
	if (_file) {
		_file->write(p, len);
		return;
	}
	if (len > _bufSize - _bufPos) {
		_bufError = true;
		return;
	}
	memcpy(_buf + _bufPos, p, len);
	_bufPos += len;
}

void Serializer::readBytes(void *p, uint32 len) {
	if (_file) {
		_file->read(p, len);
		return;
	}
	if (len > _bufSize - _bufPos) {
		_bufError = true;
		memset(p, 0, len);
		_bufPos = _bufSize;
		return;
	}
	memcpy(p, _buf + _bufPos, len);
	_bufPos += len;
}

// Pointers are kept as their distance from the base, wrapped to 32 bits; a
// null pointer is kept as 0, so that it gives the same bytes wherever the base
// lies (a load takes 0 back as the base itself, and the modules that own such
// fields do not use them).
// Reading sign-extends the distance, so that a pointer a little below the
// base (a distance of 0xFFFFFFF0) comes back where it was on a 64-bit host
// too. The address arithmetic is done on integers: the result may lie
// anywhere, and the module that owns the field decides whether to use it.
static uint32 ptrDistance(const uint8 *base, const uint8 *p) {
	if (!p) {
		return 0;
	}
	return (uint32)((uintptr_t)p - (uintptr_t)base);
}

static uint8 *ptrFromDistance(uint8 *base, uint32 dist) {
	return (uint8 *)((uintptr_t)base + (uintptr_t)(intptr_t)(int32)dist);
}

void Serializer::saveEntries(Entry *entry) {
	debug(DEBUG_SERIALIZER, "Serializer::saveEntries()");
	for (; entry->type != SET_END; ++entry) {
		if (entry->maxVer != CUR_VER) {
			continue;
		}
		switch (entry->type) {
			case SET_INT:
				saveInt(entry->size, entry->data);
				_bytesCount += entry->size;
				break;
			case SET_ARRAY:
				if (entry->size == 1) {
					writeBytes(entry->data, entry->n);
					_bytesCount += entry->n;
				} else {
					uint8 *p = (uint8 *)entry->data;
					for (uint16 i = 0; i < entry->n; ++i) {
						saveInt(entry->size, p);
						p += entry->size;
						_bytesCount += entry->size;
					}
				}
				break;
			case SET_PTR: {
				uint8 buf[4];
				WRITE_BE_UINT32(buf, ptrDistance(_ptrBlock, *(uint8 **)entry->data));
				writeBytes(buf, 4);
				_bytesCount += 4;
				break;
			}
			case SET_END:
				break;
		}
	}
}

void Serializer::loadEntries(Entry *entry) {
	debug(DEBUG_SERIALIZER, "Serializer::loadEntries()");
	for (; entry->type != SET_END; ++entry) {
		if (_saveVer < entry->minVer || _saveVer > entry->maxVer) {
			continue;
		}
		switch (entry->type) {
			case SET_INT:
				loadInt(entry->size, entry->data);
				_bytesCount += entry->size;
				break;
			case SET_ARRAY:
				if (entry->size == 1) {
					readBytes(entry->data, entry->n);
					_bytesCount += entry->n;
				} else {
					uint8 *p = (uint8 *)entry->data;
					for (uint16 i = 0; i < entry->n; ++i) {
						loadInt(entry->size, p);
						p += entry->size;
						_bytesCount += entry->size;
					}
				}
				break;
			case SET_PTR: {
				uint8 buf[4];
				readBytes(buf, 4);
				*(uint8 **)entry->data = ptrFromDistance(_ptrBlock, READ_BE_UINT32(buf));
				_bytesCount += 4;
				break;
			}
			case SET_END:
				break;
		}
	}
}

// The field behind p has exactly es bytes; it is accessed with its own type so
// that the bytes in the file are big-endian whatever the host's order.
void Serializer::saveInt(uint8 es, void *p) {
	uint8 buf[4];
	switch (es) {
		case 1:
			buf[0] = *(uint8 *)p;
			break;
		case 2:
			WRITE_BE_UINT16(buf, *(uint16 *)p);
			break;
		case 4:
			WRITE_BE_UINT32(buf, *(uint32 *)p);
			break;
		default:
			ORV_ASSERT(es == 1 || es == 2 || es == 4);
	}
	writeBytes(buf, es);
}

void Serializer::loadInt(uint8 es, void *p) {
	uint8 buf[4];
	switch (es) {
		case 1:
			readBytes(buf, 1);
			*(uint8 *)p = buf[0];
			break;
		case 2:
			readBytes(buf, 2);
			*(uint16 *)p = READ_BE_UINT16(buf);
			break;
		case 4:
			readBytes(buf, 4);
			*(uint32 *)p = READ_BE_UINT32(buf);
			break;
		default:
			ORV_ASSERT(es == 1 || es == 2 || es == 4);
	}
}

/*
 * Stores the stream, direction, block pointer and state version that one save or load works with,
 * and starts its byte count at 0.
 */
#include "serializer.h"

// Filled in by the save-state work.
Serializer::Serializer(File *stream, Mode mode, uint8 *ptrBlock, uint16 saveVer)
	: _file(stream), _mode(mode), _ptrBlock(ptrBlock), _saveVer(saveVer), _bytesCount(0) {}
void Serializer::saveOrLoadEntries(Entry *entry) {}
void Serializer::saveEntries(Entry *entry) {}
void Serializer::loadEntries(Entry *entry) {}
void Serializer::saveInt(uint8 es, void *p) {}
void Serializer::loadInt(uint8 es, void *p) {}

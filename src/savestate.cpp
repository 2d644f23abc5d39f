// The state-file sections of every module, kept together so that the whole
// layout of a state file is written down in one place. The sections follow
// each other in this order, each without a length or separator:
//   Logic 1408 bytes, Resource 99, Video 128003, SfxPlayer 6, Mixer 80.
// statecheck.h names the offsets that the load check reads.
#include <string.h>

#include "logic.h"
#include "mixer.h"
#include "resource.h"
#include "serializer.h"
#include "sfxplayer.h"
#include "systemstub.h"
#include "video.h"

// True when a load reads the entries of a section whose entries have the
// given first version (every entry list here ends at CUR_VER).
static bool sectionLoaded(const Serializer &ser, uint16 minVer) {
	return ser._mode == Serializer::SM_LOAD && ser._saveVer >= minVer && ser._saveVer <= CUR_VER;
}

void Logic::saveOrLoad(Serializer &ser) {
	// The second entry is a 256-word block laid out as the call stack and the
	// thread tables lie in memory: 64 call-stack words, 128 position words,
	// then the 128 pause bytes read as 64 little-endian words (so each pair of
	// neighbouring bytes is stored swapped). It is assembled explicitly so the
	// file is the same on any host. Only its call-stack words are taken back;
	// the following two entries restore the positions and pause states.
	uint16 block[256];
	memcpy(block, _callStack, sizeof(_callStack));
	for (int i = 0; i < 2 * VM_NUM_THREADS; ++i) {
		block[64 + i] = _threadPos[i / VM_NUM_THREADS][i % VM_NUM_THREADS];
	}
	const uint8 *paused = &_threadPaused[0][0];
	for (int i = 0; i < VM_NUM_THREADS; ++i) {
		block[192 + i] = (uint16)((paused[2 * i + 1] << 8) | paused[2 * i]);
	}
	Serializer::Entry entries[] = {SE_ARRAY(_scriptVars, 0x100, 2, 1), SE_ARRAY(block, 0x100, 2, 1),
	                               SE_ARRAY(&_threadPos[0][0], 0x80, 2, 1), SE_ARRAY(&_threadPaused[0][0], 0x80, 1, 1),
	                               SE_END()};
	ser.saveOrLoadEntries(entries);
	if (sectionLoaded(ser, 1)) {
		memcpy(_callStack, block, sizeof(_callStack));
	}
}

// Size of the loaded entry whose data starts at p, 0 if there is none.
static uint32 loadedSizeAt(const Resource &res, const uint8 *p) {
	if (!p) {
		return 0;
	}
	for (int i = res._numMemList - 1; i >= 0; --i) {
		const MemEntry &me = res._memList[i];
		if (me.state == Resource::STATE_LOADED && me.dataPtr == p) {
			return me.unpackedSize;
		}
	}
	return 0;
}

void Resource::saveOrLoad(Serializer &ser) {
	uint8 loadedList[64];
	memset(loadedList, 0, sizeof(loadedList));
	if (ser._mode == Serializer::SM_SAVE) {
		buildLoadedList(loadedList);
	}
	Serializer::Entry entries[] = {
	    SE_ARRAY(loadedList, 64, 1, 1), SE_INT(&_currentPartId, 2, 1), SE_PTR(&_scriptMark, 1),
	    SE_PTR(&_scriptFree, 1),        SE_PTR(&_scriptEnd, 1),        SE_PTR(&_bitmapArea, 1),
	    SE_INT(&_useShapes2, 1, 1),     SE_PTR(&_partPalettes, 1),     SE_PTR(&_partBytecode, 1),
	    SE_PTR(&_partShapes, 1),        SE_PTR(&_partShapes2, 1),      SE_END()};
	ser.saveOrLoadEntries(entries);
	if (!sectionLoaded(ser, 1)) {
		return;
	}
	// A part change still pending (the code-entry key of this frame) is not
	// part of the state and stays pending. restoreLoadedList drops every
	// entry's loaded state before it reads the listed ones back: entries
	// loaded since the save would otherwise stay marked loaded at offsets
	// that now hold other data.
	restoreLoadedList(loadedList);
	// A part without a second shape entry keeps a stale pointer that is
	// never used; one that does not even point into the block is cleared.
	if ((uintptr_t)_partShapes2 < (uintptr_t)_memBlock ||
	    (uintptr_t)_partShapes2 >= (uintptr_t)_memBlock + MEM_BLOCK_SIZE) {
		_partShapes2 = 0;
	}
	_partPalettesSize = loadedSizeAt(*this, _partPalettes);
	_partBytecodeSize = loadedSizeAt(*this, _partBytecode);
	_partShapesSize = loadedSizeAt(*this, _partShapes);
	_partShapes2Size = loadedSizeAt(*this, _partShapes2);
}

static uint8 pageIndex(uint8 *const pages[4], const uint8 *p) {
	for (uint8 i = 0; i < 4; ++i) {
		if (pages[i] == p) {
			return i;
		}
	}
	return 0;
}

void Video::saveOrLoad(Serializer &ser) {
	// Page roles: bits 4-5 the page of _pagePtr1, bits 2-3 of _pagePtr2,
	// bits 0-1 of _pagePtr3.
	uint8 mask = 0;
	if (ser._mode == Serializer::SM_SAVE) {
		mask = (uint8)((pageIndex(_pages, _pagePtr1) << 4) | (pageIndex(_pages, _pagePtr2) << 2) |
		               pageIndex(_pages, _pagePtr3));
	}
	Serializer::Entry entries[] = {SE_INT(&_currentPalette, 1, 1),
	                               SE_INT(&_pendingPalette, 1, 1),
	                               SE_INT(&mask, 1, 1),
	                               SE_ARRAY(_pages[0], VID_PAGE_SIZE, 1, 1),
	                               SE_ARRAY(_pages[1], VID_PAGE_SIZE, 1, 1),
	                               SE_ARRAY(_pages[2], VID_PAGE_SIZE, 1, 1),
	                               SE_ARRAY(_pages[3], VID_PAGE_SIZE, 1, 1),
	                               SE_END()};
	ser.saveOrLoadEntries(entries);
	if (sectionLoaded(ser, 1)) {
		_pagePtr1 = _pages[(mask >> 4) & 3];
		_pagePtr2 = _pages[(mask >> 2) & 3];
		_pagePtr3 = _pages[mask & 3];
		applyPalette(_currentPalette);
	}
}

void SfxPlayer::saveOrLoad(Serializer &ser) {
	// Only the low byte of the row delay is kept: 300 ms comes back as 44.
	uint8 delay;
	{
		MutexStack lock(_system, _mutex);
		delay = (uint8)_delay;
		Serializer::Entry entries[] = {SE_INT(&delay, 1, 2), SE_INT(&_resNum, 2, 2), SE_INT(&_sfxMod.curPos, 2, 2),
		                               SE_INT(&_sfxMod.curOrder, 1, 2), SE_END()};
		ser.saveOrLoadEntries(entries);
		if (sectionLoaded(ser, 2)) {
			_delay = delay;
		}
	}
	if (!sectionLoaded(ser, 2) || _resNum == 0) {
		return;
	}
	// Restart the saved module at the first row of the saved order, at the
	// saved tempo. A module that is not loaded cannot be restarted; the
	// player then stays idle.
	const uint16 resNum = _resNum;
	if (resNum >= _resource->_numMemList || _resource->_memList[resNum].state != Resource::STATE_LOADED ||
	    _resource->_memList[resNum].type != Resource::TYPE_MODULE) {
		MutexStack lock(_system, _mutex);
		_resNum = 0;
		return;
	}
	const uint16 keptDelay = _delay;
	loadSfxModule(resNum, 0, _sfxMod.curOrder);
	{
		MutexStack lock(_system, _mutex);
		// A saved delay of 0 (256 ms wrapped) would make a timer that never
		// waits; the module's own tempo is kept instead.
		if (keptDelay != 0) {
			_delay = keptDelay;
		}
	}
	start();
}

void Mixer::saveOrLoad(Serializer &ser) {
	MutexStack lock(_system, _mutex);
	for (int i = 0; i < NUM_CHANNELS; ++i) {
		MixerChannel *ch = &_channels[i];
		Serializer::Entry entries[] = {
		    SE_INT(&ch->active, 1, 2),        SE_INT(&ch->volume, 1, 2),        SE_INT(&ch->chunkPos, 4, 2),
		    SE_INT(&ch->chunkInc, 4, 2),      SE_PTR(&ch->chunk.data, 2),       SE_INT(&ch->chunk.len, 2, 2),
		    SE_INT(&ch->chunk.loopPos, 2, 2), SE_INT(&ch->chunk.loopLen, 2, 2), SE_END()};
		ser.saveOrLoadEntries(entries);
		// An idle channel's pointer is never read; it comes back null rather
		// than as whatever address its saved distance names.
		if (sectionLoaded(ser, 2) && !ch->active) {
			ch->chunk.data = 0;
		}
	}
}

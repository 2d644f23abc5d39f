// SPDX-License-Identifier: MIT
// What each module does around its state-file section: what it assembles
// before a save and what it rebuilds after a load. The entry lists
// themselves are in statelayout.h, shared with the load check's shadows.
// The sections follow each other in this order, each without a length or
// separator: Logic 1408 bytes, Resource 99, Video 128003, SfxPlayer 6,
// Mixer 80.
#include <string.h>

#include "logic.h"
#include "mixer.h"
#include "resource.h"
#include "serializer.h"
#include "sfxplayer.h"
#include "statelayout.h"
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
	// The variables go through a copy taken with the machine's own atomic
	// loads (the list's first entry is pointed at it): the music timer may
	// store the mark while a state is saved.
	int16 vars[VM_NUM_VARIABLES];
	for (int i = 0; i < VM_NUM_VARIABLES; ++i) {
		vars[i] = var((uint8)i);
	}
	EntryList<5> list = logicEntries(*this, block);
	list.e[0].data = vars;
	ser.saveOrLoadEntries(list.e);
	if (sectionLoaded(ser, 1)) {
		for (int i = 0; i < VM_NUM_VARIABLES; ++i) {
			setVar((uint8)i, vars[i]);
		}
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
	uint8 loadedList[Resource::LOADED_LIST_SIZE];
	memset(loadedList, 0, sizeof(loadedList));
	if (ser._mode == Serializer::SM_SAVE) {
		buildLoadedList(loadedList);
	}
	EntryList<12> list = resourceEntries(*this, loadedList);
	ser.saveOrLoadEntries(list.e);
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
	// never used, or a null one, which was saved as 0 and so reads back as
	// the block start; that one and one that does not even point into the
	// block are cleared.
	const uint16 partIndex = (uint16)(_currentPartId - PART_FIRST);
	const bool noShapes2 = partIndex >= NUM_PARTS || partTable[partIndex][3] == 0;
	if ((noShapes2 && _partShapes2 == _memBlock) || (uintptr_t)_partShapes2 < (uintptr_t)_memBlock ||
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
	uint8 mask = 0;
	if (ser._mode == Serializer::SM_SAVE) {
		mask = (uint8)((pageIndex(_pages, _pagePtr1) << 4) | (pageIndex(_pages, _pagePtr2) << 2) |
		               pageIndex(_pages, _pagePtr3));
	}
	EntryList<8> list = videoEntries(*this, &mask);
	ser.saveOrLoadEntries(list.e);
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
		EntryList<5> list = sfxEntries(*this, &delay);
		ser.saveOrLoadEntries(list.e);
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
		EntryList<9> list = mixerChannelEntries(*ch);
		ser.saveOrLoadEntries(list.e);
		// An idle channel's pointer is never read, but it is kept as read
		// when it lies in the memory block (a channel that has played and
		// stopped), so that saving again gives the same bytes. A distance of
		// 0 (a channel that never played: a sample starts after its header,
		// never at the block start) or one outside the block comes back null.
		if (sectionLoaded(ser, 2) && !ch->active) {
			const uintptr_t distance = (uintptr_t)ch->chunk.data - (uintptr_t)ser._ptrBlock;
			if (distance == 0 || distance >= Resource::MEM_BLOCK_SIZE) {
				ch->chunk.data = 0;
			}
		}
	}
}

void saveOrLoadShadow(Serializer &ser, StateShadow &sh) {
	EntryList<5> logic = logicEntries(sh.logic, sh.logic.callBlock);
	ser.saveOrLoadEntries(logic.e);
	EntryList<12> res = resourceEntries(sh.resource, sh.resource.loadedList);
	ser.saveOrLoadEntries(res.e);
	EntryList<8> video = videoEntries(sh.video, &sh.video.pageMask);
	ser.saveOrLoadEntries(video.e);
	EntryList<5> sfx = sfxEntries(sh.sfx, &sh.sfx.delay);
	ser.saveOrLoadEntries(sfx.e);
	for (int i = 0; i < NUM_CHANNELS; ++i) {
		EntryList<9> ch = mixerChannelEntries(sh.mixer._channels[i]);
		ser.saveOrLoadEntries(ch.e);
	}
}

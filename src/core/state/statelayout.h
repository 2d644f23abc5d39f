// SPDX-License-Identifier: MIT
// The entry list of every state-file section, written once and bound either
// to the module that owns the fields or to a shadow copy of them. Saving and
// loading go through the module bindings; the load check reads a state image
// into the shadows through the very same lists, so it sees every field under
// its name wherever the list puts it in the file.
//
// The sections follow the 40-byte header in this order, each without a
// length or separator: Logic, Resource, Video, SfxPlayer, Mixer. Entries
// given version 2 are missing from version 1 files.
#ifndef ORV_STATELAYOUT_H
#define ORV_STATELAYOUT_H

#include "logic.h"
#include "mixer.h"
#include "resource.h"
#include "serializer.h"
#include "video.h"

// A section's entry list, SE_END included, as a value that can be copied.
template <int N> struct EntryList { Serializer::Entry e[N]; };

// Logic: the script variables, the call-stack block (laid out by
// Logic::saveOrLoad), the thread positions (row 0 current, row 1 requested)
// and the pause bytes in the same rows.
template <class L> EntryList<5> logicEntries(L &l, uint16 *callBlock) {
	EntryList<5> r = {{SE_ARRAY(l._scriptVars, 0x100, 2, 1), SE_ARRAY(callBlock, 0x100, 2, 1),
	                   SE_ARRAY(&l._threadPos[0][0], 0x80, 2, 1), SE_ARRAY(&l._threadPaused[0][0], 0x80, 1, 1),
	                   SE_END()}};
	return r;
}

// Resource: the list of loaded entries (built at save time), the part, the
// script-area marks and the part's data pointers.
template <class R> EntryList<12> resourceEntries(R &r, uint8 *loadedList) {
	EntryList<12> l = {{SE_ARRAY(loadedList, Resource::LOADED_LIST_SIZE, 1, 1), SE_INT(&r._currentPartId, 2, 1),
	                    SE_PTR(&r._scriptMark, 1), SE_PTR(&r._scriptFree, 1), SE_PTR(&r._scriptEnd, 1),
	                    SE_PTR(&r._bitmapArea, 1), SE_INT(&r._useShapes2, 1, 1), SE_PTR(&r._partPalettes, 1),
	                    SE_PTR(&r._partBytecode, 1), SE_PTR(&r._partShapes, 1), SE_PTR(&r._partShapes2, 1), SE_END()}};
	return l;
}

// Video: the palettes, the page roles packed into one byte (bits 4-5 the
// page of _pagePtr1, bits 2-3 of _pagePtr2, bits 0-1 of _pagePtr3), then the
// four pages.
template <class V> EntryList<8> videoEntries(V &v, uint8 *pageMask) {
	EntryList<8> r = {{SE_INT(&v._currentPalette, 1, 1), SE_INT(&v._pendingPalette, 1, 1), SE_INT(pageMask, 1, 1),
	                   SE_ARRAY(v._pages[0], Video::VID_PAGE_SIZE, 1, 1),
	                   SE_ARRAY(v._pages[1], Video::VID_PAGE_SIZE, 1, 1),
	                   SE_ARRAY(v._pages[2], Video::VID_PAGE_SIZE, 1, 1),
	                   SE_ARRAY(v._pages[3], Video::VID_PAGE_SIZE, 1, 1), SE_END()}};
	return r;
}

// SfxPlayer: the low byte of the row delay, the module and where it plays.
template <class S> EntryList<5> sfxEntries(S &s, uint8 *delay) {
	EntryList<5> r = {{SE_INT(delay, 1, 2), SE_INT(&s._resNum, 2, 2), SE_INT(&s._sfxMod.curPos, 2, 2),
	                   SE_INT(&s._sfxMod.curOrder, 1, 2), SE_END()}};
	return r;
}

// Mixer: one list per channel, the channels in order.
inline EntryList<9> mixerChannelEntries(MixerChannel &ch) {
	EntryList<9> r = {{SE_INT(&ch.active, 1, 2), SE_INT(&ch.volume, 1, 2), SE_INT(&ch.chunkPos, 4, 2),
	                   SE_INT(&ch.chunkInc, 4, 2), SE_PTR(&ch.chunk.data, 2), SE_INT(&ch.chunk.len, 2, 2),
	                   SE_INT(&ch.chunk.loopPos, 2, 2), SE_INT(&ch.chunk.loopLen, 2, 2), SE_END()}};
	return r;
}

// Shadow copies of the sections, with the modules' field names. Pointers are
// read against a null base: a shadow pointer holds the distance the file
// stores (see shadowDistance).
struct LogicShadow {
	int16 _scriptVars[VM_NUM_VARIABLES];
	uint16 callBlock[256];
	uint16 _threadPos[2][VM_NUM_THREADS];
	uint8 _threadPaused[2][VM_NUM_THREADS];
};

struct ResourceShadow {
	uint8 loadedList[Resource::LOADED_LIST_SIZE];
	uint16 _currentPartId;
	uint8 *_scriptMark;
	uint8 *_scriptFree;
	uint8 *_scriptEnd;
	uint8 *_bitmapArea;
	uint8 _useShapes2;
	uint8 *_partPalettes;
	uint8 *_partBytecode;
	uint8 *_partShapes;
	uint8 *_partShapes2;
};

struct VideoShadow {
	uint8 _currentPalette;
	uint8 _pendingPalette;
	uint8 pageMask;
	// Where the four pages are read to or written from; the caller points
	// them at its own buffers (one scratch page may serve all four on read).
	uint8 *_pages[4];
};

struct SfxShadow {
	uint8 delay;
	uint16 _resNum;
	struct {
		uint16 curPos;
		uint8 curOrder;
	} _sfxMod;
};

struct MixerShadow {
	MixerChannel _channels[NUM_CHANNELS];
};

struct StateShadow {
	uint16 version; // from the header; sfx and mixer are zero for version 1
	LogicShadow logic;
	ResourceShadow resource;
	VideoShadow video;
	SfxShadow sfx;
	MixerShadow mixer;
};

// Moves the five sections of one state through the shadow lists, in file
// order. The serializer's version decides which entries are present.
void saveOrLoadShadow(Serializer &ser, StateShadow &sh);

// The distance a shadow pointer stands for, and the shadow pointer for one.
inline uint32 shadowDistance(const uint8 *p) {
	return (uint32)(uintptr_t)p;
}

inline uint8 *shadowPointer(uint32 dist) {
	return (uint8 *)(uintptr_t)(intptr_t)(int32)dist;
}

#endif

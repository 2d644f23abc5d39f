// SPDX-License-Identifier: MIT
// Snapshots: the running state of every module copied as it lies in memory,
// for the frontend's rewind. A snapshot never leaves the process, so
// pointers are kept as they are (the memory block and the pages do not
// move during a run) and fields keep the host's byte order.
//
// Layout: the fixed fields (SnapshotFields), then the memory block, then
// the four pages.
#include <stddef.h>
#include <string.h>

#include "game.h"
#include "systemstub.h"

namespace {

struct SnapshotFields {
	// Logic, between two frames (no slice runs, the call stack is empty).
	int16 scriptVars[VM_NUM_VARIABLES];
	uint16 callStack[64];
	uint16 threadPos[2][VM_NUM_THREADS];
	uint8 threadPaused[2][VM_NUM_THREADS];
	uint8 fastMode;
	int32 sinceLastFrameMs; // the clock minus the end of the last frame wait
	// Resource: which entries are loaded where, the part and its pointers.
	MemEntry memList[Resource::MAX_MEM_LIST];
	uint16 currentPartId;
	uint16 requestedPartId;
	uint8 *scriptMark;
	uint8 *scriptFree;
	uint8 *scriptEnd;
	uint8 *bitmapArea;
	uint8 useShapes2;
	uint8 *partPalettes;
	uint8 *partBytecode;
	uint8 *partShapes;
	uint8 *partShapes2;
	uint32 partPalettesSize;
	uint32 partBytecodeSize;
	uint32 partShapesSize;
	uint32 partShapes2Size;
	// Video: the palettes and the pages' roles (indices into _pages).
	uint8 pendingPalette;
	uint8 currentPalette;
	uint8 page1, page2, page3;
	// SfxPlayer: the whole player, and whether its row timer ran.
	uint16 delay;
	uint16 resNum;
	SfxModule sfxMod;
	uint16 moduleNum;
	uint8 firstOrder;
	uint8 rowTimer;
	int32 untilRowMs; // until the next row was due
	// Mixer.
	MixerChannel channels[NUM_CHANNELS];
};

// Calls f(kept, field) for each of the Resource's scalar fields, the
// snapshot's copy first: one list for saving and loading.
template <class F> void resourceFields(SnapshotFields &s, Resource &r, F f) {
	f(s.currentPartId, r._currentPartId);
	f(s.requestedPartId, r._requestedPartId);
	f(s.scriptMark, r._scriptMark);
	f(s.scriptFree, r._scriptFree);
	f(s.scriptEnd, r._scriptEnd);
	f(s.bitmapArea, r._bitmapArea);
	f(s.useShapes2, r._useShapes2);
	f(s.partPalettes, r._partPalettes);
	f(s.partBytecode, r._partBytecode);
	f(s.partShapes, r._partShapes);
	f(s.partShapes2, r._partShapes2);
	f(s.partPalettesSize, r._partPalettesSize);
	f(s.partBytecodeSize, r._partBytecodeSize);
	f(s.partShapesSize, r._partShapesSize);
	f(s.partShapes2Size, r._partShapes2Size);
}

// The same for the music player's (called holding its lock).
template <class F> void sfxFields(SnapshotFields &s, SfxPlayer &p, F f) {
	f(s.delay, p._delay);
	f(s.resNum, p._resNum);
	f(s.sfxMod, p._sfxMod);
	f(s.moduleNum, p._moduleNum);
	f(s.firstOrder, p._firstOrder);
}

uint8 pageIndexOf(const Video &v, const uint8 *p) {
	for (uint8 i = 0; i < 4; ++i) {
		if (v._pages[i] == p) {
			return i;
		}
	}
	return 0;
}

} // namespace

uint32 Game::snapshotBlockOffset() {
	return (uint32)sizeof(SnapshotFields);
}

uint32 Game::snapshotSize() {
	return (uint32)sizeof(SnapshotFields) + Resource::MEM_BLOCK_SIZE + 4 * Video::VID_PAGE_SIZE;
}

void Game::saveSnapshot(uint8 *buf, uint8 parts) {
	SnapshotFields s;
	// Cleared first, so that the padding between fields is the same in
	// every snapshot and shows no difference between two of them. The
	// entry list, most of the fields, goes straight into `buf` whole, its
	// padding as the Resource's: it is neither cleared nor copied here.
	const size_t listFrom = offsetof(SnapshotFields, memList);
	const size_t listEnd = listFrom + sizeof(s.memList);
	memset(&s, 0, listFrom);
	memset((uint8 *)&s + listEnd, 0, sizeof(s) - listEnd);
	const uint32 now = _system->getTimeMs();
	// Read one by one (another thread may set one), eight to a loop step.
#pragma GCC unroll 8
	for (int i = 0; i < VM_NUM_VARIABLES; ++i) {
		s.scriptVars[i] = _logic.var((uint8)i);
	}
	memcpy(s.callStack, _logic._callStack, sizeof(s.callStack));
	memcpy(s.threadPos, _logic._threadPos, sizeof(s.threadPos));
	memcpy(s.threadPaused, _logic._threadPaused, sizeof(s.threadPaused));
	s.fastMode = _logic._fastMode;
	s.sinceLastFrameMs = (int32)(now - g_lastFrameTime);

	memcpy(buf + listFrom, _resource._memList, sizeof(s.memList));
	resourceFields(s, _resource, [](auto &kept, auto &field) { kept = field; });

	s.pendingPalette = _video._pendingPalette;
	s.currentPalette = _video._currentPalette;
	s.page1 = pageIndexOf(_video, _video._pagePtr1);
	s.page2 = pageIndexOf(_video, _video._pagePtr2);
	s.page3 = pageIndexOf(_video, _video._pagePtr3);

	{
		MutexStack lock(_system, _sfxPlayer._mutex);
		sfxFields(s, _sfxPlayer, [](auto &kept, auto &field) { kept = field; });
		s.rowTimer = _sfxPlayer._timerId != 0 && _sfxPlayer._resNum != 0;
		s.untilRowMs = (int32)(_sfxPlayer._rowDueMs - now);
	}
	{
		MutexStack lock(_system, _mixer._mutex);
		memcpy(s.channels, _mixer._channels, sizeof(s.channels));
		memcpy(buf, &s, listFrom);
		memcpy(buf + listEnd, (const uint8 *)&s + listEnd, sizeof(s) - listEnd);
		// The samples the mixer plays lie in the block.
		if (parts & SNAPSHOT_BLOCK) {
			memcpy(buf + sizeof(s), _resource._memBlock, Resource::MEM_BLOCK_SIZE);
		}
	}
	uint8 *pages = buf + sizeof(s) + Resource::MEM_BLOCK_SIZE;
	for (int i = 0; i < 4; ++i) {
		if (parts & (SNAPSHOT_PAGE0 << i)) {
			memcpy(pages + i * Video::VID_PAGE_SIZE, _video._pages[i], Video::VID_PAGE_SIZE);
		}
	}
}

void Game::loadSnapshot(const uint8 *buf, bool sound) {
	SnapshotFields s;
	memcpy(&s, buf, sizeof(s));
	// The row timer goes first, so that no row plays into a half-restored
	// player; the platform waits for a row that is playing now.
	_sfxPlayer.removeRowTimer();
	const uint32 now = _system->getTimeMs();

	for (int i = 0; i < VM_NUM_VARIABLES; ++i) {
		_logic.setVar((uint8)i, s.scriptVars[i]);
	}
	memcpy(_logic._callStack, s.callStack, sizeof(s.callStack));
	memcpy(_logic._threadPos, s.threadPos, sizeof(s.threadPos));
	memcpy(_logic._threadPaused, s.threadPaused, sizeof(s.threadPaused));
	_logic._fastMode = s.fastMode;
	g_lastFrameTime = now - (uint32)s.sinceLastFrameMs;

	memcpy(_resource._memList, s.memList, sizeof(s.memList));
	resourceFields(s, _resource, [](auto &kept, auto &field) { field = kept; });

	const uint8 *pages = buf + sizeof(s) + Resource::MEM_BLOCK_SIZE;
	for (int i = 0; i < 4; ++i) {
		memcpy(_video._pages[i], pages + i * Video::VID_PAGE_SIZE, Video::VID_PAGE_SIZE);
		++_video._pageWrites[i];
	}
	_video._pendingPalette = s.pendingPalette;
	_video._pagePtr1 = _video._pages[s.page1 & 3];
	_video._pagePtr2 = _video._pages[s.page2 & 3];
	_video._pagePtr3 = _video._pages[s.page3 & 3];
	_video.applyPalette(s.currentPalette);

	{
		MutexStack lock(_system, _mixer._mutex);
		memcpy(_resource._memBlock, buf + sizeof(s), Resource::MEM_BLOCK_SIZE);
		++_resource._blockWrites;
		memcpy(_mixer._channels, s.channels, sizeof(s.channels));
		if (!sound) {
			for (int i = 0; i < NUM_CHANNELS; ++i) {
				_mixer._channels[i].active = 0;
			}
		}
	}
	{
		// Added under the lock, as SfxPlayer::start does: a row that comes
		// at once then finds its timer's id in place.
		MutexStack lock(_system, _sfxPlayer._mutex);
		sfxFields(s, _sfxPlayer, [](auto &kept, auto &field) { field = kept; });
		// A row already late when the snapshot was taken comes at once.
		const uint32 untilRow = s.untilRowMs > 0 ? (uint32)s.untilRowMs : 1;
		_sfxPlayer._rowDueMs = now + untilRow;
		if (sound && s.rowTimer) {
			_sfxPlayer._timerId = _system->addTimer(untilRow, SfxPlayer::eventsCallback, &_sfxPlayer);
		}
	}
}

void Game::redisplay() {
	_video.applyPalette(_video._currentPalette);
	_system->displayRect(0, 0, Video::VID_PAGE_WIDTH, Video::VID_PAGE_HEIGHT, _video._pagePtr2, Video::VID_PAGE_PITCH);
}

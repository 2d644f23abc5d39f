// SPDX-License-Identifier: MIT
#include "statecheck.h"

#include <string.h>

#include "logic.h"
#include "resource.h"
#include "sfxplayer.h"
#include "statelayout.h"

uint32 stateSizeForVersion(uint16 ver) {
	switch (ver) {
		case 1:
			return STATE_SIZE_V1;
		case 2:
			return STATE_SIZE_V2;
	}
	return 0;
}

const char *stateCheckText(StateCheck c) {
	switch (c) {
		case STATE_OK:
			return "ok";
		case STATE_BAD_TAG:
			return "bad tag";
		case STATE_BAD_VERSION:
			return "unknown version";
		case STATE_BAD_LENGTH:
			return "wrong length";
		case STATE_BAD_LOADED_LIST:
			return "bad list of loaded entries";
		case STATE_BAD_PART:
			return "bad part";
		case STATE_BAD_POINTER:
			return "pointer outside the memory block";
		case STATE_BAD_THREAD:
			return "thread position outside the bytecode";
		case STATE_BAD_PAGE_MASK:
			return "bad page mask";
		case STATE_BAD_MUSIC:
			return "bad music state";
		case STATE_BAD_CHANNEL:
			return "bad mixer channel";
	}
	return "?";
}

uint32 loadedRunEnd(const uint8 *loadedList, const Resource &res, int *count) {
	uint32 end = 0;
	int n = 0;
	while (n < Resource::LOADED_LIST_SIZE && loadedList[n] != 0) {
		end += res._memList[loadedList[n]].unpackedSize;
		++n;
	}
	if (count) {
		*count = n;
	}
	return end;
}

// Offset from the block start at which the listed entry num will lie after
// the reload, or -1 when num is not listed.
static int32 listedOffset(const uint8 *loadedList, const Resource &res, uint16 num) {
	uint32 off = 0;
	for (int i = 0; i < Resource::LOADED_LIST_SIZE && loadedList[i] != 0; ++i) {
		if (loadedList[i] == num) {
			return (int32)off;
		}
		off += res._memList[loadedList[i]].unpackedSize;
	}
	return -1;
}

static StateCheck checkResourceSection(const ResourceShadow &r, const Resource &res) {
	const uint8 *list = r.loadedList;
	bool seen[256] = {false};
	uint32 end = 0;
	for (int i = 0; i < Resource::LOADED_LIST_SIZE && list[i] != 0; ++i) {
		const uint8 num = list[i];
		if (num >= res._numMemList || seen[num]) {
			return STATE_BAD_LOADED_LIST;
		}
		seen[num] = true;
		const MemEntry &me = res._memList[num];
		// An entry stored in no bank cannot be read back, and pictures are
		// never kept in the script area.
		if (me.bankNum == 0 || me.state == Resource::STATE_END_OF_LIST || me.type == Resource::TYPE_BITMAP) {
			return STATE_BAD_LOADED_LIST;
		}
		end += me.unpackedSize;
		if (end > Resource::SCRIPT_AREA_SIZE) {
			return STATE_BAD_LOADED_LIST;
		}
	}

	const uint16 part = (uint16)(r._currentPartId - Resource::PART_FIRST);
	if (part > 9) {
		return STATE_BAD_PART;
	}
	const uint32 mark = shadowDistance(r._scriptMark);
	const uint32 freePos = shadowDistance(r._scriptFree);
	const uint32 scriptEnd = shadowDistance(r._scriptEnd);
	const uint32 bitmapArea = shadowDistance(r._bitmapArea);
	// The listed run may reach above the free position: part data loaded
	// after the part setup stays loaded when the free position is rewound
	// to the mark below it.
	if (scriptEnd != Resource::SCRIPT_AREA_SIZE || bitmapArea != Resource::SCRIPT_AREA_SIZE || mark > freePos ||
	    freePos > scriptEnd) {
		return STATE_BAD_POINTER;
	}
	// The part's palette, bytecode and shape pointers must name the entries
	// of the part table where the reload will put them.
	const uint8 *const partPtrs[4] = {r._partPalettes, r._partBytecode, r._partShapes, r._partShapes2};
	for (int k = 0; k < 4; ++k) {
		const uint16 num = Resource::partTable[part][k];
		if (k == 3 && num == 0) {
			break;
		}
		const int32 off = listedOffset(list, res, num);
		if (off < 0 || shadowDistance(partPtrs[k]) != (uint32)off) {
			return STATE_BAD_PART;
		}
	}
	return STATE_OK;
}

static StateCheck checkLogicSection(const LogicShadow &l, const ResourceShadow &r, const Resource &res) {
	const uint16 part = (uint16)(r._currentPartId - Resource::PART_FIRST);
	const uint32 codeSize = res._memList[Resource::partTable[part][1]].unpackedSize;
	// Row 0 holds the current positions, row 1 the requested ones, which may
	// also ask for the thread's removal. A thread runs from its position in
	// the next frame, so the position must name a byte of the bytecode.
	for (int row = 0; row < 2; ++row) {
		for (int i = 0; i < VM_NUM_THREADS; ++i) {
			const uint16 v = l._threadPos[row][i];
			const bool requested = row == 1;
			if (v != THREAD_INACTIVE && !(requested && v == THREAD_REMOVE) && v >= codeSize) {
				return STATE_BAD_THREAD;
			}
		}
	}
	return STATE_OK;
}

static StateCheck checkSfxSection(const SfxShadow &s, const ResourceShadow &r, const Resource &res) {
	const uint16 resNum = s._resNum;
	if (resNum == 0) {
		return STATE_OK;
	}
	// Any saved order is fine: the player ends the song at its first row
	// when the order lies past the module's table.
	if (resNum >= res._numMemList || res._memList[resNum].type != Resource::TYPE_MODULE ||
	    listedOffset(r.loadedList, res, resNum) < 0) {
		return STATE_BAD_MUSIC;
	}
	return STATE_OK;
}

uint16 stateMusicModule(const StateShadow &sh) {
	return sh.version < 2 ? 0 : sh.sfx._resNum;
}

StateCheck checkStateMusic(const StateShadow &sh, const uint8 *module, uint32 moduleSize, const Resource &res) {
	if (stateMusicModule(sh) == 0) {
		return STATE_OK;
	}
	if (moduleSize < SfxPlayer::MODULE_HEADER_SIZE) {
		return STATE_BAD_MUSIC;
	}
	const uint8 *ins = module + 2;
	for (int i = 0; i < SfxPlayer::NUM_INSTRUMENTS; ++i, ins += 4) {
		const uint16 num = READ_BE_UINT16(ins);
		if (num == 0) {
			continue;
		}
		if (num >= res._numMemList || res._memList[num].type != Resource::TYPE_SAMPLE ||
		    listedOffset(sh.resource.loadedList, res, num) < 0) {
			return STATE_BAD_MUSIC;
		}
	}
	return STATE_OK;
}

static StateCheck checkMixerSection(const MixerShadow &m) {
	for (int i = 0; i < NUM_CHANNELS; ++i) {
		const MixerChannel &ch = m._channels[i];
		// An idle channel's fields are never read (its pointer may even be a
		// null pointer's distance); a playing one must stay inside the block.
		if (ch.active == 0) {
			continue;
		}
		const uint32 data = shadowDistance(ch.chunk.data);
		const uint32 len = ch.chunk.len;
		const uint32 loopPos = ch.chunk.loopPos;
		const uint32 loopLen = ch.chunk.loopLen;
		uint32 last = len;
		if (loopLen != 0 && loopPos + loopLen > last) {
			last = loopPos + loopLen;
		}
		if (data > Resource::MEM_BLOCK_SIZE || last > Resource::MEM_BLOCK_SIZE - data) {
			return STATE_BAD_CHANNEL;
		}
	}
	return STATE_OK;
}

void readStateShadow(const uint8 *buf, uint32 len, StateShadow &sh) {
	memset(&sh.logic, 0, sizeof(sh.logic));
	memset(&sh.resource, 0, sizeof(sh.resource));
	sh.video._currentPalette = sh.video._pendingPalette = sh.video.pageMask = 0;
	memset(&sh.sfx, 0, sizeof(sh.sfx));
	memset(&sh.mixer, 0, sizeof(sh.mixer));
	sh.version = READ_BE_UINT16(buf + STATE_VERSION_OFFSET);
	// The serializer only reads from the buffer when loading.
	Serializer ser(const_cast<uint8 *>(buf) + STATE_HEADER_SIZE, len - STATE_HEADER_SIZE, Serializer::SM_LOAD, 0,
	               sh.version);
	saveOrLoadShadow(ser, sh);
}

// The pages are not checked: every byte value is a colour.
static uint8 s_pageScratch[Video::VID_PAGE_SIZE];

StateCheck checkState(const uint8 *buf, uint32 len, const Resource &res, StateShadow &sh) {
	if (len < 8 || READ_BE_UINT32(buf) != STATE_TAG) {
		return STATE_BAD_TAG;
	}
	const uint16 ver = READ_BE_UINT16(buf + STATE_VERSION_OFFSET);
	const uint32 size = stateSizeForVersion(ver);
	if (size == 0) {
		return STATE_BAD_VERSION;
	}
	if (len != size) {
		return STATE_BAD_LENGTH;
	}
	for (int i = 0; i < 4; ++i) {
		sh.video._pages[i] = s_pageScratch;
	}
	readStateShadow(buf, len, sh);
	StateCheck c = checkResourceSection(sh.resource, res);
	if (c != STATE_OK) {
		return c;
	}
	c = checkLogicSection(sh.logic, sh.resource, res);
	if (c != STATE_OK) {
		return c;
	}
	if ((sh.video.pageMask & 0xC0) != 0) {
		return STATE_BAD_PAGE_MASK;
	}
	if (ver >= 2) {
		c = checkSfxSection(sh.sfx, sh.resource, res);
		if (c != STATE_OK) {
			return c;
		}
		c = checkMixerSection(sh.mixer);
	}
	return c;
}

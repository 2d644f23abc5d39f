#include "statecheck.h"

#include "logic.h"
#include "resource.h"
#include "sfxplayer.h"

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
	while (n < 64 && loadedList[n] != 0) {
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
	for (int i = 0; i < 64 && loadedList[i] != 0; ++i) {
		if (loadedList[i] == num) {
			return (int32)off;
		}
		off += res._memList[loadedList[i]].unpackedSize;
	}
	return -1;
}

static StateCheck checkResourceSection(const uint8 *p, const Resource &res, uint32 *runEnd) {
	const uint8 *list = p;
	bool seen[256] = {false};
	uint32 end = 0;
	for (int i = 0; i < 64 && list[i] != 0; ++i) {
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
	*runEnd = end;

	const uint16 part = (uint16)(READ_BE_UINT16(p + 64) - 16000);
	if (part > 9) {
		return STATE_BAD_PART;
	}
	const uint32 mark = READ_BE_UINT32(p + 66);
	const uint32 freePos = READ_BE_UINT32(p + 70);
	const uint32 scriptEnd = READ_BE_UINT32(p + 74);
	const uint32 bitmapArea = READ_BE_UINT32(p + 78);
	// The listed run may reach above the free position: part data loaded
	// after the part setup stays loaded when the free position is rewound
	// to the mark below it.
	if (scriptEnd != Resource::SCRIPT_AREA_SIZE || bitmapArea != Resource::SCRIPT_AREA_SIZE || mark > freePos ||
	    freePos > scriptEnd) {
		return STATE_BAD_POINTER;
	}
	// The part's palette, bytecode and shape pointers must name the entries
	// of the part table where the reload will put them.
	const uint8 *partPtrs = p + 83;
	for (int k = 0; k < 4; ++k) {
		const uint16 num = Resource::partTable[part][k];
		if (k == 3 && num == 0) {
			break;
		}
		const int32 off = listedOffset(list, res, num);
		if (off < 0 || READ_BE_UINT32(partPtrs + 4 * k) != (uint32)off) {
			return STATE_BAD_PART;
		}
	}
	return STATE_OK;
}

static StateCheck checkLogicSection(const uint8 *p, const uint8 *resSection, const Resource &res) {
	const uint16 part = (uint16)(READ_BE_UINT16(resSection + 64) - 16000);
	const uint32 codeSize = res._memList[Resource::partTable[part][1]].unpackedSize;
	// Row 0 holds the current positions, row 1 the requested ones, which may
	// also ask for the thread's removal. A thread runs from its position in
	// the next frame, so the position must name a byte of the bytecode.
	const uint8 *pos = p + 1024;
	for (int i = 0; i < 2 * VM_NUM_THREADS; ++i) {
		const uint16 v = READ_BE_UINT16(pos + 2 * i);
		const bool requested = i >= VM_NUM_THREADS;
		if (v != THREAD_INACTIVE && !(requested && v == THREAD_REMOVE) && v >= codeSize) {
			return STATE_BAD_THREAD;
		}
	}
	return STATE_OK;
}

static StateCheck checkSfxSection(const uint8 *p, const uint8 *resSection, const Resource &res) {
	const uint16 resNum = READ_BE_UINT16(p + 1);
	if (resNum == 0) {
		return STATE_OK;
	}
	// Any saved order is fine: the player ends the song at its first row
	// when the order lies past the module's table.
	if (resNum >= res._numMemList || res._memList[resNum].type != Resource::TYPE_MODULE ||
	    listedOffset(resSection, res, resNum) < 0) {
		return STATE_BAD_MUSIC;
	}
	return STATE_OK;
}

uint16 stateMusicModule(const uint8 *buf) {
	if (READ_BE_UINT16(buf + 4) < 2) {
		return 0;
	}
	return READ_BE_UINT16(buf + STATE_SFX_OFFSET + 1);
}

StateCheck checkStateMusic(const uint8 *buf, const uint8 *module, uint32 moduleSize, const Resource &res) {
	if (stateMusicModule(buf) == 0) {
		return STATE_OK;
	}
	if (moduleSize < SfxPlayer::MODULE_HEADER_SIZE) {
		return STATE_BAD_MUSIC;
	}
	const uint8 *list = buf + STATE_RESOURCE_OFFSET;
	const uint8 *ins = module + 2;
	for (int i = 0; i < SfxPlayer::NUM_INSTRUMENTS; ++i, ins += 4) {
		const uint16 num = READ_BE_UINT16(ins);
		if (num == 0) {
			continue;
		}
		if (num >= res._numMemList || res._memList[num].type != Resource::TYPE_SAMPLE ||
		    listedOffset(list, res, num) < 0) {
			return STATE_BAD_MUSIC;
		}
	}
	return STATE_OK;
}

static StateCheck checkMixerSection(const uint8 *p) {
	for (int i = 0; i < 4; ++i, p += 20) {
		// An idle channel's fields are never read (its pointer may even be a
		// null pointer's distance); a playing one must stay inside the block.
		if (p[0] == 0) {
			continue;
		}
		const uint32 data = READ_BE_UINT32(p + 10);
		const uint32 len = READ_BE_UINT16(p + 14);
		const uint32 loopPos = READ_BE_UINT16(p + 16);
		const uint32 loopLen = READ_BE_UINT16(p + 18);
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

StateCheck checkState(const uint8 *buf, uint32 len, const Resource &res) {
	if (len < 8 || READ_BE_UINT32(buf) != STATE_TAG) {
		return STATE_BAD_TAG;
	}
	const uint16 ver = READ_BE_UINT16(buf + 4);
	const uint32 size = stateSizeForVersion(ver);
	if (size == 0) {
		return STATE_BAD_VERSION;
	}
	if (len != size) {
		return STATE_BAD_LENGTH;
	}
	const uint8 *resSection = buf + STATE_RESOURCE_OFFSET;
	uint32 runEnd = 0;
	StateCheck c = checkResourceSection(resSection, res, &runEnd);
	if (c != STATE_OK) {
		return c;
	}
	c = checkLogicSection(buf + STATE_LOGIC_OFFSET, resSection, res);
	if (c != STATE_OK) {
		return c;
	}
	if ((buf[STATE_VIDEO_OFFSET + 2] & 0xC0) != 0) {
		return STATE_BAD_PAGE_MASK;
	}
	if (ver >= 2) {
		c = checkSfxSection(buf + STATE_SFX_OFFSET, resSection, res);
		if (c != STATE_OK) {
			return c;
		}
		c = checkMixerSection(buf + STATE_MIXER_OFFSET);
	}
	return c;
}

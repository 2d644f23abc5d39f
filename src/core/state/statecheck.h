// SPDX-License-Identifier: MIT
// The layout of a state file and the check a file passes before it is loaded.
#ifndef ORV_STATECHECK_H
#define ORV_STATECHECK_H

#include "intern.h"

struct Resource;
struct StateShadow;

// "QTSV", written and compared as one big-endian 32-bit value.
#define STATE_TAG 0x51545356

enum {
	STATE_HEADER_SIZE = 40, // tag, version, reserved word, 32-byte description
	STATE_VERSION_OFFSET = 4,
	STATE_RESERVED_OFFSET = 6,
	STATE_DESC_OFFSET = 8,
	STATE_DESC_SIZE = 32,
	STATE_LOGIC_SIZE = 1408,
	STATE_RESOURCE_SIZE = 99,
	STATE_VIDEO_SIZE = 128003,
	STATE_SFX_SIZE = 6,
	STATE_MIXER_SIZE = 80,

	STATE_LOGIC_OFFSET = STATE_HEADER_SIZE,
	STATE_RESOURCE_OFFSET = STATE_LOGIC_OFFSET + STATE_LOGIC_SIZE,
	STATE_VIDEO_OFFSET = STATE_RESOURCE_OFFSET + STATE_RESOURCE_SIZE,
	STATE_SFX_OFFSET = STATE_VIDEO_OFFSET + STATE_VIDEO_SIZE,
	STATE_MIXER_OFFSET = STATE_SFX_OFFSET + STATE_SFX_SIZE,

	// Version 1 files end after the video section, version 2 files hold all five.
	STATE_SIZE_V1 = STATE_SFX_OFFSET,
	STATE_SIZE_V2 = STATE_MIXER_OFFSET + STATE_MIXER_SIZE,
	STATE_MAX_SIZE = STATE_SIZE_V2
};

// Why a state image was refused.
enum StateCheck {
	STATE_OK,
	STATE_BAD_TAG,
	STATE_BAD_VERSION,
	STATE_BAD_LENGTH,
	STATE_BAD_LOADED_LIST,
	STATE_BAD_PART,
	STATE_BAD_POINTER,
	STATE_BAD_THREAD,
	STATE_BAD_PAGE_MASK,
	STATE_BAD_MUSIC,
	STATE_BAD_CHANNEL
};

// Uncompressed length of a state of the given version, 0 for an unknown one.
uint32 stateSizeForVersion(uint16 ver);

// Reads the sections of a state image whose version and length are known to
// match into shadow copies, through the entry lists that save and load use.
// The pages go where sh.video._pages point.
void readStateShadow(const uint8 *buf, uint32 len, StateShadow &sh);

// Checks a whole uncompressed state image against the running catalogue:
// everything a load takes from the file as an index, offset or count must
// select something that exists once the listed entries are reloaded. Past
// the header and length checks the image is read into sh (its pages into a
// scratch page), where the fields are checked by name.
StateCheck checkState(const uint8 *buf, uint32 len, const Resource &res, StateShadow &sh);

// Checks the module a version-2 state restarts its music from (its unpacked
// bytes, read from the bank, since the state holds only its number): every
// instrument the module names must be a sample that the restore reloads, or
// restarting the music would end the program. A state without music passes.
StateCheck checkStateMusic(const StateShadow &sh, const uint8 *module, uint32 moduleSize, const Resource &res);

// The catalogue index of the module a checked state restarts, 0 for none.
uint16 stateMusicModule(const StateShadow &sh);

const char *stateCheckText(StateCheck c);

// Offset from the block start of the end of the run of entries that a
// loadedList names (the first zero or the 64th slot ends it), and the number
// of entries in it. Indices must have been checked against the catalogue.
uint32 loadedRunEnd(const uint8 *loadedList, const Resource &res, int *count);

#endif

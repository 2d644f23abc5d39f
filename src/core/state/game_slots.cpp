// SPDX-License-Identifier: MIT
// State slots and the quick keys: save, load, fast mode and the slot number.
//
// A save builds the whole state in memory, writes it to a temporary file
// beside the slot file and renames it over the slot file only once it was
// written, flushed and closed without an error, so a failed or interrupted
// save leaves the slot's previous state as it was. A load reads the whole
// file into memory and checks it against the running catalogue before it
// touches anything; a file that fails leaves the game, music and sound alone.
#include <stdio.h>
#include <string.h>

#include "bank.h"
#include "file.h"
#include "game.h"
#include "serializer.h"
#include "statecheck.h"
#include "statelayout.h"
#include "systemstub.h"
#include "util.h"

// One state image, shared by saving and loading (both run on the main thread
// between two frames). One byte more than the largest state, so that a file
// that is too long shows as such.
static uint8 s_stateBuf[STATE_MAX_SIZE + 1];

// The module a state restarts its music from, read to learn its instruments.
static uint8 s_moduleBuf[0x10000];

// Each quick key also gives the player a short message through the platform,
// which shows it over the picture (or, headless, prints it).
void Game::processInput() {
	PlayerInput &in = _system->_input;
	char msg[64];
	if (in.loadRequest) {
		const bool ok = loadGameState(_stateSlot);
		snprintf(msg, sizeof(msg), ok ? "Loaded state from slot %d" : "Unable to load state from slot %d", _stateSlot);
		_system->showMessage(msg);
		in.loadRequest = false;
	}
	if (in.saveRequest) {
		const bool ok = saveGameState(_stateSlot, "quicksave");
		snprintf(msg, sizeof(msg), ok ? "Saved state to slot %d" : "Unable to save state to slot %d", _stateSlot);
		_system->showMessage(msg);
		in.saveRequest = false;
	}
	if (in.saveStateAs) {
		// The recorder's starting state, a file of its own (no slot, no message).
		saveStateFile(_savePath, in.saveStateAs, "recording");
		in.saveStateAs = 0;
	}
	if (in.turboToggle) {
		_logic._fastMode = _logic._fastMode ? 0 : 1;
		_system->showMessage(_logic._fastMode ? "Fast mode on" : "Fast mode off");
		in.turboToggle = false;
	}
	if (in.slotDelta != 0) {
		const uint8 n = (uint8)(_stateSlot + in.slotDelta);
		if (n < MAX_SAVE_SLOTS) {
			_stateSlot = n;
			_system->stateSlotChanged(n);
			debug(DEBUG_SLOTS, "Current game state slot is %d", _stateSlot);
			snprintf(msg, sizeof(msg), "Current game state slot is %d", _stateSlot);
			_system->showMessage(msg);
		}
		in.slotDelta = 0;
	}
}

void Game::makeGameStateName(uint8 slot, char *buf) {
	sprintf(buf, "orv.s%02d", slot);
}

bool Game::saveGameState(uint8 slot, const char *desc) {
	char name[16];
	makeGameStateName(slot, name);
	if (!saveStateFile(_savePath, name, desc)) {
		return false;
	}
	debug(DEBUG_SLOTS, "Saved state to slot %d", slot);
	return true;
}

bool Game::saveStateFile(const char *dir, const char *name, const char *desc) {

	Serializer ser(s_stateBuf, STATE_MAX_SIZE, Serializer::SM_SAVE, _resource._memBlock, CUR_VER);
	uint8 header[STATE_HEADER_SIZE];
	memset(header, 0, sizeof(header));
	WRITE_BE_UINT32(header, STATE_TAG);
	WRITE_BE_UINT16(header + STATE_VERSION_OFFSET, CUR_VER);
	WRITE_BE_UINT16(header + STATE_RESERVED_OFFSET, 0);
	strncpy((char *)header + STATE_DESC_OFFSET, desc, STATE_DESC_SIZE - 1);
	ser.writeBytes(header, sizeof(header));
	_logic.saveOrLoad(ser);
	_resource.saveOrLoad(ser);
	_video.saveOrLoad(ser);
	_sfxPlayer.saveOrLoad(ser);
	_mixer.saveOrLoad(ser);
	ORV_ASSERT(!ser._bufError && ser._bufPos == STATE_SIZE_V2);

	// Entry 0 cannot be named in the list of loaded entries (a zero ends
	// it), so when it continues the run from the block start everything from
	// it on would be missing after a load. Such a state is not saved. An
	// empty entry 0 takes no room in the run, and after a full list the run
	// is cut anyway.
	const MemEntry &first = _resource._memList[0];
	int listed = 0;
	const uint32 runEnd = loadedRunEnd(s_stateBuf + STATE_RESOURCE_OFFSET, _resource, &listed);
	if (_resource._numMemList > 0 && first.state == Resource::STATE_LOADED && first.unpackedSize != 0 &&
	    listed < Resource::LOADED_LIST_SIZE && first.dataPtr == _resource._memBlock + runEnd) {
		warning("Game::saveGameState() resource 0 lies in the run of loaded entries, state not saved");
		return false;
	}

	switch (File::writeAtomically(dir, name, s_stateBuf, STATE_SIZE_V2, true)) {
		case File::ATOMIC_WRITE_CREATE_FAILED:
			warning("Unable to save state file '%s'", name);
			return false;
		case File::ATOMIC_WRITE_IO_ERROR:
			warning("I/O error when saving game state");
			return false;
		case File::ATOMIC_WRITE_OK:
			break;
	}
	return true;
}

enum ReadResult { READ_OK, READ_OPEN_FAILED, READ_IO_ERROR };

// Reads at most cap uncompressed bytes of the gzip stream dir/name (tried in
// lower, then in upper case, as every file).
static ReadResult readStateFile(const char *dir, const char *name, uint8 *buf, uint32 cap, uint32 *len) {
	File f(true);
	if (!f.open(name, dir, "rb")) {
		return READ_OPEN_FAILED;
	}
	*len = f.readUpTo(buf, cap);
	// A stream cut short shows when it is closed; past the cap it is not
	// read to its end, so the close then says nothing about it.
	f.close();
	return f.ioError() && *len < cap ? READ_IO_ERROR : READ_OK;
}

bool Game::loadGameState(uint8 slot) {
	char name[16];
	makeGameStateName(slot, name);
	if (!loadStateFile(_savePath, name)) {
		return false;
	}
	debug(DEBUG_SLOTS, "Loaded state from slot %d", slot);
	return true;
}

bool Game::loadStateFile(const char *dir, const char *name) {
	uint32 len = 0;
	const ReadResult r = readStateFile(dir, name, s_stateBuf, sizeof(s_stateBuf), &len);
	if (r == READ_OPEN_FAILED) {
		warning("Unable to open state file '%s'", name);
		return false;
	}
	if (r == READ_IO_ERROR) {
		warning("I/O error when loading game state");
		return false;
	}
	StateShadow shadow;
	StateCheck c = checkState(s_stateBuf, len, _resource, shadow);
	const uint16 music = c == STATE_OK ? stateMusicModule(shadow) : 0;
	if (music != 0) {
		// checkState has made sure the module is a listed catalogue entry.
		const MemEntry *me = &_resource._memList[music];
		Bank bk(_resource._dataPath);
		c = bk.read(me, s_moduleBuf, sizeof(s_moduleBuf))
		        ? checkStateMusic(shadow, s_moduleBuf, me->unpackedSize, _resource)
		        : STATE_BAD_MUSIC;
	}
	if (c != STATE_OK) {
		debug(DEBUG_SERIALIZER, "Game::loadGameState() %s", stateCheckText(c));
		warning("Bad savegame format");
		return false;
	}

	// The file is sound: only now are music and sound stopped, since the
	// restore rewrites the memory their sample data lies in.
	_sfxPlayer.stop();
	_mixer.stopAll();
	++_resource._blockWrites;
	for (int i = 0; i < 4; ++i) {
		++_video._pageWrites[i];
	}
	Serializer ser(s_stateBuf + STATE_HEADER_SIZE, len - STATE_HEADER_SIZE, Serializer::SM_LOAD, _resource._memBlock,
	               shadow.version);
	_logic.saveOrLoad(ser);
	_resource.saveOrLoad(ser);
	_video.saveOrLoad(ser);
	_sfxPlayer.saveOrLoad(ser);
	_mixer.saveOrLoad(ser);
	return true;
}

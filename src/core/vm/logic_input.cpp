// SPDX-License-Identifier: MIT
// The player's input as the scripts read it, and the keys the machine
// handles itself.
#include "logic.h"

#include "resource.h"
#include "systemstub.h"
#include "util.h"

// Turns the platform's input state into script variables and handles the pause and code keys.
// inp_updatePlayerVars polls once, then rewrites the input variables from the directions and
// button held. The blocking display goes through inp_handleSpecialKeys, while continueDisplay
// calls takePauseKey and handleOtherSpecialKeys itself. Key flags are cleared as they are taken,
// so one press acts once.
void Logic::inp_updatePlayerVars() {
	_system->pollEvents();
	PlayerInput &in = _system->_input;
	if (_resource->_currentPartId == Resource::PART_CODE_ENTRY) {
		uint8 c = in.typedChar;
		if (c == 0 || c == 8 || (c >= 'a' && c <= 'z')) {
			// Clearing bit 0x20 makes letters upper case ('a', 0x61, becomes 0x41) and leaves 0
			// and 8 as they are.
			_scriptVars[VAR_TYPED_CHAR] = c & ~0x20;
			in.typedChar = 0;
		}
	}
	int16 lr = 0;
	int16 ud = 0;
	int16 mask = 0;
	if (in.directions & PlayerInput::DIR_RIGHT) {
		lr = 1;
		mask |= 1;
	}
	// Left is tested after right, so with both held lr is -1 while mask keeps both bits (3).
	if (in.directions & PlayerInput::DIR_LEFT) {
		lr = -1;
		mask |= 2;
	}
	if (in.directions & PlayerInput::DIR_DOWN) {
		ud = 1;
		mask |= 4;
	}
	if (in.directions & PlayerInput::DIR_UP) {
		ud = -1;
		mask |= 8;
	}
	_scriptVars[VAR_INPUT_UD_MIRROR] = ud;
	_scriptVars[VAR_INPUT_UP_DOWN] = ud;
	_scriptVars[VAR_INPUT_LEFT_RIGHT] = lr;
	_scriptVars[VAR_INPUT_DIR_MASK] = mask;
	_scriptVars[VAR_INPUT_BUTTON] = in.action ? 1 : 0;
	_scriptVars[VAR_INPUT_MASK] = mask | (in.action ? 0x80 : 0);
}

void Logic::inp_handleSpecialKeys() {
	PlayerInput &in = _system->_input;
	if (takePauseKey()) {
		// Hold the game until the key comes again, or a quit; sound and
		// timers go on.
		while (!in.pause && !in.quit) {
			_system->pollEvents();
			_system->sleep(200);
		}
		_system->pauseWait(false);
		// The press that ended the pause is used up here; left set, it would pause again at the
		// next display.
		in.pause = false;
	}
	handleOtherSpecialKeys();
}

bool Logic::takePauseKey() {
	PlayerInput &in = _system->_input;
	if (!in.pause) {
		return false;
	}
	// Cleared before the part is tested, so a press in the first two parts is dropped, not kept
	// for later.
	in.pause = false;
	uint16 part = _resource->_currentPartId;
	if (part == Resource::PART_FIRST || part == Resource::PART_FIRST + 1) {
		return false;
	}
	_system->showMessage("Paused");
	_system->pauseWait(true);
	return true;
}

void Logic::handleOtherSpecialKeys() {
	PlayerInput &in = _system->_input;
	if (in.codeEntry) {
		in.codeEntry = false;
		uint16 part = _resource->_currentPartId;
		if (part != Resource::PART_CODE_ENTRY && part != Resource::PART_FIRST) {
			// This only files a request: setupThreads starts the part at its next call.
			_resource->_requestedPartId = Resource::PART_CODE_ENTRY;
		}
	}
	if (_scriptVars[VAR_SPECIAL_KEY_CASE] == 1) {
		warning("Logic::inp_handleSpecialKeys() unhandled case (_scriptVars[0xC9] == 1)");
	}
}

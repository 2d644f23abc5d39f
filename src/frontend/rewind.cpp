// SPDX-License-Identifier: MIT
#include "rewind.h"
#include "systemstub.h"

Rewinder::Rewinder(Game *game, uint32 storeBytes, uint32 maxStates)
    : _game(game), _ring(Game::snapshotSize(), storeBytes, maxStates), _state(Game::snapshotSize()), _rewinding(false),
      _steps(0), _waiting(false), _dueMs(0), _haveParts(false), _writes() {}

bool Rewinder::holding() {
	return _waiting && (int32)(_game->_system->getTimeMs() - _dueMs) < 0;
}

void Rewinder::stateReplaced() {
	_rewinding = false;
	_waiting = false;
	_haveParts = false;
}

bool Rewinder::beforeFrame() {
	SystemStub *system = _game->_system;
	if (_waiting) {
		if (holding()) {
			return true;
		}
		// The step's time is up: the keys say whether the next one follows.
		_waiting = false;
		system->pollEvents();
	}
	if (system->_input.rewind && _ring.head()) {
		// The head is the state this frame started from: the first step
		// shows it, each further step the one before.
		if (!_rewinding) {
			_rewinding = true;
			_steps = 0;
		} else if (_ring.stepBack()) {
			++_steps;
		}
		_game->loadSnapshot(_ring.head(), false);
		_game->redisplay();
		const int16 delay = _game->_logic._scriptVars[VAR_DISPLAY_DELAY];
		const uint32 wait = delay > 0 ? (uint32)delay * 20 : (uint32)MIN_STEP_MS;
		if (_game->_logic._stepping) {
			_waiting = true;
			_dueMs = system->getTimeMs() + wait;
			return true;
		}
		system->sleep(wait);
		system->pollEvents();
		return true;
	}
	if (_rewinding) {
		// Play on from the state shown: loaded again, its clocks now start
		// from this moment. It is the head already, so it is not pushed.
		_rewinding = false;
		_game->loadSnapshot(_ring.head(), true);
		return false;
	}
	// The memory block and the pages are most of a state, and they change
	// only by the writes their counts count: otherwise _state's copy and
	// the head's (the same bytes, pushed last) still hold them.
	uint32 writes[5] = {_game->_resource._blockWrites};
	RewindRing::Span same[5];
	uint32 numSame = 0;
	uint8 parts = 0;
	for (int i = 0; i < 5; ++i) {
		if (i > 0) {
			writes[i] = _game->_video._pageWrites[i - 1];
		}
		const uint32 size = i == 0 ? (uint32)Resource::MEM_BLOCK_SIZE : (uint32)Video::VID_PAGE_SIZE;
		const uint32 from = Game::snapshotBlockOffset() + (i == 0 ? 0 : Resource::MEM_BLOCK_SIZE + (i - 1) * size);
		if (_haveParts && writes[i] == _writes[i] && _ring.head()) {
			same[numSame].from = from;
			same[numSame].size = size;
			++numSame;
		} else {
			parts |= (uint8)(1 << i);
		}
		_writes[i] = writes[i];
	}
	_game->saveSnapshot(_state.data(), parts);
	_haveParts = true;
	_ring.push(_state.data(), same, numSame);
	return false;
}

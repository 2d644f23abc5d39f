// SPDX-License-Identifier: MIT
#include "rewind.h"
#include "systemstub.h"

Rewinder::Rewinder(Game *game, uint32 storeBytes, uint32 maxStates)
    : _game(game), _ring(Game::snapshotSize(), storeBytes, maxStates), _state(Game::snapshotBlockOffset()),
      _rewinding(false), _steps(0), _waiting(false), _dueMs(0), _haveParts(false), _writes() {}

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
	// only by the writes their counts count: otherwise the head (pushed
	// last) still holds them. They are compared where they lie; only the
	// fixed fields are copied out.
	RewindRing::Piece pieces[6] = {{_state.data(), Game::snapshotBlockOffset()}};
	for (int i = 0; i < 5; ++i) {
		const uint32 writes = i == 0 ? _game->_resource._blockWrites : _game->_video._pageWrites[i - 1];
		const bool same = _haveParts && writes == _writes[i] && _ring.head();
		pieces[i + 1].data = same ? 0 : i == 0 ? _game->_resource._memBlock : _game->_video._pages[i - 1];
		pieces[i + 1].size = i == 0 ? (uint32)Resource::MEM_BLOCK_SIZE : (uint32)Video::VID_PAGE_SIZE;
		_writes[i] = writes;
	}
	_game->saveSnapshot(_state.data(), 0);
	_haveParts = true;
	_ring.push(pieces, 6);
	return false;
}

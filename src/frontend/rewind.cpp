#include "rewind.h"
#include "systemstub.h"

Rewinder::Rewinder(Game *game, uint32 storeBytes, uint32 maxStates)
    : _game(game), _ring(Game::snapshotSize(), storeBytes, maxStates), _state(Game::snapshotSize()), _rewinding(false),
      _steps(0), _haveBlock(false), _blockWrites(0) {}

bool Rewinder::beforeFrame() {
	SystemStub *system = _game->_system;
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
		system->sleep(delay > 0 ? (uint32)delay * 20 : (uint32)MIN_STEP_MS);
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
	// The memory block is most of a state, and it changes only when
	// entries are read into it or a state is loaded: otherwise _state's
	// copy and the head's (the same bytes, pushed last) still hold it.
	const uint32 writes = _game->_resource._blockWrites;
	const bool same = _haveBlock && writes == _blockWrites && _ring.head();
	_game->saveSnapshot(_state.data(), !same);
	_haveBlock = true;
	_blockWrites = writes;
	_ring.push(_state.data(), Game::snapshotBlockOffset(), same ? (uint32)Resource::MEM_BLOCK_SIZE : 0);
	return false;
}

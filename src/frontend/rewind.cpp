#include "rewind.h"
#include "systemstub.h"

Rewinder::Rewinder(Game *game, uint32 storeBytes, uint32 maxStates)
    : _game(game), _ring(Game::snapshotSize(), storeBytes, maxStates), _state(Game::snapshotSize()), _rewinding(false),
      _steps(0) {}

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
	_game->saveSnapshot(_state.data());
	_ring.push(_state.data());
	return false;
}

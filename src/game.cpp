/*
 * Wires the game's parts to each other by address and to one platform stub, so some pointers name
 * members not yet constructed.
 */
#include "game.h"

// Filled in by the shell work.
Game::Game(SystemStub *stub, const char *dataPath, const char *savePath)
	: _system(stub), _logic(&_mixer, &_resource, &_sfxPlayer, &_video, stub), _mixer(stub),
	  _resource(&_video, dataPath), _sfxPlayer(&_mixer, &_resource, stub), _video(&_resource, stub),
	  _dataPath(dataPath), _savePath(savePath), _stateSlot(0) {}
void Game::run() {}
void Game::setup() {}
void Game::runFrame() {}
void Game::finish() {}

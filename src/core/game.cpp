// SPDX-License-Identifier: MIT
#include "game.h"
#include "file.h"
#include "systemstub.h"

// The constructor only wires the modules to each other and to the platform;
// nothing is opened, allocated or started until run().
Game::Game(SystemStub *stub, const char *dataPath, const char *savePath)
    : _system(stub), _logic(&_mixer, &_resource, &_sfxPlayer, &_video, stub), _mixer(stub),
      _resource(&_video, dataPath), _sfxPlayer(&_mixer, &_resource, stub), _video(&_resource, stub),
      _dataPath(dataPath), _savePath(savePath), _stateSlot(0), _setUp(false), _frameHook(0) {}

void Game::run() {
	start();
	// The display instruction paces the game; the loop itself has no timer.
	while (!_system->_input.quit) {
		runFrame();
	}
	stop();
}

unsigned Game::step(unsigned maxDisplays) {
	// A bound on frames that show nothing, so that a turn always ends.
	enum { MAX_FRAMES_A_STEP = 64 };
	unsigned shown = 0;
	for (unsigned frames = 0; frames < MAX_FRAMES_A_STEP && !_system->_input.quit;) {
		if (_logic._stepState == Logic::STEP_RUNNING) {
			if (_frameHook && _frameHook->holding()) {
				break; // a frame the hook took is not over yet
			}
			runFrame();
			++frames;
			continue;
		}
		if (!_logic.continueDisplay()) {
			break;
		}
		_logic.resumeScripts();
		if (++shown >= maxDisplays) {
			break;
		}
	}
	return shown;
}

void Game::start() {
	_system->init("Quenthar");
	setup();
	_logic.startPart(Resource::PART_FIRST);
}

void Game::stop() {
	if (_setUp) {
		finish();
	} else {
		// Only the catalogue can fail in setup(): the memory block is all
		// there is yet.
		_resource.freeMemory();
	}
	_system->destroy();
}

void Game::setup() {
	// States (and the frontend's files) are written beside their names and
	// renamed; a run killed in between left its temporary file there.
	File::removeStaleTemporaries(_savePath);
	_video.init();
	_resource.allocateMemory();
	_resource.readEntries();
	_logic.init();
	_mixer.init();
	_sfxPlayer.init();
	_setUp = true;
}

void Game::runFrame() {
	if (_frameHook && _frameHook->beforeFrame()) {
		return;
	}
	_logic.setupThreads();
	_logic.inp_updatePlayerVars();
	processInput();
	_logic.runScripts();
}

// The music timer and the audio output read resource memory, so both stop
// before the memory block goes.
void Game::finish() {
	_sfxPlayer.free();
	_mixer.free();
	_resource.freeMemory();
	_setUp = false;
}

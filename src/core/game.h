// The Game: owns the engine modules, wires them, runs the frame loop and the state slots.
#ifndef ORV_GAME_H
#define ORV_GAME_H

#include "intern.h"
#include "logic.h"
#include "mixer.h"
#include "resource.h"
#include "sfxplayer.h"
#include "video.h"

struct SystemStub;

struct Game {
	enum { MAX_SAVE_SLOTS = 100 };

	SystemStub *_system;
	Logic _logic;
	Mixer _mixer;
	Resource _resource;
	SfxPlayer _sfxPlayer;
	Video _video;
	const char *_dataPath;
	const char *_savePath;
	uint8 _stateSlot;
	bool _setUp; // setup() completed: finish() has something to shut down

	Game(SystemStub *stub, const char *dataPath, const char *savePath);

	void run();

	// The start-up and shut-down around the frame loop, for harnesses that
	// drive frames themselves: start() opens the platform, sets the modules
	// up and starts the first part; stop() shuts down as far as start() got
	// (a fatal error may have left it half-way) and closes the platform.
	void start();
	void stop();

	// State slots and quick keys (game_slots.cpp).
	void processInput();
	void makeGameStateName(uint8 slot, char *buf);
	// Both return false when they failed (and said why with a warning).
	bool saveGameState(uint8 slot, const char *desc);
	bool loadGameState(uint8 slot);

	// Private steps of run(), public so that harnesses can drive frames themselves.
	void setup();
	void runFrame();
	void finish();
};

#endif

// SPDX-License-Identifier: MIT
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

// Something beside the game that may take the place of a frame: the
// frontend's rewind, which shows kept states instead of running the scripts.
struct FrameHook {
	virtual ~FrameHook() {}
	// Called before each frame; true when it did the frame's work itself.
	virtual bool beforeFrame() = 0;
	// True while a frame it took waits for its time to pass. A hook waits so
	// only under a stepping host (Logic::_stepping), which then ends its
	// turn; under the blocking loop it sleeps the time out itself.
	virtual bool holding() {
		return false;
	}
};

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
	bool _setUp;           // setup() completed: finish() has something to shut down
	FrameHook *_frameHook; // 0: every frame runs the scripts

	Game(SystemStub *stub, const char *dataPath, const char *savePath);

	void run();

	// One turn of a host that drives the frames itself and must not block
	// (the browser's animation frame), after start() and with
	// _logic._stepping set: runs frames until a display has to wait, the game
	// is paused, the frame hook holds a frame it took, the game quits, or
	// maxDisplays pages have been shown, and returns
	// the number shown. The frames are those run() shows at the same times.
	unsigned step(unsigned maxDisplays);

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
	// The same for a state file of any name in `dir` (the recorder's
	// starting state, orvkit play --state), without the slot lines.
	bool saveStateFile(const char *dir, const char *name, const char *desc);
	bool loadStateFile(const char *dir, const char *name);

	// Snapshots (snapshot.cpp): the whole running state, in memory only,
	// for stepping back through the last frames. Unlike a state file a
	// snapshot keeps everything that decides the frames to come (the
	// memory block, the music's row and when its next row is due, the
	// frame clock), so that play resumed from one repeats the frames that
	// followed it. Times are kept relative to the clock: a snapshot loaded
	// later goes on as if no time had passed since it was taken. It is
	// only valid in the run that took it (it holds addresses).
	static uint32 snapshotSize();
	// Where the memory block lies in a snapshot (MEM_BLOCK_SIZE bytes); the
	// four pages follow it.
	static uint32 snapshotBlockOffset();
	// The big parts of a snapshot, which saveSnapshot may leave out: the
	// bytes of a part left out stay in buf as they are, for a buffer that
	// holds it already (see Resource::_blockWrites, Video::_pageWrites).
	enum { SNAPSHOT_BLOCK = 1, SNAPSHOT_PAGE0 = 2, SNAPSHOT_ALL = 0x1F };
	void saveSnapshot(uint8 *buf, uint8 parts = SNAPSHOT_ALL);
	// With sound false, music and sound stay stopped (while stepping back).
	void loadSnapshot(const uint8 *buf, bool sound);
	// Shows the page on screen and its palette to the platform again.
	void redisplay();

	// Private steps of run(), public so that harnesses can drive frames themselves.
	void setup();
	void runFrame();
	void finish();
};

#endif

// SPDX-License-Identifier: MIT
// The window's input recorder: the player's input as an input script
// (docs/input-script.md) that `orvkit play` replays. Frame numbers are the
// headless player's: the events of frame F take effect at the first poll
// after F pages were displayed in the replay.
//
// A recording that starts after the first page has the game save its state
// at its start into a file of its own beside the script (never a slot), and
// the replay starts from it (orvkit play --state); frame 0 presses the keys
// held then. Window display D is then replay display D - D0, D0 being the
// window's displays when the recording started.
#ifndef ORV_RECORDER_H
#define ORV_RECORDER_H

#include "inputscript.h"

#include <stdio.h>

class Recorder {
  public:
	Recorder();
	~Recorder();

	// Starts writing to `path`: the header comment `replayCommand` and a down
	// for each of `heldKeys` (bit n = InputScript::Key n), the window having
	// shown `displays` pages so far. False, with nothing started, when the
	// file cannot be created.
	bool start(const char *path, const char *replayCommand, uint32 displays, uint8 heldKeys);
	// Writes a quit at the frame of the current poll and closes the file;
	// false when writing failed.
	bool stop();
	bool recording() const {
		return _fp != 0;
	}

	// Called at the start of every poll with the window's displays so far,
	// and whether the game is held in a pause (no page displayed since the
	// pause was given): each poll of a pause takes the next group of events
	// in a replay, so its events get a frame of their own.
	void beginPoll(uint32 displays, bool pauseWait);
	// One event of the current poll (the frame field is set here). Characters
	// the script cannot spell are left out.
	void event(InputScript::EventKind kind, int arg);
	// A comment line, e.g. naming a screenshot.
	void comment(const char *text);
	// The replay's display count for the window's `displays`.
	uint32 replayFrame(uint32 displays) const;
	// The command that replays the recording `name` in saveDir of the game
	// in dataDir: "orvkit play DATA --savepath SAVE --input SAVE/NAME --seed
	// SEED" (with "--state SAVE/STATE" before --input when it starts from
	// the state file `stateName`), each path quoted for a POSIX shell when it
	// holds anything but letters, digits and / . _ - + , : = @ %.
	static std::string replayCommand(const char *dataDir, const char *saveDir, const char *name, unsigned seed,
	                                 const char *stateName = 0);

  private:
	FILE *_fp;
	bool _ok;
	uint32 _startDisplays;
	uint32 _frame;     // the frame the current poll's events get
	uint32 _lastFrame; // of the last event written
	InputScript::EventKind _lastKind;
	bool _wrote;     // an event has been written
	bool _inWait;    // the current poll is one of a pause's
	bool _waitGroup; // the last event was written during a pause's polls
};

#endif

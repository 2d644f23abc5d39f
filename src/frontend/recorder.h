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
	// and whether the poll is one of a pause wait's (the first included).
	// A poll after the first at one frame (a pause wait's, or a frame's that
	// displayed no page) gets its events after a `poll` line, so that the
	// replay's poll of the same rank takes them; a frame's own poll that
	// brought nothing is still marked when a later one at that frame brings
	// something, a pause wait's is not (the wait reads nothing but the key
	// that ends it).
	void beginPoll(uint32 displays, bool inPauseWait);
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
	void write(const char *line);

	FILE *_fp;
	bool _ok;
	uint32 _startDisplays;
	uint32 _frame; // the frame the current poll's events get
	InputScript::EventKind _lastKind;
	bool _wrote;        // an event has been written
	bool _polled;       // a poll at _frame came (the start's own counts from the first page)
	bool _laterPoll;    // the current poll is not the first at _frame
	bool _inWait;       // the current poll is one of a pause wait's
	bool _pollWrote;    // the current poll has written an event
	uint32 _emptyPolls; // a frame's own later polls at _frame since the last `poll` line, with nothing
};

#endif

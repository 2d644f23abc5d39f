// SPDX-License-Identifier: MIT
// The recordings in a save directory, as the menu's replay page lists them:
// each orv.rNN the recorder wrote (an input script, docs/input-script.md),
// when it was written, and whether the state it starts from, orv.rNN.state,
// is beside it (a recording started before the game's first page has none:
// it starts from the beginning).
#ifndef ORV_RECORDINGS_H
#define ORV_RECORDINGS_H

#include "intern.h"

struct RecordingInfo {
	uint8 number;  // NN of orv.rNN
	bool hasState; // orv.rNN.state is there
	char when[16]; // "MM-DD HH:MM" of orv.rNN, local time
};

struct RecordingList {
	enum { MAX_RECORDINGS = 100 };
	RecordingInfo items[MAX_RECORDINGS];
	int count;

	RecordingList() : count(0) {}
	// The recordings of `dir`, the newest (the highest number) first.
	void read(const char *dir);
};

// "orv.rNN" and its starting state "orv.rNN.state".
void recordingName(uint8 number, char *buf, size_t size);
void recordingStateName(uint8 number, char *buf, size_t size);

#endif

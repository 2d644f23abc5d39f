// SPDX-License-Identifier: MIT
#include "recordings.h"
#include "slotthumbs.h"

#include <stdio.h>

#include <string>

void recordingName(uint8 number, char *buf, size_t size) {
	snprintf(buf, size, "orv.r%02u", (unsigned)number);
}

void recordingStateName(uint8 number, char *buf, size_t size) {
	snprintf(buf, size, "orv.r%02u.state", (unsigned)number);
}

void RecordingList::read(const char *dir) {
	count = 0;
	const std::string base = std::string(dir ? dir : ".") + "/";
	for (int n = MAX_RECORDINGS - 1; n >= 0; --n) {
		char name[24];
		// The next free entry: a number without a file leaves count as it is, so the following
		// number fills the same entry. With 100 numbers tried, count is at most 99 here.
		RecordingInfo &r = items[count];
		recordingName((uint8)n, name, sizeof(name));
		if (!fileWhen((base + name).c_str(), r.when, sizeof(r.when))) {
			continue;
		}
		char state[24], stateWhen[16];
		recordingStateName((uint8)n, state, sizeof(state));
		r.number = (uint8)n;
		// Only whether the state file is found matters; its time is discarded.
		r.hasState = fileWhen((base + state).c_str(), stateWhen, sizeof(stateWhen));
		++count;
	}
}

// SPDX-License-Identifier: MIT
// A recording judged by its replay. A small model of the engine's input loop
// is played once live, the player's events going into a Recorder as the
// window gives them, then again from the recording through InputReplay as
// the headless player takes it. Both runs write down what the game saw, and a
// good recording makes the two the same. Shared by the recorder's tests and
// its fuzz target.
#ifndef ORV_RECORDING_MODEL_H
#define ORV_RECORDING_MODEL_H

#include "inputscript.h"
#include "recorder.h"

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

namespace recordingmodel {

// The player's events of one poll (their frame fields are not used).
typedef std::vector<InputScript::Event> PollEvents;

inline std::string describe(const PlayerInput &in) {
	char line[160];
	snprintf(line, sizeof(line),
	         "dirs %u action %d rewind %d fast %d char %u save %d load %d turbo %d slot %d code %d pause %d quit %d\n",
	         (unsigned)in.directions, in.action, in.rewind, in.fastForward, (unsigned)in.typedChar, in.saveRequest,
	         in.loadRequest, in.turboToggle, (int)in.slotDelta, in.codeEntry, in.pause, in.quit);
	return line;
}

// The engine's loop as far as input goes: each frame polls once and reads
// the input, taking the typed character and the quick keys, then shows
// pages[frame % size] pages (0: a frame that displays none). At each page a
// pause key holds the game in a wait that polls (the first of its polls
// right after the frame's own) until the key comes again or a quit, then the
// code key is taken. poll(displays, inPauseWait, laterWaitPoll, input) is
// the platform's. Ends at a quit or after maxFrames frames; returns what the
// game saw.
template <class Poll> std::string play(const std::vector<uint8> &pages, uint32 maxFrames, Poll poll) {
	PlayerInput in;
	memset(&in, 0, sizeof(in));
	uint32 displays = 0;
	std::string seen;
	for (uint32 f = 0; f < maxFrames && !in.quit; ++f) {
		poll(displays, false, false, in);
		seen += "frame " + std::to_string(f) + " after " + std::to_string(displays) + ": " + describe(in);
		in.typedChar = 0;
		in.saveRequest = in.loadRequest = in.turboToggle = false;
		in.slotDelta = 0;
		const uint8 n = pages.empty() ? 1 : pages[f % pages.size()];
		for (uint8 p = 0; p < n && !in.quit; ++p) {
			if (in.pause) {
				in.pause = false;
				uint32 polls = 0;
				while (!in.pause && !in.quit) {
					poll(displays, true, polls++ > 0, in);
				}
				in.pause = false;
				seen += "wait over: " + describe(in);
			}
			if (in.codeEntry) {
				in.codeEntry = false;
				seen += "code\n";
			}
			++displays;
		}
	}
	return seen;
}

// The window: each poll the player's next events, applied and recorded;
// once they run out, a quit.
struct LivePlayer {
	Recorder &rec;
	const std::vector<PollEvents> &polls;
	size_t next;

	void operator()(uint32 displays, bool inPauseWait, bool, PlayerInput &in) {
		rec.beginPoll(displays, inPauseWait);
		if (next >= polls.size()) {
			in.quit = true;
			rec.event(InputScript::EV_QUIT, 0);
			return;
		}
		for (const InputScript::Event &ev : polls[next]) {
			applyInputEvent(in, ev);
			rec.event(ev.kind, ev.arg);
		}
		++next;
	}
};

// The headless player: the recording's events as InputReplay gives them.
struct Replayer {
	InputReplay &replay;

	void operator()(uint32 displays, bool, bool laterWaitPoll, PlayerInput &in) {
		if (!replay.poll(displays, laterWaitPoll, [&in](const InputScript::Event &ev) { applyInputEvent(in, ev); })) {
			in.pause = in.quit = true; // as the headless player ends a wait the script cannot
		}
	}
};

inline std::string readFile(const std::string &path) {
	std::string s;
	FILE *fp = fopen(path.c_str(), "rb");
	if (!fp) {
		return s;
	}
	char buf[4096];
	size_t n;
	while ((n = fread(buf, 1, sizeof(buf), fp)) > 0) {
		s.append(buf, n);
	}
	fclose(fp);
	return s;
}

struct Outcome {
	bool recorded;     // the recorder started and stopped without a failure
	bool parsed;       // the recording reads back
	std::string error; // why not
	std::string recording, live, replayed;
};

// Plays `polls` live into a recording at `path` (from the first page), then
// replays the recording on the same game.
inline Outcome recordAndReplay(const std::string &path, const std::vector<uint8> &pages,
                               const std::vector<PollEvents> &polls) {
	Outcome out;
	// Every poll of the live run takes at least one step or quits.
	const uint32 maxFrames = (uint32)polls.size() + 2;
	Recorder rec;
	out.recorded = rec.start(path.c_str(), "orvkit play model", 0, 0);
	out.live = play(pages, maxFrames, LivePlayer{rec, polls, 0});
	out.recorded = rec.stop() && out.recorded;
	out.recording = readFile(path);
	InputReplay replay;
	out.parsed = replay.load(out.recording, "orv.r00", &out.error);
	if (out.parsed) {
		out.replayed = play(pages, maxFrames, Replayer{replay});
	}
	return out;
}

} // namespace recordingmodel

#endif

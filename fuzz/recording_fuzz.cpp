// SPDX-License-Identifier: MIT
// Drives the window's recorder with arbitrary input, poll by poll, on a model
// of the engine's input loop (frames with and without a page, pause waits),
// then replays the recording on the same model as the headless player does:
// the recording reads back, ends in its quit, and the replay sees exactly
// what the recorded run saw. Then the same bytes are parsed as a recording
// of their own, which must either parse or be refused with its line named.
#include "../tests/recording_model.h"
#include "inputscript.h"

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

namespace {

const std::string &scratchPath() {
	static const std::string path = [] {
		char dir[] = "/tmp/recording_fuzz.XXXXXX";
		if (!mkdtemp(dir)) {
			abort();
		}
		return std::string(dir) + "/orv.r00";
	}();
	return path;
}

// The player's input as the window gives it; pauses come often, so that
// waits of many polls are common, and a quit rarely.
InputScript::Event decodeEvent(uint8 what, uint8 arg) {
	static const InputScript::EventKind kinds[16] = {
	    InputScript::EV_DOWN,  InputScript::EV_DOWN,  InputScript::EV_UP,    InputScript::EV_UP,
	    InputScript::EV_CHAR,  InputScript::EV_SAVE,  InputScript::EV_LOAD,  InputScript::EV_TURBO,
	    InputScript::EV_PAUSE, InputScript::EV_PAUSE, InputScript::EV_PAUSE, InputScript::EV_CODE,
	    InputScript::EV_SLOT,  InputScript::EV_DOWN,  InputScript::EV_UP,    InputScript::EV_QUIT,
	};
	// Characters the recording can spell, letters and the named ones.
	static const uint8 chars[8] = {'a', 'k', 'z', 8, 32, 13, '!', '~'};
	InputScript::Event ev;
	ev.frame = 0;
	ev.kind = kinds[what & 15];
	ev.arg = 0;
	if (ev.kind == InputScript::EV_DOWN || ev.kind == InputScript::EV_UP) {
		ev.arg = arg % (InputScript::KEY_FAST + 1);
	} else if (ev.kind == InputScript::EV_CHAR) {
		ev.arg = chars[arg & 7];
	} else if (ev.kind == InputScript::EV_SLOT) {
		ev.arg = (int8_t)arg != 0 && (int8_t)arg != -128 ? (int8_t)arg : 1;
	}
	return ev;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 0x4000) {
		return 0;
	}
	// Byte 0: the pages of four frames in turn, two bits each; then for each
	// poll a byte with its number of events (low two bits) and two bytes an
	// event.
	std::vector<uint8> pages;
	for (int i = 0; i < 4; ++i) {
		pages.push_back(size > 0 ? (uint8)((data[0] >> (2 * i)) & 3) : 1);
	}
	std::vector<recordingmodel::PollEvents> polls;
	size_t pos = 1;
	while (pos < size) {
		int n = data[pos++] & 3;
		recordingmodel::PollEvents events;
		for (; n > 0 && pos + 1 < size; --n, pos += 2) {
			events.push_back(decodeEvent(data[pos], data[pos + 1]));
		}
		polls.push_back(events);
	}
	const recordingmodel::Outcome out = recordingmodel::recordAndReplay(scratchPath(), pages, polls);
	if (!out.recorded) {
		abort();
	}
	const std::string &text = out.recording;
	const bool endsInQuit = text.size() > 6 && text.compare(text.size() - 6, 6, " quit\n") == 0;
	if (!out.parsed || !endsInQuit) {
		fprintf(stderr, "recording_fuzz: the recording does not read back (%s):\n%s", out.error.c_str(), text.c_str());
		__builtin_trap();
	}
	if (out.live != out.replayed) {
		fprintf(stderr,
		        "recording_fuzz: the replay differs from the recorded run\nrecording:\n%s\nlive:\n%s\nreplayed:\n%s",
		        text.c_str(), out.live.c_str(), out.replayed.c_str());
		__builtin_trap();
	}
	// The input itself as a recording read back.
	std::vector<InputScript::Event> events;
	std::string err;
	const std::string raw((const char *)data, size);
	if (!InputScript::parse(raw, "orv.r00", events, &err) && err.compare(0, 8, "orv.r00:") != 0) {
		__builtin_trap();
	}
	return 0;
}

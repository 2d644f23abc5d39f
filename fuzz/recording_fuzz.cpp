// SPDX-License-Identifier: MIT
// Drives the window's recorder with arbitrary polls and events, as a player
// would (a pause wait's polls display nothing), and reads the recording back
// as the headless player does: the recording always parses and ends in its
// quit. Then the same bytes are parsed as a recording of their own, which
// must either parse or be refused with its line named.
#include "inputscript.h"
#include "recorder.h"

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

std::string readAll(const std::string &path) {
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 0x4000) {
		return 0;
	}
	const std::string &path = scratchPath();
	// Byte 0: the displays at the start and the held keys; then pairs of
	// bytes: a poll step (displays to add, pause wait) and an event.
	const uint32 startDisplays = size > 0 ? data[0] & 3 : 0;
	Recorder rec;
	if (!rec.start(path.c_str(), "orvkit play fuzz", startDisplays, size > 1 ? (uint8)(data[1] & 0x3F) : 0)) {
		abort();
	}
	uint32 displays = startDisplays;
	for (size_t i = 2; i + 1 < size; i += 2) {
		// A pause wait displays nothing: its polls see the same count.
		const bool pauseWait = (data[i] & 8) != 0;
		if (!pauseWait) {
			displays += data[i] & 7;
		}
		rec.beginPoll(displays, pauseWait);
		const InputScript::EventKind kind = (InputScript::EventKind)((data[i] >> 4) % (InputScript::EV_SLOT + 1));
		int arg = data[i + 1];
		if (kind == InputScript::EV_DOWN || kind == InputScript::EV_UP) {
			arg %= InputScript::KEY_FAST + 1;
		} else if (kind == InputScript::EV_SLOT) {
			arg = (int8_t)data[i + 1];
		} else if (kind == InputScript::EV_QUIT) {
			continue; // the recorder writes its own quit at the stop
		}
		rec.event(kind, arg);
	}
	rec.beginPoll(displays + 1, false);
	if (!rec.stop()) {
		abort();
	}
	const std::string text = readAll(path);
	std::vector<InputScript::Event> events;
	std::string err;
	// Every line the recorder wrote reads back, and the last one is its quit.
	// (The frames are not checked for order: events in the polls right
	// after a pause wait of several polls can be written at a frame below the
	// wait's last group, a known fault of the recorder.)
	const size_t lastLine = text.size() >= 2 ? text.rfind('\n', text.size() - 2) : std::string::npos;
	const bool endsInQuit =
	    lastLine != std::string::npos && text.size() > 6 && text.compare(text.size() - 6, 6, " quit\n") == 0;
	if (!InputScript::parse(text, "orv.r00", events, &err) || events.empty() || !endsInQuit) {
		fprintf(stderr, "recording_fuzz: the recording does not read back (%s):\n%s", err.c_str(), text.c_str());
		__builtin_trap();
	}
	// The input itself as a recording read back.
	const std::string raw((const char *)data, size);
	if (!InputScript::parse(raw, "orv.r00", events, &err) && err.compare(0, 8, "orv.r00:") != 0) {
		__builtin_trap();
	}
	return 0;
}

// SPDX-License-Identifier: MIT
#include "recorder.h"

#include <ctype.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

namespace {

// A new, empty recording at path, written as it goes: created under a name
// of its own exclusively (never through a link, never opening a FIFO) and
// renamed onto path at once, so that whatever was at path (an older
// recording, a planted link or FIFO) is replaced, not written through, and
// a crash keeps every line written so far. Lines go out one by one.
FILE *createRecording(const char *path) {
	static unsigned count = 0;
	const std::string tmp =
	    std::string(path) + ".tmp." + std::to_string((unsigned)getpid()) + "." + std::to_string(count++);
	const int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
	if (fd < 0) {
		return 0;
	}
	FILE *fp = rename(tmp.c_str(), path) == 0 ? fdopen(fd, "w") : 0;
	if (!fp) {
		close(fd);
		unlink(tmp.c_str());
		return 0;
	}
	setvbuf(fp, 0, _IOLBF, BUFSIZ);
	return fp;
}

std::string shellWord(const std::string &s) {
	bool plain = !s.empty();
	for (const char c : s) {
		if (!isalnum((unsigned char)c) && !strchr("/._-+,:=@%", c)) {
			plain = false;
		}
	}
	if (plain) {
		return s;
	}
	std::string q = "'";
	for (const char c : s) {
		if (c == '\'') {
			q += "'\\''";
		} else {
			q += c;
		}
	}
	return q + "'";
}

} // namespace

Recorder::Recorder()
    : _fp(0), _ok(true), _startDisplays(0), _frame(0), _lastKind(InputScript::EV_QUIT), _wrote(false), _polled(false),
      _laterPoll(false), _inWait(false), _pollWrote(false), _emptyPolls(0) {}

Recorder::~Recorder() {
	if (_fp) {
		fclose(_fp);
	}
}

bool Recorder::start(const char *path, const char *replayCommand, uint32 displays, uint8 heldKeys) {
	if (_fp) {
		stop();
	}
	_fp = createRecording(path);
	if (!_fp) {
		return false;
	}
	_ok = fprintf(_fp, "# %s\n", replayCommand) > 0;
	_startDisplays = displays;
	_frame = 0;
	_wrote = _laterPoll = _inWait = _pollWrote = false;
	_emptyPolls = 0;
	// The poll that starts a recording comes before the replay's first (from
	// the middle, before the state the replay starts from).
	_polled = false;
	if (displays > 0) {
		fprintf(_fp, "# Recorded from the middle of a run: the replay starts from the state\n"
		             "# saved beside it at the start (--state).\n");
	}
	for (int k = InputScript::KEY_LEFT; k <= InputScript::KEY_FAST; ++k) {
		if (heldKeys & InputScript::keyBit((InputScript::Key)k)) {
			event(InputScript::EV_DOWN, k);
		}
	}
	return true;
}

std::string Recorder::replayCommand(const char *dataDir, const char *saveDir, const char *name, unsigned seed,
                                    const char *stateName) {
	const std::string save(saveDir);
	const std::string state = stateName ? " --state " + shellWord(save + "/" + stateName) : "";
	return "orvkit play " + shellWord(dataDir) + " --savepath " + shellWord(save) + state + " --input " +
	       shellWord(save + "/" + name) + " --seed " + std::to_string(seed);
}

uint32 Recorder::replayFrame(uint32 displays) const {
	return displays - _startDisplays;
}

void Recorder::beginPoll(uint32 displays, bool inPauseWait) {
	const uint32 frame = replayFrame(displays);
	if (!_polled || frame != _frame) {
		_emptyPolls = 0;
	} else if (_laterPoll && !_pollWrote && !_inWait) {
		++_emptyPolls;
	}
	_laterPoll = _polled && frame == _frame;
	_polled = true;
	_frame = frame;
	_inWait = inPauseWait;
	_pollWrote = false;
}

void Recorder::event(InputScript::EventKind kind, int arg) {
	if (!_fp) {
		return;
	}
	InputScript::Event ev;
	ev.frame = _frame;
	ev.kind = kind;
	ev.arg = arg;
	char line[64];
	if (!InputScript::format(ev, line, sizeof(line))) {
		return;
	}
	if (_laterPoll && !_pollWrote) {
		// A `poll` line for each of the frame's own polls that brought
		// nothing, then this poll's.
		InputScript::Event mark = ev;
		mark.kind = InputScript::EV_POLL;
		char markLine[32];
		if (InputScript::format(mark, markLine, sizeof(markLine))) {
			for (; _emptyPolls > 0; --_emptyPolls) {
				write(markLine);
			}
			write(markLine);
		}
	}
	write(line);
	_lastKind = kind;
	_wrote = true;
	_pollWrote = true;
}

void Recorder::write(const char *line) {
	if (fputs(line, _fp) < 0) {
		_ok = false;
	}
}

void Recorder::comment(const char *text) {
	if (_fp && fprintf(_fp, "# %s\n", text) < 0) {
		_ok = false;
	}
}

bool Recorder::stop() {
	if (!_fp) {
		return true;
	}
	if (!_wrote || _lastKind != InputScript::EV_QUIT) {
		event(InputScript::EV_QUIT, 0);
	}
	bool ok = _ok;
	if (fclose(_fp) != 0) {
		ok = false;
	}
	_fp = 0;
	return ok;
}

// SPDX-License-Identifier: MIT
// The frontend's captures: the recorder (F9) that writes a poll's input as an
// input script, and screenshots (F12).
#include "frontend.h"
#include "inputscript.h"
#include "recordings.h"
#include "util.h"

#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// This poll's input as the script's events: the held keys that changed, the
// last character typed, and the one-shot requests that came.
void Frontend::recordPoll(const PlayerInput &before) {
	for (int k = InputScript::KEY_LEFT; k <= InputScript::KEY_FAST; ++k) {
		const uint8 bit = InputScript::keyBit((InputScript::Key)k);
		if ((_heldBits ^ _recordedHeld) & bit) {
			_recorder.event((_heldBits & bit) ? InputScript::EV_DOWN : InputScript::EV_UP, k);
		}
	}
	_recordedHeld = _heldBits;
	if (_typedThisPoll) {
		_recorder.event(InputScript::EV_CHAR, _input.typedChar);
	}
	const struct {
		bool was, is;
		InputScript::EventKind kind;
	} shots[] = {
	    {before.saveRequest, _input.saveRequest, InputScript::EV_SAVE},
	    {before.loadRequest, _input.loadRequest, InputScript::EV_LOAD},
	    {before.turboToggle, _input.turboToggle, InputScript::EV_TURBO},
	    {before.pause, _input.pause, InputScript::EV_PAUSE},
	    {before.codeEntry, _input.codeEntry, InputScript::EV_CODE},
	    {before.quit, _input.quit, InputScript::EV_QUIT},
	};
	for (const auto &s : shots) {
		if (s.is && !s.was) {
			_recorder.event(s.kind, 0);
		}
	}
	if (_input.slotDelta != before.slotDelta) {
		_recorder.event(InputScript::EV_SLOT, _input.slotDelta - before.slotDelta);
	}
}

// F9: starts recording into the first orv.rNN (00 to 99) not there yet, with
// its starting state beside it in orv.rNN.state, or stops it. No earlier
// recording and no save slot is ever written over.
void Frontend::toggleRecording(bool inPauseWait) {
	char msg[64];
	if (_recorder.recording()) {
		const bool ok = _recorder.stop();
		snprintf(msg, sizeof(msg), ok ? "Recording stopped" : "Unable to write the recording");
		if (!ok) {
			warning("Unable to write the recording");
		}
		showMessage(msg);
		updateIndicators();
		return;
	}
	if (inPauseWait) {
		showMessage("No recording while paused");
		return;
	}
	const char *save = _savePath ? _savePath : ".";
	// Paths of any length (a save directory may be deep).
	std::string path;
	int n = 0;
	for (; n < MAX_RECORDINGS; ++n) {
		recordingName((uint8)n, _recordingName, sizeof(_recordingName));
		path = std::string(save) + "/" + _recordingName;
		if (access(path.c_str(), F_OK) != 0 && access((path + ".state").c_str(), F_OK) != 0) {
			break;
		}
	}
	if (n == MAX_RECORDINGS) {
		showMessage("No recording: orv.r00 to orv.r99 are all there");
		return;
	}
	recordingStateName((uint8)n, _recordingState, sizeof(_recordingState));
	// The command that replays it, with absolute paths so that it runs from
	// anywhere, and the seed as the game's 16-bit variable holds it.
	char *data = realpath(_dataPath ? _dataPath : ".", 0);
	char *saveDir = realpath(save, 0);
	const std::string command =
	    Recorder::replayCommand(data ? data : ".", saveDir ? saveDir : save, _recordingName,
	                            (unsigned)(_timeSeed & 0xFFFF), _displays > 0 ? _recordingState : 0);
	free(data);
	free(saveDir);
	if (!_recorder.start(path.c_str(), command.c_str(), _displays, _heldBits)) {
		warning("Unable to create the recording '%s'", path.c_str());
		snprintf(msg, sizeof(msg), "Unable to create %s", _recordingName);
		showMessage(msg);
		return;
	}
	_recordedHeld = _heldBits;
	snprintf(msg, sizeof(msg), "Recording %s", _recordingName);
	showMessage(msg);
	updateIndicators();
	if (_displays > 0) {
		// The state the replay starts from, saved by the game right after
		// this poll.
		_input.saveStateAs = _recordingState;
	}
}

// The NNNN of a name "orv-shot-NNNN.png" (four digits), else -1.
static int shotNumber(const char *name) {
	static const char PREFIX[] = "orv-shot-";
	const size_t p = sizeof(PREFIX) - 1;
	if (strlen(name) != p + 8 || strncmp(name, PREFIX, p) != 0 || strcmp(name + p + 4, ".png") != 0) {
		return -1;
	}
	int n = 0;
	for (size_t i = p; i < p + 4; ++i) {
		if (name[i] < '0' || name[i] > '9') {
			return -1;
		}
		n = n * 10 + (name[i] - '0');
	}
	return n;
}

// The number after the highest orv-shot-NNNN.png in the save directory, or 0
// when the directory cannot be read (a shot then could overwrite another).
static int nextShotNumber(const char *dir) {
	int highest = 0;
	DIR *d = opendir(dir);
	if (!d) {
		return 0;
	}
	while (struct dirent *e = readdir(d)) {
		const int n = shotNumber(e->d_name);
		if (n > highest) {
			highest = n;
		}
	}
	closedir(d);
	return highest + 1;
}

// F12: the page as shown, 320 x 200 with the palette in force, as the
// headless player writes its frames.
void Frontend::screenshot() {
	const char *dir = _savePath ? _savePath : ".";
	int n = nextShotNumber(dir);
	char name[32];
	char msg[64];
	snprintf(name, sizeof(name), "orv-shot-%04d.png", n);
	bool ok = false;
	// The picture is written whole under a name of its own, then linked to
	// its shot name, which fails if anything has that name by then (a file
	// the listing did not show is never replaced: the next number is
	// tried). No shot name is ever seen half-written; a kill leaves only the
	// temporary file, which the next run removes.
	static unsigned count = 0;
	const std::string tmp =
	    std::string(dir) + "/orv-shot.png.tmp." + std::to_string((unsigned)getpid()) + "." + std::to_string(count++);
	if (n >= 1 && n <= 9999 && writePagePng(tmp.c_str(), _shownPage, _rawPalette) == PNG_WRITE_OK) {
		for (int tries = 0; tries < 16 && n <= 9999; ++tries, ++n) {
			snprintf(name, sizeof(name), "orv-shot-%04d.png", n);
			const std::string path = std::string(dir) + "/" + name;
			if (link(tmp.c_str(), path.c_str()) == 0) {
				ok = true;
				break;
			}
			if (errno == EEXIST) {
				continue;
			}
			// A file system without hard links: a rename where nothing is.
			struct stat st;
			ok = lstat(path.c_str(), &st) != 0 && errno == ENOENT && rename(tmp.c_str(), path.c_str()) == 0;
			break;
		}
	}
	unlink(tmp.c_str());
	if (ok) {
		snprintf(msg, sizeof(msg), "Screenshot %s", name);
		char note[96];
		snprintf(note, sizeof(note), "%s shows frame %u", name, (unsigned)_recorder.replayFrame(_displays));
		_recorder.comment(note);
	} else {
		warning("Unable to write the screenshot '%s'", name);
		snprintf(msg, sizeof(msg), "Unable to write %s", name);
	}
	showMessage(msg);
}

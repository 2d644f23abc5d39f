// SPDX-License-Identifier: MIT
// The frames the frontend takes from the game (held while the menu is open,
// else the rewinder's) and the replays it plays: an input script from
// ORV_INPUT_SCRIPT and recordings chosen in the menu.
#include "frontend.h"
#include "recordings.h"
#include "rewind.h"
#include "util.h"

#include <stdio.h>
#include <stdlib.h>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

void Frontend::attachGame(Game *game, Rewinder *rewinder) {
	_game = game;
	_overlayGame = game;
	_rewinder = rewinder;
	_holdWaiting = false;
	_startSnapshot.assign(Game::snapshotSize(), 0);
	_haveStart = false;
	game->_frameHook = &_hook;
}

// A frame of the game: held while the menu is open, else the rewinder's.
bool Frontend::takeFrame() {
	if (!_haveStart) {
		_game->saveSnapshot(_startSnapshot.data());
		_haveStart = true;
	}
	if (_holdWaiting) {
		if (frameHeld()) {
			return true;
		}
		// The held frame's time is up: the menu looks at the events.
		_holdWaiting = false;
		poll(true);
	}
	if (menuOpen() && !_input.quit) {
		if (_game->_logic._stepping) {
			_holdWaiting = true;
			_holdDueMs = getTimeMs() + MENU_POLL_MS;
		} else {
			sleep(MENU_POLL_MS);
			poll(true);
		}
		return true;
	}
	if (_replayRequest >= 0) {
		startMenuReplay((uint8)_replayRequest);
		_replayRequest = -1;
	}
	return _rewinder && _rewinder->beforeFrame();
}

bool Frontend::frameHeld() {
	if (_holdWaiting && (int32)(getTimeMs() - _holdDueMs) < 0) {
		return true;
	}
	return _rewinder && _rewinder->holding();
}

// The whole of a regular file, opened without waiting: a FIFO there fails
// at once instead of holding the window. False when it cannot be read.
static bool readRegularFile(const char *path, std::string &text) {
	const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
	struct stat st;
	FILE *f = fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? fdopen(fd, "rb") : 0;
	if (!f) {
		if (fd >= 0) {
			close(fd);
		}
		return false;
	}
	char chunk[4096];
	size_t n;
	while ((n = fread(chunk, 1, sizeof(chunk), f)) > 0) {
		text.append(chunk, n);
	}
	const bool ok = !ferror(f);
	fclose(f);
	return ok;
}

// ORV_INPUT_SCRIPT=FILE plays an input script (docs/input-script.md) into
// the platform as if its keys were pressed, frame for frame as orvkit play
// feeds it, so that a profiler measures a player's run of the real platform.
// The time seed is then 0, orvkit play's default, so that both take the same
// turns. The keyboard still works beside it.
void Frontend::loadInputScript() {
	_replaying = _menuReplay = false;
	_replayRequest = -1;
	_replayBase = 0;
	const char *path = getenv("ORV_INPUT_SCRIPT");
	if (!path || !path[0]) {
		return;
	}
	std::string text;
	if (!readRegularFile(path, text)) {
		error("Unable to read the input script '%s'", path);
	}
	std::string why;
	if (!_replay.load(text, path, &why)) {
		error("%s", why.c_str());
	}
	_replaying = true;
	_timeSeed = 0;
}

void Frontend::startMenuReplay(uint8 number) {
	char name[16], state[24], msg[64];
	recordingName(number, name, sizeof(name));
	recordingStateName(number, state, sizeof(state));
	const char *dir = _savePath ? _savePath : ".";
	if (_recorder.recording()) {
		showMessage("No replay while recording");
		return;
	}
	std::string text;
	std::string why;
	InputReplay replay;
	if (!readRegularFile((std::string(dir) + "/" + name).c_str(), text) || !replay.load(text, name, &why)) {
		warning("Unable to replay '%s' %s", name, why.c_str());
		snprintf(msg, sizeof(msg), "Unable to replay %s", name);
		showMessage(msg);
		return;
	}
	// A recording made from the first page on starts from the game's
	// beginning, with the seed of its run (its replay command's --seed).
	char when[16];
	if (!fileWhen((std::string(dir) + "/" + state).c_str(), when, sizeof(when))) {
		const size_t at = text.find(" --seed ");
		const size_t eol = text.find('\n');
		if (at == std::string::npos || at > eol || !_haveStart) {
			snprintf(msg, sizeof(msg), "Unable to replay %s: no state, no seed", name);
			showMessage(msg);
			return;
		}
		_game->loadSnapshot(_startSnapshot.data(), true);
		// As at start-up: the first page is shown as soon as it is drawn.
		_game->_logic._framePaced = false;
		_game->_logic._scriptVars[VAR_TIME_SEED] = (int16)(uint16)strtoul(text.c_str() + at + 8, 0, 10);
	} else if (!_game->loadStateFile(dir, state)) {
		snprintf(msg, sizeof(msg), "Unable to load %s", state);
		showMessage(msg);
		return;
	}
	if (_rewinder) {
		_rewinder->stateReplaced();
	}
	_replay = replay;
	_replaying = _menuReplay = true;
	_replayNumber = number;
	_replayBase = _displays;
	// The recording holds the keys it needs from its frame 0 on.
	_heldBits = _downThisPoll = _releaseNextPoll = 0;
	copyHeld();
	snprintf(msg, sizeof(msg), "Replaying %s", name);
	showMessage(msg);
	updateIndicators();
}

void Frontend::endMenuReplay(bool finished) {
	_replaying = _menuReplay = false;
	// The recording's keys are let go; the player's own come with their
	// next presses.
	_heldBits = _downThisPoll = _releaseNextPoll = 0;
	copyHeld();
	char name[16], msg[64];
	recordingName(_replayNumber, name, sizeof(name));
	snprintf(msg, sizeof(msg), finished ? "Replay of %s ended" : "Replay of %s stopped", name);
	showMessage(msg);
	updateIndicators();
}

// SPDX-License-Identifier: MIT
// The frontend's picture, messages, sound, modes and settings; its input is
// in frontend_input.cpp, its recorder and screenshots in frontend_capture.cpp,
// the frames it takes from the game and its replays in frontend_replay.cpp.
#include "frontend.h"
#include "slotthumbs.h"
#include "util.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <time.h>

Frontend::Frontend()
    : _dataPath(0), _savePath(0), _overlayGame(0), _overlayOn(false), _menuShown(false), _game(0), _rewinder(0),
      _hook(this), _holdWaiting(false), _holdDueMs(0), _bytesPerPixel(2), _redrawAll(true), _heldBits(0),
      _downThisPoll(0), _releaseNextPoll(0), _padHatDirs(0), _padAxisDirs(0), _padDirs(0), _audioCallback(0),
      _audioParam(0), _audioLevel(Settings::VOLUME_MAX), _soundPaused(false), _fullscreen(true), _scale(1),
      _displays(0), _stateSlot(0), _timeSeed(0), _inPauseWait(false), _pauseWaitPolls(0), _typedThisPoll(false),
      _recordToggle(false), _recordedHeld(0), _replaying(false), _menuReplay(false), _replayRequest(-1),
      _replayNumber(0), _replayBase(0), _heldPolls(false), _haveStart(false), _quitAfterFrames(0) {
	memset(&_beforeHeldPolls, 0, sizeof(_beforeHeldPolls));
	_slotAction = SLOT_ACTION_NONE;
	_slotActionSlot = 0;
	memset(_canvas, 0, sizeof(_canvas));
	memset(_recordingName, 0, sizeof(_recordingName));
	memset(_recordingState, 0, sizeof(_recordingState));
	memset(&_input, 0, sizeof(_input));
	memset(&_overlayRect, 0, sizeof(_overlayRect));
	memset(_rawPalette, 0, sizeof(_rawPalette));
	memset(_colours, 0, sizeof(_colours));
	_pairs.make(_colours, _bytesPerPixel);
	memset(_shownPage, 0, sizeof(_shownPage));
	memset(_rowBuffer, 0, sizeof(_rowBuffer));
}

void Frontend::setPaths(const char *dataPath, const char *savePath) {
	_dataPath = dataPath;
	_savePath = savePath;
}

void Frontend::startFrontend() {
	memset(&_input, 0, sizeof(_input));
	_heldBits = _downThisPoll = _releaseNextPoll = 0;
	_padHatDirs = _padAxisDirs = _padDirs = 0;
	_soundPaused = false;
	_inPauseWait = false;
	_pauseWaitPolls = 0;
	// ORV_QUIT_AFTER_FRAMES=N ends a run after N displayed pages, so that a
	// profiler sees the same number of frames every time.
	const char *quitAfter = getenv("ORV_QUIT_AFTER_FRAMES");
	_quitAfterFrames = quitAfter ? (uint32)strtoul(quitAfter, 0, 10) : 0;
	_settings = Settings();
	if (_savePath) {
		_settings.load(_savePath);
	}
	applyVolume();
	// The one seed of this run: the engine reads it once, the recorder names it.
	_timeSeed = (uint32)time(0);
	loadInputScript();
	_displays = 0;
	_stateSlot = 0;
}

void Frontend::stopFrontend() {
	if (_recorder.recording() && !_recorder.stop()) {
		warning("Unable to write the recording");
	}
}

void Frontend::saveSettings() {
	if (_savePath) {
		_settings.save(_savePath);
	}
}

uint32 Frontend::getTimeSeed() {
	return _timeSeed;
}

void Frontend::stateSlotChanged(uint8 slot) {
	_stateSlot = slot;
}

void Frontend::pauseWait(bool waiting) {
	_inPauseWait = waiting;
	_pauseWaitPolls = 0;
	updateIndicators();
}

// The picture.

void Frontend::surfaceChanged(uint32 bytesPerPixel) {
	_bytesPerPixel = bytesPerPixel;
	setPalette(0, 16, _rawPalette);
	_pairs.make(_colours, _bytesPerPixel);
	_redrawAll = true;
}

void Frontend::setPalette(uint8 s, uint8 n, const uint8 *buf) {
	ORV_ASSERT(s + n <= 16);
	if (buf != _rawPalette) {
		memcpy(_rawPalette + s * 3, buf + s * 3, n * 3);
	}
	uint32 colours[16];
	memcpy(colours, _colours, sizeof(colours));
	for (int i = s; i < s + n; ++i) {
		const uint8 *c = _rawPalette + i * 3;
		colours[i] = mapColour(paletteComponent8(c[0]), paletteComponent8(c[1]), paletteComponent8(c[2]));
	}
	// The same colours again (a scene re-applying its palette) leave the
	// screen as it is.
	if (memcmp(colours, _colours, sizeof(colours)) != 0) {
		memcpy(_colours, colours, sizeof(colours));
		_pairs.make(_colours, _bytesPerPixel);
		_redrawAll = true;
	}
}

void Frontend::displayRect(uint16 x, uint16 y, uint16 w, uint16 h, const uint8 *buf, uint32 pitch) {
	// The engine always shows the whole page. Any other rectangle is taken in
	// page pixels, clipped to the page, and converted in whole bytes (pixel
	// pairs). Of each row only the bytes from the first to the last that
	// differ from the page on the screen are converted.
	const uint32 bx0 = x / 2;
	const uint32 bx1 = (x + w > SCREEN_W ? SCREEN_W : x + w) / 2;
	const uint32 y1 = y + h > PAGE_H ? PAGE_H : y + h;
	// Under the menu the page is kept, and shown whole once it closes.
	const bool any = findChangedBytes(buf, pitch, _shownPage, y, y1, bx0, bx1, _redrawAll, _rowBytes) && !menuOpen();
	_redrawAll = false;
	FrontendSurface s;
	if (any && lockSurface(s)) {
		const ScreenTarget target = {s.pixels, s.pitch, s.bytesPerPixel, s.scale, screenRowMap(), SCREEN_H, _rowBuffer};
		uint32 numRects = convertPage(buf, pitch, _rowBytes, _pairs, target, _spans);
		const int f = (int)s.scale;
		ScreenRect box;
		_osd.bounds(s.scale, box.x, box.y, box.w, box.h);
		bool overMessage = false;
		for (uint32 i = 0; i < numRects; ++i) {
			ScreenRect &r = _rects[i];
			r.x = _spans[i].x0 * 2 * f;
			r.y = _spans[i].first * f;
			r.w = (_spans[i].x1 - _spans[i].x0) * 2 * f;
			r.h = _spans[i].count * f;
			overMessage =
			    overMessage || (r.x < box.x + box.w && box.x < r.x + r.w && r.y < box.y + box.h && box.y < r.y + r.h);
		}
		// The message is drawn again only where the picture under it changed.
		if (overMessage && _osd.onScreen && _osd.active(getTimeMs())) {
			drawMessage(s);
			_rects[numRects++] = box;
		}
		unlockSurface();
		present(_rects, numRects);
	}
	if (_osd.active(getTimeMs())) {
		if (!_osd.onScreen) {
			showDrawnMessage(); // set while nothing could be drawn
		}
	} else if (_osd.onScreen) {
		refresh(); // its time is up: the picture without it
	}
	if (_overlayOn) {
		showDrawnOverlay();
	}
	if (any && _indicators.flags != 0 && lockSurface(s)) {
		int ix, iy, iw, ih;
		_indicators.bounds(ix, iy, iw, ih);
		drawCanvas(s, ix, iy, iw, ih);
		unlockSurface();
		const int f = (int)s.scale;
		const ScreenRect r = {ix * f, iy * f, iw * f, ih * f};
		present(&r, 1);
	}
	++_displays;
	if (_quitAfterFrames && _displays == _quitAfterFrames) {
		_input.quit = true;
	}
}

void Frontend::refresh() {
	FrontendSurface s;
	if (!lockSurface(s)) {
		return;
	}
	for (uint32 r = 0; r < PAGE_H; ++r) {
		_rowBytes[r].first = 0;
		_rowBytes[r].end = PAGE_PITCH;
	}
	const ScreenTarget target = {s.pixels, s.pitch, s.bytesPerPixel, s.scale, screenRowMap(), SCREEN_H, _rowBuffer};
	convertPage(_shownPage, PAGE_PITCH, _rowBytes, _pairs, target, _spans);
	_redrawAll = false;
	if (canvasShown()) {
		drawCanvas(s, 0, 0, SCREEN_W, SCREEN_H);
	}
	_menuShown = menuOpen();
	drawMessage(s);
	drawOverlay(s);
	unlockSurface();
	const ScreenRect whole = {0, 0, (int)(SCREEN_W * s.scale), (int)(SCREEN_H * s.scale)};
	present(&whole, 1);
}

// The message.

void Frontend::showMessage(const char *text) {
	// One box at a time: a message that replaces another one on the screen
	// is drawn on the whole picture again, so that nothing of the box before
	// (a longer text) stays beside it.
	const bool replacing = _osd.onScreen;
	_osd.set(text, getTimeMs());
	// Shown at once, also while the game is held and displays nothing.
	if (replacing) {
		refresh();
	} else {
		showDrawnMessage();
	}
}

// The overlay: the menu when it is open, the indicators over it. Drawn
// into the canvas, then onto the surface pixel by pixel where the canvas
// is not clear, in the surface's colours.
void Frontend::drawCanvas(const FrontendSurface &s, int x0, int y0, int w, int h) {
	if (menuOpen()) {
		_menu.render(_canvas);
	} else {
		memset(_canvas, 0, sizeof(_canvas));
	}
	_indicators.render(_canvas);
	const uint32 f = s.scale;
	uint32 lastArgb = 0, lastPixel = 0;
	for (int y = y0; y < y0 + h && y < SCREEN_H; ++y) {
		for (int x = x0; x < x0 + w && x < SCREEN_W; ++x) {
			const uint32 argb = _canvas[y * SCREEN_W + x];
			if ((argb >> 24) == 0) {
				continue;
			}
			if (argb != lastArgb) {
				lastArgb = argb;
				lastPixel = mapColour((uint8)(argb >> 16), (uint8)(argb >> 8), (uint8)argb);
			}
			for (uint32 dy = 0; dy < f; ++dy) {
				uint8 *row = s.pixels + (y * f + dy) * s.pitch + x * f * s.bytesPerPixel;
				for (uint32 dx = 0; dx < f; ++dx) {
					if (s.bytesPerPixel == 2) {
						const uint16 p16 = (uint16)lastPixel;
						memcpy(row + dx * 2, &p16, 2);
					} else {
						memcpy(row + dx * 4, &lastPixel, 4);
					}
				}
			}
		}
	}
}

void Frontend::updateIndicators() {
	Indicators now;
	now.set(Indicators::PAUSED, _inPauseWait);
	now.set(Indicators::RECORDING, _recorder.recording());
	now.set(Indicators::FAST_FORWARD, _input.fastForward);
	now.set(Indicators::REWINDING, _input.rewind);
	now.set(Indicators::MUTED, _settings.muted || _soundPaused);
	now.set(Indicators::REPLAYING, _menuReplay);
	if (now.flags != _indicators.flags) {
		_indicators = now;
		refresh();
	}
}

// Over the picture on the screen's surface, after the page was converted.
void Frontend::drawMessage(const FrontendSurface &s) {
	_osd.onScreen = _osd.active(getTimeMs());
	if (_osd.onScreen) {
		_osd.draw(s.pixels, s.pitch, s.scale, s.bytesPerPixel, mapColour(255, 255, 255), mapColour(0, 0, 0));
	}
}

void Frontend::showDrawnMessage() {
	FrontendSurface s;
	if (!lockSurface(s)) {
		return;
	}
	drawMessage(s);
	unlockSurface();
	ScreenRect r;
	_osd.bounds(s.scale, r.x, r.y, r.w, r.h);
	present(&r, 1);
}

// The overlay.

void Frontend::toggleOverlay() {
	if (!_overlayGame) {
		return;
	}
	_overlayOn = !_overlayOn;
	if (_overlayOn) {
		showDrawnOverlay();
	} else {
		refresh(); // the picture without it
	}
}

void Frontend::drawOverlay(const FrontendSurface &s) {
	if (!_overlayOn) {
		return;
	}
	_overlay.build(*_overlayGame, _settings.overlayVars, _settings.numOverlayVars);
	_overlay.draw(s.pixels, s.pitch, s.scale, s.bytesPerPixel, mapColour(255, 255, 255), mapColour(0, 0, 64));
	_overlay.bounds(s.scale, _overlayRect.x, _overlayRect.y, _overlayRect.w, _overlayRect.h);
}

void Frontend::showDrawnOverlay() {
	const ScreenRect before = _overlayRect;
	FrontendSurface s;
	if (!lockSurface(s)) {
		return;
	}
	drawOverlay(s);
	unlockSurface();
	if (_overlayRect.w < before.w || _overlayRect.h < before.h) {
		refresh(); // a smaller box than the last: the picture again under it
		return;
	}
	present(&_overlayRect, 1);
}

// The sound.

void Frontend::startAudio(AudioCallback callback, void *param) {
	_audioCallback = callback;
	_audioParam = param;
	openAudio();
}

uint32 Frontend::getAudioRate() {
	return AUDIO_RATE;
}

void Frontend::mixAudio(uint8 *stream, int len) {
	_audioCallback(_audioParam, stream, len);
	const int level = _audioLevel.load(std::memory_order_relaxed);
	if (level >= Settings::VOLUME_MAX) {
		return;
	}
	for (int i = 0; i < len; ++i) {
		stream[i] = (uint8)(int8)(((int8)stream[i] * level) / Settings::VOLUME_MAX);
	}
}

void Frontend::applyVolume() {
	_audioLevel.store(_settings.muted ? 0 : _settings.volume, std::memory_order_relaxed);
}

// F5 and F6 step the volume down and up, F7 mutes and unmutes.
void Frontend::changeVolume(int step, bool toggleMute) {
	if (toggleMute) {
		_settings.muted = !_settings.muted;
	} else {
		int v = _settings.volume + step;
		v = v < 0 ? 0 : v > Settings::VOLUME_MAX ? Settings::VOLUME_MAX : v;
		_settings.volume = (uint8)v;
		_settings.muted = false;
	}
	applyVolume();
	saveSettings();
	updateIndicators();
	char msg[32];
	if (_settings.muted) {
		snprintf(msg, sizeof(msg), "Sound muted");
	} else {
		snprintf(msg, sizeof(msg), "Volume %d%%", _settings.volume);
	}
	showMessage(msg);
}

void Frontend::toggleSound() {
	_soundPaused = !_soundPaused;
	setSoundPaused(_soundPaused);
	updateIndicators();
	showMessage(_soundPaused ? "Sound off" : "Sound on");
}

// The mode.

void Frontend::openScreen() {
	bool fullscreen = _settings.fullscreen;
	uint32 scale = 1;
	if (applyMode(fullscreen, scale)) {
		_fullscreen = fullscreen;
		_scale = scale;
	}
}

// Alt+Return switches between full screen and a window, Alt+1..3 pick the
// scale; the mode opened shows the kept page and is kept in the settings.
void Frontend::changeMode(PlayerCommand c) {
	if (c == CMD_FULLSCREEN) {
		const Settings before = _settings;
		_settings.fullscreen = !_fullscreen;
		applyChosenMode(before);
	} else {
		pickScale(c - CMD_SCALE_1 + 1);
	}
}

void Frontend::resized(uint32 w, uint32 h) {
	if (!_fullscreen) {
		pickScale((int)ScreenFit::forSurface(w, h).factor);
	}
}

void Frontend::pickScale(int f) {
	const Settings before = _settings;
	_settings.scale = (uint8)(f < 1 ? 1 : f > Settings::MAX_SCALE ? Settings::MAX_SCALE : f);
	applyChosenMode(before);
}

void Frontend::applyChosenMode(const Settings &before) {
	bool fullscreen = _settings.fullscreen;
	uint32 scale = 1;
	if (!applyMode(fullscreen, scale)) {
		_settings = before; // a platform without modes (the browser page scales itself)
		return;
	}
	_fullscreen = fullscreen;
	_scale = scale;
	refresh();
	saveSettings();
	menuOptions();
	char msg[32];
	snprintf(msg, sizeof(msg), "%s %dx", _fullscreen ? "Full screen" : "Window", (int)_scale);
	showMessage(msg);
}

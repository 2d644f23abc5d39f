#include "sdlstub.h"
#include "pagepixels.h"
#include "png_writer.h"
#include "sdlkeys.h"
#include "util.h"

#include <dirent.h>
#include <unistd.h>

#include <SDL.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <time.h>

void Point1x(uint16 *dst, uint32 dstPitch, const uint16 *src, uint32 srcPitch, uint32 w, uint32 h) {
	for (uint32 y = 0; y < h; ++y) {
		memcpy(dst, src, w * sizeof(uint16));
		dst = (uint16 *)((uint8 *)dst + dstPitch);
		src += srcPitch;
	}
}

// Each source pixel becomes a factor x factor block.
static void pointScale(uint32 factor, uint16 *dst, uint32 dstPitch, const uint16 *src, uint32 srcPitch, uint32 w,
                       uint32 h) {
	for (uint32 y = 0; y < h; ++y) {
		uint16 *row = dst;
		for (uint32 x = 0; x < w; ++x) {
			for (uint32 k = 0; k < factor; ++k) {
				row[x * factor + k] = src[x];
			}
		}
		for (uint32 k = 1; k < factor; ++k) {
			memcpy((uint8 *)dst + k * dstPitch, row, w * factor * sizeof(uint16));
		}
		dst = (uint16 *)((uint8 *)dst + factor * dstPitch);
		src += srcPitch;
	}
}

void Point2x(uint16 *dst, uint32 dstPitch, const uint16 *src, uint32 srcPitch, uint32 w, uint32 h) {
	pointScale(2, dst, dstPitch, src, srcPitch, w, h);
}

void Point3x(uint16 *dst, uint32 dstPitch, const uint16 *src, uint32 srcPitch, uint32 w, uint32 h) {
	pointScale(3, dst, dstPitch, src, srcPitch, w, h);
}

const Scaler scalerTable[] = {
    {"Point1x", Point1x, 1},
    {"Point2x", Point2x, 2},
    {"Point3x", Point3x, 3},
};

void stretchRowMap(uint8 *map, uint32 srcRows, uint32 dstRows) {
	// A source row is taken once the position has passed a whole row; the
	// position starts one whole row in, so the first screen row shows row 0.
	const uint32 inc = (srcRows << 16) / dstRows;
	uint32 pos = 0x10000;
	int32 row = -1;
	for (uint32 y = 0; y < dstRows; ++y) {
		while (pos >= 0x10000) {
			++row;
			pos -= 0x10000;
		}
		map[y] = (uint8)row;
		pos += inc;
	}
}

void makePixelPairs(uint32 *pairs, const uint16 *palette) {
	for (int b = 0; b < 256; ++b) {
		const uint16 two[2] = {palette[b >> 4], palette[b & 0x0F]};
		memcpy(&pairs[b], two, sizeof(two));
	}
}

static inline void convertRow(uint8 *dst, const uint8 *src, uint32 n, const uint32 *pairs) {
	for (uint32 i = 0; i < n; ++i) {
		memcpy(dst + 4 * i, &pairs[src[i]], 4);
	}
}

uint32 convertPage(const uint8 *page, uint32 pagePitch, uint32 bx0, uint32 bx1, const bool *rowChanged,
                   const uint32 *pairs, const ScreenTarget &target, RowSpan *spans) {
	const uint32 f = target.scaler->factor;
	const uint32 n = bx1 - bx0;
	const uint32 rowBytes = n * 4 * f;
	uint32 numSpans = 0;
	int32 lastWritten = -1; // the page row the screen row above got, if it was written
	for (uint32 y = 0; y < target.rows; ++y) {
		const uint32 r = target.rowMap[y];
		if (!rowChanged[r]) {
			lastWritten = -1;
			continue;
		}
		uint8 *dst = target.pixels + y * f * target.pitch + bx0 * 4 * f;
		if ((int32)r == lastWritten) {
			// A page row shown twice: the second copy is the row above.
			for (uint32 k = 0; k < f; ++k) {
				memcpy(dst + k * target.pitch, dst - target.pitch, rowBytes);
			}
		} else if (f == 1) {
			convertRow(dst, page + r * pagePitch + bx0, n, pairs);
		} else {
			uint16 *row = target.rowBuffer + 2 * bx0;
			convertRow((uint8 *)row, page + r * pagePitch + bx0, n, pairs);
			target.scaler->proc((uint16 *)dst, target.pitch, row, SDLStub::SCREEN_W, 2 * n, 1);
		}
		lastWritten = (int32)r;
		if (numSpans && spans[numSpans - 1].first + spans[numSpans - 1].count == y) {
			++spans[numSpans - 1].count;
		} else {
			spans[numSpans].first = (uint16)y;
			spans[numSpans].count = 1;
			++numSpans;
		}
	}
	return numSpans;
}

// The stub whose timers SDL's timer thread runs: SDL's timers belong to the
// process, and so does the one initialised platform.
static SDLStub *s_timerStub = 0;

enum { TIMER_SLOT_BITS = 4 };

SDLStub::SDLStub()
    : _screen(0), _scalerIndex(0), _audioPaused(false), _redrawAll(true), _quitAfterFrames(0), _framesShown(0),
      _timerMutex(0), _timerDone(0), _heldBits(0), _downThisPoll(0), _releaseNextPoll(0), _audioCallback(0),
      _audioParam(0), _audioLevel(Settings::VOLUME_MAX), _joystick(0), _padHatDirs(0), _padAxisDirs(0), _padDirs(0),
      _dataPath(0), _savePath(0), _fullscreen(true), _desktopW(0), _desktopH(0), _displays(0), _stateSlot(0),
      _timeSeed(0), _pauseGiven(false), _sleptSincePoll(false), _displayedSincePoll(false), _typedThisPoll(false),
      _recordToggle(false), _recordedHeld(0), _replaying(false) {
	memset(&_input, 0, sizeof(_input));
	memset(_rawPalette, 0, sizeof(_rawPalette));
	memset(_palette, 0, sizeof(_palette));
	makePixelPairs(_pixelPairs, _palette);
	stretchRowMap(_rowMap, PAGE_H, SCREEN_H);
	memset(_shownPage, 0, sizeof(_shownPage));
	memset(_rowBuffer, 0, sizeof(_rowBuffer));
	memset(_timers, 0, sizeof(_timers));
}

void SDLStub::setPaths(const char *dataPath, const char *savePath) {
	_dataPath = dataPath;
	_savePath = savePath;
}

void SDLStub::saveSettings() {
	if (_savePath) {
		_settings.save(_savePath);
	}
}

void SDLStub::init(const char *title) {
	// The timers first, and their thread started, before video and audio
	// (see startTimerThread).
	SDL_Init(SDL_INIT_TIMER);
	// Created before any timer is added, so before the timer thread uses them.
	_timerMutex = SDL_CreateMutex();
	_timerDone = SDL_CreateCond();
	if (!_timerMutex || !_timerDone) {
		error("SDLStub::init() unable to create the timer lock");
	}
	memset(_timers, 0, sizeof(_timers));
	s_timerStub = this;
	startTimerThread();
	// A video subsystem that does not come up is retried with the mode below;
	// its reason is reported there.
	if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
		warning("SDL_InitSubSystem(video): %s", SDL_GetError());
	}
	SDL_InitSubSystem(SDL_INIT_AUDIO);
	memset(&_input, 0, sizeof(_input));
	_heldBits = _downThisPoll = _releaseNextPoll = 0;
	_audioPaused = false;
	_scalerIndex = 0;
	// ORV_QUIT_AFTER_FRAMES=N ends a run after N displayed pages, so that a
	// profiler sees the same number of frames every time.
	const char *quitAfter = getenv("ORV_QUIT_AFTER_FRAMES");
	_quitAfterFrames = quitAfter ? (uint32)strtoul(quitAfter, 0, 10) : 0;
	_framesShown = 0;
	_settings = Settings();
	if (_savePath) {
		_settings.load(_savePath);
	}
	applyVolume();
	// The first gamepad, if there is one; without it the pad's events never come.
	_padHatDirs = _padAxisDirs = _padDirs = 0;
	if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0 && SDL_NumJoysticks() > 0) {
		_joystick = SDL_JoystickOpen(0);
		SDL_JoystickEventState(SDL_ENABLE);
	}
	_desktopW = _desktopH = 0;
	// The one seed of this run: the engine reads it once, the recorder names it.
	_timeSeed = (uint32)time(0);
	loadInputScript();
	_displays = 0;
	_stateSlot = 0;
	prepareGfxMode();
	// Only once the video subsystem is surely up (the mode may have brought
	// it up again): before, SDL would drop the caption.
	SDL_EnableKeyRepeat(500, 30);
	SDL_ShowCursor(SDL_DISABLE);
	SDL_WM_SetCaption(title, NULL);
}

// ORV_INPUT_SCRIPT=FILE plays an input script (docs/input-script.md) into
// the window as if its keys were pressed, frame for frame as orvkit play
// feeds it, so that a profiler measures a player's run of the real platform.
// The time seed is then 0, orvkit play's default, so that both take the same
// turns. The keyboard still works beside it.
void SDLStub::loadInputScript() {
	_replaying = false;
	const char *path = getenv("ORV_INPUT_SCRIPT");
	if (!path || !path[0]) {
		return;
	}
	std::string text;
	FILE *f = fopen(path, "rb");
	if (f) {
		char chunk[4096];
		size_t n;
		while ((n = fread(chunk, 1, sizeof(chunk), f)) > 0) {
			text.append(chunk, n);
		}
		fclose(f);
	}
	if (!f) {
		error("Unable to read the input script '%s'", path);
	}
	std::string why;
	if (!_replay.load(text.c_str(), path, &why)) {
		error("%s", why.c_str());
	}
	_replaying = true;
	_timeSeed = 0;
}

uint8 SDLStub::scaleFor(bool fullscreen) const {
	if (_settings.scale != Settings::SCALE_AUTO) {
		return _settings.scale;
	}
	if (fullscreen || _desktopW <= 0 || _desktopH <= 0) {
		return 1;
	}
	for (int f = Settings::MAX_SCALE; f > 1; --f) {
		if (SCREEN_W * f <= _desktopW && SCREEN_H * f <= _desktopH) {
			return (uint8)f;
		}
	}
	return 1;
}

// The modes tried, in order: the one asked for, then a window, then a
// software surface in a window. Each is tried a few times, a short while
// apart, before the next: a display server that is slow to answer under load
// gets a second chance.
SDL_Surface *SDLStub::openVideoMode(bool fullscreen) {
	const uint32 asked = fullscreen ? (SDL_FULLSCREEN | SDL_HWSURFACE) : SDL_HWSURFACE;
	const uint32 modes[] = {asked, SDL_HWSURFACE, SDL_SWSURFACE};
	for (uint32 m = 0; m < sizeof(modes) / sizeof(modes[0]); ++m) {
		if (m > 0 && modes[m] == modes[m - 1]) {
			continue;
		}
		for (int attempt = 0; attempt < VIDEO_MODE_ATTEMPTS; ++attempt) {
			if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
				warning("SDL_InitSubSystem(video): %s", SDL_GetError());
			} else {
				if (!_screen && _desktopW == 0) {
					// Before a mode is set, SDL reports the screen's own size.
					const SDL_VideoInfo *vi = SDL_GetVideoInfo();
					if (vi) {
						_desktopW = vi->current_w;
						_desktopH = vi->current_h;
					}
				}
				_scalerIndex = (uint8)(scaleFor((modes[m] & SDL_FULLSCREEN) != 0) - 1);
				const int w = SCREEN_W * scalerTable[_scalerIndex].factor;
				const int h = SCREEN_H * scalerTable[_scalerIndex].factor;
				SDL_Surface *s = SDL_SetVideoMode(w, h, 16, modes[m]);
				if (s) {
					return s;
				}
				warning("SDL_SetVideoMode(%dx%d, %s%s): %s", w, h,
				        (modes[m] & SDL_FULLSCREEN) ? "full screen" : "window",
				        (modes[m] & SDL_HWSURFACE) ? "" : ", software", SDL_GetError());
			}
			SDL_Delay(VIDEO_MODE_RETRY_MS);
		}
	}
	return 0;
}

void SDLStub::prepareGfxMode() {
	SDL_Surface *screen = openVideoMode(_settings.fullscreen);
	if (!screen) {
		error("SDLStub::prepareGfxMode() unable to allocate _screen buffer");
	}
	_fullscreen = (screen->flags & SDL_FULLSCREEN) != 0;
	setScreen(screen);
}

void SDLStub::changeMode() {
	prepareGfxMode();
	refresh();
}

void SDLStub::refresh() {
	bool all[PAGE_H];
	memset(all, 1, sizeof(all));
	if (SDL_MUSTLOCK(_screen)) {
		SDL_LockSurface(_screen);
	}
	const ScreenTarget target = {
	    (uint8 *)_screen->pixels, (uint32)_screen->pitch, _rowMap, SCREEN_H, &scalerTable[_scalerIndex], _rowBuffer};
	convertPage(_shownPage, PAGE_PITCH, 0, PAGE_PITCH, all, _pixelPairs, target, _spans);
	if (SDL_MUSTLOCK(_screen)) {
		SDL_UnlockSurface(_screen);
	}
	_redrawAll = false;
	drawMessage();
	SDL_UpdateRect(_screen, 0, 0, 0, 0);
}

void SDLStub::showMessage(const char *text) {
	_osd.set(text, SDL_GetTicks());
	// Shown at once, also while the game is held and displays nothing.
	if (_screen) {
		showDrawnMessage();
	}
}

// Over the picture on the screen surface, after the page was converted.
void SDLStub::drawMessage() {
	_osd.onScreen = _osd.active(SDL_GetTicks());
	if (!_osd.onScreen) {
		return;
	}
	if (SDL_MUSTLOCK(_screen)) {
		SDL_LockSurface(_screen);
	}
	_osd.draw((uint8 *)_screen->pixels, _screen->pitch, scalerTable[_scalerIndex].factor,
	          (uint16)SDL_MapRGB(_screen->format, 255, 255, 255), (uint16)SDL_MapRGB(_screen->format, 0, 0, 0));
	if (SDL_MUSTLOCK(_screen)) {
		SDL_UnlockSurface(_screen);
	}
}

void SDLStub::showDrawnMessage() {
	drawMessage();
	int x, y, w, h;
	_osd.bounds(scalerTable[_scalerIndex].factor, x, y, w, h);
	SDL_UpdateRect(_screen, x, y, w, h);
}

void SDLStub::setScreen(SDL_Surface *screen) {
	_screen = screen;
	setPalette(0, 16, _rawPalette);
	_redrawAll = true;
}

void SDLStub::destroy() {
	if (_recorder.recording() && !_recorder.stop()) {
		warning("Unable to write the recording");
	}
	if (_joystick) {
		SDL_JoystickClose(_joystick);
		_joystick = 0;
	}
	if (_screen) {
		// SDL owns the video surface; freeing it is a no-op kept for symmetry.
		SDL_FreeSurface(_screen);
		_screen = 0;
	}
	// SDL_Quit removes every timer and ends the timer thread; only then do
	// the timers' lock and condition go.
	SDL_Quit();
	if (_timerDone) {
		SDL_DestroyCond((SDL_cond *)_timerDone);
		_timerDone = 0;
	}
	if (_timerMutex) {
		SDL_DestroyMutex((SDL_mutex *)_timerMutex);
		_timerMutex = 0;
	}
	if (s_timerStub == this) {
		s_timerStub = 0;
	}
}

void SDLStub::setPalette(uint8 s, uint8 n, const uint8 *buf) {
	ORV_ASSERT(s + n <= 16);
	if (buf != _rawPalette) {
		memcpy(_rawPalette + s * 3, buf + s * 3, n * 3);
	}
	uint16 palette[16];
	memcpy(palette, _palette, sizeof(palette));
	for (int i = s; i < s + n; ++i) {
		const uint8 *c = _rawPalette + i * 3;
		palette[i] = (uint16)SDL_MapRGB(_screen->format, paletteComponent8(c[0]), paletteComponent8(c[1]),
		                                paletteComponent8(c[2]));
	}
	// The same colours again (a scene re-applying its palette) leave the
	// screen as it is.
	if (memcmp(palette, _palette, sizeof(palette)) != 0) {
		memcpy(_palette, palette, sizeof(palette));
		makePixelPairs(_pixelPairs, _palette);
		_redrawAll = true;
	}
}

void SDLStub::displayRect(uint16 x, uint16 y, uint16 w, uint16 h, const uint8 *buf, uint32 pitch) {
	// The engine always shows the whole page. Any other rectangle is taken in
	// page pixels, clipped to the page, and converted in whole bytes (pixel pairs).
	const uint32 bx0 = x / 2;
	const uint32 bx1 = (x + w > SCREEN_W ? SCREEN_W : x + w) / 2;
	const uint32 y1 = y + h > PAGE_H ? PAGE_H : y + h;
	bool changed[PAGE_H];
	memset(changed, 0, sizeof(changed));
	bool any = false;
	if (bx0 < bx1) {
		const uint32 n = bx1 - bx0;
		// Whole rows of a page laid out like the copy are compared a group
		// at a time; most groups of most frames are unchanged, and only a
		// group that differs is looked at row by row.
		const uint32 group = (n == PAGE_PITCH && pitch == PAGE_PITCH && !_redrawAll) ? ROWS_PER_CHECK : 1;
		for (uint32 row = y; row < y1; row += group) {
			const uint32 rows = y1 - row < group ? y1 - row : group;
			if (rows > 1 && memcmp(buf + row * pitch, _shownPage + row * PAGE_PITCH, rows * n) == 0) {
				continue;
			}
			for (uint32 r = row; r < row + rows; ++r) {
				const uint8 *src = buf + r * pitch + bx0;
				uint8 *shown = _shownPage + r * PAGE_PITCH + bx0;
				if (_redrawAll || memcmp(src, shown, n) != 0) {
					memcpy(shown, src, n);
					changed[r] = true;
					any = true;
				}
			}
		}
	}
	_redrawAll = false;
	if (any) {
		if (SDL_MUSTLOCK(_screen)) {
			SDL_LockSurface(_screen);
		}
		const ScreenTarget target = {(uint8 *)_screen->pixels,
		                             (uint32)_screen->pitch,
		                             _rowMap,
		                             SCREEN_H,
		                             &scalerTable[_scalerIndex],
		                             _rowBuffer};
		const uint32 numSpans = convertPage(buf, pitch, bx0, bx1, changed, _pixelPairs, target, _spans);
		if (SDL_MUSTLOCK(_screen)) {
			SDL_UnlockSurface(_screen);
		}
		const uint32 f = target.scaler->factor;
		SDL_Rect rects[SCREEN_H];
		for (uint32 i = 0; i < numSpans; ++i) {
			rects[i].x = (Sint16)(bx0 * 2 * f);
			rects[i].y = (Sint16)(_spans[i].first * f);
			rects[i].w = (Uint16)((bx1 - bx0) * 2 * f);
			rects[i].h = (Uint16)(_spans[i].count * f);
		}
		SDL_UpdateRects(_screen, (int)numSpans, rects);
	}
	if (_osd.active(SDL_GetTicks())) {
		// Rows that were converted again covered it; drawn again over them.
		showDrawnMessage();
	} else if (_osd.onScreen) {
		refresh(); // its time is up: the picture without it
	}
	++_displays;
	_displayedSincePoll = true;
	_pauseGiven = false;
	if (_quitAfterFrames && ++_framesShown == _quitAfterFrames) {
		SDL_Event ev;
		memset(&ev, 0, sizeof(ev));
		ev.type = SDL_QUIT;
		SDL_PushEvent(&ev);
	}
}

// The window's own keys, which the game never sees: Alt+Return switches
// between full screen and a window, Alt+1..3 pick the scale, F5, F6 and F7
// set the volume, F12 takes a screenshot.
bool SDLStub::platformKey(int sym, int mod) {
	switch (sym) {
		case SDLK_F9:
			_recordToggle = true; // at the end of the poll, with its input complete
			return true;
		case SDLK_F12:
			screenshot();
			return true;
		case SDLK_F5:
			changeVolume(-Settings::VOLUME_STEP, false);
			return true;
		case SDLK_F6:
			changeVolume(Settings::VOLUME_STEP, false);
			return true;
		case SDLK_F7:
			changeVolume(0, true);
			return true;
		default:
			break;
	}
	if (mod & KMOD_ALT) {
		if (sym == SDLK_RETURN || (sym >= SDLK_1 && sym < SDLK_1 + Settings::MAX_SCALE)) {
			if (sym == SDLK_RETURN) {
				_settings.fullscreen = !_fullscreen;
			} else {
				_settings.scale = (uint8)(sym - SDLK_1 + 1);
			}
			changeMode();
			saveSettings();
			char msg[32];
			snprintf(msg, sizeof(msg), "%s %dx", _fullscreen ? "Full screen" : "Window",
			         scalerTable[_scalerIndex].factor);
			showMessage(msg);
			return true;
		}
	}
	return false;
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
		int n = 0;
		char tail[8];
		if (sscanf(e->d_name, "orv-shot-%4d%7s", &n, tail) == 2 && strcmp(tail, ".png") == 0 &&
		    strlen(e->d_name) == 17 && n > highest) {
			highest = n;
		}
	}
	closedir(d);
	return highest + 1;
}

// F12: the page as shown, 320 x 200 with the palette in force, as the
// headless player writes its frames.
void SDLStub::screenshot() {
	const char *dir = _savePath ? _savePath : ".";
	const int n = nextShotNumber(dir);
	char name[32];
	char msg[64];
	char path[1024];
	snprintf(name, sizeof(name), "orv-shot-%04d.png", n);
	const int len = snprintf(path, sizeof(path), "%s/%s", dir, name);
	bool ok = false;
	// A file of that name that the listing did not show is never replaced.
	if (n >= 1 && n <= 9999 && len > 0 && len < (int)sizeof(path) && access(path, F_OK) != 0) {
		const PngWriteResult r = writePagePngFile(path, _shownPage, _rawPalette);
		ok = r == PNG_WRITE_OK;
		if (!ok && r != PNG_WRITE_CANNOT_CREATE) {
			remove(path);
		}
	}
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

// A key that goes down and up within one poll would never be seen held by
// the frame that reads the input. Its release is kept back until the next
// poll, so the frame after the tap sees it held once.
void SDLStub::pressHeld(uint8 bit) {
	_heldBits |= bit;
	_downThisPoll |= bit;
	_releaseNextPoll &= (uint8)~bit;
}

void SDLStub::releaseHeld(uint8 bit) {
	if (_downThisPoll & bit) {
		_releaseNextPoll |= bit;
	} else {
		_heldBits &= (uint8)~bit;
	}
}

// The held keys as bits of _heldBits.
static uint8 heldOf(const PlayerInput &in) {
	return (uint8)(in.directions | (in.action ? SDLStub::HELD_ACTION : 0));
}

// A key event through the shared key map; the held keys it changed go
// through pressHeld and releaseHeld. True for the sound key.
bool SDLStub::mapKey(const SDL_KeyboardEvent &key) {
	const uint8 before = heldOf(_input);
	bool sound = false;
	if (key.type == SDL_KEYDOWN) {
		sound = sdlKeyDown(_input, key.keysym.sym);
	} else {
		sdlKeyUp(_input, key.keysym.sym);
	}
	heldChanged(before);
	return sound;
}

void SDLStub::heldChanged(uint8 before) {
	const uint8 after = heldOf(_input);
	for (uint8 bit = 1; bit <= HELD_ACTION; bit = (uint8)(bit << 1)) {
		if ((after & bit) && !(before & bit)) {
			pressHeld(bit);
		} else if (!(after & bit) && (before & bit)) {
			releaseHeld(bit);
		}
	}
}

// The pad's hat and stick together give its directions; a direction that
// comes or goes is pressed or released like an arrow key.
void SDLStub::padDirections() {
	const uint8 now = _padHatDirs | _padAxisDirs;
	for (uint8 bit = PlayerInput::DIR_LEFT; bit <= PlayerInput::DIR_DOWN; bit = (uint8)(bit << 1)) {
		if ((now & bit) && !(_padDirs & bit)) {
			pressHeld(bit);
		} else if (!(now & bit) && (_padDirs & bit)) {
			releaseHeld(bit);
		}
	}
	_padDirs = now;
}

void SDLStub::pollEvents() {
	if (_osd.onScreen && !_osd.active(SDL_GetTicks())) {
		refresh(); // the message's time is up: the picture without it
	}
	// Only the pause wait polls without displaying after a sleep.
	const bool pauseWait = _pauseGiven && _sleptSincePoll && !_displayedSincePoll;
	_sleptSincePoll = _displayedSincePoll = false;
	if (_recorder.recording()) {
		_recorder.beginPoll(_displays, pauseWait);
	}
	const PlayerInput before = _input;
	_typedThisPoll = false;
	_heldBits &= (uint8)~_releaseNextPoll;
	_releaseNextPoll = 0;
	_downThisPoll = 0;
	_input.directions = _heldBits & HELD_DIRECTIONS;
	_input.action = (_heldBits & HELD_ACTION) != 0;
	SDL_Event ev;
	while (SDL_PollEvent(&ev)) {
		switch (ev.type) {
			case SDL_QUIT:
				_input.quit = true;
				break;
			case SDL_JOYHATMOTION:
				if (ev.jhat.which == 0 && ev.jhat.hat == 0) {
					_padHatDirs = 0;
					_padHatDirs |= (ev.jhat.value & SDL_HAT_LEFT) ? PlayerInput::DIR_LEFT : 0;
					_padHatDirs |= (ev.jhat.value & SDL_HAT_RIGHT) ? PlayerInput::DIR_RIGHT : 0;
					_padHatDirs |= (ev.jhat.value & SDL_HAT_UP) ? PlayerInput::DIR_UP : 0;
					_padHatDirs |= (ev.jhat.value & SDL_HAT_DOWN) ? PlayerInput::DIR_DOWN : 0;
					padDirections();
				}
				break;
			case SDL_JOYAXISMOTION:
				if (ev.jaxis.which == 0 && ev.jaxis.axis < 2) {
					// Counted from half-way out, so a stick at rest or a
					// little off centre gives no direction.
					const bool x = ev.jaxis.axis == 0;
					const uint8 minus = x ? PlayerInput::DIR_LEFT : PlayerInput::DIR_UP;
					const uint8 plus = x ? PlayerInput::DIR_RIGHT : PlayerInput::DIR_DOWN;
					_padAxisDirs &= (uint8) ~(minus | plus);
					if (ev.jaxis.value <= -PAD_AXIS_THRESHOLD) {
						_padAxisDirs |= minus;
					} else if (ev.jaxis.value >= PAD_AXIS_THRESHOLD) {
						_padAxisDirs |= plus;
					}
					padDirections();
				}
				break;
			case SDL_JOYBUTTONDOWN:
				if (ev.jbutton.which == 0) {
					if (ev.jbutton.button == _settings.padAction) {
						pressHeld(HELD_ACTION);
					}
					if (ev.jbutton.button == _settings.padCode) {
						_input.codeEntry = true;
					}
					if (ev.jbutton.button == _settings.padPause) {
						_input.pause = true;
					}
				}
				break;
			case SDL_JOYBUTTONUP:
				if (ev.jbutton.which == 0 && ev.jbutton.button == _settings.padAction) {
					releaseHeld(HELD_ACTION);
				}
				break;
			case SDL_KEYDOWN:
			case SDL_KEYUP:
				if (ev.type == SDL_KEYDOWN && platformKey(ev.key.keysym.sym, ev.key.keysym.mod)) {
					break;
				}
				_typedThisPoll = _typedThisPoll || ev.type == SDL_KEYDOWN;
				if (mapKey(ev.key)) {
					_audioPaused = !_audioPaused;
					SDL_PauseAudio(_audioPaused ? 1 : 0);
					showMessage(_audioPaused ? "Sound off" : "Sound on");
				}
				break;
			default:
				break;
		}
	}
	if (_replaying) {
		// The script's keys as if they had been pressed in this poll.
		_replay.poll(_displays, pauseWait, [this](const InputScript::Event &scripted) {
			const uint8 held = heldOf(_input);
			applyInputEvent(_input, scripted);
			heldChanged(held);
		});
	}
	_input.directions = _heldBits & HELD_DIRECTIONS;
	_input.action = (_heldBits & HELD_ACTION) != 0;
	if (_input.pause && !before.pause) {
		_pauseGiven = true;
	}
	if (_recorder.recording()) {
		recordPoll(before);
	}
	if (_recordToggle) {
		_recordToggle = false;
		toggleRecording(pauseWait);
	}
}

void SDLStub::stateSlotChanged(uint8 slot) {
	_stateSlot = slot;
}

// This poll's input as the script's events: the held keys that changed, the
// last character typed, and the one-shot requests that came.
void SDLStub::recordPoll(const PlayerInput &before) {
	// Bit n of _heldBits is InputScript::Key n (left, right, up, down, action).
	for (int k = InputScript::KEY_LEFT; k <= InputScript::KEY_ACTION; ++k) {
		const uint8 bit = (uint8)(1 << k);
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

// F9: starts recording into orv.rNN (NN the current slot) or stops it.
void SDLStub::toggleRecording(bool pauseWait) {
	char name[16];
	char msg[64];
	snprintf(name, sizeof(name), "orv.r%02d", _stateSlot);
	if (_recorder.recording()) {
		const bool ok = _recorder.stop();
		snprintf(msg, sizeof(msg), ok ? "Recording stopped" : "Unable to write the recording");
		if (!ok) {
			warning("Unable to write the recording");
		}
		showMessage(msg);
		return;
	}
	if (pauseWait) {
		showMessage("No recording while paused");
		return;
	}
	const char *save = _savePath ? _savePath : ".";
	char path[1024];
	char command[3200];
	snprintf(path, sizeof(path), "%s/%s", save, name);
	// The command that replays it, with absolute paths so that it runs from
	// anywhere, and the seed as the game's 16-bit variable holds it.
	char *data = realpath(_dataPath ? _dataPath : ".", 0);
	char *saveDir = realpath(save, 0);
	snprintf(command, sizeof(command), "orvkit play %s --savepath %s --input %s/%s --seed %u", data ? data : ".",
	         saveDir ? saveDir : save, saveDir ? saveDir : save, name, (unsigned)(_timeSeed & 0xFFFF));
	free(data);
	free(saveDir);
	if (!_recorder.start(path, command, _displays, _stateSlot, _heldBits)) {
		warning("Unable to create the recording '%s'", path);
		snprintf(msg, sizeof(msg), "Unable to create %s", name);
		showMessage(msg);
		return;
	}
	_recordedHeld = _heldBits;
	snprintf(msg, sizeof(msg), "Recording %s", name);
	showMessage(msg);
	if (_displays > 0) {
		// The state the script starts from, saved by this frame's quick keys.
		_input.saveRequest = true;
	}
}

void SDLStub::pollQuit() {
	// SDL turns SIGTERM and SIGINT, as well as the window's close, into a
	// quit event; only those are taken from the queue, every key stays there
	// for the frame loop's pollEvents.
	SDL_PumpEvents();
	SDL_Event ev;
	if (SDL_PeepEvents(&ev, 1, SDL_GETEVENT, SDL_QUITMASK) > 0) {
		_input.quit = true;
	}
}

void SDLStub::sleep(uint32 duration) {
	_sleptSincePoll = true;
	SDL_Delay(duration);
}

uint32 SDLStub::getTimeMs() {
	return SDL_GetTicks();
}

uint32 SDLStub::getTimeSeed() {
	return _timeSeed;
}

void SDLStub::startAudio(AudioCallback callback, void *param) {
	SDL_AudioSpec desired;
	memset(&desired, 0, sizeof(desired));
	desired.freq = SOUND_SAMPLE_RATE;
	desired.format = AUDIO_S8;
	desired.channels = 1;
	desired.samples = SOUND_BUFFER_SAMPLES;
	_audioCallback = callback;
	_audioParam = param;
	desired.callback = audioThunk;
	desired.userdata = this;
	if (SDL_OpenAudio(&desired, NULL) != 0) {
		error("SDLStub::startAudio() unable to open sound device");
	}
	SDL_PauseAudio(0);
}

// The engine's callback mixes; the volume is applied here, on the way out, so
// the mixer's samples stay what they are.
void SDLStub::audioThunk(void *param, uint8 *stream, int len) {
	SDLStub *stub = static_cast<SDLStub *>(param);
	stub->_audioCallback(stub->_audioParam, stream, len);
	const int level = stub->_audioLevel.load(std::memory_order_relaxed);
	if (level >= Settings::VOLUME_MAX) {
		return;
	}
	for (int i = 0; i < len; ++i) {
		stream[i] = (uint8)(int8)(((int8)stream[i] * level) / Settings::VOLUME_MAX);
	}
}

void SDLStub::applyVolume() {
	_audioLevel.store(_settings.muted ? 0 : _settings.volume, std::memory_order_relaxed);
}

// F5 and F6 step the volume down and up, F7 mutes and unmutes.
void SDLStub::changeVolume(int step, bool toggleMute) {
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
	char msg[32];
	if (_settings.muted) {
		snprintf(msg, sizeof(msg), "Sound muted");
	} else {
		snprintf(msg, sizeof(msg), "Volume %d%%", _settings.volume);
	}
	showMessage(msg);
}

void SDLStub::stopAudio() {
	SDL_CloseAudio();
}

uint32 SDLStub::getAudioRate() {
	return SOUND_SAMPLE_RATE;
}

// SDL's timer thread takes SDL's own timer lock for the first time when the
// first timer is added, and SDL created that lock only after it started the
// thread, with nothing ordering the two: the one report of ThreadSanitizer
// that tests/tsan.supp suppresses, by SDL_CreateMutex on the stack of the
// lock's creation. One timer that fires once, right after SDL's timers are
// started and before video and audio are, has that first lock taken at
// once, while the creation is still recent enough for ThreadSanitizer to
// name it (after the X11 start-up, or at the first song, it no longer can).
// The wait is bounded: a timer that never fires is only reported.
static uint32 firstTimer(uint32 interval, void *param) {
	__atomic_store_n((bool *)param, true, __ATOMIC_RELEASE);
	return 0;
}

void SDLStub::startTimerThread() {
	bool fired = false;
	void *id = addTimer(1, firstTimer, &fired);
	for (int waited = 0; id && waited < 1000 && !__atomic_load_n(&fired, __ATOMIC_ACQUIRE); ++waited) {
		SDL_Delay(1);
	}
	if (!__atomic_load_n(&fired, __ATOMIC_ACQUIRE)) {
		warning("SDLStub::init() the timer thread did not start");
	}
	removeTimer(id);
}

SDLStub::Timer *SDLStub::findTimer(void *timerId) {
	const uintptr_t id = (uintptr_t)timerId;
	const uintptr_t slot = id & ((1 << TIMER_SLOT_BITS) - 1);
	if (slot < 1 || slot > MAX_TIMERS) {
		return 0;
	}
	Timer *t = &_timers[slot - 1];
	return (t->active && (uint32)(id >> TIMER_SLOT_BITS) == t->generation) ? t : 0;
}

void SDLStub::freeTimer(Timer *t) {
	t->active = false;
	t->running = false;
	t->removed = false;
	t->sdlId = 0;
	++t->generation;
}

// Runs on SDL's timer thread. The id it was added with tells it whether its
// slot still holds that timer: a timer removed while SDL was about to call it
// calls nothing, and tells SDL to drop it.
uint32 SDLStub::timerTrampoline(uint32 interval, void *param) {
	SDLStub *stub = s_timerStub;
	if (!stub) {
		return 0;
	}
	SDL_mutexP((SDL_mutex *)stub->_timerMutex);
	Timer *t = stub->findTimer(param);
	if (!t || t->removed) {
		SDL_mutexV((SDL_mutex *)stub->_timerMutex);
		return 0;
	}
	t->running = true;
	t->runner = SDL_ThreadID();
	const TimerCallback callback = t->callback;
	void *callbackParam = t->param;
	SDL_mutexV((SDL_mutex *)stub->_timerMutex);

	uint32 next = callback(interval, callbackParam);

	SDL_mutexP((SDL_mutex *)stub->_timerMutex);
	t->running = false;
	// A callback that returns 0 ends its timer: SDL drops it on return.
	if (t->removed || next == 0) {
		stub->freeTimer(t);
		next = 0;
	}
	SDL_CondBroadcast((SDL_cond *)stub->_timerDone);
	SDL_mutexV((SDL_mutex *)stub->_timerMutex);
	return next;
}

void *SDLStub::addTimer(uint32 delay, TimerCallback callback, void *param) {
	MutexStack lock(this, _timerMutex);
	for (int i = 0; i < MAX_TIMERS; ++i) {
		Timer *t = &_timers[i];
		if (t->active) {
			continue;
		}
		void *id = (void *)(((uintptr_t)t->generation << TIMER_SLOT_BITS) | (uintptr_t)(i + 1));
		t->active = true;
		t->running = false;
		t->removed = false;
		t->callback = callback;
		t->param = param;
		// The trampoline waits for this lock, so it sees the slot complete.
		t->sdlId = SDL_AddTimer(delay, timerTrampoline, id);
		if (!t->sdlId) {
			freeTimer(t);
			return 0;
		}
		return id;
	}
	warning("SDLStub::addTimer() no free timer");
	return 0;
}

void SDLStub::removeTimer(void *timerId) {
	MutexStack lock(this, _timerMutex);
	Timer *t = findTimer(timerId);
	if (!t) {
		// Ended or removed: its last callback returned before the slot was freed.
		return;
	}
	if (!t->removed) {
		SDL_RemoveTimer((SDL_TimerID)t->sdlId);
		t->removed = true;
	}
	if (t->running && t->runner == SDL_ThreadID()) {
		// From its own callback: the trampoline frees the slot on return.
		return;
	}
	while (t->running) {
		SDL_CondWait((SDL_cond *)_timerDone, (SDL_mutex *)_timerMutex);
	}
	if (findTimer(timerId) == t) {
		freeTimer(t);
	}
}

void *SDLStub::createMutex() {
	return SDL_CreateMutex();
}

void SDLStub::destroyMutex(void *mutex) {
	SDL_DestroyMutex((SDL_mutex *)mutex);
}

void SDLStub::lockMutex(void *mutex) {
	SDL_mutexP((SDL_mutex *)mutex);
}

void SDLStub::unlockMutex(void *mutex) {
	SDL_mutexV((SDL_mutex *)mutex);
}

SystemStub *createSystemStub() {
	return new SDLStub();
}

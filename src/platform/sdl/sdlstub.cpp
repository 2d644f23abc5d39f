// SPDX-License-Identifier: MIT
#include "sdlstub.h"
#include "screenfit.h"
#include "png_writer.h"
#include "util.h"

#include <SDL.h>

#include <string.h>

SDLStub::SDLStub()
    : _screen(0), _modeScale(1), _desktopW(0), _desktopH(0), _joystick(0), _timerMutex(0), _timerDone(0), _timerWake(0),
      _timerThread(0), _timerThreadId(0), _timerQuit(false), _timerLastTicks(0), _timerTicksHigh(0) {}

void SDLStub::init(const char *title) {
	// SDL's clock, without SDL's timer subsystem: its thread would wake
	// every millisecond. The timers run on a thread of their own.
	SDL_Init(0);
	startTimers();
	// A video subsystem that does not come up is retried with the mode below;
	// its reason is reported there.
	if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
		warning("SDL_InitSubSystem(video): %s", SDL_GetError());
	}
	SDL_InitSubSystem(SDL_INIT_AUDIO);
	startFrontend();
	// The first gamepad, if there is one; without it the pad's events never come.
	if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0 && SDL_NumJoysticks() > 0) {
		_joystick = SDL_JoystickOpen(0);
		SDL_JoystickEventState(SDL_ENABLE);
	}
	_desktopW = _desktopH = 0;
	openScreen();
	// Only once the video subsystem is surely up (the mode may have brought
	// it up again): before, SDL would drop the caption.
	SDL_EnableKeyRepeat(500, 30);
	SDL_ShowCursor(SDL_DISABLE);
	SDL_WM_SetCaption(title, NULL);
}

void SDLStub::destroy() {
	stopFrontend();
	if (_joystick) {
		SDL_JoystickClose(_joystick);
		_joystick = 0;
	}
	if (_screen) {
		// SDL owns the video surface; freeing it is a no-op kept for symmetry.
		SDL_FreeSurface(_screen);
		_screen = 0;
	}
	// The timer thread ends before SDL does, whose threads and locks it uses.
	stopTimers();
	SDL_Quit();
}

uint32 SDLStub::scaleFor(bool fullscreen) const {
	if (settings().scale != Settings::SCALE_AUTO) {
		return settings().scale;
	}
	if (_desktopW <= 0 || _desktopH <= 0) {
		return 1;
	}
	// The largest whole factor that fits the screen, full screen or not.
	return ScreenFit::forSurface((uint32)_desktopW, (uint32)_desktopH).factor;
}

// The display first: a server that is slow to answer under load is asked
// again, a short while apart, for up to a few seconds. Its failures do not
// count against the modes, so a slow start does not turn full screen into a
// window.
bool SDLStub::openVideo() {
	for (int attempt = 0; attempt < VIDEO_OPEN_ATTEMPTS; ++attempt) {
		if (SDL_WasInit(SDL_INIT_VIDEO) || SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
			return true;
		}
		warning("SDL_InitSubSystem(video): %s", SDL_GetError());
		SDL_Delay(VIDEO_MODE_RETRY_MS);
	}
	return false;
}

// The modes tried, in order: the one asked for, then a window, then a
// software surface in a window. Each is tried a few times, a short while
// apart, before the next.
SDL_Surface *SDLStub::openVideoMode(bool fullscreen) {
	if (!openVideo()) {
		return 0;
	}
	if (!_screen && _desktopW == 0) {
		// Before a mode is set, SDL reports the screen's own size.
		const SDL_VideoInfo *vi = SDL_GetVideoInfo();
		if (vi) {
			_desktopW = vi->current_w;
			_desktopH = vi->current_h;
		}
	}
	// A window may be resized; it then keeps a whole factor (resized()).
	const uint32 asked = fullscreen ? (SDL_FULLSCREEN | SDL_HWSURFACE) : (SDL_HWSURFACE | SDL_RESIZABLE);
	const uint32 modes[] = {asked, SDL_HWSURFACE | SDL_RESIZABLE, SDL_SWSURFACE | SDL_RESIZABLE};
	for (uint32 m = 0; m < sizeof(modes) / sizeof(modes[0]); ++m) {
		if (m > 0 && modes[m] == modes[m - 1]) {
			continue;
		}
		for (int attempt = 0; attempt < VIDEO_MODE_ATTEMPTS; ++attempt) {
			_modeScale = scaleFor((modes[m] & SDL_FULLSCREEN) != 0);
			const int w = SCREEN_W * (int)_modeScale;
			const int h = SCREEN_H * (int)_modeScale;
			SDL_Surface *s = SDL_SetVideoMode(w, h, 16, modes[m]);
			if (s) {
				return s;
			}
			warning("SDL_SetVideoMode(%dx%d, %s%s): %s", w, h, (modes[m] & SDL_FULLSCREEN) ? "full screen" : "window",
			        (modes[m] & SDL_HWSURFACE) ? "" : ", software", SDL_GetError());
			SDL_Delay(VIDEO_MODE_RETRY_MS);
		}
	}
	return 0;
}

bool SDLStub::applyMode(bool &fullscreen, uint32 &scale) {
	SDL_Surface *screen = openVideoMode(fullscreen);
	if (!screen) {
		error("SDLStub::prepareGfxMode() unable to allocate _screen buffer");
	}
	fullscreen = (screen->flags & SDL_FULLSCREEN) != 0;
	scale = _modeScale;
	setScreen(screen);
	return true;
}

void SDLStub::setScreen(SDL_Surface *screen) {
	_screen = screen;
	surfaceChanged(screen->format->BytesPerPixel);
}

bool SDLStub::lockSurface(FrontendSurface &s) {
	if (!_screen) {
		return false;
	}
	if (SDL_MUSTLOCK(_screen)) {
		SDL_LockSurface(_screen);
	}
	s.pixels = (uint8 *)_screen->pixels;
	s.pitch = _screen->pitch;
	s.bytesPerPixel = _screen->format->BytesPerPixel;
	s.scale = _modeScale;
	return true;
}

void SDLStub::unlockSurface() {
	if (SDL_MUSTLOCK(_screen)) {
		SDL_UnlockSurface(_screen);
	}
}

void SDLStub::present(const ScreenRect *rects, uint32 n) {
	SDL_Rect sdlRects[SCREEN_H];
	n = n < (uint32)SCREEN_H ? n : (uint32)SCREEN_H;
	for (uint32 i = 0; i < n; ++i) {
		sdlRects[i].x = (Sint16)rects[i].x;
		sdlRects[i].y = (Sint16)rects[i].y;
		sdlRects[i].w = (Uint16)rects[i].w;
		sdlRects[i].h = (Uint16)rects[i].h;
	}
	SDL_UpdateRects(_screen, (int)n, sdlRects);
}

uint32 SDLStub::mapColour(uint8 r, uint8 g, uint8 b) {
	return _screen ? SDL_MapRGB(_screen->format, r, g, b) : 0;
}

PngWriteResult SDLStub::writePagePng(const char *path, const uint8 *page, const uint8 *palette6) {
	return writePagePngFile(path, page, palette6);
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
	SDL_Delay(duration);
}

uint32 SDLStub::getTimeMs() {
	return SDL_GetTicks();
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

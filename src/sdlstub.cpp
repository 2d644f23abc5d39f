/*
 * Implements the platform interface on SDL 1.2: display, input, audio, timers and mutexes. A page
 * of packed 4-bit pixels goes through _palette into _offscreen, through the current scaler into
 * _sclscreen, and is then stretched onto _screen. init must come before setPalette and
 * displayRect, since it creates the buffer, the surfaces and the pixel format they work with. Key
 * and quit events are gathered by pollEvents into the shared _input.
 */
#include "sdlstub.h"
#include "util.h"

#include <SDL.h>

#include <stdlib.h>
#include <string.h>

// Copies row by row, because a destination row may be longer than w pixels.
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
		// Only the first of the factor rows is built pixel by pixel; the others are copies of it.
		// With factor 3, source pixel 2 fills columns 6 to 8 of row 0, which is then copied to
		// rows 1 and 2.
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

// Each factor must match what its proc writes: prepareGfxMode sizes _sclscreen from it, and a proc
// that enlarged more would write past the surface.
const Scaler scalerTable[] = {
    {"Point1x", Point1x, 1},
    {"Point2x", Point2x, 2},
    {"Point3x", Point3x, 3},
};

// The null pointers let destroy skip whatever init has not created.
SDLStub::SDLStub()
    : _offscreen(0), _screen(0), _sclscreen(0), _scalerIndex(0), _audioPaused(false), _quitAfterFrames(0),
      _framesShown(0) {
	memset(&_input, 0, sizeof(_input));
	memset(_palette, 0, sizeof(_palette));
}

void SDLStub::init(const char *title) {
	SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_TIMER);
	// A held key sends further key-down events, the first after 500 ms and then one every 30 ms.
	SDL_EnableKeyRepeat(500, 30);
	SDL_ShowCursor(SDL_DISABLE);
	SDL_WM_SetCaption(title, NULL);
	memset(&_input, 0, sizeof(_input));
	_offscreen = (uint16 *)malloc(SCREEN_W * SCREEN_H * sizeof(uint16));
	if (!_offscreen) {
		error("Unable to allocate offscreen buffer");
	}
	// The 40 rows below the page are never written; keep them black, not garbage.
	memset(_offscreen, 0, SCREEN_W * SCREEN_H * sizeof(uint16));
	_audioPaused = false;
	_scalerIndex = 0;
	// ORV_QUIT_AFTER_FRAMES=N ends a run after N displayed pages, so that a
	// profiler sees the same number of frames every time.
	const char *quitAfter = getenv("ORV_QUIT_AFTER_FRAMES");
	// Text that does not start with a number gives 0, which leaves the limit off just as an unset
	// variable does.
	_quitAfterFrames = quitAfter ? (uint32)strtoul(quitAfter, 0, 10) : 0;
	_framesShown = 0;
	prepareGfxMode();
}

void SDLStub::prepareGfxMode() {
	const int f = scalerTable[_scalerIndex].factor;
	_screen = SDL_SetVideoMode(SCREEN_W * f, SCREEN_H * f, 16, SDL_FULLSCREEN | SDL_HWSURFACE);
	if (!_screen) {
		error("SDLStub::prepareGfxMode() unable to allocate _screen buffer");
	}
	const SDL_PixelFormat *pf = _screen->format;
	// The masks are taken from _screen, so the pixel values that setPalette maps for _screen mean
	// the same colours here and the stretch needs no conversion.
	_sclscreen =
	    SDL_CreateRGBSurface(SDL_SWSURFACE, SCREEN_W * f, SCREEN_H * f, 16, pf->Rmask, pf->Gmask, pf->Bmask, pf->Amask);
	if (!_sclscreen) {
		error("SDLStub::prepareGfxMode() unable to allocate _sclscreen buffer");
	}
}

// Each pointer is cleared once released, so a second call frees nothing twice. SDL_Quit comes last
// because the surfaces must be released while SDL is still running.
void SDLStub::destroy() {
	if (_offscreen) {
		free(_offscreen);
		_offscreen = 0;
	}
	if (_sclscreen) {
		SDL_FreeSurface(_sclscreen);
		_sclscreen = 0;
	}
	if (_screen) {
		// SDL owns the video surface; freeing it is a no-op kept for symmetry.
		SDL_FreeSurface(_screen);
		_screen = 0;
	}
	SDL_Quit();
}

// buf is indexed by colour number, not from s: colour 4 is read from bytes 12 to 14 even when s is
// 4. Pixels already converted keep their old colours until displayRect converts them again.
void SDLStub::setPalette(uint8 s, uint8 n, const uint8 *buf) {
	ORV_ASSERT(s + n <= 16);
	for (int i = s; i < s + n; ++i) {
		const uint8 *c = buf + i * 3;
		// 6-bit components to 8 bits, the low bits repeated so 63 becomes 255.
		const uint8 r = (uint8)(((c[0] << 2) | (c[0] & 3)) & 0xFF);
		const uint8 g = (uint8)(((c[1] << 2) | (c[1] & 3)) & 0xFF);
		const uint8 b = (uint8)(((c[2] << 2) | (c[2] & 3)) & 0xFF);
		_palette[i] = (uint16)SDL_MapRGB(_screen->format, r, g, b);
	}
}

void SDLStub::displayRect(uint16 x, uint16 y, uint16 w, uint16 h, const uint8 *buf, uint32 pitch) {
	// The engine always shows the whole page. Any other rectangle is taken in
	// page pixels, clipped to the page, and converted in whole bytes (pixel pairs).
	const uint32 bx0 = x / 2;
	// The left edge rounds down to a whole byte and so does the right: x = 3 and w = 4 give bytes
	// 1 and 2, which are pixels 2 to 5.
	const uint32 bx1 = (x + w > SCREEN_W ? SCREEN_W : x + w) / 2;
	// A rectangle that starts below the page converts nothing, but the screen is still redrawn
	// from _offscreen.
	const uint32 y1 = y + h > PAGE_H ? PAGE_H : y + h;
	for (uint32 row = y; row < y1; ++row) {
		// buf is the start of the page, not of the rectangle.
		const uint8 *src = buf + row * pitch;
		uint16 *dst = _offscreen + row * SCREEN_W;
		for (uint32 i = bx0; i < bx1; ++i) {
			const uint8 b = src[i];
			// The high nibble is the left pixel: 0x3A gives colour 3, then colour 10.
			dst[2 * i] = _palette[b >> 4];
			dst[2 * i + 1] = _palette[b & 0x0F];
		}
	}
	SDL_LockSurface(_sclscreen);
	scalerTable[_scalerIndex].proc((uint16 *)_sclscreen->pixels, _sclscreen->pitch, _offscreen, SCREEN_W, SCREEN_W,
	                               SCREEN_H);
	SDL_UnlockSurface(_sclscreen);
	// 200 picture rows fill the 240 screen rows.
	SDL_Rect srcRect = {0, 0, SCREEN_W, PAGE_H};
	SDL_Rect dstRect = {0, 0, SCREEN_W, SCREEN_H};
	SDL_SoftStretch(_sclscreen, &srcRect, _screen, &dstRect);
	// An all-zero rectangle makes SDL update the whole screen.
	SDL_UpdateRect(_screen, 0, 0, 0, 0);
	// Testing for equality queues the quit once, at page N, and not again on the pages after it.
	// It passes through the event queue, so pollEvents handles it like any other quit.
	if (_quitAfterFrames && ++_framesShown == _quitAfterFrames) {
		SDL_Event ev;
		memset(&ev, 0, sizeof(ev));
		ev.type = SDL_QUIT;
		SDL_PushEvent(&ev);
	}
}

// Empties the event queue. Direction bits and action are cleared when their keys go up; the other
// _input fields are only set here and keep their value until the code that reads them resets them.
void SDLStub::pollEvents() {
	SDL_Event ev;
	while (SDL_PollEvent(&ev)) {
		switch (ev.type) {
			case SDL_QUIT:
				_input.quit = true;
				break;
			case SDL_KEYUP:
				switch (ev.key.keysym.sym) {
					case SDLK_LEFT:
						_input.directions &= ~PlayerInput::DIR_LEFT;
						break;
					case SDLK_RIGHT:
						_input.directions &= ~PlayerInput::DIR_RIGHT;
						break;
					case SDLK_UP:
					case SDLK_MINUS:
						_input.directions &= ~PlayerInput::DIR_UP;
						break;
					case SDLK_DOWN:
						_input.directions &= ~PlayerInput::DIR_DOWN;
						break;
					case SDLK_RETURN:
					case SDLK_PLUS:
					case SDLK_SPACE:
						// Space starts code entry on its way down but releases the button on its way up.
						_input.action = false;
						break;
					default:
						break;
				}
				break;
			case SDL_KEYDOWN:
				// SDL 1.2 gives letter keys their lowercase ASCII codes, so the A key stores 97.
				// Symbols above 255, such as the arrows, keep only their low byte.
				_input.typedChar = (uint8)ev.key.keysym.sym;
				switch (ev.key.keysym.sym) {
					case SDLK_LEFT:
						_input.directions |= PlayerInput::DIR_LEFT;
						break;
					case SDLK_RIGHT:
						_input.directions |= PlayerInput::DIR_RIGHT;
						break;
					case SDLK_UP:
					case SDLK_MINUS:
						_input.directions |= PlayerInput::DIR_UP;
						break;
					case SDLK_DOWN:
						_input.directions |= PlayerInput::DIR_DOWN;
						break;
					case SDLK_RETURN:
					case SDLK_PLUS:
						_input.action = true;
						break;
					case SDLK_SPACE:
					case SDLK_r:
						_input.codeEntry = true;
						break;
					case SDLK_PAUSE:
					case SDLK_p:
						_input.pause = true;
						break;
					case SDLK_ESCAPE:
						_input.quit = true;
						break;
					case SDLK_d:
					case SDLK_o:
						_input.saveRequest = true;
						break;
					case SDLK_c:
					case SDLK_q:
						_input.loadRequest = true;
						break;
					case SDLK_e:
						_input.turboToggle = true;
						break;
					case SDLK_f:
						// Takes effect at once instead of going through _input; while paused, SDL
						// plays silence and does not call the audio callback.
						_audioPaused = !_audioPaused;
						SDL_PauseAudio(_audioPaused ? 1 : 0);
						break;
					default:
						break;
				}
				break;
			default:
				break;
		}
	}
}

void SDLStub::sleep(uint32 duration) {
	SDL_Delay(duration);
}

uint32 SDLStub::getTimeMs() {
	return SDL_GetTicks();
}

// The callback runs on SDL's audio thread, so data it shares with the rest of the program needs a
// mutex. One buffer is 2048 one-byte samples, about 46 ms at 44100 Hz.
void SDLStub::startAudio(AudioCallback callback, void *param) {
	SDL_AudioSpec desired;
	memset(&desired, 0, sizeof(desired));
	desired.freq = SOUND_SAMPLE_RATE;
	desired.format = AUDIO_S8;
	desired.channels = 1;
	desired.samples = SOUND_BUFFER_SAMPLES;
	desired.callback = callback;
	desired.userdata = param;
	// With NULL for the obtained format, SDL converts to the device's own format itself, so the
	// callback can rely on the requested one and getAudioRate can return a constant.
	if (SDL_OpenAudio(&desired, NULL) != 0) {
		error("SDLStub::startAudio() unable to open sound device");
	}
	// SDL opens the device paused; the callback is not called before this.
	SDL_PauseAudio(0);
}

void SDLStub::stopAudio() {
	SDL_CloseAudio();
}

uint32 SDLStub::getAudioRate() {
	return SOUND_SAMPLE_RATE;
}

// SDL runs the callback on another thread and takes its return value as the next interval, 0
// ending the timer.
void *SDLStub::addTimer(uint32 delay, TimerCallback callback, void *param) {
	return SDL_AddTimer(delay, (SDL_NewTimerCallback)callback, param);
}

void SDLStub::removeTimer(void *timerId) {
	SDL_RemoveTimer((SDL_TimerID)timerId);
}

void *SDLStub::createMutex() {
	return SDL_CreateMutex();
}

void SDLStub::destroyMutex(void *mutex) {
	SDL_DestroyMutex((SDL_mutex *)mutex);
}

// Blocks until the mutex is free; each lock needs an unlockMutex from the same thread.
void SDLStub::lockMutex(void *mutex) {
	SDL_mutexP((SDL_mutex *)mutex);
}

void SDLStub::unlockMutex(void *mutex) {
	SDL_mutexV((SDL_mutex *)mutex);
}

// Returns the base type, so callers need no SDL header. The caller owns the object, and SDL is not
// started until init.
SystemStub *createSystemStub() {
	return new SDLStub();
}

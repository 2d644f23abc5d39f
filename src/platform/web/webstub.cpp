#include "webstub.h"

#include <ctime>
#include "sdlkeys.h"
#include "pagepixels.h"
#include "util.h"

#include <SDL.h>
#include <emscripten.h>
#include <emscripten/eventloop.h>
#include <ctime>

#include <string.h>

// The one platform of the page, for the page's buttons (below).
static WebStub *s_stub;

WebStub::WebStub()
    : _screen(0), _audioCallback(0), _audioParam(0), _audioOpen(false), _audioPaused(false), _saveSyncPending(false),
      _lastYieldMs(0), _busySinceMs(0), _frameBusyMs(0) {
	memset(&_input, 0, sizeof(_input));
	memset(_palette, 0, sizeof(_palette));
	memset(_page, 0, sizeof(_page));
	for (int i = 0; i < MAX_TIMERS; ++i) {
		_timers[i].stub = this;
		_timers[i].state = TIMER_FREE;
		_timers[i].timeoutId = 0;
	}
}

void WebStub::init(const char *title) {
	SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO);
	SDL_WM_SetCaption(title, NULL);
	memset(&_input, 0, sizeof(_input));
	_screen = SDL_SetVideoMode(SCREEN_W, SCREEN_H, 32, SDL_SWSURFACE);
	if (!_screen) {
		error("WebStub::init() unable to set the video mode");
	}
	// The canvas stays empty (the page's black) until the game shows its
	// first frame: every frame on it is one the game displayed.
	_lastYieldMs = _busySinceMs = emscripten_get_now();
}

void WebStub::destroy() {
	_screen = 0;
	SDL_Quit();
	EM_ASM(Module['orvGameEnded']());
}

void WebStub::setPalette(uint8 s, uint8 n, const uint8 *buf) {
	ORV_ASSERT(s + n <= 16);
	for (int i = s; i < s + n; ++i) {
		const uint8 *c = buf + i * 3;
		_palette[i] =
		    SDL_MapRGB(_screen->format, paletteComponent8(c[0]), paletteComponent8(c[1]), paletteComponent8(c[2]));
	}
}

void WebStub::displayRect(uint16 x, uint16 y, uint16 w, uint16 h, const uint8 *buf, uint32 pitch) {
	// As in the window: the engine always shows the whole page; any other
	// rectangle is taken in page pixels, clipped to the page, and converted
	// in whole bytes (pixel pairs, the left one in the high nibble).
	const uint32 bx0 = x / 2;
	const uint32 bx1 = (x + w > SCREEN_W ? SCREEN_W : x + w) / 2;
	const uint32 y1 = y + h > PAGE_H ? PAGE_H : y + h;
	for (uint32 row = y; row < y1; ++row) {
		const uint8 *src = buf + row * pitch;
		uint32 *dst = _page + row * SCREEN_W;
		for (uint32 i = bx0; i < bx1; ++i) {
			dst[2 * i] = _palette[src[i] >> 4];
			dst[2 * i + 1] = _palette[src[i] & 0x0F];
		}
	}
	// 200 page rows fill the 240 screen rows, each screen row showing the
	// nearest page row above it.
	SDL_LockSurface(_screen);
	for (uint32 dy = 0; dy < SCREEN_H; ++dy) {
		const uint32 sy = dy * PAGE_H / SCREEN_H;
		memcpy((uint8 *)_screen->pixels + dy * _screen->pitch, _page + sy * SCREEN_W, SCREEN_W * sizeof(uint32));
	}
	SDL_UnlockSurface(_screen); // puts the pixels on the canvas

	const double now = emscripten_get_now();
	_frameBusyMs += now - _busySinceMs;
	_busySinceMs = now;
	EM_ASM(Module['orvFrameShown']($0), _frameBusyMs);
	_frameBusyMs = 0;
	// In fast mode the engine never sleeps; without a turn now and then the
	// browser would neither show the canvas nor deliver another key.
	if (now - _lastYieldMs >= YIELD_AFTER_MS) {
		sleep(0);
	}
}

void WebStub::pollEvents() {
	// The save asked for by the last poll has run by now (the frame loop
	// handles the quick keys right after polling): store it for good.
	if (_saveSyncPending) {
		_saveSyncPending = false;
		EM_ASM(Module['orvSyncSaves']());
	}
	if (sdlPollInput(_input)) {
		toggleSound();
	}
	if (_input.saveRequest) {
		_saveSyncPending = true;
	}
}

void WebStub::sleep(uint32 duration) {
	const double before = emscripten_get_now();
	_frameBusyMs += before - _busySinceMs;
	emscripten_sleep(duration); // the browser runs until the time is up (ASYNCIFY)
	_lastYieldMs = _busySinceMs = emscripten_get_now();
}

// The page's monotonic clock; the wall clock behind SDL_GetTicks may jump.
// A page has no window to close and no signal to end it; Escape arrives as a
// key through pollEvents, and a script that never yields is ended by the
// engine's instruction budget.
void WebStub::pollQuit() {}

// As in orv: the wall clock's seconds.
uint32 WebStub::getTimeSeed() {
	return (uint32)time(0);
}

uint32 WebStub::getTimeMs() {
	return (uint32)emscripten_get_now();
}

void WebStub::audioCallback(void *param, uint8 *stream, int len) {
	WebStub *s = (WebStub *)param;
	const double start = emscripten_get_now();
	s->_audioCallback(s->_audioParam, stream, len);
	// The mixer's samples are signed; the emulation takes unsigned ones.
	for (int i = 0; i < len; ++i) {
		stream[i] ^= 0x80;
	}
	s->_frameBusyMs += emscripten_get_now() - start;
}

void WebStub::startAudio(AudioCallback callback, void *param) {
	_audioCallback = callback;
	_audioParam = param;
	SDL_AudioSpec desired;
	memset(&desired, 0, sizeof(desired));
	desired.freq = SOUND_SAMPLE_RATE;
	desired.format = AUDIO_U8;
	desired.channels = 1;
	desired.samples = SOUND_BUFFER_SAMPLES;
	desired.callback = audioCallback;
	desired.userdata = this;
	// A browser without Web Audio plays on in silence rather than stopping.
	if (SDL_OpenAudio(&desired, NULL) != 0) {
		warning("WebStub::startAudio() unable to open sound device, no sound");
		return;
	}
	_audioOpen = true;
	SDL_PauseAudio(_audioPaused ? 1 : 0);
}

void WebStub::stopAudio() {
	if (_audioOpen) {
		SDL_CloseAudio();
		_audioOpen = false;
	}
}

uint32 WebStub::getAudioRate() {
	return SOUND_SAMPLE_RATE;
}

void WebStub::toggleSound() {
	_audioPaused = !_audioPaused;
	if (_audioOpen) {
		SDL_PauseAudio(_audioPaused ? 1 : 0);
	}
	EM_ASM(Module['orvSoundChanged']($0), _audioPaused ? 1 : 0);
}

void WebStub::fireTimer(void *p) {
	Timer *t = (Timer *)p;
	const double start = emscripten_get_now();
	t->timeoutId = 0;
	t->state = TIMER_FIRING;
	const uint32 next = t->callback(t->intervalMs, t->param);
	if (t->state == TIMER_REMOVED || next == 0) {
		t->state = TIMER_FREE;
	} else {
		// The due times keep to their grid rather than drifting by each
		// callback's lateness; a timer that fell behind starts a new grid
		// now instead of firing in a burst.
		t->state = TIMER_ARMED;
		t->intervalMs = next;
		t->dueMs += next;
		const double now = emscripten_get_now();
		if (t->dueMs < now) {
			t->dueMs = now;
		}
		t->timeoutId = emscripten_set_timeout(fireTimer, t->dueMs - now, t);
	}
	t->stub->_frameBusyMs += emscripten_get_now() - start;
}

void *WebStub::addTimer(uint32 delay, TimerCallback callback, void *param) {
	for (int i = 0; i < MAX_TIMERS; ++i) {
		Timer *t = &_timers[i];
		if (t->state == TIMER_FREE) {
			t->callback = callback;
			t->param = param;
			t->intervalMs = delay;
			t->dueMs = emscripten_get_now() + delay;
			t->state = TIMER_ARMED;
			t->timeoutId = emscripten_set_timeout(fireTimer, delay, t);
			return t;
		}
	}
	warning("WebStub::addTimer() no free timer");
	return 0;
}

void WebStub::removeTimer(void *timerId) {
	for (int i = 0; i < MAX_TIMERS; ++i) {
		Timer *t = &_timers[i];
		if (t != timerId) {
			continue;
		}
		if (t->state == TIMER_ARMED) {
			emscripten_clear_timeout(t->timeoutId);
			t->timeoutId = 0;
			t->state = TIMER_FREE;
		} else if (t->state == TIMER_FIRING) {
			t->state = TIMER_REMOVED; // fireTimer frees it when the callback returns
		}
	}
}

// One thread: the sound and timer callbacks never run while the engine does.
void *WebStub::createMutex() {
	return this;
}

void WebStub::destroyMutex(void *mutex) {}

void WebStub::lockMutex(void *mutex) {}

void WebStub::unlockMutex(void *mutex) {}

SystemStub *createSystemStub() {
	s_stub = new WebStub();
	return s_stub;
}

// The page's sound button, the same switch as the f key.
extern "C" EMSCRIPTEN_KEEPALIVE void orv_toggle_sound() {
	if (s_stub) {
		s_stub->toggleSound();
	}
}

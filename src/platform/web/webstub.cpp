// SPDX-License-Identifier: MIT
#include "webstub.h"
#include "game.h"
#include "keymap.h"
#include "keynames.h"
#include "pagepixels.h"
#include "rewind.h"
#include "util.h"

#include <SDL.h>
#include <emscripten.h>
#include <emscripten/eventloop.h>

#include <string.h>

// The one platform of the page, for the page's buttons (below).
static WebStub *s_stub;

WebStub::WebStub()
    : _screen(0), _locked(false), _inDisplay(false), _audioOpen(false), _screenOpen(false), _saveSyncPending(false),
      _busySinceMs(0), _frameBusyMs(0) {
	memset(_timeouts, 0, sizeof(_timeouts));
}

void WebStub::init(const char *title) {
	SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO);
	SDL_WM_SetCaption(title, NULL);
	startFrontend();
	_screen = SDL_SetVideoMode(SCREEN_W, SCREEN_H, 32, SDL_SWSURFACE);
	if (!_screen) {
		error("WebStub::init() unable to set the video mode");
	}
	surfaceChanged(4);
	openScreen();
	_screenOpen = true;
	// The canvas stays empty (the page's black) until the game shows its
	// first frame: every frame on it is one the game displayed.
	_busySinceMs = emscripten_get_now();
}

void WebStub::destroy() {
	stopFrontend();
	_screen = 0;
	_locked = false;
	SDL_Quit();
	EM_ASM(Module['orvGameEnded']());
}

bool WebStub::lockSurface(FrontendSurface &s) {
	if (!_screen) {
		return false;
	}
	if (!_locked) {
		SDL_LockSurface(_screen);
		_locked = true;
	}
	s.pixels = (uint8 *)_screen->pixels;
	s.pitch = _screen->pitch;
	s.bytesPerPixel = 4;
	s.scale = 1;
	return true;
}

// The pixels go to the canvas in present or at the end of the display.
void WebStub::unlockSurface() {}

void WebStub::present(const ScreenRect *rects, uint32 n) {
	if (!_inDisplay) {
		putPixels();
	}
}

void WebStub::putPixels() {
	if (!_screen) {
		return;
	}
	if (!_locked) {
		SDL_LockSurface(_screen);
	}
	SDL_UnlockSurface(_screen);
	_locked = false;
}

uint32 WebStub::mapColour(uint8 r, uint8 g, uint8 b) {
	return _screen ? SDL_MapRGB(_screen->format, r, g, b) : 0;
}

// The page scales the canvas itself to the largest whole factor that fits,
// so the surface stays 320 x 240 (scale 1). Full screen is the page's: it
// is asked for only when the player switches it (a scale picked leaves the
// page as it is), never at the start, as the browser grants it only soon
// after a key or a tap; the mode reported is the page's.
bool WebStub::applyMode(bool &fullscreen, uint32 &scale) {
	const bool change = _screenOpen && fullscreen != this->fullscreen();
	fullscreen = EM_ASM_INT(return Module['orvFullscreen']($0, $1), change ? 1 : 0, fullscreen ? 1 : 0) != 0;
	scale = 1;
	return true;
}

// The browser's own PNG encoder (the page's canvas) writes the file, which
// the page then offers as a download: the build carries no PNG library.
PngWriteResult WebStub::writePagePng(const char *path, const uint8 *page, const uint8 *palette6) {
	uint8 rgb[16 * 3];
	for (int i = 0; i < 16 * 3; ++i) {
		rgb[i] = paletteComponent8(palette6[i]);
	}
	const int ok = EM_ASM_INT(return Module['orvWritePng'](UTF8ToString($0), $1, $2), path, page, rgb);
	return ok ? PNG_WRITE_OK : PNG_WRITE_CANNOT_CREATE;
}

void WebStub::displayRect(uint16 x, uint16 y, uint16 w, uint16 h, const uint8 *buf, uint32 pitch) {
	_inDisplay = true;
	Frontend::displayRect(x, y, w, h, buf, pitch);
	_inDisplay = false;
	putPixels();
	const double now = emscripten_get_now();
	_frameBusyMs += now - _busySinceMs;
	_busySinceMs = now;
	EM_ASM(Module['orvFrameShown']($0), _frameBusyMs);
	_frameBusyMs = 0;
}

// The emulation's key codes: the characters of printable keys (and of
// Return, Escape, Tab, Backspace, Delete), as the key map has them; every
// other key is its USB scan code with SDLK_SCANCODE_MASK set, which the
// frontend's key names table turns into the key map's code.
static uint16 keyCodeOf(SDL_Keycode sym) {
	if (sym & SDLK_SCANCODE_MASK) {
		return keyCodeOfUsbUsage((uint16)(sym & ~SDLK_SCANCODE_MASK));
	}
	return (sym > 0 && sym < 256) ? (uint16)sym : (uint16)KEYCODE_NONE;
}

static uint8 modsOf(int mod) {
	return (uint8)(((mod & KMOD_SHIFT) ? KEYMOD_SHIFT : 0) | ((mod & KMOD_CTRL) ? KEYMOD_CTRL : 0) |
	               ((mod & KMOD_ALT) ? KEYMOD_ALT : 0) | ((mod & KMOD_GUI) ? KEYMOD_META : 0));
}

void WebStub::readEvents() {
	SDL_Event ev;
	while (SDL_PollEvent(&ev)) {
		switch (ev.type) {
			case SDL_QUIT:
				_input.quit = true;
				break;
			case SDL_KEYDOWN:
			case SDL_KEYUP:
				keyEvent(keyCodeOf(ev.key.keysym.sym), modsOf(ev.key.keysym.mod), ev.type == SDL_KEYDOWN);
				break;
			case SDL_MOUSEBUTTONDOWN:
				// In the canvas's pixels (320 x 240) however large the page
				// shows it; a tap arrives as the left button.
				if (ev.button.button == SDL_BUTTON_LEFT) {
					tapEvent(ev.button.x, ev.button.y);
				}
				break;
			default:
				break;
		}
	}
}

void WebStub::pollEvents() {
	// The save asked for by the last poll has run by now (the frame loop
	// handles the quick keys right after polling): store it for good.
	if (_saveSyncPending) {
		_saveSyncPending = false;
		EM_ASM(Module['orvSyncSaves']());
	}
	const bool wasRecording = recorder().recording();
	const bool menuWasOpen = menu().isOpen();
	Frontend::pollEvents();
	// The menu's options went to orv.cfg while it was open: store them once
	// it closes (its saves are stored as the quick save's are, below).
	if (menuWasOpen && !menu().isOpen()) {
		_saveSyncPending = true;
	}
	if (wasRecording && !recorder().recording()) {
		// F9 stopped it: the page offers the recording as a download.
		EM_ASM(Module['orvRecordingStopped']());
	}
	if (_input.saveRequest) {
		_saveSyncPending = true;
	}
}

// The page's main thread cannot wait: the game runs stepped (Game::step),
// whose displays and pause never sleep. A sleep asked for all the same
// returns at once.
void WebStub::sleep(uint32 duration) {}

// A page has no window to close and no signal to end it; Escape arrives as a
// key through pollEvents, and a script that never yields is ended by the
// engine's instruction budget.
void WebStub::pollQuit() {}

// The page's monotonic clock; the wall clock behind SDL_GetTicks may jump.
uint32 WebStub::getTimeMs() {
	return (uint32)emscripten_get_now();
}

void WebStub::audioCallback(void *param, uint8 *stream, int len) {
	WebStub *s = (WebStub *)param;
	const double start = emscripten_get_now();
	s->mixAudio(stream, len);
	// The mixer's samples are signed; the emulation takes unsigned ones.
	for (int i = 0; i < len; ++i) {
		stream[i] ^= 0x80;
	}
	s->_frameBusyMs += emscripten_get_now() - start;
}

void WebStub::openAudio() {
	SDL_AudioSpec desired;
	memset(&desired, 0, sizeof(desired));
	desired.freq = AUDIO_RATE;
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
	SDL_PauseAudio(soundPaused() ? 1 : 0);
}

void WebStub::stopAudio() {
	if (_audioOpen) {
		SDL_CloseAudio();
		_audioOpen = false;
	}
}

void WebStub::setSoundPaused(bool paused) {
	if (_audioOpen) {
		SDL_PauseAudio(paused ? 1 : 0);
	}
	EM_ASM(Module['orvSoundChanged']($0), paused ? 1 : 0);
}

int WebStub::shownFlags() const {
	return (menu().isOpen() ? 1 : 0) | ((indicators().flags & Indicators::REWINDING) ? 2 : 0);
}

void WebStub::fireTimer(void *id) {
	WebStub *stub = s_stub;
	TimerList::Timer *t = stub ? stub->_timers.find(id) : 0;
	if (!t || t->state != TimerList::TIMER_ARMED) {
		return;
	}
	const double start = emscripten_get_now();
	stub->_timeouts[stub->_timers.indexOf(t)] = 0;
	// The due times keep to their grid rather than drifting by each
	// callback's lateness; a timer that fell behind starts a new grid now
	// instead of firing in a burst.
	if (stub->_timers.fire(t, (uint64_t)start) != 0) {
		const double now = emscripten_get_now();
		const double wait = (double)t->dueMs > now ? (double)t->dueMs - now : 0;
		stub->_timeouts[stub->_timers.indexOf(t)] = emscripten_set_timeout(fireTimer, wait, id);
	}
	stub->_frameBusyMs += emscripten_get_now() - start;
}

void *WebStub::addTimer(uint32 delay, TimerCallback callback, void *param) {
	void *id = _timers.add((uint64_t)emscripten_get_now(), delay, callback, param);
	if (!id) {
		warning("WebStub::addTimer() no free timer");
		return 0;
	}
	_timeouts[_timers.indexOf(_timers.find(id))] = emscripten_set_timeout(fireTimer, delay, id);
	return id;
}

void WebStub::removeTimer(void *timerId) {
	TimerList::Timer *t = _timers.find(timerId);
	if (t && t->state == TimerList::TIMER_ARMED) {
		const int slot = _timers.indexOf(t);
		emscripten_clear_timeout(_timeouts[slot]);
		_timeouts[slot] = 0;
	}
	// An armed timer is freed; one whose callback runs is freed when it returns.
	_timers.remove(timerId);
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

// The game the page steps, set up by main.
static Game *s_game;

void webPlayGame(Game *game) {
	s_game = game;
	// The frontend holds the game's frames under its menu and passes the
	// others to the rewinder (the last frames, for F4); its overlay key
	// shows this game's threads and variables. Both live as long as the page.
	s_stub->attachGame(game, new Rewinder(game));
	game->start();
	game->_logic._stepping = true;
}

// One turn, from the page's animation frame: the game's frames until a
// display has to wait, for at most TURN_MS. Returns 0 once the game has
// ended (and is stopped), else 1.
int orvStep() {
	Game *g = s_game;
	if (!g || !s_stub) {
		return 0;
	}
	const double start = emscripten_get_now();
	s_stub->_busySinceMs = start;
	while (!g->_system->_input.quit && g->step(1) == 1 && emscripten_get_now() - start < WebStub::TURN_MS) {
	}
	s_stub->_frameBusyMs += emscripten_get_now() - s_stub->_busySinceMs;
	if (!g->_system->_input.quit) {
		return 1;
	}
	s_game = 0;
	g->stop();
	return 0;
}

// What the frontend shows over the game, for the page's tests: 1 the menu is
// open, 2 a rewind steps back.
extern "C" EMSCRIPTEN_KEEPALIVE int orv_shown() {
	return s_stub ? s_stub->shownFlags() : 0;
}

extern "C" EMSCRIPTEN_KEEPALIVE int orv_step() {
	return orvStep();
}

// The page's sound button, the same switch as the f key.
extern "C" EMSCRIPTEN_KEEPALIVE void orv_toggle_sound() {
	if (s_stub) {
		s_stub->toggleSound();
	}
}

// The page's touch controls and gamepad give commands, not keys, so that
// they do what their labels say whatever keys orv.cfg binds: the number of
// a command's name ("left", "menu"; keymap.h), 0 for none, and a command
// going down or up.
extern "C" EMSCRIPTEN_KEEPALIVE int orv_command_named(const char *name) {
	return name ? (int)commandNamed(name) : 0;
}

extern "C" EMSCRIPTEN_KEEPALIVE void orv_command(int command, int down) {
	if (s_stub && command > CMD_NONE && command < CMD_COUNT) {
		s_stub->command((PlayerCommand)command, down != 0);
	}
}

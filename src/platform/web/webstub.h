// SPDX-License-Identifier: MIT
// The browser platform, built with emscripten only (scripts/build-web): the
// page's input and output under the frontend, which gives it the window's
// keys, messages, volume, recorder and pixels. It draws, reads keys and plays
// sound through emscripten's SDL 1.2 emulation, and does itself what that
// emulation does not do as SDL 1.2 does:
//  - its surfaces are 32 bits a pixel whatever depth is asked for: the
//    frontend converts the page to 32-bit pixels;
//  - its key codes are not SDL 1.2's: they are translated to the key map's;
//  - it refuses signed 8-bit sound: the mixed samples are turned unsigned;
//  - its SDL_AddTimer fires once: the timers here are the shared timer list,
//    each due time a browser timeout, so they repeat by the interval the
//    callback returns, and a callback may remove its own timer;
//  - there is one thread: timer and sound callbacks run between the page's
//    turns, so the mutexes have nothing to guard.
// The page drives the frames: main sets the game up (webPlayGame) and
// returns, and the page calls orv_step from each animation frame, which runs
// the game's stepped frames (Game::step) until a display has to wait. The
// engine never sleeps here.
#ifndef ORV_WEBSTUB_H
#define ORV_WEBSTUB_H

#include "frontend.h"
#include "timerlist.h"

struct SDL_Surface;

class WebStub : public Frontend {
  public:
	// A turn of the page ends once it has run this long (fast mode shows
	// pages for as long as it may).
	enum { SOUND_BUFFER_SAMPLES = 2048, TURN_MS = 10 };

	WebStub();
	~WebStub() override {}

	void init(const char *title) override;
	void destroy() override;
	void displayRect(uint16 x, uint16 y, uint16 w, uint16 h, const uint8 *buf, uint32 pitch) override;
	void pollEvents() override;
	void pollQuit() override;
	void sleep(uint32 duration) override;
	uint32 getTimeMs() override;
	void stopAudio() override;
	void *addTimer(uint32 delay, TimerCallback callback, void *param) override;
	void removeTimer(void *timerId) override;
	void *createMutex() override;
	void destroyMutex(void *mutex) override;
	void lockMutex(void *mutex) override;
	void unlockMutex(void *mutex) override;

	// What the frontend shows over the game: 1 the menu is open, 2 a rewind
	// steps back (for the page's tests).
	int shownFlags() const;
	// A command of the page's touch controls or gamepad going down or up.
	void command(PlayerCommand c, bool down) {
		commandEvent(c, down);
	}

  protected:
	bool lockSurface(FrontendSurface &s) override;
	void unlockSurface() override;
	void present(const ScreenRect *rects, uint32 n) override;
	uint32 mapColour(uint8 r, uint8 g, uint8 b) override;
	void readEvents() override;
	void openAudio() override;
	void setSoundPaused(bool paused) override;
	bool applyMode(bool &fullscreen, uint32 &scale) override;
	PngWriteResult writePagePng(const char *path, const uint8 *page, const uint8 *palette6) override;

  private:
	// Puts the surface's pixels on the canvas (the emulation's unlock does).
	void putPixels();
	static void fireTimer(void *id);
	static void audioCallback(void *param, uint8 *stream, int len);

	SDL_Surface *_screen;
	// The surface stays locked from the frontend's first drawing until its
	// pixels go to the canvas: once for each page displayed (the page's
	// frame count is the canvas's updates), and at once for what is drawn
	// between displays (a message while the game is paused).
	bool _locked;
	bool _inDisplay;
	bool _audioOpen;
	bool _screenOpen;      // the frontend knows the page's mode: a switch asks for full screen
	bool _saveSyncPending; // a save was asked for: sync the stored files once it has run
	TimerList _timers;
	long _timeouts[TimerList::MAX_TIMERS]; // the browser's timeout of each armed timer
	double _busySinceMs;                   // when the engine last took the main thread back
	double _frameBusyMs;                   // main-thread time spent on the frame being made

	friend int orvStep();
};

#endif

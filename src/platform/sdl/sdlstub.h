// SPDX-License-Identifier: MIT
// The SDL 1.2 platform: the window's input and output under the frontend.
// It opens the video mode and presents the frontend's pixels, opens the sound
// device, turns SDL's events into the frontend's key codes, and keeps the
// clock, the timers (on a thread of its own) and the locks. SDL types stay
// inside its units: the surface is only forward-declared here, and nothing of
// the engine includes this header.
//
//	sdlstub.cpp     start and end, video modes, surface, clock, locks
//	sdl_input.cpp   events: keys and the gamepad
//	sdl_audio.cpp   the sound device
//	sdl_timers.cpp  timers on a thread that sleeps until the next due time
#ifndef ORV_SDLSTUB_H
#define ORV_SDLSTUB_H

#include "frontend.h"
#include "silent_sink.h"
#include "timerlist.h"

struct SDL_Surface;
struct _SDL_Joystick;

class SDLStub : public Frontend {
  public:
	enum {
		SOUND_BUFFER_SAMPLES = 2048,
		VIDEO_MODE_ATTEMPTS = 3,
		VIDEO_OPEN_ATTEMPTS = 25,
		VIDEO_MODE_RETRY_MS = 200,
		MAX_SCALE = Settings::MAX_SCALE
	};

	SDLStub();
	~SDLStub() override {}

	void init(const char *title) override;
	void destroy() override;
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

	// The video surface the frontend draws on.
	SDL_Surface *screen() const {
		return _screen;
	}
	// Draws on `screen` from now on (a 16-bit surface of 320 x 240 times the
	// scale open now): the palette is mapped to its format and the next
	// display converts everything. For tests that look at other formats.
	void setScreen(SDL_Surface *screen);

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
	// Opens SDL's video (the display); false when it does not open.
	bool openVideo();
	// The video mode at the scale for it, or a fallback (see sdlstub.cpp);
	// 0 when none opens. Sets _modeScale to the scale of the mode.
	SDL_Surface *openVideoMode(bool fullscreen);
	// The scale for a mode: the chosen one, else 1x full screen and the
	// largest that fits the screen in a window.
	uint32 scaleFor(bool fullscreen) const;
	static void audioCallback(void *param, uint8 *stream, int len);
	// Timers (sdl_timers.cpp).
	void startTimers();
	void stopTimers();
	uint64_t timerNowMs();
	static int timerThreadMain(void *param);

	SDL_Surface *_screen; // the video mode, 16-bit pixels
	uint32 _modeScale;
	int _desktopW, _desktopH; // the screen's size before any mode was set; 0 if unknown
	_SDL_Joystick *_joystick; // the first gamepad, 0 without one
	SilentSink _silentSink;   // the sound output when no device opens

	// The timers, guarded by _timerMutex (an SDL_mutex), run by the timer
	// thread (_timerThread, an SDL_Thread, whose SDL id is _timerThreadId),
	// which sleeps on _timerWake (an SDL_cond, signalled when a timer is added
	// or the thread is to end) until the first due time. A removal from
	// another thread waits on _timerDone (an SDL_cond, signalled whenever a
	// callback returns) while the callback runs. The clock is SDL's
	// milliseconds widened to 64 bits (_timerTicksHigh, from _timerLastTicks).
	TimerList _timers;
	void *_timerMutex;
	void *_timerDone;
	void *_timerWake;
	void *_timerThread;
	uint32 _timerThreadId;
	bool _timerQuit;
	uint32 _timerLastTicks;
	uint64_t _timerTicksHigh;
};

#endif

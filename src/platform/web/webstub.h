// The browser platform, built with emscripten only (scripts/build-web). It
// draws, reads keys and plays sound through emscripten's SDL 1.2 emulation,
// and does itself what that emulation does not do as SDL 1.2 does:
//  - its surfaces are 32 bits a pixel whatever depth is asked for, and it has
//    no SDL_SoftStretch: the page is converted to RGBA and stretched from 200
//    to 240 rows here;
//  - it refuses signed 8-bit sound: the mixed samples are turned unsigned;
//  - its SDL_AddTimer fires once: the timers here repeat by the interval the
//    callback returns, and a callback may remove its own timer;
//  - there is one thread: timer and sound callbacks run between the engine's
//    sleeps, so the mutexes have nothing to guard.
// The engine's frame loop blocks; built with -sASYNCIFY, each sleep hands the
// browser its turn. In fast mode the engine never sleeps, so the platform
// yields after a frame when it has not slept for about a frame's time.
#ifndef ORV_WEBSTUB_H
#define ORV_WEBSTUB_H

#include "systemstub.h"

struct SDL_Surface;

struct WebStub : SystemStub {
	enum { SCREEN_W = 320, SCREEN_H = 240, PAGE_H = 200, SOUND_SAMPLE_RATE = 44100, SOUND_BUFFER_SAMPLES = 2048 };
	enum { MAX_TIMERS = 4, YIELD_AFTER_MS = 16 };

	// A repeating timer. Its states:
	//   FREE     the slot is unused
	//   ARMED    a browser timeout is set for its next due time
	//   FIRING   its callback runs; removeTimer then only marks it REMOVED
	//   REMOVED  removed from inside its own callback; freed when that returns
	enum TimerState { TIMER_FREE, TIMER_ARMED, TIMER_FIRING, TIMER_REMOVED };
	struct Timer {
		WebStub *stub;
		TimerCallback callback;
		void *param;
		uint32 intervalMs; // passed to the callback, which returns the next one
		double dueMs;      // on the browser's clock; the next due time adds the interval
		long timeoutId;
		TimerState state;
	};

	SDL_Surface *_screen;
	uint32 _palette[16];             // colour index -> RGBA pixel of _screen
	uint32 _page[SCREEN_W * PAGE_H]; // the page in RGBA, before the row stretch
	AudioCallback _audioCallback;
	void *_audioParam;
	bool _audioOpen;
	bool _audioPaused;
	bool _saveSyncPending; // a save was asked for: sync the stored files once it has run
	Timer _timers[MAX_TIMERS];
	double _lastYieldMs; // when the browser last had its turn
	double _busySinceMs; // when the engine last took the main thread back
	double _frameBusyMs; // main-thread time spent on the frame being made

	WebStub();
	~WebStub() override {}

	void init(const char *title) override;
	void destroy() override;
	void setPalette(uint8 s, uint8 n, const uint8 *buf) override;
	void displayRect(uint16 x, uint16 y, uint16 w, uint16 h, const uint8 *buf, uint32 pitch) override;
	void pollEvents() override;
	void pollQuit() override;
	void sleep(uint32 duration) override;
	uint32 getTimeMs() override;
	uint32 getTimeSeed() override;
	void startAudio(AudioCallback callback, void *param) override;
	void stopAudio() override;
	uint32 getAudioRate() override;
	void *addTimer(uint32 delay, TimerCallback callback, void *param) override;
	void removeTimer(void *timerId) override;
	void *createMutex() override;
	void destroyMutex(void *mutex) override;
	void lockMutex(void *mutex) override;
	void unlockMutex(void *mutex) override;

	// The f key and the page's sound button.
	void toggleSound();

	static void fireTimer(void *timer);
	static void audioCallback(void *param, uint8 *stream, int len);
};

#endif

// SPDX-License-Identifier: MIT
// The one interface between the engine and the machine it runs on.
#ifndef ORV_SYSTEMSTUB_H
#define ORV_SYSTEMSTUB_H

#include "intern.h"

// What the engine hands every platform: pages of 320 x 200 pixels of 4 bits,
// two to a byte, the left one in the high nibble (displayRect), and sound at
// one output rate (getAudioRate). Everything else that draws or plays takes
// its sizes from here.
enum { SYS_PAGE_W = 320, SYS_PAGE_H = 200, SYS_PAGE_PITCH = SYS_PAGE_W / 2, SYS_AUDIO_RATE = 44100 };

// Input state filled by the platform in pollEvents and read (and, for the
// one-shot requests, cleared) by the engine. Touched on the main thread only.
struct PlayerInput {
	enum { DIR_LEFT = 1 << 0, DIR_RIGHT = 1 << 1, DIR_UP = 1 << 2, DIR_DOWN = 1 << 3 };

	uint8 directions; // held directions, DIR_* bits
	bool action;      // action button held
	bool codeEntry;   // one-shot: go to the code-entry part
	bool pause;       // one-shot: pause / resume
	bool quit;        // set once, never cleared
	uint8 typedChar;  // low byte of the key code of the last key pressed
	bool saveRequest; // one-shot: save the current slot
	bool loadRequest; // one-shot: load the current slot
	bool turboToggle; // one-shot: flip fast mode
	int8 slotDelta;   // signed change of the current slot
	bool fastForward; // held: frames come at most FAST_FORWARD_FACTOR times as fast
	bool rewind;      // held: the frontend steps back through the last frames
	// One-shot: save the state into this file of the save directory (the
	// recorder's starting state), not into a slot; the platform owns the name.
	const char *saveStateAs;
};

typedef void (*AudioCallback)(void *param, uint8 *stream, int len);
typedef uint32 (*TimerCallback)(uint32 interval, void *param);

struct SystemStub {
	PlayerInput _input;

	virtual ~SystemStub() {}

	// Where the game is read from and its state files go, given before init;
	// a platform may keep its own files (settings, screenshots) beside them.
	virtual void setPaths(const char *dataPath, const char *savePath) {}

	// A short message for the player (a save, a load, the slot...). The
	// platform shows it its own way, never in the game's pages.
	virtual void showMessage(const char *text) {}
	// The quick keys' state slot, whenever it changes (it starts at 0).
	virtual void stateSlotChanged(uint8 slot) {}
	// The engine holds the game in a pause: pauseWait(true) before the first
	// poll of its wait, pauseWait(false) once the wait is over. The wait
	// polls and sleeps 200 ms in turn, its first poll right after the
	// frame's own; no page is displayed meanwhile.
	virtual void pauseWait(bool waiting) {}

	virtual void init(const char *title) = 0;
	virtual void destroy() = 0;

	virtual void setPalette(uint8 s, uint8 n, const uint8 *buf) = 0;
	virtual void displayRect(uint16 x, uint16 y, uint16 w, uint16 h, const uint8 *buf, uint32 pitch) = 0;

	virtual void pollEvents() = 0;
	// Sets _input.quit when the platform has been asked to end (the window
	// closed, a termination signal) without taking any other input, so that
	// the display instruction honours a quit even inside a script slice that
	// never yields, while keys keep their timing in the frame loop's poll.
	virtual void pollQuit() = 0;

	virtual void sleep(uint32 duration) = 0;
	virtual uint32 getTimeMs() = 0;
	// True where the first page is shown as soon as it is drawn: a real-time
	// platform has no earlier frame to keep time with. The headless player's
	// virtual clock paces the first frame from start-up like every later one,
	// as runs always have, so that their frames and sound stay the same.
	virtual bool showsFirstFrameAtOnce() {
		return false;
	}
	// The value the script's time-seed variable starts from: the wall clock's
	// seconds on a real machine, a fixed number where runs must repeat.
	virtual uint32 getTimeSeed() = 0;

	virtual void startAudio(AudioCallback callback, void *param) = 0;
	virtual void stopAudio() = 0;
	virtual uint32 getAudioRate() = 0;

	// A timer calls callback(interval, param) every interval ms on a thread of
	// the platform; the callback returns the next interval, or 0 to end the
	// timer. removeTimer may be called from the timer's own callback. From
	// any other thread it returns only once no callback of that timer is
	// running, even for a timer that has already ended, so that what the
	// callback uses may be freed right after it; the caller must therefore
	// not hold a lock that the callback takes. An id whose timer is gone
	// removes nothing.
	virtual void *addTimer(uint32 delay, TimerCallback callback, void *param) = 0;
	virtual void removeTimer(void *timerId) = 0;

	virtual void *createMutex() = 0;
	virtual void destroyMutex(void *mutex) = 0;
	virtual void lockMutex(void *mutex) = 0;
	virtual void unlockMutex(void *mutex) = 0;
};

// Holds a mutex for the lifetime of a scope.
struct MutexStack {
	SystemStub *_stub;
	void *_mutex;

	MutexStack(SystemStub *stub, void *mutex) : _stub(stub), _mutex(mutex) {
		_stub->lockMutex(_mutex);
	}
	~MutexStack() {
		_stub->unlockMutex(_mutex);
	}
};

// Returns a new instance of the platform's implementation (the SDL platform).
extern SystemStub *createSystemStub();

#endif

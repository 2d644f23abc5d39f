// The window's timers: the shared timer list (timerlist.h), each armed timer
// handed to SDL's timer thread, which calls a trampoline that runs the
// callback and marks the slot firing while it does, so that removeTimer can
// wait for a callback that is running on the timer thread. A removal from
// another thread waits until the callback has returned; a removal from the
// callback itself leaves the slot to the trampoline, which frees it on return.
#include "sdlstub.h"
#include "util.h"

#include <SDL.h>

#include <string.h>

// The stub whose timers SDL's timer thread runs: SDL's timers belong to the
// process, and so does the one initialised platform.
static SDLStub *s_timerStub = 0;

void SDLStub::startTimers() {
	SDL_Init(SDL_INIT_TIMER);
	// Created before any timer is added, so before the timer thread uses them.
	_timerMutex = SDL_CreateMutex();
	_timerDone = SDL_CreateCond();
	if (!_timerMutex || !_timerDone) {
		error("SDLStub::init() unable to create the timer lock");
	}
	_timers.clear();
	s_timerStub = this;
	startTimerThread();
}

// After SDL_Quit, which removed every timer and ended the timer thread.
void SDLStub::stopTimers() {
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

// Runs on SDL's timer thread. The id it was added with tells it whether its
// slot still holds that timer: a timer removed while SDL was about to call it
// calls nothing, and tells SDL to drop it.
uint32 SDLStub::timerTrampoline(uint32 interval, void *param) {
	SDLStub *stub = s_timerStub;
	if (!stub) {
		return 0;
	}
	SDL_mutexP((SDL_mutex *)stub->_timerMutex);
	TimerList::Timer *t = stub->_timers.find(param);
	if (!t || t->state != TimerList::TIMER_ARMED) {
		SDL_mutexV((SDL_mutex *)stub->_timerMutex);
		return 0;
	}
	stub->_timers.beginFire(t);
	stub->_timerRunner[stub->_timers.indexOf(t)] = SDL_ThreadID();
	const TimerCallback callback = t->callback;
	void *callbackParam = t->param;
	SDL_mutexV((SDL_mutex *)stub->_timerMutex);

	const uint32 next = callback(interval, callbackParam);

	SDL_mutexP((SDL_mutex *)stub->_timerMutex);
	// SDL repeats the timer by the interval returned here, 0 ending it; the
	// list's due time is not used.
	const int slot = stub->_timers.indexOf(t);
	const uint32 again = stub->_timers.endFire(t, next, 0);
	if (again == 0) {
		stub->_sdlTimer[slot] = 0;
	}
	SDL_CondBroadcast((SDL_cond *)stub->_timerDone);
	SDL_mutexV((SDL_mutex *)stub->_timerMutex);
	return again;
}

void *SDLStub::addTimer(uint32 delay, TimerCallback callback, void *param) {
	MutexStack lock(this, _timerMutex);
	void *id = _timers.add(0, delay, callback, param);
	if (!id) {
		warning("SDLStub::addTimer() no free timer");
		return 0;
	}
	TimerList::Timer *t = _timers.find(id);
	// The trampoline waits for this lock, so it sees the slot complete.
	void *sdlId = SDL_AddTimer(delay, timerTrampoline, id);
	if (!sdlId) {
		_timers.free(t);
		return 0;
	}
	_sdlTimer[_timers.indexOf(t)] = sdlId;
	return id;
}

void SDLStub::removeTimer(void *timerId) {
	MutexStack lock(this, _timerMutex);
	TimerList::Timer *t = _timers.find(timerId);
	if (!t) {
		// Ended or removed: its last callback returned before the slot was freed.
		return;
	}
	const int slot = _timers.indexOf(t);
	if (_sdlTimer[slot]) {
		SDL_RemoveTimer((SDL_TimerID)_sdlTimer[slot]);
		_sdlTimer[slot] = 0;
	}
	const TimerList::State was = _timers.remove(timerId);
	if (was == TimerList::TIMER_ARMED) {
		return; // freed at once: no callback was running
	}
	if (_timerRunner[slot] == SDL_ThreadID()) {
		// From its own callback: the trampoline frees the slot on return.
		return;
	}
	while (_timers.find(timerId) == t) {
		SDL_CondWait((SDL_cond *)_timerDone, (SDL_mutex *)_timerMutex);
	}
}

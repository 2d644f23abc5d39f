// SPDX-License-Identifier: MIT
// The window's timers: the shared timer list (timerlist.h), run by a thread
// of the platform's own that sleeps until the earliest due time (or until a
// timer is added or the thread is told to end) and then runs what is due.
// SDL 1.2's own timer thread is never started: it would wake every
// millisecond whether a timer is due or not.
//
// The list is guarded by _timerMutex (an SDL_mutex). A callback runs with it
// released, its slot marked firing; a removal from another thread waits on
// _timerDone (an SDL_cond, signalled whenever a callback returns) until the
// callback has returned, and a removal from the callback itself leaves the
// slot to the timer thread, which frees it on return.
#include "sdlstub.h"
#include "util.h"

#include <SDL.h>

void SDLStub::startTimers() {
	_timerLastTicks = 0;
	_timerTicksHigh = 0;
	_timerMutex = SDL_CreateMutex();
	_timerDone = SDL_CreateCond();
	_timerWake = SDL_CreateCond();
	if (!_timerMutex || !_timerDone || !_timerWake) {
		error("SDLStub::init() unable to create the timer lock");
	}
	_timers.clear();
	_timerQuit = false;
	_timerThread = SDL_CreateThread(timerThreadMain, this);
	if (!_timerThread) {
		error("SDLStub::init() unable to start the timer thread");
	}
	_timerThreadId = SDL_GetThreadID((SDL_Thread *)_timerThread);
}

void SDLStub::stopTimers() {
	if (_timerThread) {
		SDL_mutexP((SDL_mutex *)_timerMutex);
		_timerQuit = true;
		SDL_CondSignal((SDL_cond *)_timerWake);
		SDL_mutexV((SDL_mutex *)_timerMutex);
		SDL_WaitThread((SDL_Thread *)_timerThread, 0);
		_timerThread = 0;
	}
	_timers.clear();
	if (_timerWake) {
		SDL_DestroyCond((SDL_cond *)_timerWake);
		_timerWake = 0;
	}
	if (_timerDone) {
		SDL_DestroyCond((SDL_cond *)_timerDone);
		_timerDone = 0;
	}
	if (_timerMutex) {
		SDL_DestroyMutex((SDL_mutex *)_timerMutex);
		_timerMutex = 0;
	}
}

// The timers' clock: SDL's milliseconds, widened to 64 bits so that the due
// times never wrap. Called holding the timer lock.
uint64_t SDLStub::timerNowMs() {
	const uint32 ticks = SDL_GetTicks();
	if (ticks < _timerLastTicks) {
		_timerTicksHigh += (uint64_t)1 << 32;
	}
	_timerLastTicks = ticks;
	return _timerTicksHigh | ticks;
}

int SDLStub::timerThreadMain(void *param) {
	SDLStub *stub = (SDLStub *)param;
	SDL_mutex *mutex = (SDL_mutex *)stub->_timerMutex;
	SDL_mutexP(mutex);
	while (!stub->_timerQuit) {
		const uint64_t now = stub->timerNowMs();
		TimerList::Timer *t = stub->_timers.earliestDue(now);
		if (t) {
			stub->_timers.beginFire(t);
			const TimerCallback callback = t->callback;
			void *callbackParam = t->param;
			const uint32 interval = t->intervalMs;
			SDL_mutexV(mutex);
			const uint32 next = callback(interval, callbackParam);
			SDL_mutexP(mutex);
			// Due again `next` ms after its last due time, so that the rows
			// keep to their grid however late this one ran.
			stub->_timers.endFire(t, next, stub->timerNowMs());
			SDL_CondBroadcast((SDL_cond *)stub->_timerDone);
			continue;
		}
		// Nothing due: sleep until the first due time, or until told.
		const TimerList::Timer *first = stub->_timers.earliestDue(~(uint64_t)0);
		if (first) {
			SDL_CondWaitTimeout((SDL_cond *)stub->_timerWake, mutex, (Uint32)(first->dueMs - now));
		} else {
			SDL_CondWait((SDL_cond *)stub->_timerWake, mutex);
		}
	}
	SDL_mutexV(mutex);
	return 0;
}

void *SDLStub::addTimer(uint32 delay, TimerCallback callback, void *param) {
	MutexStack lock(this, _timerMutex);
	void *id = _timers.add(timerNowMs(), delay, callback, param);
	if (!id) {
		warning("SDLStub::addTimer() no free timer");
		return 0;
	}
	// The thread may be asleep until a later due time.
	SDL_CondSignal((SDL_cond *)_timerWake);
	return id;
}

void SDLStub::removeTimer(void *timerId) {
	MutexStack lock(this, _timerMutex);
	TimerList::Timer *t = _timers.find(timerId);
	if (!t) {
		// Ended or removed: its last callback returned before the slot was freed.
		return;
	}
	if (_timers.remove(timerId) == TimerList::TIMER_ARMED) {
		return; // freed at once: no callback was running
	}
	if (SDL_ThreadID() == _timerThreadId) {
		// From its own callback: the timer thread frees the slot on return.
		return;
	}
	while (_timers.find(timerId) == t) {
		SDL_CondWait((SDL_cond *)_timerDone, (SDL_mutex *)_timerMutex);
	}
}

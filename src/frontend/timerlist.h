// SPDX-License-Identifier: MIT
// The timers a platform hands out through addTimer, with the bookkeeping
// every platform shares: the slots, ids that name a slot and its generation
// (so an id that outlived its timer names nothing), the states, the due
// times on the platform's clock, and what happens when a callback returns.
// The platform runs them: the headless player fires the earliest due one as
// its virtual clock passes, the window hands them to SDL's timer thread and
// calls this under its own lock, the browser sets a timeout for each due time.
//
//	state    | enters through
//	FREE     | construction, clear, free, the end of a callback that returned 0 or was removed
//	ARMED    | add, the end of a callback that returned the next interval
//	FIRING   | beginFire, while the callback runs
//	REMOVED  | remove while the callback runs; freed when it returns
#ifndef ORV_TIMERLIST_H
#define ORV_TIMERLIST_H

#include "systemstub.h"

class TimerList {
  public:
	enum { MAX_TIMERS = 16 };
	enum State { TIMER_FREE, TIMER_ARMED, TIMER_FIRING, TIMER_REMOVED };
	struct Timer {
		State state;
		uint32 generation; // bumped each time the slot is freed
		uint64_t seq;      // order of adding: breaks ties between timers due at once
		uint64_t dueMs;    // on the platform's clock
		uint32 intervalMs; // handed to the next call of the callback
		TimerCallback callback;
		void *param;
	};

	TimerList();

	// Every slot free, every earlier id dead.
	void clear();
	// Arms a free slot to fire at nowMs + delayMs. Returns its id (never
	// null), or null when every slot is taken.
	void *add(uint64_t nowMs, uint32 delayMs, TimerCallback callback, void *param);
	// The timer an id names while its slot is not free, or null.
	Timer *find(void *id);
	void *idOf(const Timer *t) const;
	int indexOf(const Timer *t) const {
		return (int)(t - _timers);
	}
	void free(Timer *t);
	// An armed timer is freed; a firing one is marked removed and freed when
	// its callback returns. Returns the state the timer was in (TIMER_FREE
	// when the id names nothing), so that the platform can cancel what it
	// set up for an armed one or wait for a firing one.
	State remove(void *id);

	// The armed timer due first at or before untilMs (the one added first
	// among those due at once), or null.
	Timer *earliestDue(uint64_t untilMs);
	// Marks an armed timer firing.
	void beginFire(Timer *t);
	// After its callback returned `next`: a removed timer, or one whose
	// callback returned 0, is freed and 0 returned; else it is armed again,
	// due `next` ms after its last due time but not before nowMs (a timer
	// that fell behind starts again from now instead of firing in a burst),
	// and `next` is returned.
	uint32 endFire(Timer *t, uint32 next, uint64_t nowMs);
	// Runs an armed timer's callback at nowMs, between beginFire and endFire.
	uint32 fire(Timer *t, uint64_t nowMs);

	// Timers added and not yet freed.
	int active() const;

  private:
	Timer _timers[MAX_TIMERS];
	uint64_t _seq;
};

#endif

// SPDX-License-Identifier: MIT
#include "timerlist.h"

#include <string.h>

namespace {

// An id is the slot number (from 1, so that no id is null) in the low bits
// and the slot's generation above them; it is never dereferenced.
enum { SLOT_BITS = 5 };
static_assert(TimerList::MAX_TIMERS < (1 << SLOT_BITS), "slot numbers fit their bits");

} // namespace

TimerList::TimerList() : _seq(0) {
	memset(_timers, 0, sizeof(_timers));
}

void TimerList::clear() {
	for (Timer &t : _timers) {
		if (t.state != TIMER_FREE) {
			// Freed one by one rather than zeroed, so that the generations move on and old ids
			// stay dead.
			free(&t);
		}
	}
}

void *TimerList::add(uint64_t nowMs, uint32 delayMs, TimerCallback callback, void *param) {
	for (Timer &t : _timers) {
		if (t.state == TIMER_FREE) {
			t.state = TIMER_ARMED;
			t.seq = _seq++;
			t.dueMs = nowMs + delayMs;
			t.intervalMs = delayMs;
			t.callback = callback;
			t.param = param;
			return idOf(&t);
		}
	}
	return 0;
}

void *TimerList::idOf(const Timer *t) const {
	// Slot index 2 at generation 1 gives 1 << 5 | 3 = 35; once the slot is freed, generation 2
	// makes find refuse 35.
	return (void *)(((uintptr_t)t->generation << SLOT_BITS) | (uintptr_t)(indexOf(t) + 1));
}

TimerList::Timer *TimerList::find(void *id) {
	const uintptr_t v = (uintptr_t)id;
	const uintptr_t slot = v & ((1 << SLOT_BITS) - 1);
	if (slot < 1 || slot > MAX_TIMERS) {
		return 0;
	}
	Timer *t = &_timers[slot - 1];
	return (t->state != TIMER_FREE && (uint32)(v >> SLOT_BITS) == t->generation) ? t : 0;
}

void TimerList::free(Timer *t) {
	t->state = TIMER_FREE;
	t->callback = 0;
	t->param = 0;
	++t->generation;
}

TimerList::State TimerList::remove(void *id) {
	Timer *t = find(id);
	if (!t) {
		return TIMER_FREE;
	}
	const State was = t->state;
	if (was == TIMER_ARMED) {
		free(t);
	} else if (was == TIMER_FIRING) {
		// The callback still runs, so the slot must not be reused yet; endFire frees it.
		t->state = TIMER_REMOVED;
	}
	return was;
}

TimerList::Timer *TimerList::earliestDue(uint64_t untilMs) {
	Timer *best = 0;
	for (Timer &t : _timers) {
		// seq is kept when a timer is armed again, so ties follow the order of adding.
		if (t.state == TIMER_ARMED && t.dueMs <= untilMs &&
		    (!best || t.dueMs < best->dueMs || (t.dueMs == best->dueMs && t.seq < best->seq))) {
			best = &t;
		}
	}
	return best;
}

void TimerList::beginFire(Timer *t) {
	t->state = TIMER_FIRING;
}

uint32 TimerList::endFire(Timer *t, uint32 next, uint64_t nowMs) {
	if (t->state == TIMER_REMOVED || next == 0) {
		free(t);
		return 0;
	}
	t->state = TIMER_ARMED;
	t->intervalMs = next;
	// Counted from the due time, not from nowMs, so lateness does not add up: due 100 and next 20
	// give 120 when it is 105, but 150 when it is 150.
	t->dueMs += next;
	if (t->dueMs < nowMs) {
		t->dueMs = nowMs;
	}
	return next;
}

// The slot stays taken during the callback, which may remove its own timer; endFire then ignores
// what it returned.
uint32 TimerList::fire(Timer *t, uint64_t nowMs) {
	beginFire(t);
	const uint32 next = t->callback(t->intervalMs, t->param);
	return endFire(t, next, nowMs);
}

int TimerList::active() const {
	int n = 0;
	for (const Timer &t : _timers) {
		// A timer removed while firing counts until endFire.
		n += t.state != TIMER_FREE ? 1 : 0;
	}
	return n;
}

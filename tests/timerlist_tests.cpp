// SPDX-License-Identifier: MIT
// The timer bookkeeping every platform shares: ids, states, due times.
#include "timerlist.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Log {
	std::vector<int> fired; // the tag of each call, in order
	TimerList *list = nullptr;
	void *removeOnCall = nullptr; // removed from inside the next call
	uint32 next = 0;              // what every callback returns
};

struct Tagged {
	Log *log;
	int tag;
};

uint32 record(uint32 interval, void *param) {
	Tagged *t = static_cast<Tagged *>(param);
	t->log->fired.push_back(t->tag);
	if (t->log->removeOnCall) {
		t->log->list->remove(t->log->removeOnCall);
		t->log->removeOnCall = nullptr;
	}
	return t->log->next ? t->log->next : interval;
}

// Fires every timer due up to untilMs, earliest first, as the headless
// player's sleep does; returns the number of calls.
int runUntil(TimerList &list, uint64_t untilMs) {
	int calls = 0;
	while (TimerList::Timer *t = list.earliestDue(untilMs)) {
		list.fire(t, t->dueMs);
		++calls;
	}
	return calls;
}

} // namespace

TEST(TimerList, TimersDueAtOnceFireInTheOrderTheyWereAdded) {
	TimerList list;
	Log log;
	Tagged a{&log, 1}, b{&log, 2}, c{&log, 3};
	list.add(0, 30, record, &c);
	list.add(0, 20, record, &a);
	list.add(0, 20, record, &b);
	EXPECT_EQ(3, runUntil(list, 30));
	EXPECT_EQ((std::vector<int>{1, 2, 3}), log.fired);
	// Each repeats by the interval it returned, from its last due time: 1
	// and 2 at 40, then at 60 all three, 3 first as it was added first.
	log.fired.clear();
	EXPECT_EQ(5, runUntil(list, 60));
	EXPECT_EQ((std::vector<int>{1, 2, 3, 1, 2}), log.fired);
	EXPECT_EQ(3, list.active());
}

TEST(TimerList, AnIdThatOutlivedItsTimerNamesNothing) {
	TimerList list;
	Log log;
	Tagged a{&log, 1}, b{&log, 2};
	void *first = list.add(0, 10, record, &a);
	ASSERT_NE(nullptr, first);
	EXPECT_EQ(TimerList::TIMER_ARMED, list.remove(first));
	EXPECT_EQ(nullptr, list.find(first));
	// The same slot again, under a new id: the old id removes nothing.
	void *second = list.add(0, 10, record, &b);
	ASSERT_NE(nullptr, second);
	EXPECT_NE(first, second);
	EXPECT_EQ(TimerList::TIMER_FREE, list.remove(first));
	EXPECT_EQ(1, runUntil(list, 10));
	EXPECT_EQ((std::vector<int>{2}), log.fired);
	// Every slot taken: the next add gives no id.
	for (int i = 1; i < TimerList::MAX_TIMERS; ++i) {
		EXPECT_NE(nullptr, list.add(0, 10, record, &a));
	}
	EXPECT_EQ(nullptr, list.add(0, 10, record, &a));
	list.clear();
	EXPECT_EQ(0, list.active());
	EXPECT_EQ(nullptr, list.find(second));
}

TEST(TimerList, ACallbackMayRemoveItsOwnTimerOrEndItByReturningZero) {
	TimerList list;
	Log log;
	log.list = &list;
	Tagged a{&log, 1};
	void *id = list.add(0, 10, record, &a);
	log.removeOnCall = id;
	EXPECT_EQ(1, runUntil(list, 100));
	EXPECT_EQ(0, list.active());
	// A callback returning 0 ends its timer.
	TimerList::Timer *t = list.find(list.add(
	    0, 10, [](uint32, void *) -> uint32 { return 0; }, nullptr));
	ASSERT_NE(nullptr, t);
	EXPECT_EQ(0u, list.fire(t, 10));
	EXPECT_EQ(0, list.active());
}

TEST(TimerList, ATimerThatFellBehindStartsAgainFromNow) {
	TimerList list;
	Log log;
	log.next = 10;
	Tagged a{&log, 1};
	TimerList::Timer *t = list.find(list.add(0, 10, record, &a));
	ASSERT_NE(nullptr, t);
	// On time: the next due time keeps to the grid.
	list.fire(t, 12);
	EXPECT_EQ(20u, t->dueMs);
	// Fired long after it was due: due again `next` after now, not in a burst.
	list.fire(t, 95);
	EXPECT_EQ(95u, t->dueMs);
}

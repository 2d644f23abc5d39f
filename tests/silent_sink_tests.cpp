// SPDX-License-Identifier: MIT
// The silent sink pulls the engine's samples on a timer at the device's rate;
// on the headless platform's virtual clock the count is exact.
#include "headlessstub.h"
#include "silent_sink.h"

#include <gtest/gtest.h>

#include <string.h>

namespace {

struct Pulls {
	uint64_t samples = 0;
	int calls = 0;
	int largest = 0;
};

void countSamples(void *param, uint8 *stream, int len) {
	Pulls *p = static_cast<Pulls *>(param);
	memset(stream, 0x55, len);
	p->samples += (uint64_t)len;
	++p->calls;
	p->largest = len > p->largest ? len : p->largest;
}

TEST(SilentSink, PullsTheSamplesDueAtTheRate) {
	struct Case {
		uint32 rateHz;
		uint32 ms;
		uint64_t samples; // due at the last tick (every 20 ms) within ms
	} cases[] = {
	    {44100, 1000, 44100},
	    {44100, 30, 882},
	    {44100, 2510, 110250},
	    {8000, 333, 2560},
	};
	for (const Case &c : cases) {
		HeadlessStub stub;
		stub.init("t");
		Pulls pulls;
		SilentSink sink;
		ASSERT_TRUE(sink.start(&stub, countSamples, &pulls, c.rateHz));
		stub.sleep(c.ms);
		EXPECT_EQ(pulls.samples, c.samples) << c.rateHz << " " << c.ms;
		EXPECT_EQ(sink.samplesPulled(), pulls.samples);
		EXPECT_LE(pulls.largest, (int)SilentSink::CHUNK_SAMPLES);
		sink.stop();
		EXPECT_FALSE(sink.running());
		const uint64_t before = pulls.samples;
		stub.sleep(500);
		EXPECT_EQ(pulls.samples, before) << "nothing is pulled once stopped";
		EXPECT_EQ(stub.activeTimers(), 0);
		stub.destroy();
	}
}

} // namespace

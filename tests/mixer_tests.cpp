// SPDX-License-Identifier: MIT
// Mixer: resampling, interpolation, scaling, clamping, loop and stop rules.
#include <gtest/gtest.h>

#include "sound_fixtures.h"
#include "mixer.h"
#include "util.h"

#include <string.h>
#include <string>
#include <vector>

namespace {

struct MixerFixture : ::testing::Test {
	CountingStub stub;
	Mixer mixer{&stub};
	void SetUp() override {
		mixer.init();
	}
	void TearDown() override {
		mixer.free();
	}

	std::vector<int> mixOut(int n) {
		std::vector<int8> buf(n, 55); // mix must clear what was there
		mixer.mix(buf.data(), n);
		return std::vector<int>(buf.begin(), buf.end());
	}
};

MixerChunk chunkOf(const std::vector<int8> &data, uint16 len, uint16 loopPos, uint16 loopLen) {
	MixerChunk mc;
	mc.data = (const uint8 *)data.data();
	mc.len = len;
	mc.loopPos = loopPos;
	mc.loopLen = loopLen;
	return mc;
}

struct MixCase {
	const char *name;
	std::vector<int8> data;
	uint16 len, loopPos, loopLen;
	uint32 rate;
	uint16 freq;
	uint8 volume;
	std::vector<int> expected;
	bool activeAfter;
};

} // namespace

TEST_F(MixerFixture, ChannelCases) {
	// At increment 256 every output sample is read at fraction 0, where the
	// weights 255/256 shrink a value slightly: 10 -> 9, 80 -> 79.
	const std::vector<MixCase> cases = {
	    {"len 1 stops at once", {100}, 1, 0, 0, 44100, 44100, 64, {0, 0, 0, 0}, false},
	    {"len 0 without loop adds nothing", {100}, 0, 0, 0, 44100, 44100, 64, {0, 0, 0}, false},
	    {"len 5 gives 4 samples, last from sample 3",
	     {10, 20, 30, 40, 50},
	     5,
	     0,
	     0,
	     44100,
	     44100,
	     64,
	     {9, 19, 29, 39, 0, 0},
	     false},
	    {"loop 4..7 after 0..7",
	     {10, 20, 30, 40, 50, 60, 70, 80},
	     4,
	     4,
	     4,
	     44100,
	     44100,
	     64,
	     {9, 19, 29, 39, 49, 59, 69, 79, 49, 59, 69, 79, 49, 59},
	     true},
	    {"fraction 0 magnitudes", {127, 1, -1, -128, 0}, 5, 0, 0, 44100, 44100, 64, {126, 0, -1, -128, 0}, false},
	    {"half-sample steps interpolate", {100, -100, 0}, 3, 0, 0, 44100, 22050, 64, {99, -1, -100, -50, 0, 0}, false},
	    {"volume 0 adds nothing but still ends", {100, 100, 100}, 3, 0, 0, 44100, 44100, 0, {0, 0, 0, 0}, false},
	    {"volume scaling truncates toward zero", {-63, 63, 0}, 3, 0, 0, 44100, 44100, 32, {-31, 31, 0}, false},
	    {"volume above unity clamps", {100, 100, 0}, 3, 0, 0, 44100, 44100, 128, {127, 127, 0}, false},
	    // Increment 768: indices 0, 3, then 6, which steps over the last index 4.
	    {"overshoot ends a chunk", {10, 20, 30, 40, 50, 127}, 5, 0, 0, 11025, 33075, 64, {9, 39, 0, 0}, false},
	    {"no output rate: the channel stands still", {50, 60}, 2, 0, 0, 0, 8000, 64, {49, 49, 49}, true},
	    {"overshoot loops from the last index",
	     {10, 20, 30, 40, 50, 127},
	     0,
	     0,
	     5,
	     11025,
	     33075,
	     64,
	     {9, 39, 49, 9, 39, 49},
	     true},
	};
	for (const MixCase &c : cases) {
		SCOPED_TRACE(c.name);
		stub.rate = c.rate;
		const MixerChunk mc = chunkOf(c.data, c.len, c.loopPos, c.loopLen);
		mixer.playChannel(2, &mc, c.freq, c.volume);
		EXPECT_EQ(mixOut((int)c.expected.size()), c.expected);
		EXPECT_EQ(mixer._channels[2].active != 0, c.activeAfter);
		mixer.stopAll();
	}
}

TEST_F(MixerFixture, LoopDebugLineEachTimeTheLastIndexIsReached) {
	const std::vector<int8> data = {1, 2, 3, 4, 5, 6, 7, 8};
	const MixerChunk mc = chunkOf(data, 4, 4, 4);
	mixer.playChannel(0, &mc, 44100, 64);
	g_debugMask = DEBUG_SOUND;
	testing::internal::CaptureStdout();
	mixOut(8 + 4 + 4); // indices 0..7, 4..7, 4..7
	const std::string out = testing::internal::GetCapturedStdout();
	g_debugMask = 0;
	size_t count = 0;
	for (size_t at = out.find("Looping sample on channel 0\n"); at != std::string::npos;
	     at = out.find("Looping sample on channel 0\n", at + 1)) {
		++count;
	}
	EXPECT_EQ(count, 3u);
}

TEST_F(MixerFixture, ClampAppliesAtEveryAdditionInChannelOrder) {
	// 101 and -100 at fraction 0 give s = 100 and -100.
	const std::vector<int8> up = {101, 101, 101}, down = {-100, -100, -100};
	const MixerChunk mcUp = chunkOf(up, 3, 0, 0), mcDown = chunkOf(down, 3, 0, 0);
	mixer.playChannel(0, &mcUp, 44100, 64);
	mixer.playChannel(1, &mcUp, 44100, 64);
	mixer.playChannel(2, &mcDown, 44100, 64);
	EXPECT_EQ(mixOut(2), (std::vector<int>{27, 27}));

	// The other way round, the negative channel first: -100 + 100 + 100 = 100.
	mixer.playChannel(0, &mcDown, 44100, 64);
	mixer.playChannel(1, &mcUp, 44100, 64);
	mixer.playChannel(2, &mcUp, 44100, 64);
	EXPECT_EQ(mixOut(2), (std::vector<int>{100, 100}));
}

TEST_F(MixerFixture, PlayOnAPlayingChannelRestartsIt) {
	const std::vector<int8> a = {10, 20, 30, 40, 50, 60}, b = {-40, -40, -40, -40};
	const MixerChunk mcA = chunkOf(a, 6, 0, 0), mcB = chunkOf(b, 0, 0, 4);
	mixer.playChannel(3, &mcA, 44100, 64);
	mixOut(3);
	ASSERT_EQ(mixer._channels[3].chunkPos, 3u << 8);

	mixer.playChannel(3, &mcB, 8363, 10);
	const MixerChannel &ch = mixer._channels[3];
	EXPECT_TRUE(ch.active);
	EXPECT_EQ(ch.chunkPos, 0u);
	EXPECT_EQ(ch.chunkInc, 8363u * 256 / 44100); // 48
	EXPECT_EQ(ch.volume, 10);
	EXPECT_EQ(ch.chunk.data, (const uint8 *)b.data());
	EXPECT_EQ(ch.chunk.loopLen, 4);
	EXPECT_EQ(mixOut(1), (std::vector<int>{-40 * 10 / 64})); // s = -40, scaled: -6
}

TEST_F(MixerFixture, StopKeepsEveryFieldButActive) {
	const std::vector<int8> a = {10, 20, 30, 40};
	const MixerChunk mc = chunkOf(a, 4, 0, 0);
	mixer.playChannel(1, &mc, 22050, 33);
	mixOut(3);
	const MixerChannel before = mixer._channels[1];
	mixer.stopChannel(1);
	mixer.stopChannel(1); // stopping an idle channel changes nothing
	const MixerChannel &after = mixer._channels[1];
	EXPECT_FALSE(after.active);
	EXPECT_EQ(after.volume, before.volume);
	EXPECT_EQ(after.chunkPos, before.chunkPos);
	EXPECT_EQ(after.chunkInc, before.chunkInc);
	EXPECT_EQ(after.chunk.data, before.chunk.data);
	EXPECT_EQ(mixOut(2), (std::vector<int>{0, 0}));

	// The volume can be set on an idle channel too.
	mixer.setChannelVolume(1, 7);
	EXPECT_EQ(mixer._channels[1].volume, 7);
	EXPECT_FALSE(mixer._channels[1].active);
}

TEST_F(MixerFixture, SetChannelVolumeAppliesToAPlayingChannel) {
	const std::vector<int8> a = {101, 101, 101, 101};
	const MixerChunk mc = chunkOf(a, 0, 0, 4);
	mixer.playChannel(0, &mc, 44100, 64);
	EXPECT_EQ(mixOut(1), (std::vector<int>{100}));
	mixer.setChannelVolume(0, 16);
	EXPECT_EQ(mixOut(1), (std::vector<int>{25}));
}

TEST_F(MixerFixture, LoopEndingBeyondTheIndexRangeWrapsAtItsTop) {
	// A loop whose end lies past index 65535 can never be reached; it loops
	// at 65535 instead and never reads the 65537th byte.
	std::vector<int8> data(0x10000, 1);
	const MixerChunk mc = chunkOf(data, 0xFFF0, 0xFFF0, 0x20);
	mixer.playChannel(0, &mc, 44100, 64);
	mixOut(0x10000 + 16 + 3); // 0..0xFFFF, then 0xFFF0..0xFFFF, then three more
	EXPECT_TRUE(mixer._channels[0].active);
	EXPECT_EQ(mixer._channels[0].chunkPos, (0xFFF0u + 3) << 8);
}

TEST_F(MixerFixture, OvershootNearTheIndexTopLoopsInsteadOfWrapping) {
	// Two samples per output sample on a loop whose end is capped at 65535:
	// index 65534 steps to 65536, which would wrap to index 0 of the chunk.
	// It rests on 65535 instead and the loop starts over at its first sample.
	std::vector<int8> data(0x10000, 1);
	const MixerChunk mc = chunkOf(data, 0xFFF0, 0xFFF0, 0x20);
	stub.rate = 22050;
	mixer.playChannel(0, &mc, 44100, 64);
	ASSERT_EQ(mixer._channels[0].chunkInc, 512u);
	mixOut(0x8000 + 1); // indices 0, 2, ..., 65534, then 65535
	EXPECT_TRUE(mixer._channels[0].active);
	EXPECT_EQ(mixer._channels[0].chunkPos, 0xFFF0u << 8);
}

TEST_F(MixerFixture, RestoredIncrementAboveTheCapStillEndsTheChunk) {
	// A state file may carry any increment. Capped to 256 samples per output
	// sample, a chunk of 300 samples reads index 0, then 256, then ends.
	std::vector<int8> data(300, 40);
	data[256] = 80;
	const MixerChunk mc = chunkOf(data, 300, 0, 0);
	mixer.playChannel(1, &mc, 8000, 64);
	mixer._channels[1].chunkInc = 0xFFFFFF00u;
	EXPECT_EQ(mixOut(4), (std::vector<int>{39, 79, 0, 0}));
	EXPECT_FALSE(mixer._channels[1].active);
}

TEST_F(MixerFixture, MixCallbackFillsThePlatformBuffer) {
	const std::vector<int8> a = {-101, -101, -101, -101};
	const MixerChunk mc = chunkOf(a, 0, 0, 4);
	mixer.playChannel(0, &mc, 44100, 64);
	uint8 buf[3] = {9, 9, 9};
	Mixer::mixCallback(&mixer, buf, 3);
	EXPECT_EQ((int8)buf[0], -101);
	EXPECT_EQ((int8)buf[2], -101);
}

namespace {

// The mixer as it was before it mixed in runs, kept as the reference: every
// output sample checks the end, the loop and the overshoot on its own.
int floorDiv256Ref(int x) {
	return x >= 0 ? x / 256 : -((-x + 255) / 256);
}

void referenceMix(MixerChannel *channels, int8 *buf, int len) {
	memset(buf, 0, len);
	for (int i = 0; i < NUM_CHANNELS; ++i) {
		MixerChannel *ch = &channels[i];
		if (!ch->active) {
			continue;
		}
		const int8 *data = (const int8 *)ch->chunk.data;
		const uint32 loopPos = ch->chunk.loopPos;
		const bool looping = ch->chunk.loopLen != 0;
		uint32 last;
		if (looping) {
			last = loopPos + ch->chunk.loopLen - 1;
			if (last > 0xFFFF) {
				last = 0xFFFF;
			}
		} else if (ch->chunk.len == 0) {
			ch->active = 0;
			continue;
		} else {
			last = ch->chunk.len - 1;
		}
		if (!data) {
			ch->active = 0;
			continue;
		}
		const int volume = ch->volume;
		const uint32 inc = ch->chunkInc < (uint32)Mixer::MAX_CHUNK_INC ? ch->chunkInc : (uint32)Mixer::MAX_CHUNK_INC;
		const bool canOvershoot = inc > 256;
		uint32 pos = ch->chunkPos;
		for (int j = 0; j < len; ++j) {
			const uint32 frac = pos & 0xFF;
			uint32 p1 = (pos >> 8) & 0xFFFF;
			uint32 p2;
			pos += inc;
			if (canOvershoot && p1 < last && (frac + inc) >> 8 > last - p1) {
				pos = last << 8 | (pos & 0xFF);
			}
			if (p1 >= last) {
				if (!looping) {
					ch->active = 0;
					break;
				}
				p1 = last;
				pos = loopPos << 8;
				p2 = loopPos;
			} else {
				p2 = p1 + 1;
			}
			const int s = floorDiv256Ref((255 - (int)frac) * data[p1] + (int)frac * data[p2]);
			int sum = buf[j] + s * volume / 64;
			sum = sum < -128 ? -128 : (sum > 127 ? 127 : sum);
			buf[j] = (int8)sum;
		}
		ch->chunkPos = pos;
	}
}

struct Random {
	uint32 state;
	uint32 next() {
		state ^= state << 13;
		state ^= state >> 17;
		state ^= state << 5;
		return state;
	}
	uint32 below(uint32 n) {
		return next() % n;
	}
};

} // namespace

// The tests below run on each mixing path this build has; a path it lacks
// is reported as skipped.
struct MixerPathTest : MixerFixture, ::testing::WithParamInterface<Mixer::MixPath> {
	void SetUp() override {
		MixerFixture::SetUp();
		if (!mixer.setMixPath(GetParam())) {
			GTEST_SKIP() << "this build has no such mixing path";
		}
	}
};

TEST_P(MixerPathTest, RunsGiveTheSamplesOfThePerSampleMixer) {
	// Random chunks (short and long, looping or not, loops capped at the top
	// of the index range), volumes, increments (still, slow, one sample,
	// fast, beyond the cap) and start positions (high bits included, as a
	// state file may hold them), mixed over several buffers of random length.
	Random rnd = {0x2545F491u};
	std::vector<int8> data(0x10000 + 64);
	for (auto &d : data) {
		d = (int8)rnd.next();
	}
	data[5] = -128;
	data[6] = 127;
	const uint32 incs[] = {0, 1, 48, 97, 255, 256, 257, 300, 511, 512, 1000, 0x4000, Mixer::MAX_CHUNK_INC, 0xFFFFFF00u};
	int mismatches = 0;
	for (int trial = 0; trial < 500 && mismatches < 5; ++trial) {
		MixerChannel start[NUM_CHANNELS];
		memset(start, 0, sizeof(start));
		for (auto &ch : start) {
			ch.active = rnd.below(5) != 0;
			ch.volume = (uint8)(rnd.below(3) == 0 ? rnd.below(256) : rnd.below(65));
			const bool big = rnd.below(8) == 0;
			const uint32 len = big ? 0xFF00 + rnd.below(0x100) : rnd.below(200);
			const uint32 loopLen = rnd.below(3) == 0 ? 0 : (big ? rnd.below(0x100) : rnd.below(100));
			ch.chunk.data = (const uint8 *)data.data();
			ch.chunk.len = (uint16)len;
			ch.chunk.loopLen = (uint16)loopLen;
			ch.chunk.loopPos = (uint16)(loopLen ? len : 0);
			ch.chunkInc = rnd.below(2) ? incs[rnd.below(ARRAYSIZE(incs))] : rnd.below(2048);
			const uint32 index = rnd.below(len + loopLen + 4);
			ch.chunkPos = index << 8 | rnd.below(256);
			if (rnd.below(6) == 0) {
				ch.chunkPos |= rnd.next() & 0xFF000000u;
			}
		}
		MixerChannel ref[NUM_CHANNELS];
		memcpy(ref, start, sizeof(ref));
		memcpy(mixer._channels, start, sizeof(start));
		for (int call = 0; call < 4; ++call) {
			const int len = 1 + (int)rnd.below(rnd.below(8) == 0 ? 70000 : 2500);
			std::vector<int8> want(len), got(len, 99);
			referenceMix(ref, want.data(), len);
			mixer.mix(got.data(), len);
			bool same = got == want;
			for (int i = 0; i < NUM_CHANNELS; ++i) {
				same = same && mixer._channels[i].active == ref[i].active &&
				       mixer._channels[i].chunkPos == ref[i].chunkPos;
			}
			if (!same) {
				ADD_FAILURE() << "trial " << trial << " call " << call << " differs";
				++mismatches;
				break;
			}
		}
	}
}

std::string mixPathName(const ::testing::TestParamInfo<Mixer::MixPath> &info) {
	static const char *const NAMES[] = {"Portable", "Sse2", "Ssse3", "Simd32", "Neon"};
	return NAMES[info.param];
}

INSTANTIATE_TEST_SUITE_P(Paths, MixerPathTest,
                         ::testing::Values(Mixer::MIX_PORTABLE, Mixer::MIX_SSE2, Mixer::MIX_SSSE3, Mixer::MIX_SIMD32,
                                           Mixer::MIX_NEON),
                         mixPathName);

TEST(MixerDeathTest, ChannelNumberAboveThreeIsAProgrammingError) {
	CountingStub stub;
	Mixer mixer(&stub);
	mixer.init();
	const std::vector<int8> a = {1, 2};
	const MixerChunk mc = chunkOf(a, 2, 0, 0);
	const char *msg = "Assertion `channel < NUM_CHANNELS' failed";
	EXPECT_DEATH(mixer.playChannel(4, &mc, 8000, 10), msg);
	EXPECT_DEATH(mixer.stopChannel(4), msg);
	EXPECT_DEATH(mixer.setChannelVolume(4, 10), msg);
	EXPECT_DEATH(mixer.stopChannel(255), msg);
	mixer.free();
}

// SPDX-License-Identifier: MIT
// The script's sound commands: effects on the mixer, music start, tempo and stop.
#include <gtest/gtest.h>

#include "logic.h"
#include "mixer.h"
#include "sfxplayer.h"
#include "sound_fixtures.h"
#include "test_support.h"

#include <string>
#include <vector>

namespace {

enum { MOD = 1, SOUND = 2, UNLOADED = 3, NUM_ENTRIES = 4 };

struct SoundFixture : ::testing::Test {
	CountingStub stub;
	Resource res{nullptr, "."};
	Mixer mixer{&stub};
	SfxPlayer player{&mixer, &res, &stub};
	Logic logic{&mixer, &res, &player, nullptr, &stub};
	std::vector<uint8> sound = makeSample(0x0100, 0x0080, 768, 0x11);
	Module mod{7050, 1, 1};

	void SetUp() override {
		stub.rate = 256; // increments equal frequencies
		mixer.init();
		player.init();
		res._numMemList = NUM_ENTRIES;
		setLoadedEntry(res, SOUND, Resource::TYPE_SAMPLE, sound);
		setLoadedEntry(res, MOD, Resource::TYPE_MODULE, mod.bytes);
		res._memList[UNLOADED].type = Resource::TYPE_SAMPLE;
		res._memList[UNLOADED].dataPtr = sound.data();
	}
	void TearDown() override {
		player.free();
		mixer.free();
	}
};

} // namespace

TEST_F(SoundFixture, PlaySoundCases) {
	struct Case {
		const char *name;
		uint16 resNum;
		uint8 freq, vol, channel;
		int playingChannel; // the channel the command played on, or 2 if it left
		                    // channel 2 playing; -1: every channel idle afterwards
		uint8 expectedVolume;
	};
	// Before each case channel 2 plays, so that stops show.
	const Case cases[] = {
	    {"vol 200 plays at 63", SOUND, 16, 200, 0, 0, 63},
	    {"vol 63 plays at 63", SOUND, 16, 63, 0, 0, 63},
	    {"vol 1 plays at 1", SOUND, 16, 1, 3, 3, 1},
	    {"channel 5 plays on 1", SOUND, 39, 30, 5, 1, 30},
	    {"channel 6 plays on 2, replacing its sound", SOUND, 0, 30, 6, 2, 30},
	    {"vol 0 stops the channel", SOUND, 16, 0, 2, -1, 0},
	    {"vol 0 stops by the two low bits", SOUND, 16, 0, 6, -1, 0},
	    {"unloaded resource: vol 0 does nothing", UNLOADED, 16, 0, 2, 2, 9},
	    {"unloaded resource plays nothing", UNLOADED, 16, 30, 0, 2, 9},
	    {"resource past the catalogue", 0x1234, 16, 30, 0, 2, 9},
	    {"frequency index 40 plays nothing", SOUND, 40, 30, 0, 2, 9},
	    {"frequency index 255 plays nothing", SOUND, 255, 30, 0, 2, 9},
	};
	const MixerChunk other = {sound.data() + 8, 4, 0, 0};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		mixer.stopAll();
		mixer.playChannel(2, &other, 1000, 9);
		testsupport::captureStderr();
		logic.snd_playSound(c.resNum, c.freq, c.vol, c.channel);
		const std::string err = testsupport::capturedStderr();
		EXPECT_EQ(err.empty(), c.freq < 40);
		for (int ch = 0; ch < NUM_CHANNELS; ++ch) {
			const bool expected = ch == c.playingChannel || (ch == 2 && c.playingChannel >= 0);
			EXPECT_EQ(mixer._channels[ch].active != 0, expected) << "channel " << ch;
		}
		if (c.playingChannel >= 0) {
			const MixerChannel &ch = mixer._channels[c.playingChannel];
			EXPECT_EQ(ch.volume, c.expectedVolume);
			EXPECT_EQ(ch.chunkInc, c.expectedVolume == 9 ? 1000u : Logic::freqTable[c.freq]);
		}
	}
}

TEST_F(SoundFixture, SampleWordCountsBecomeSampleCounts) {
	struct Case {
		const char *name;
		uint16 onceWords, loopWords;
		size_t bytes;
		uint16 len, loopPos, loopLen;
	};
	const Case cases[] = {
	    {"once and loop", 0x0100, 0x0080, 768, 512, 512, 256},
	    {"no loop", 0x0100, 0, 768, 512, 0, 0},
	    {"counts past the resource are cut", 0x0200, 0x0100, 600, 600, 0, 0},
	    {"a loop past the resource is cut", 0x0100, 0x0100, 600, 512, 512, 88},
	    {"0x8000 words wrap to 0", 0x8000, 0x0002, 16, 0, 0, 4},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		sound = makeSample(c.onceWords, c.loopWords, c.bytes, 0x11);
		setLoadedEntry(res, SOUND, Resource::TYPE_SAMPLE, sound);
		logic.snd_playSound(SOUND, 0, 10, 1);
		const MixerChunk &mc = mixer._channels[1].chunk;
		EXPECT_EQ(mc.data, sound.data() + 8);
		EXPECT_EQ(mc.len, c.len);
		EXPECT_EQ(mc.loopPos, c.loopPos);
		EXPECT_EQ(mc.loopLen, c.loopLen);
	}
}

TEST_F(SoundFixture, PlayMusicStartsRetimesAndStops) {
	logic.snd_playMusic(MOD, 0, 0);
	EXPECT_EQ(player._resNum, MOD);
	EXPECT_EQ(stub.added, 1);
	EXPECT_EQ(player._delay, 60);

	// Tempo only: the music goes on, on the same timer.
	logic.snd_playMusic(0, 300, 7);
	EXPECT_EQ(player._delay, 300 * 60 / 7050);
	EXPECT_EQ(player._resNum, MOD);
	EXPECT_EQ(stub.removed, 0);

	// Stop: the timer goes, sounding notes stay.
	const MixerChunk loop = {sound.data() + 8, 0, 0, 16};
	mixer.playChannel(0, &loop, 1000, 9);
	logic.snd_playMusic(0, 0, 3);
	EXPECT_EQ(player._resNum, 0);
	EXPECT_EQ(stub.removed, 1);
	EXPECT_TRUE(mixer._channels[0].active);
}

TEST_F(SoundFixture, FailedMusicLoadStillStartsTheCurrentModule) {
	logic.snd_playMusic(MOD, 0, 0);
	stub.sleep(60 * 5);
	ASSERT_EQ(player._sfxMod.curPos, 5 * 16);
	testsupport::captureStderr();
	logic.snd_playMusic(UNLOADED, 0, 0);
	EXPECT_EQ(testsupport::capturedStderr(), "WARNING: SfxPlayer::loadSfxModule() ec=0xF8!\n");
	// The module it holds starts over from the first row of its order, on a new timer.
	EXPECT_EQ(player._resNum, MOD);
	EXPECT_EQ(player._sfxMod.curPos, 0);
	EXPECT_EQ(stub.added, 2);
	EXPECT_EQ(stub.removed, 1);

	// After a stop the player still holds the module: the failed load
	// plays it again, from the first row of the order it had reached.
	logic.snd_playMusic(0, 0, 0);
	EXPECT_EQ(player._resNum, 0);
	testsupport::captureStderr();
	logic.snd_playMusic(UNLOADED, 0, 0);
	testsupport::capturedStderr();
	EXPECT_EQ(player._resNum, MOD);
	EXPECT_EQ(stub.added, 3);

	// With nothing held (its entry was released), the failed load starts nothing.
	logic.snd_playMusic(0, 0, 0);
	res._memList[MOD].state = Resource::STATE_NOT_LOADED;
	testsupport::captureStderr();
	logic.snd_playMusic(UNLOADED, 0, 0);
	testsupport::capturedStderr();
	EXPECT_EQ(player._resNum, 0);
	EXPECT_EQ(stub.added, 3);
}

// SPDX-License-Identifier: MIT
// SfxPlayer: module loading, row timing, cells, effects, marks, end of song
// and the handling of malformed modules.
#include <gtest/gtest.h>

#include "sound_fixtures.h"
#include "mixer.h"
#include "resource.h"
#include "sfxplayer.h"
#include "test_support.h"
#include "util.h"

#include <string>
#include <vector>

namespace {

enum { MOD = 1, SAMPLE = 2, SAMPLE2 = 3, UNLOADED = 4, NUM_ENTRIES = 5 };

struct PlayerFixture : ::testing::Test {
	CountingStub stub;
	Resource res{nullptr, "."};
	Mixer mixer{&stub};
	SfxPlayer player{&mixer, &res, &stub};
	int16 markVar = 0;
	Module mod{7050, 1, 1};
	// 16 once-played samples (8 words) without a loop; 8 once and 8 looped.
	std::vector<uint8> sample = makeSample(8, 0, 16, 0x40);
	std::vector<uint8> sample2 = makeSample(4, 4, 16, 0x20);

	void SetUp() override {
		mixer.init();
		player.init();
		player._markVar = &markVar;
		stub.rate = 256;
		res._numMemList = NUM_ENTRIES;
		setEntry(SAMPLE, Resource::TYPE_SAMPLE, sample);
		setEntry(SAMPLE2, Resource::TYPE_SAMPLE, sample2);
		res._memList[UNLOADED].type = Resource::TYPE_SAMPLE;
		mod.instrument(0, SAMPLE, 40);
	}
	void TearDown() override {
		player.free();
		mixer.free();
	}
	void setEntry(int num, uint8 type, std::vector<uint8> &bytes) {
		setLoadedEntry(res, num, type, bytes);
	}
	void load(uint16 delay = 0, uint8 pos = 0) {
		setEntry(MOD, Resource::TYPE_MODULE, mod.bytes);
		player.loadSfxModule(MOD, delay, pos);
	}
	bool anyChannelActive() const {
		for (const MixerChannel &c : mixer._channels) {
			if (c.active) {
				return true;
			}
		}
		return false;
	}
};

} // namespace

TEST_F(PlayerFixture, OneOrderModulePlays64RowsThenStopsEverything) {
	// Looping notes on all four channels at row 0, so that only the end of
	// the song can silence them.
	for (int ch = 0; ch < 4; ++ch) {
		mod.cell(0, 0, ch, 0x1AC, 0x2000);
	}
	mod.instrument(1, SAMPLE2, 30);
	load(7050);
	player.start();
	ASSERT_EQ(stub.added, 1);
	stub.sleep(60 * 63);
	EXPECT_EQ(player._sfxMod.curPos, 63 * 16);
	EXPECT_EQ(player._resNum, MOD);
	EXPECT_TRUE(anyChannelActive());
	EXPECT_EQ(stub.removed, 0);

	stub.sleep(60);
	EXPECT_EQ(player._resNum, 0);
	// The last row's callback ended its timer by returning 0.
	EXPECT_EQ(stub.activeTimers(), 0);
	EXPECT_EQ(stub.removed, 0);
	EXPECT_FALSE(anyChannelActive());
	EXPECT_EQ(player._sfxMod.curOrder, 1);

	// Nothing moves any more. A stop still hands the ended timer's id to the
	// platform, which only makes sure that its last callback has returned.
	stub.sleep(600);
	EXPECT_EQ(player._sfxMod.curPos, 0);
	player.stop();
	EXPECT_EQ(stub.removed, 1);
	EXPECT_EQ(stub.added, 1);
}

TEST_F(PlayerFixture, TempoComesFromTheModuleOrTheCaller) {
	struct Row {
		uint16 moduleTempo, delay, expectedMs;
	};
	const Row rows[] = {{7168, 0, 61}, {7168, 7050, 60}, {300, 0, 2}, {0, 0, 1}};
	for (const Row &r : rows) {
		SCOPED_TRACE(testing::Message() << "tempo " << r.moduleTempo << " delay " << r.delay);
		WRITE_BE_UINT16(&mod.bytes[0], r.moduleTempo);
		load(r.delay);
		EXPECT_EQ(player._delay, r.expectedMs);
		player.start();
		EXPECT_EQ(stub.lastDelay, r.expectedMs);
		// The first row comes one delay after the start.
		stub.sleep(r.expectedMs - 1);
		EXPECT_EQ(player._sfxMod.curPos, 0);
		stub.sleep(1);
		EXPECT_EQ(player._sfxMod.curPos, 16);
		player.stop();
	}
}

TEST_F(PlayerFixture, NewTempoTakesEffectAfterTheNextRow) {
	load(7050);
	player.start();
	stub.sleep(30);
	player.setEventsDelay(1175); // 10 ms
	stub.sleep(30);              // the row due at 60 ms still comes on the old interval
	EXPECT_EQ(player._sfxMod.curPos, 16);
	stub.sleep(10);
	EXPECT_EQ(player._sfxMod.curPos, 32);
}

TEST_F(PlayerFixture, CellCases) {
	struct Case {
		const char *name;
		uint16 instrumentVolume, note1, note2;
		int expectedVolume;  // channel 1's volume afterwards (it starts at 99)
		bool expectedActive; // channel 1 playing afterwards (it starts idle)
		uint32 expectedInc;  // the note's frequency in Hz, when it plays
	};
	const Case cases[] = {
	    {"volume up is capped at 63, no note", 60, 0, 0x150A, 63, false, 0},
	    {"volume down from the instrument", 40, 0, 0x1604, 36, false, 0},
	    {"volume down stops at 0", 40, 0, 0x1632, 0, false, 0},
	    {"other effects keep the instrument volume", 40, 0, 0x1704, 40, false, 0},
	    {"period 0x1AC plays at 8363 Hz", 40, 0x1AC, 0x1000, 40, true, 8363},
	    {"shortest period", 40, 0x37, 0x1000, 40, true, 7159092 / 0x6E},
	    {"longest period", 40, 0xFFF, 0x1000, 40, true, 7159092 / 0x1FFE},
	    {"empty slot plays nothing", 40, 0x1AC, 0x3000, 99, false, 0},
	    {"no instrument plays nothing", 40, 0x1AC, 0x0000, 99, false, 0},
	    {"period below the range is ignored", 40, 0x36, 0x1000, 40, false, 0},
	    {"period above the range is ignored", 40, 0x1000, 0x1000, 40, false, 0},
	    {"mark changes no volume", 40, 0xFFFD, 0x1234, 99, false, 0},
	    {"volume up near the 16-bit limit", 0xFFFF, 0, 0x1501, 63, false, 0},
	    {"volume down near the 16-bit limit", 0xFFF0, 0, 0x1610, 0xE0, false, 0},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		mod.instrument(0, SAMPLE, c.instrumentVolume);
		load();
		mixer.stopAll();
		mixer.setChannelVolume(1, 99);
		uint8 cell[4];
		WRITE_BE_UINT16(cell, c.note1);
		WRITE_BE_UINT16(cell + 2, c.note2);
		player.handlePattern(1, cell);
		const MixerChannel &ch = mixer._channels[1];
		EXPECT_EQ(ch.volume, c.expectedVolume);
		EXPECT_EQ(ch.active != 0, c.expectedActive);
		if (c.expectedActive) {
			EXPECT_EQ(ch.chunkInc, c.expectedInc);
			EXPECT_EQ(ch.chunk.data, sample.data() + 8);
			EXPECT_EQ(ch.chunk.len, 16);
			EXPECT_EQ(ch.chunk.loopLen, 0);
		}
	}
}

TEST_F(PlayerFixture, MarkCellWritesTheMusicMarkVariable) {
	mod.cell(0, 1, 2, 0xFFFD, 0x1234);
	load(7050);
	player.start();
	stub.sleep(60);
	EXPECT_EQ(markVar, 0);
	stub.sleep(60);
	EXPECT_EQ(markVar, 0x1234);
}

TEST_F(PlayerFixture, VolumeEffectsAreRelativeToTheInstrument) {
	mod.cell(0, 0, 0, 0, 0x1504);
	mod.cell(0, 1, 0, 0, 0x1504);
	load(7050);
	player.start();
	stub.sleep(60);
	EXPECT_EQ(mixer._channels[0].volume, 44);
	stub.sleep(60);
	EXPECT_EQ(mixer._channels[0].volume, 44);
}

TEST_F(PlayerFixture, StopCellStopsTheChannelAndNotesRestart) {
	mod.cell(0, 0, 3, 0x1AC, 0x2000);
	mod.cell(0, 1, 3, 0xFFFE, 0);
	mod.instrument(1, SAMPLE2, 30);
	load(7050);
	player.start();
	stub.sleep(60);
	EXPECT_TRUE(mixer._channels[3].active);
	stub.sleep(60);
	EXPECT_FALSE(mixer._channels[3].active);
}

TEST_F(PlayerFixture, LoadingSilencesTheFirstFourSamplesOfEachInstrument) {
	mod.instrument(4, SAMPLE2, 10);
	load();
	for (int i = 0; i < 4; ++i) {
		EXPECT_EQ(sample[8 + i], 0);
		EXPECT_EQ(sample2[8 + i], 0);
	}
	EXPECT_EQ(sample[12], 0x40);
	EXPECT_EQ(sample2[12], 0x20);
	EXPECT_EQ(player._sfxMod.samples[0].volume, 40);
	EXPECT_EQ(player._sfxMod.samples[4].data, sample2.data());
	EXPECT_EQ(player._sfxMod.samples[1].data, nullptr);
}

TEST_F(PlayerFixture, ModuleThatIsNotLoadedOrNotAModuleIsRefused) {
	load(7050);
	const uint16 delayBefore = player._delay;
	struct Case {
		const char *name;
		uint16 resNum;
	};
	const Case cases[] = {
	    {"a sample", SAMPLE}, {"not loaded", UNLOADED}, {"past the catalogue", NUM_ENTRIES}, {"far past it", 0xFFFF}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		testsupport::captureStderr();
		player.loadSfxModule(c.resNum, 300, 0);
		EXPECT_EQ(testsupport::capturedStderr(), "WARNING: SfxPlayer::loadSfxModule() ec=0xF8!\n");
		EXPECT_EQ(player._resNum, MOD);
		EXPECT_EQ(player._delay, delayBefore);
		EXPECT_EQ(player._sfxMod.data, mod.bytes.data() + 0xC0);
	}
	// A module too short to hold its header is refused the same way.
	res._memList[MOD].unpackedSize = 0xBF;
	testsupport::captureStderr();
	player.loadSfxModule(MOD, 0, 0);
	EXPECT_EQ(testsupport::capturedStderr(), "WARNING: SfxPlayer::loadSfxModule() ec=0xF8!\n");
}

TEST_F(PlayerFixture, StopWhenIdleDoesNothingAndTwiceRemovesOnce) {
	player.stop();
	EXPECT_EQ(stub.removed, 0);
	load();
	player.start();
	player.stop();
	player.stop();
	EXPECT_EQ(stub.removed, 1);
	EXPECT_EQ(player._resNum, 0);
}

TEST_F(PlayerFixture, StartWithoutAModuleAddsNoTimer) {
	player.start();
	EXPECT_EQ(stub.added, 0);
	EXPECT_EQ(player._resNum, 0);
}

// A start after a stop or the end of the song (a music start whose module
// failed to load) plays the held module again, as long as its entry is still
// loaded where it was: after a stop from the first row of the order it had
// reached, after the end from the order it was loaded at.
TEST_F(PlayerFixture, HeldModulePlaysAgainFromItsOrderAfterAStopOrItsFirstOrderAfterTheEnd) {
	// Three orders of patterns 0, 1, 2, each with its own note at row 0
	// (channel 1, 2, 3), loaded at order 1.
	mod = Module(7050, 3, 3);
	mod.instrument(0, SAMPLE, 40);
	for (int o = 0; o < 3; ++o) {
		mod.order(o, (uint8)o);
		mod.cell(o, 0, o + 1, 0x1AC, 0x1000);
	}
	struct Case {
		const char *name;
		int rowsBeforeTheEnd; // rows played before the stop; 128: to the end of the song
		int order;            // the order the start plays from
	};
	const Case cases[] = {{"after a stop in order 2", 70, 2}, {"after the end of the song", 128, 1}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		mixer.stopAll();
		load(7050, 1);
		player.start();
		stub.sleep(60 * c.rowsBeforeTheEnd);
		if (c.rowsBeforeTheEnd < 128) {
			ASSERT_EQ(player._sfxMod.curOrder, 2);
			player.stop();
		}
		ASSERT_EQ(player._resNum, 0);
		EXPECT_EQ(stub.activeTimers(), 0);
		mixer.stopAll();
		// when a music start's load fails,
		testsupport::captureStderr();
		player.loadSfxModule(UNLOADED, 0, 0);
		EXPECT_EQ(testsupport::capturedStderr(), "WARNING: SfxPlayer::loadSfxModule() ec=0xF8!\n");
		player.start();
		// then the held module plays from row 0 of that order: the note of
		// channel order + 1.
		EXPECT_EQ(player._resNum, MOD);
		EXPECT_EQ(player._sfxMod.curOrder, c.order);
		EXPECT_EQ(player._sfxMod.curPos, 0);
		EXPECT_EQ(stub.activeTimers(), 1);
		stub.sleep(60);
		for (int ch = 1; ch < 4; ++ch) {
			EXPECT_EQ(ch == c.order + 1, mixer._channels[ch].active) << "channel " << ch;
		}
		player.stop();
	}
}

// Once a part change (or a state load) has released the held module's entry,
// or loaded it elsewhere, its memory may hold other data: a start drops the
// module and plays nothing. An instrument whose sample is gone is silenced.
TEST_F(PlayerFixture, HeldModuleIsDroppedOnceItsEntryIsNoLongerLoaded) {
	mod.cell(0, 0, 0, 0x1AC, 0x1000);
	mod.cell(0, 1, 1, 0x1AC, 0x2000);
	mod.instrument(1, SAMPLE2, 30);
	std::vector<uint8> moved;
	struct Case {
		const char *name;
		void (*release)(Resource &res, std::vector<uint8> &copy);
		bool plays;
	};
	const Case cases[] = {
	    {"still loaded", [](Resource &, std::vector<uint8> &) {}, true},
	    {"released", [](Resource &res, std::vector<uint8> &) { res._memList[MOD].state = Resource::STATE_NOT_LOADED; },
	     false},
	    {"loaded elsewhere",
	     [](Resource &res, std::vector<uint8> &copy) {
		     MemEntry &me = res._memList[MOD];
		     copy.assign(me.dataPtr, me.dataPtr + me.unpackedSize);
		     me.dataPtr = copy.data();
	     },
	     false},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		load(7050);
		player.start();
		player.stop();
		c.release(res, moved);
		player.start();
		EXPECT_EQ(stub.activeTimers(), c.plays ? 1 : 0);
		EXPECT_EQ(player._resNum, c.plays ? MOD : 0);
		EXPECT_EQ(player._sfxMod.data == nullptr, !c.plays);
		player.stop();
		// Nothing is held any more: a further start plays nothing either.
		player.start();
		EXPECT_EQ(stub.activeTimers(), c.plays ? 1 : 0);
		player.stop();
	}
	// A released instrument is silenced; the module still plays its other one.
	load(7050);
	player.start();
	player.stop();
	res._memList[SAMPLE].state = Resource::STATE_NOT_LOADED;
	mixer.stopAll();
	player.start();
	stub.sleep(60 * 2);
	EXPECT_FALSE(mixer._channels[0].active);
	EXPECT_TRUE(mixer._channels[1].active);
	EXPECT_EQ(nullptr, player._sfxMod.samples[0].data);
}

TEST_F(PlayerFixture, StartWhilePlayingReplacesTheTimer) {
	load(7050);
	player.start();
	stub.sleep(90);
	player.start(); // from the first row again, on one timer only
	EXPECT_EQ(stub.removed, 1);
	EXPECT_EQ(player._sfxMod.curPos, 0);
	stub.sleep(60 * 3);
	EXPECT_EQ(player._sfxMod.curPos, 3 * 16);
}

TEST_F(PlayerFixture, MalformedOrderCountsNeverLeaveTheOrderTable) {
	struct Case {
		const char *name;
		uint8 numOrder, startOrder;
		int rowsBeforeEnd;
		uint8 endOrder;
	};
	const Case cases[] = {
	    {"start order at numOrder ends at once", 1, 1, 0, 1},
	    {"start order past numOrder ends at once", 2, 200, 0, 200},
	    {"numOrder 0 ends at once", 0, 0, 0, 0},
	    {"numOrder above 128 ends at order 128", 200, 127, 64, 128},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		mod.bytes[0x3F] = c.numOrder;
		mod.cell(0, 0, 0, 0x1AC, 0x1000);
		load(7050, c.startOrder);
		player.start();
		const int removedBefore = stub.removed;
		if (c.rowsBeforeEnd) {
			stub.sleep(60 * (c.rowsBeforeEnd - 1));
			EXPECT_EQ(player._resNum, MOD);
		}
		stub.sleep(60);
		EXPECT_EQ(player._resNum, 0);
		// The row timer ended itself, removed by no one.
		EXPECT_EQ(stub.activeTimers(), 0);
		EXPECT_EQ(stub.removed, removedBefore);
		EXPECT_EQ(player._sfxMod.curOrder, c.endOrder);
		EXPECT_FALSE(anyChannelActive());
	}
}

TEST_F(PlayerFixture, PatternBeyondTheResourcePlaysSilence) {
	// Two orders: pattern 5 (not in the one-pattern module), then pattern 0.
	mod.bytes[0x3F] = 2;
	mod.order(0, 5);
	mod.order(1, 0);
	mod.cell(0, 0, 0, 0x1AC, 0x1000);
	load(7050);
	player.start();
	stub.sleep(60 * 64);
	EXPECT_EQ(player._sfxMod.curOrder, 1);
	EXPECT_FALSE(anyChannelActive());
	stub.sleep(60);
	EXPECT_TRUE(mixer._channels[0].active);
}

TEST_F(PlayerFixture, InstrumentWordCountsPastTheResourceAreCut) {
	WRITE_BE_UINT16(&sample[0], 0x100); // 512 samples claimed, 16 present
	WRITE_BE_UINT16(&sample[2], 0x40);
	load();
	uint8 cell[4];
	WRITE_BE_UINT16(cell, 0x1AC);
	WRITE_BE_UINT16(cell + 2, 0x1000);
	player.handlePattern(0, cell);
	EXPECT_EQ(mixer._channels[0].chunk.len, 16);
	EXPECT_EQ(mixer._channels[0].chunk.loopLen, 0);
}

TEST_F(PlayerFixture, HandleEventsAfterStopDoesNothing) {
	mod.cell(0, 0, 0, 0x1AC, 0x1000);
	load(7050);
	player.start();
	player.stop();
	player.handleEvents(); // a row already due when the music stopped
	EXPECT_FALSE(anyChannelActive());
}

TEST(SfxPlayerDeathTest, InstrumentThatIsNotALoadedSampleEndsTheProgram) {
	CountingStub stub;
	Resource res(nullptr, ".");
	Mixer mixer(&stub);
	SfxPlayer player(&mixer, &res, &stub);
	mixer.init();
	player.init();
	Module mod(7050, 1, 1);
	mod.instrument(2, UNLOADED, 10);
	res._numMemList = NUM_ENTRIES;
	setLoadedEntry(res, MOD, Resource::TYPE_MODULE, mod.bytes);
	EXPECT_EXIT(player.loadSfxModule(MOD, 0, 0), ::testing::ExitedWithCode(255),
	            "ERROR: Error loading instrument 0x4!");
	mod.instrument(2, MOD, 10); // a module is not a sample
	EXPECT_EXIT(player.loadSfxModule(MOD, 0, 0), ::testing::ExitedWithCode(255),
	            "ERROR: Error loading instrument 0x1!");
	player.free();
	mixer.free();
}

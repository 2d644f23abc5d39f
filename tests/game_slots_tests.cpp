// SPDX-License-Identifier: MIT
// Save slots and quick keys: the per-frame requests, state files on disk,
// checked loads, atomic saves.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <zlib.h>

#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "child_process.h"
#include "game.h"
#include "gamedir.h"
#include "headlessstub.h"
#include "statecheck.h"
#include "state_fixture.h"
#include "util.h"

using namespace statefixture;

namespace {

// What a rejected load must leave alone.
struct Snapshot {
	int16 vars[256];
	uint16 pos[2][64];
	Bytes pages;
	uint8 channel0Active;
	const uint8 *channel0Data;
	uint16 resNum;
	uint8 memStates[150];

	explicit Snapshot(Game &g) {
		memcpy(vars, g._logic._scriptVars, sizeof(vars));
		memcpy(pos, g._logic._threadPos, sizeof(pos));
		for (int i = 0; i < 4; ++i) {
			if (g._video._pages[i]) {
				pages.insert(pages.end(), g._video._pages[i], g._video._pages[i] + 32000);
			}
		}
		channel0Active = g._mixer._channels[0].active;
		channel0Data = g._mixer._channels[0].chunk.data;
		resNum = g._sfxPlayer._resNum;
		for (int i = 0; i < 150; ++i) {
			memStates[i] = g._resource._memList[i].state;
		}
	}
	void expectSame(const Snapshot &o) const {
		EXPECT_EQ(0, memcmp(vars, o.vars, sizeof(vars)));
		EXPECT_EQ(0, memcmp(pos, o.pos, sizeof(pos)));
		EXPECT_TRUE(pages == o.pages);
		EXPECT_EQ(channel0Active, o.channel0Active);
		EXPECT_EQ(channel0Data, o.channel0Data);
		EXPECT_EQ(resNum, o.resNum);
		EXPECT_EQ(0, memcmp(memStates, o.memStates, sizeof(memStates)));
	}
};

std::string slotPath(const std::string &dir, int slot) {
	char name[16];
	snprintf(name, sizeof(name), "orv.s%02d", slot);
	return dir + "/" + name;
}

// Saves the running game into a slot and returns the file's uncompressed bytes.
Bytes saveAndRead(Running &run, int slot) {
	run.game.saveGameState((uint8)slot, "quicksave");
	return gunzipFile(slotPath(run.saveDir, slot));
}

// The name of a temporary file a save left in dir, or "" if none.
std::string tempFileLeft(const std::string &dir) {
	for (const auto &e : std::filesystem::directory_iterator(dir)) {
		const std::string name = e.path().filename().string();
		if (name.find(".tmp") != std::string::npos) {
			return name;
		}
	}
	return "";
}

struct GameSlotsTest : ::testing::Test {
	std::string dir;
	void SetUp() override {
		dir = makeTempDir();
		ASSERT_FALSE(dir.empty());
		g_debugMask = DEBUG_SLOTS;
	}
	void TearDown() override {
		EXPECT_TRUE(testsupport::removeTree(dir));
		g_debugMask = 0;
	}
};

} // namespace

TEST(GameSlots, SlotDeltaStaysWithinZeroToNinetyNine) {
	struct Case {
		uint8 slot;
		int8 delta;
		uint8 expected;
		const char *line;
	};
	const Case cases[] = {
	    {0, -1, 0, ""},
	    {99, 1, 99, ""},
	    {5, 3, 8, "Current game state slot is 8\n"},
	    {10, -10, 0, "Current game state slot is 0\n"},
	    {0, 99, 99, "Current game state slot is 99\n"},
	    {200 - 200, -128, 0, ""},
	};
	g_debugMask = DEBUG_SLOTS;
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << (int)c.slot << " + " << (int)c.delta);
		HeadlessStub stub;
		Game game(&stub, ".", ".");
		game._stateSlot = c.slot;
		stub._input.slotDelta = c.delta;
		testing::internal::CaptureStdout();
		game.processInput();
		EXPECT_EQ(c.line, testing::internal::GetCapturedStdout());
		EXPECT_EQ(c.expected, game._stateSlot);
		EXPECT_EQ(0, stub._input.slotDelta);
	}
	g_debugMask = 0;
}

TEST(GameSlots, TurboRequestFlipsFastMode) {
	HeadlessStub stub;
	Game game(&stub, ".", ".");
	game._logic._fastMode = 0;
	stub._input.turboToggle = true;
	game.processInput();
	EXPECT_EQ(1, game._logic._fastMode);
	EXPECT_FALSE(stub._input.turboToggle);
	stub._input.turboToggle = true;
	game.processInput();
	EXPECT_EQ(0, game._logic._fastMode);
}

TEST(GameSlots, StateFileNameHasTwoDigits) {
	HeadlessStub stub;
	Game game(&stub, ".", ".");
	char buf[32];
	game.makeGameStateName(0, buf);
	EXPECT_STREQ("orv.s00", buf);
	game.makeGameStateName(7, buf);
	EXPECT_STREQ("orv.s07", buf);
	game.makeGameStateName(99, buf);
	EXPECT_STREQ("orv.s99", buf);
}

TEST_F(GameSlotsTest, MissingSlotFileChangesNothing) {
	ASSERT_TRUE(writeGame(dir));
	Running run(dir, dir);
	run.frames(3);
	run.game._stateSlot = 4;
	Snapshot before(run.game);
	testsupport::captureStderr();
	testing::internal::CaptureStdout();
	run.stub._input.loadRequest = true;
	run.game.processInput();
	EXPECT_EQ("", testing::internal::GetCapturedStdout());
	EXPECT_EQ("WARNING: Unable to open state file 'orv.s04'!\n", testsupport::capturedStderr());
	EXPECT_FALSE(run.stub._input.loadRequest);
	before.expectSame(Snapshot(run.game));
}

TEST_F(GameSlotsTest, FreshSaveLayout) {
	ASSERT_TRUE(writeGame(dir));
	Running run(dir, dir);
	run.frames(2);
	testing::internal::CaptureStdout();
	run.stub._input.saveRequest = true;
	run.game.processInput();
	EXPECT_EQ("Saved state to slot 0\n", testing::internal::GetCapturedStdout());
	EXPECT_FALSE(run.stub._input.saveRequest);
	EXPECT_EQ("", tempFileLeft(dir));

	const Bytes img = gunzipFile(slotPath(dir, 0));
	ASSERT_EQ(129636u, img.size());
	const uint8 header[] = {'Q', 'T', 'S', 'V', 0, 2, 0, 0, 'q', 'u', 'i', 'c', 'k', 's', 'a', 'v', 'e'};
	EXPECT_EQ(0, memcmp(img.data(), header, sizeof(header)));
	for (int i = 17; i < 40; ++i) {
		EXPECT_EQ(0, img[i]) << i;
	}
	// zcat reads the file.
	const std::string cmd = "zcat '" + slotPath(dir, 0) + "' | wc -c";
	FILE *p = popen(cmd.c_str(), "r");
	ASSERT_TRUE(p);
	char out[32] = {};
	ASSERT_TRUE(fgets(out, sizeof(out), p));
	pclose(p);
	EXPECT_EQ(129636, atoi(out));

	// The listed run: the part's palette, bytecode and shapes, then the
	// picture is not listed (pictures never stay loaded), the sample and
	// the module in load order.
	const ShadowImage saved(img);
	const uint8 *list = saved.sh.resource.loadedList;
	EXPECT_EQ(20, list[0]);
	EXPECT_EQ(21, list[1]);
	EXPECT_EQ(22, list[2]);
	EXPECT_EQ(5, list[3]);
	EXPECT_EQ(6, list[4]);
	EXPECT_EQ(0, list[5]);
	EXPECT_EQ(16000, saved.sh.resource._currentPartId);
	// Logic: thread 0 continues after its break; thread 1 is inactive.
	EXPECT_EQ(0x30, saved.sh.logic._threadPos[0][0]);
	EXPECT_EQ(THREAD_INACTIVE, saved.sh.logic._threadPos[0][1]);
	// Channel 0 plays the sample, 8 bytes into its entry.
	const MixerChannel &ch0 = saved.sh.mixer._channels[0];
	EXPECT_EQ(1, ch0.active);
	const uint32 sampleOff = 1024 + sizeof(kBytecode) + 64;
	EXPECT_EQ(sampleOff + 8, shadowDistance(ch0.chunk.data));
}

namespace {

// A Running game built in memory whose every byte was first set to fill.
struct RunningOver {
	alignas(Running) unsigned char mem[sizeof(Running)];
	Running *run;
	RunningOver(const std::string &dir, uint8 fill) {
		memset(mem, fill, sizeof(mem));
		run = new (mem) Running(dir, dir);
	}
	~RunningOver() {
		run->~Running();
	}
};

} // namespace

TEST_F(GameSlotsTest, SameStateGivesTheSameBytesWhateverTheMemoryHeldBefore) {
	// Given two runs of the same game, one built over zeroed memory and one
	// over memory full of ones, and so with their memory blocks at different
	// addresses,
	ASSERT_TRUE(writeGame(dir));
	std::unique_ptr<RunningOver> zerosMem(new RunningOver(dir, 0x00)), onesMem(new RunningOver(dir, 0xFF));
	RunningOver &zeros = *zerosMem, &ones = *onesMem;
	ASSERT_NE(zeros.run->game._resource._memBlock, ones.run->game._resource._memBlock);
	// and a null pointer among the saved ones (the part has no second shapes),
	ASSERT_EQ(nullptr, zeros.run->game._resource._partShapes2);
	// when both save the same state,
	zeros.run->frames(5);
	ones.run->frames(5);
	const Bytes a = saveAndRead(*zeros.run, 1);
	const Bytes b = saveAndRead(*ones.run, 2);
	// then the files are byte for byte the same: no byte comes from memory
	// that was never written, and a null pointer does not depend on where
	// the block lies.
	ASSERT_EQ(129636u, a.size());
	ASSERT_EQ(a.size(), b.size());
	for (size_t i = 0; i < a.size(); ++i) {
		if (a[i] != b[i]) {
			ADD_FAILURE() << "first difference at offset " << i;
			break;
		}
	}
	// The call-stack words of the empty stack are zeros, and a null pointer is 0.
	for (int i = 0; i < 64; ++i) {
		EXPECT_EQ(0, READ_BE_UINT16(&a[STATE_LOGIC_OFFSET + 512 + 2 * i])) << "call-stack word " << i;
	}
	EXPECT_EQ(0u, READ_BE_UINT32(&a[STATE_RESOURCE_OFFSET + 95]));
}

TEST_F(GameSlotsTest, SaveLoadSaveGivesTheSameStream) {
	ASSERT_TRUE(writeGame(dir));
	Running run(dir, dir);
	run.frames(5);
	const Bytes first = saveAndRead(run, 1);
	ASSERT_EQ(129636u, first.size());
	run.frames(7);
	testing::internal::CaptureStdout();
	run.game.loadGameState(1);
	EXPECT_EQ("Loaded state from slot 1\n", testing::internal::GetCapturedStdout());
	const Bytes second = saveAndRead(run, 2);
	EXPECT_TRUE(first == second);
}

// Runs k frames and returns each displayed page with its palette.
std::vector<Bytes> nextFrames(Running &run, int k) {
	std::vector<Bytes> frames;
	for (int i = 0; i < k; ++i) {
		run.frames(1);
		Bytes f(run.stub.lastPage(), run.stub.lastPage() + HeadlessStub::PAGE_BYTES);
		f.insert(f.end(), run.stub.palette(), run.stub.palette() + HeadlessStub::PALETTE_SIZE);
		frames.push_back(f);
	}
	return frames;
}

TEST_F(GameSlotsTest, LoadedGameContinuesAsFromTheSave) {
	ASSERT_TRUE(writeGame(dir));
	const int N = 6, M = 15, K = 12;
	std::vector<Bytes> expected, actual;
	{
		// Saved at frame N, then running on.
		Running a(dir, dir);
		a.frames(N);
		a.game.saveGameState(3, "quicksave");
		expected = nextFrames(a, K);
	}
	{
		// A second run that loads that state at frame M.
		Running b(dir, dir);
		b.frames(M);
		b.game.loadGameState(3);
		actual = nextFrames(b, K);
	}
	ASSERT_EQ(expected.size(), actual.size());
	for (int i = 0; i < K; ++i) {
		EXPECT_TRUE(expected[i] == actual[i]) << "frame " << i;
	}
	// The frames really change from one to the next.
	EXPECT_FALSE(expected[0] == expected[1]);
}

TEST_F(GameSlotsTest, LoadAndSaveInOneFrameSavesTheLoadedState) {
	ASSERT_TRUE(writeGame(dir));
	Running run(dir, dir);
	run.frames(4);
	const Bytes saved = saveAndRead(run, 0);
	run.frames(9);
	testing::internal::CaptureStdout();
	run.stub._input.loadRequest = true;
	run.stub._input.saveRequest = true;
	run.game.processInput();
	EXPECT_EQ("Loaded state from slot 0\nSaved state to slot 0\n", testing::internal::GetCapturedStdout());
	EXPECT_TRUE(saved == gunzipFile(slotPath(dir, 0)));
}

TEST_F(GameSlotsTest, DamagedFilesAreRejectedAndChangeNothing) {
	ASSERT_TRUE(writeGame(dir));
	Running run(dir, dir);
	run.frames(5);
	const Bytes good = saveAndRead(run, 0);
	const Bytes goodRaw = readRaw(slotPath(dir, 0));
	ASSERT_EQ(129636u, good.size());
	run.frames(4);
	ASSERT_EQ(1, run.game._mixer._channels[0].active);
	ASSERT_NE(0, run.game._sfxPlayer._resNum);

	enum Kind { UNCOMPRESSED, COMPRESSED };
	typedef void (*Edit)(StateShadow &);
	struct Case {
		const char *name;
		Kind kind;
		int32 truncateAt; // -1: keep the length
		uint32 offset;    // header bytes: where to write value (big-endian, size bytes)
		uint8 size;
		uint32 value; // COMPRESSED: xor mask of one byte
		const char *warning;
		Edit edit; // a field of a section, changed by name
	};
	const char *BAD = "WARNING: Bad savegame format!\n";
	const char *IO = "WARNING: I/O error when loading game state!\n";
	const uint32 rawLen = (uint32)goodRaw.size();
	const Case cases[] = {
	    {"empty", UNCOMPRESSED, 0, 0, 0, 0, BAD, 0},
	    {"only the tag", UNCOMPRESSED, 4, 0, 0, 0, BAD, 0},
	    {"header only", UNCOMPRESSED, 40, 0, 0, 0, BAD, 0},
	    {"cut in the logic", UNCOMPRESSED, 1000, 0, 0, 0, BAD, 0},
	    {"cut in the pages", UNCOMPRESSED, 70000, 0, 0, 0, BAD, 0},
	    {"one byte short", UNCOMPRESSED, 129635, 0, 0, 0, BAD, 0},
	    {"wrong tag", UNCOMPRESSED, -1, 0, 1, 'X', BAD, 0},
	    {"version 3", UNCOMPRESSED, -1, STATE_VERSION_OFFSET, 2, 3, BAD, 0},
	    {"version 0", UNCOMPRESSED, -1, STATE_VERSION_OFFSET, 2, 0, BAD, 0},
	    {"logic: thread past the bytecode", UNCOMPRESSED, -1, 0, 0, 0, BAD,
	     [](StateShadow &s) { s.logic._threadPos[0][0] = 0x401C; }},
	    {"logic: thread at the end of the bytecode", UNCOMPRESSED, -1, 0, 0, 0, BAD,
	     [](StateShadow &s) { s.logic._threadPos[0][0] = sizeof(kBytecode); }},
	    {"logic: running thread marked for removal", UNCOMPRESSED, -1, 0, 0, 0, BAD,
	     [](StateShadow &s) { s.logic._threadPos[0][0] = THREAD_REMOVE; }},
	    {"resource: index past the catalogue", UNCOMPRESSED, -1, 0, 0, 0, BAD,
	     [](StateShadow &s) { s.resource.loadedList[3] = 200; }},
	    {"resource: list names a picture", UNCOMPRESSED, -1, 0, 0, 0, BAD,
	     [](StateShadow &s) { s.resource.loadedList[3] = 7; }},
	    {"resource: list repeats an entry", UNCOMPRESSED, -1, 0, 0, 0, BAD,
	     [](StateShadow &s) { s.resource.loadedList[4] = 20; }},
	    {"resource: part number", UNCOMPRESSED, -1, 0, 0, 0, BAD,
	     [](StateShadow &s) { s.resource._currentPartId = 16010; }},
	    {"resource: script mark past the block", UNCOMPRESSED, -1, 0, 0, 0, BAD,
	     [](StateShadow &s) { s.resource._scriptMark = shadowPointer(0x40000000); }},
	    {"resource: bytecode pointer moved", UNCOMPRESSED, -1, 0, 0, 0, BAD,
	     [](StateShadow &s) { s.resource._partBytecode = shadowPointer(1025); }},
	    {"video: page mask high bits", UNCOMPRESSED, -1, 0, 0, 0, BAD, [](StateShadow &s) { s.video.pageMask = 0xC0; }},
	    {"music: module not in the list", UNCOMPRESSED, -1, 0, 0, 0, BAD, [](StateShadow &s) { s.sfx._resNum = 9; }},
	    {"mixer: pointer past the block", UNCOMPRESSED, -1, 0, 0, 0, BAD,
	     [](StateShadow &s) { s.mixer._channels[0].chunk.data = shadowPointer(0x7F000000); }},
	    {"mixer: sample runs past the block", UNCOMPRESSED, -1, 0, 0, 0, BAD,
	     [](StateShadow &s) { s.mixer._channels[0].chunk.data = shadowPointer(614400 - 100); }},
	    {"compressed file cut", COMPRESSED, (int32)rawLen / 2, 0, 0, 0, IO, 0},
	    {"compressed file cut in its header", COMPRESSED, 5, 0, 0, 0, IO, 0},
	    {"compressed file cut after its data", COMPRESSED, (int32)rawLen - 8, 0, 0, 0, IO, 0},
	    {"compressed file cut in its trailer", COMPRESSED, (int32)rawLen - 1, 0, 0, 0, IO, 0},
	    // One byte is not yet the gzip signature: it is read as it stands.
	    {"compressed file of its first byte", COMPRESSED, 1, 0, 0, 0, BAD, 0},
	    {"compressed data flipped", COMPRESSED, -1, rawLen / 2, 1, 0x55, IO, 0},
	    {"checksum flipped", COMPRESSED, -1, rawLen - 6, 1, 0x01, IO, 0},
	    {"length field flipped", COMPRESSED, -1, rawLen - 2, 1, 0x01, IO, 0},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Bytes img = c.kind == UNCOMPRESSED ? good : goodRaw;
		if (c.truncateAt >= 0) {
			img.resize(c.truncateAt);
		} else if (c.edit) {
			ShadowImage edited(img);
			c.edit(edited.sh);
			img = edited.bytes();
		} else if (c.kind == COMPRESSED) {
			img[c.offset] ^= (uint8)c.value;
		} else {
			for (int i = 0; i < c.size; ++i) {
				img[c.offset + i] = (uint8)(c.value >> (8 * (c.size - 1 - i)));
			}
		}
		if (c.kind == UNCOMPRESSED) {
			ASSERT_TRUE(gzipFile(slotPath(dir, 9), img));
		} else {
			ASSERT_TRUE(writeRaw(slotPath(dir, 9), img));
		}
		Snapshot before(run.game);
		testsupport::captureStderr();
		testing::internal::CaptureStdout();
		run.game.loadGameState(9);
		EXPECT_EQ("", testing::internal::GetCapturedStdout());
		EXPECT_EQ(c.warning, testsupport::capturedStderr());
		before.expectSame(Snapshot(run.game));
	}
	// The intact file still loads afterwards.
	testing::internal::CaptureStdout();
	run.game.loadGameState(0);
	EXPECT_EQ("Loaded state from slot 0\n", testing::internal::GetCapturedStdout());
}

TEST_F(GameSlotsTest, VersionOneFileRestoresThreeSectionsAndLeavesSoundSilent) {
	ASSERT_TRUE(writeGame(dir));
	Running run(dir, dir);
	run.frames(5);
	Bytes img = saveAndRead(run, 0);
	ASSERT_EQ(129636u, img.size());
	const int16 savedCounter = run.game._logic._scriptVars[0x10];
	img.resize(STATE_SIZE_V1);
	img[5] = 1;
	ASSERT_TRUE(gzipFile(slotPath(dir, 1), img));
	run.frames(3);
	ASSERT_NE(savedCounter, run.game._logic._scriptVars[0x10]);
	ASSERT_NE(0, run.game._sfxPlayer._resNum);
	testing::internal::CaptureStdout();
	run.game.loadGameState(1);
	EXPECT_EQ("Loaded state from slot 1\n", testing::internal::GetCapturedStdout());
	EXPECT_EQ(savedCounter, run.game._logic._scriptVars[0x10]);
	EXPECT_EQ(0, run.game._sfxPlayer._resNum);
	for (int i = 0; i < 4; ++i) {
		EXPECT_EQ(0, run.game._mixer._channels[i].active) << i;
	}
}

TEST_F(GameSlotsTest, MusicRestartsWithTheLowByteOfTheDelay) {
	struct Case {
		uint16 tempo; // module units: ms = tempo * 60 / 7050
		uint16 delayMs;
		uint8 savedByte;
		uint16 restoredMs; // a saved 0 falls back to the module's own tempo
	};
	const Case cases[] = {{35250, 300, 44, 44}, {7050, 60, 60, 60}, {30080, 256, 0, 256}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.tempo);
		const std::string game = dir + "/game" + std::to_string(c.tempo);
		ASSERT_TRUE(writeGame(game, 30, c.tempo));
		Running run(game, dir);
		run.frames(3);
		ASSERT_EQ(c.delayMs, run.game._sfxPlayer._delay);
		run.game._sfxPlayer._sfxMod.curOrder = 1;
		const Bytes img = saveAndRead(run, 0);
		ASSERT_EQ(129636u, img.size());
		const ShadowImage saved(img);
		EXPECT_EQ(c.savedByte, saved.sh.sfx.delay);
		EXPECT_EQ(6, saved.sh.sfx._resNum);
		EXPECT_EQ(1, saved.sh.sfx._sfxMod.curOrder);
		run.game._sfxPlayer.stop();
		run.game.loadGameState(0);
		EXPECT_EQ(6, run.game._sfxPlayer._resNum);
		EXPECT_EQ(c.restoredMs, run.game._sfxPlayer._delay);
		EXPECT_EQ(1, run.game._sfxPlayer._sfxMod.curOrder);
		EXPECT_EQ(0, run.game._sfxPlayer._sfxMod.curPos);
		EXPECT_TRUE(run.game._sfxPlayer._timerId != 0);
	}
}

TEST_F(GameSlotsTest, MusicSavedAtAnOrderPastTheTableEndsAtItsFirstRow) {
	// The script may start a module at any order; one past the table ends
	// the song at the first row, and a state saved before that row loads.
	ASSERT_TRUE(writeGame(dir));
	Running run(dir, dir);
	run.frames(3);
	run.game._sfxPlayer._sfxMod.curOrder = 0x90;
	const Bytes img = saveAndRead(run, 0);
	ASSERT_EQ(129636u, img.size());
	EXPECT_EQ(0x90, ShadowImage(img).sh.sfx._sfxMod.curOrder);
	testing::internal::CaptureStdout();
	run.game.loadGameState(0);
	EXPECT_EQ("Loaded state from slot 0\n", testing::internal::GetCapturedStdout());
	EXPECT_EQ(6, run.game._sfxPlayer._resNum);
	EXPECT_EQ(0x90, run.game._sfxPlayer._sfxMod.curOrder);
	run.game._sfxPlayer.handleEvents();
	EXPECT_EQ(0, run.game._sfxPlayer._resNum);
}

TEST_F(GameSlotsTest, MusicWhoseInstrumentIsNotRestoredIsRejected) {
	// The module plays the sample 5 as its instrument.
	ASSERT_TRUE(writeGame(dir, 30, 7050, 5));
	Running run(dir, dir);
	run.frames(5);
	ASSERT_EQ(6, run.game._sfxPlayer._resNum);
	Bytes img = saveAndRead(run, 0);
	ASSERT_EQ(129636u, img.size());
	ShadowImage edited(img);
	const uint8 listed[] = {20, 21, 22, 5, 6, 0};
	ASSERT_EQ(0, memcmp(listed, edited.sh.resource.loadedList, sizeof(listed)));
	// The list names a small data entry where the sample was: every index
	// and pointer is still plausible, but restarting the music would need
	// an instrument that the restore does not load.
	edited.sh.resource.loadedList[3] = 8;
	img = edited.bytes();
	ASSERT_TRUE(gzipFile(slotPath(dir, 9), img));
	run.frames(2);
	Snapshot before(run.game);
	testsupport::captureStderr();
	testing::internal::CaptureStdout();
	run.game.loadGameState(9);
	EXPECT_EQ("", testing::internal::GetCapturedStdout());
	EXPECT_EQ("WARNING: Bad savegame format!\n", testsupport::capturedStderr());
	before.expectSame(Snapshot(run.game));
	EXPECT_TRUE(run.game._sfxPlayer._timerId != 0);

	// The intact file restarts the module with its instrument.
	testing::internal::CaptureStdout();
	run.game.loadGameState(0);
	EXPECT_EQ("Loaded state from slot 0\n", testing::internal::GetCapturedStdout());
	EXPECT_EQ(6, run.game._sfxPlayer._resNum);
	EXPECT_EQ(run.game._resource._memList[5].dataPtr, run.game._sfxPlayer._sfxMod.samples[0].data);
}

TEST_F(GameSlotsTest, UpperCaseSlotFileIsFound) {
	ASSERT_TRUE(writeGame(dir));
	Running run(dir, dir);
	run.frames(2);
	saveAndRead(run, 3);
	ASSERT_EQ(0, rename(slotPath(dir, 3).c_str(), (dir + "/ORV.S03").c_str()));
	testing::internal::CaptureStdout();
	run.game.loadGameState(3);
	EXPECT_EQ("Loaded state from slot 3\n", testing::internal::GetCapturedStdout());
}

TEST_F(GameSlotsTest, RestoreDropsEntriesLoadedAfterTheSave) {
	ASSERT_TRUE(writeGame(dir));
	Running run(dir, dir);
	run.frames(2);
	run.game.saveGameState(0, "quicksave");
	// Entry 9 is loaded after the save, right where nothing was listed.
	run.game._resource.updateMemList(9);
	ASSERT_EQ(Resource::STATE_LOADED, run.game._resource._memList[9].state);
	run.game.loadGameState(0);
	EXPECT_EQ(Resource::STATE_NOT_LOADED, run.game._resource._memList[9].state);
	EXPECT_EQ(Resource::STATE_LOADED, run.game._resource._memList[21].state);
	EXPECT_EQ(run.game._resource._memBlock + 1024, run.game._resource._memList[21].dataPtr);
	EXPECT_EQ(run.game._resource._memList[21].dataPtr, run.game._resource._partBytecode);
	EXPECT_EQ(sizeof(kBytecode), run.game._resource._partBytecodeSize);
}

TEST_F(GameSlotsTest, PartDataAboveTheRewoundFreePositionIsRestored) {
	// Part data loaded after the part setup stays loaded when the free
	// position is rewound below it; a state saved then lists it and loads.
	ASSERT_TRUE(writeGame(dir));
	Running run(dir, dir);
	run.frames(2);
	Resource &res = run.game._resource;
	run.game._sfxPlayer.stop();
	run.game._mixer.stopAll();
	res.releaseTransient();
	res.updateMemList(9);
	ASSERT_EQ(res._scriptMark, res._memList[9].dataPtr);
	res.releaseTransient();
	ASSERT_EQ(Resource::STATE_LOADED, res._memList[9].state);
	ASSERT_EQ(res._scriptMark, res._scriptFree);
	const Bytes img = saveAndRead(run, 0);
	ASSERT_EQ(129636u, img.size());
	const uint8 listed[] = {20, 21, 22, 9, 0};
	ASSERT_EQ(0, memcmp(listed, ShadowImage(img).sh.resource.loadedList, sizeof(listed)));

	uint8 *const at = res._memList[9].dataPtr;
	res.updateMemList(8);
	ASSERT_EQ(at, res._memList[8].dataPtr);
	testing::internal::CaptureStdout();
	run.game.loadGameState(0);
	EXPECT_EQ("Loaded state from slot 0\n", testing::internal::GetCapturedStdout());
	EXPECT_EQ(Resource::STATE_LOADED, res._memList[9].state);
	EXPECT_EQ(Resource::STATE_NOT_LOADED, res._memList[8].state);
	EXPECT_EQ(at, res._memList[9].dataPtr);
	EXPECT_EQ(9, at[0]);
	EXPECT_EQ(res._scriptMark, res._scriptFree);
}

TEST_F(GameSlotsTest, PendingPartChangeOutlivesALoad) {
	// The code-entry key asks for a part change in the frame's input step,
	// before the load; the request is not part of any state and stays.
	ASSERT_TRUE(writeGame(dir));
	Running run(dir, dir);
	run.frames(2);
	run.game.saveGameState(0, "quicksave");
	run.game._resource._requestedPartId = 16009;
	testing::internal::CaptureStdout();
	run.game.loadGameState(0);
	EXPECT_EQ("Loaded state from slot 0\n", testing::internal::GetCapturedStdout());
	EXPECT_EQ(16009, run.game._resource._requestedPartId);
}

TEST_F(GameSlotsTest, SixtyFourBackToBackEntriesFillTheListWithoutAZero) {
	ASSERT_TRUE(writeGame(dir, 89));
	Running run(dir, dir);
	run.frames(1);
	// Part entries, sample and module make 5; 59 more fill the list.
	for (int i = 30; i < 89; ++i) {
		run.game._resource.updateMemList((uint16)i);
	}
	const Bytes img = saveAndRead(run, 0);
	ASSERT_EQ(129636u, img.size());
	const ShadowImage saved(img);
	const uint8 *list = saved.sh.resource.loadedList;
	for (int i = 0; i < 64; ++i) {
		EXPECT_NE(0, list[i]) << i;
	}
	// The byte after the list is the part number's high byte, 0x3E: a
	// reader that did not stop after 64 would reload entry 62 a second time.
	ASSERT_EQ(0x3E, saved.sh.resource._currentPartId >> 8);
	run.game.loadGameState(0);
	Resource &res = run.game._resource;
	uint32 off = 0;
	for (int i = 0; i < 64; ++i) {
		EXPECT_EQ(Resource::STATE_LOADED, res._memList[list[i]].state) << i;
		EXPECT_EQ(res._memBlock + off, res._memList[list[i]].dataPtr) << i;
		off += res._memList[list[i]].unpackedSize;
	}
}

TEST_F(GameSlotsTest, MoreThanSixtyFourBackToBackEntriesListTheFirstSixtyFour) {
	ASSERT_TRUE(writeGame(dir, 90));
	Running run(dir, dir);
	run.frames(1);
	for (int i = 30; i < 90; ++i) {
		run.game._resource.updateMemList((uint16)i);
	}
	testing::internal::CaptureStdout();
	run.game.saveGameState(0, "quicksave");
	EXPECT_EQ("Saved state to slot 0\n", testing::internal::GetCapturedStdout());
	const Bytes img = gunzipFile(slotPath(dir, 0));
	ASSERT_EQ(129636u, img.size());
	EXPECT_EQ(88, ShadowImage(img).sh.resource.loadedList[63]);
}

TEST_F(GameSlotsTest, EntryZeroInTheLoadedRunIsNotSaved) {
	ASSERT_TRUE(writeGame(dir));
	Running run(dir, dir);
	run.frames(2);
	run.game.saveGameState(0, "quicksave");
	const Bytes before = readRaw(slotPath(dir, 0));
	Resource &res = run.game._resource;
	// Entry 0 loaded at the free position continues the run.
	res._memList[0].state = Resource::STATE_REQUESTED;
	res.load();
	ASSERT_EQ(Resource::STATE_LOADED, res._memList[0].state);
	testsupport::captureStderr();
	testing::internal::CaptureStdout();
	run.game.saveGameState(0, "quicksave");
	EXPECT_EQ("", testing::internal::GetCapturedStdout());
	EXPECT_EQ("WARNING: Resource::buildLoadedList() entry 0 ends the list of loaded entries!\n"
	          "WARNING: Game::saveGameState() resource 0 lies in the run of loaded entries, state not saved!\n",
	          testsupport::capturedStderr());
	EXPECT_TRUE(before == readRaw(slotPath(dir, 0)));

	// Loaded elsewhere, after a gap, it does not matter to the list.
	uint8 *const runEnd = res._memList[0].dataPtr;
	res._memList[0].dataPtr = res._memBlock + 400000;
	testing::internal::CaptureStdout();
	run.game.saveGameState(0, "quicksave");
	EXPECT_EQ("Saved state to slot 0\n", testing::internal::GetCapturedStdout());

	// Nor does an empty entry 0 at the end of the run: it takes no room.
	res._memList[0].dataPtr = runEnd;
	res._memList[0].unpackedSize = 0;
	testsupport::captureStderr();
	testing::internal::CaptureStdout();
	run.game.saveGameState(0, "quicksave");
	EXPECT_EQ("Saved state to slot 0\n", testing::internal::GetCapturedStdout());
	EXPECT_EQ("", testsupport::capturedStderr());
}

TEST_F(GameSlotsTest, EntryZeroAfterAFullListIsCutLikeAnyOther) {
	ASSERT_TRUE(writeGame(dir, 90));
	Running run(dir, dir);
	run.frames(1);
	// Five entries from the part and its script, 59 more: the list is full,
	// and entry 0 comes 65th.
	for (int i = 30; i < 89; ++i) {
		run.game._resource.updateMemList((uint16)i);
	}
	run.game._resource.updateMemList(0);
	ASSERT_EQ(Resource::STATE_LOADED, run.game._resource._memList[0].state);
	testsupport::captureStderr();
	testing::internal::CaptureStdout();
	run.game.saveGameState(0, "quicksave");
	EXPECT_EQ("Saved state to slot 0\n", testing::internal::GetCapturedStdout());
	EXPECT_EQ("WARNING: Resource::buildLoadedList() more than 64 loaded entries (p < loadedList + 64), the first 64 "
	          "are kept!\n",
	          testsupport::capturedStderr());
	const Bytes img = gunzipFile(slotPath(dir, 0));
	ASSERT_EQ(129636u, img.size());
	EXPECT_EQ(88, ShadowImage(img).sh.resource.loadedList[63]);
}

TEST_F(GameSlotsTest, SaveIntoAMissingDirectoryLeavesNoFile) {
	ASSERT_TRUE(writeGame(dir));
	const std::string missing = dir + "/nowhere";
	Running run(dir, missing);
	testsupport::captureStderr();
	run.game.saveGameState(0, "quicksave");
	EXPECT_EQ("WARNING: Unable to save state file 'orv.s00'!\n", testsupport::capturedStderr());
	EXPECT_FALSE(fileExists(missing));
}

// A save whose writes start failing after k bytes (the file size limit of a
// child process) must leave the previous slot file whole, and no temporary
// file behind.
TEST_F(GameSlotsTest, FailedSaveKeepsThePreviousSlotFile) {
	ASSERT_TRUE(writeGame(dir));
	Running run(dir, dir);
	run.frames(3);
	run.game.saveGameState(0, "quicksave");
	const Bytes old = readRaw(slotPath(dir, 0));
	ASSERT_GT(old.size(), 100u);
	run.frames(5); // the next save differs
	// The new state's file size, from a save to another slot.
	run.game.saveGameState(1, "quicksave");
	const rlim_t newSize = (rlim_t)readRaw(slotPath(dir, 1)).size();
	ASSERT_GT(newSize, 4096u);
	const rlim_t limits[] = {0, 1, 10, 11, 100, 512, 1000, 2048, 4096, newSize / 2, newSize - 9, newSize - 1};
	for (rlim_t k : limits) {
		SCOPED_TRACE(testing::Message() << "limit " << k);
		fflush(stdout);
		fflush(stderr);
		const pid_t pid = fork();
		ASSERT_GE(pid, 0);
		if (pid == 0) {
			signal(SIGXFSZ, SIG_IGN);
			struct rlimit rl = {k, k};
			setrlimit(RLIMIT_FSIZE, &rl);
			freopen("/dev/null", "w", stderr);
			run.game.saveGameState(0, "quicksave");
			_exit(0);
		}
		int status = 0;
		ASSERT_EQ(pid, waitpid(pid, &status, 0));
		EXPECT_TRUE(readRaw(slotPath(dir, 0)) == old);
		EXPECT_EQ("", tempFileLeft(dir));
	}
	// Without a limit the new state replaces the old one.
	run.game.saveGameState(0, "quicksave");
	EXPECT_FALSE(readRaw(slotPath(dir, 0)) == old);
	EXPECT_EQ(129636u, gunzipFile(slotPath(dir, 0)).size());
}

// A save killed at an arbitrary moment leaves either the old or the new
// state in the slot, never a damaged file.
TEST_F(GameSlotsTest, KilledSaveLeavesAWholeSlotFile) {
	ASSERT_TRUE(writeGame(dir));
	Running run(dir, dir);
	run.frames(3);
	const Bytes old = saveAndRead(run, 0);
	run.frames(5);
	for (int delayUs = 0; delayUs < 4000; delayUs += 250) {
		SCOPED_TRACE(testing::Message() << "kill after " << delayUs << " us");
		fflush(stdout);
		fflush(stderr);
		const pid_t pid = fork();
		ASSERT_GE(pid, 0);
		if (pid == 0) {
			for (int i = 0; i < 20; ++i) {
				run.game.saveGameState(0, "quicksave");
			}
			_exit(0);
		}
		usleep(delayUs);
		kill(pid, SIGKILL);
		int status = 0;
		ASSERT_EQ(pid, waitpid(pid, &status, 0));
		const Bytes now = gunzipFile(slotPath(dir, 0));
		ASSERT_EQ(129636u, now.size());
		testing::internal::CaptureStdout();
		run.game.loadGameState(0);
		EXPECT_EQ("Loaded state from slot 0\n", testing::internal::GetCapturedStdout());
	}
}

// A state file to load that is a FIFO is refused at once, not waited on.
TEST_F(GameSlotsTest, FifoAsStateFileIsRefused) {
	ASSERT_TRUE(writeGame(dir));
	Running run(dir, dir);
	run.frames(2);
	ASSERT_EQ(0, mkfifo(slotPath(dir, 0).c_str(), 0600));
	const ChildResult r = runInChild([&] {
		run.game.loadGameState(0);
		return 0;
	});
	ASSERT_FALSE(r.timedOut);
	EXPECT_EQ(0, r.status);
	EXPECT_EQ("WARNING: File::open() '" + slotPath(dir, 0) +
	              "' is not a regular file, not opened!\nWARNING: Unable to open state file 'orv.s00'!\n",
	          r.err);
}

// Whatever lies at the old temporary name, a FIFO or a link, is neither
// opened nor followed: the save goes to a file of its own, created afresh.
TEST_F(GameSlotsTest, SaveNeverOpensWhatLiesAtTheTemporaryName) {
	ASSERT_TRUE(writeGame(dir));
	Running run(dir, dir);
	run.frames(2);
	const std::string tmp = slotPath(dir, 0) + ".tmp";
	const std::string target = dir + "/precious";
	const Bytes precious = {'k', 'e', 'e', 'p'};
	for (bool fifo : {true, false}) {
		std::filesystem::remove(slotPath(dir, 0));
		std::filesystem::remove(tmp);
		ASSERT_TRUE(writeRaw(target, precious));
		ASSERT_EQ(0, fifo ? mkfifo(tmp.c_str(), 0600) : symlink(target.c_str(), tmp.c_str()));
		const ChildResult r = runInChild([&] {
			run.game.saveGameState(0, "quicksave");
			return 0;
		});
		ASSERT_FALSE(r.timedOut) << fifo;
		EXPECT_EQ(0, r.status) << fifo;
		EXPECT_EQ("", r.err) << fifo;
		EXPECT_TRUE(readRaw(target) == precious) << fifo;
		EXPECT_EQ(129636u, gunzipFile(slotPath(dir, 0)).size()) << fifo;
		struct stat st;
		ASSERT_EQ(0, lstat(tmp.c_str(), &st)) << fifo;
		EXPECT_TRUE(fifo ? S_ISFIFO(st.st_mode) : S_ISLNK(st.st_mode)) << fifo;
		std::filesystem::remove(tmp);
		EXPECT_EQ("", tempFileLeft(dir)) << fifo;
	}
}

// Every quick key gives the player a message through the platform, a failed
// save or load as well; the headless platform keeps them.
TEST_F(GameSlotsTest, QuickKeysGiveTheirMessages) {
	ASSERT_TRUE(writeGame(dir));
	Running run(dir, dir);
	run.frames(2);
	PlayerInput &in = run.stub._input;
	testing::internal::CaptureStderr();
	in.loadRequest = true; // slot 0 has no file yet
	run.game.processInput();
	in.saveRequest = true;
	run.game.processInput();
	in.loadRequest = true;
	run.game.processInput();
	in.slotDelta = 3;
	run.game.processInput();
	in.slotDelta = -4; // below slot 0: no change, no message
	run.game.processInput();
	in.turboToggle = true;
	run.game.processInput();
	in.turboToggle = true;
	run.game.processInput();
	// A save that cannot be written: its directory does not exist.
	const char *savePath = run.game._savePath;
	run.game._savePath = "/nonexistent-orv-dir";
	in.saveRequest = true;
	run.game.processInput();
	run.game._savePath = savePath;
	testing::internal::GetCapturedStderr();
	const std::vector<std::string> expect = {
	    "Unable to load state from slot 0", "Saved state to slot 0", "Loaded state from slot 0",
	    "Current game state slot is 3",     "Fast mode on",          "Fast mode off",
	    "Unable to save state to slot 3",
	};
	EXPECT_EQ(expect, run.stub.messages());
}

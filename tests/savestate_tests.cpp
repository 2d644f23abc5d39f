// Each module's state-file section: its size, its byte layout and what a
// load puts back.
#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "game.h"
#include "headlessstub.h"
#include "serializer.h"
#include "statecheck.h"

namespace {

typedef std::vector<uint8> Bytes;

template <typename Module> Bytes saveSection(Module &m, uint8 *base) {
	Bytes buf(STATE_MAX_SIZE);
	Serializer ser(buf.data(), (uint32)buf.size(), Serializer::SM_SAVE, base);
	m.saveOrLoad(ser);
	EXPECT_FALSE(ser._bufError);
	buf.resize(ser._bufPos);
	return buf;
}

template <typename Module> void loadSection(Module &m, Bytes bytes, uint8 *base, uint16 ver = CUR_VER) {
	Serializer ser(bytes.data(), (uint32)bytes.size(), Serializer::SM_LOAD, base, ver);
	m.saveOrLoad(ser);
	EXPECT_FALSE(ser._bufError);
	EXPECT_EQ(bytes.size(), ser._bufPos);
}

struct Modules {
	HeadlessStub stub;
	Game game;
	Modules() : game(&stub, ".", ".") {
		stub.init("Quenthar");
		game._video.init();
		game._mixer.init();
		game._sfxPlayer.init();
	}
	~Modules() {
		game._sfxPlayer.free();
		game._mixer.free();
		stub.destroy();
	}
};

} // namespace

TEST(SaveState, LogicSectionLayoutIsTheSameOnEveryHost) {
	Modules a;
	Logic &l = a.game._logic;
	for (int i = 0; i < 256; ++i) {
		l._scriptVars[i] = (int16)(i * 0x0101 - 300);
	}
	for (int i = 0; i < 64; ++i) {
		l._callStack[i] = (uint16)(0x1000 + i);
		l._threadPos[0][i] = (uint16)(0x2000 + i);
		l._threadPos[1][i] = (uint16)(0x3000 + i);
		l._threadPaused[0][i] = (uint8)(0x40 + i);
		l._threadPaused[1][i] = (uint8)(0x80 + i);
	}
	const Bytes s = saveSection(l, 0);
	ASSERT_EQ((size_t)STATE_LOGIC_SIZE, s.size());
	EXPECT_EQ((uint16)(5 * 0x0101 - 300), READ_BE_UINT16(&s[10]));
	// The call-stack block: call stack, positions, then the pause bytes in
	// swapped pairs (thread 1's byte before thread 0's).
	EXPECT_EQ(0x1000, READ_BE_UINT16(&s[512]));
	EXPECT_EQ(0x103F, READ_BE_UINT16(&s[512 + 126]));
	EXPECT_EQ(0x2000, READ_BE_UINT16(&s[512 + 128]));
	EXPECT_EQ(0x303F, READ_BE_UINT16(&s[512 + 382]));
	const uint8 pausePairs[] = {0x41, 0x40, 0x43, 0x42};
	EXPECT_EQ(0, memcmp(&s[512 + 384], pausePairs, 4));
	EXPECT_EQ(0x80, s[512 + 384 + 65]);
	EXPECT_EQ(0x81, s[512 + 384 + 64]);
	// Positions again, then the pause bytes in order.
	EXPECT_EQ(0x2000, READ_BE_UINT16(&s[1024]));
	EXPECT_EQ(0x3001, READ_BE_UINT16(&s[1024 + 130]));
	EXPECT_EQ(0x40, s[1280]);
	EXPECT_EQ(0x41, s[1281]);
	EXPECT_EQ(0xBF, s[1407]);

	Modules b;
	loadSection(b.game._logic, s, 0);
	Logic &m = b.game._logic;
	EXPECT_EQ(0, memcmp(l._scriptVars, m._scriptVars, sizeof(m._scriptVars)));
	EXPECT_EQ(0, memcmp(l._callStack, m._callStack, sizeof(m._callStack)));
	EXPECT_EQ(0, memcmp(l._threadPos, m._threadPos, sizeof(m._threadPos)));
	EXPECT_EQ(0, memcmp(l._threadPaused, m._threadPaused, sizeof(m._threadPaused)));
}

TEST(SaveState, VideoSectionKeepsPageRolesAndReappliesThePalette) {
	static uint8 palettes[1024];
	for (int i = 0; i < 1024; ++i) {
		palettes[i] = (uint8)(i * 5 + 1);
	}
	Modules a;
	Video &v = a.game._video;
	for (int p = 0; p < 4; ++p) {
		memset(v._pages[p], 0x11 * (p + 1), Video::VID_PAGE_SIZE);
	}
	v._pages[3][31999] = 0x5A;
	v._pagePtr1 = v._pages[3];
	v._pagePtr2 = v._pages[0];
	v._pagePtr3 = v._pages[1];
	v._currentPalette = 7;
	v._pendingPalette = 0xFF;
	const Bytes s = saveSection(v, 0);
	ASSERT_EQ((size_t)STATE_VIDEO_SIZE, s.size());
	EXPECT_EQ(7, s[0]);
	EXPECT_EQ(0xFF, s[1]);
	EXPECT_EQ(0x31, s[2]);
	EXPECT_EQ(0x11, s[3]);
	EXPECT_EQ(0x5A, s[3 + 4 * 32000 - 1]);

	Modules b;
	b.game._resource._partPalettes = palettes;
	b.game._resource._partPalettesSize = sizeof(palettes);
	loadSection(b.game._video, s, 0);
	Video &w = b.game._video;
	EXPECT_EQ(w._pages[3], w._pagePtr1);
	EXPECT_EQ(w._pages[0], w._pagePtr2);
	EXPECT_EQ(w._pages[1], w._pagePtr3);
	EXPECT_EQ(0xFF, w._pendingPalette);
	for (int p = 0; p < 4; ++p) {
		EXPECT_EQ(0, memcmp(v._pages[p], w._pages[p], Video::VID_PAGE_SIZE)) << p;
	}
	// Palette 7 is on the platform: colour 0 from bytes 224, 225.
	const uint8 b0 = palettes[224], b1 = palettes[225];
	const uint8 red = b0 & 0x0F;
	EXPECT_EQ((red << 2) | (red >> 2), b.stub.palette()[0]);
	EXPECT_EQ(((b1 >> 4) << 2) | ((b1 >> 4) >> 2), b.stub.palette()[1]);
}

TEST(SaveState, MixerChannelsFollowTheBlockAndIdleOnesComeBackNull) {
	static uint8 blockA[4096], blockB[4096];
	Modules a;
	MixerChannel &playing = a.game._mixer._channels[1];
	playing.active = 1;
	playing.volume = 0x30;
	playing.chunkPos = 0x00012345;
	playing.chunkInc = 0x180;
	playing.chunk.data = blockA + 0x108;
	playing.chunk.len = 200;
	playing.chunk.loopPos = 200;
	playing.chunk.loopLen = 100;
	// Channel 0 never played: its pointer is null.
	ASSERT_EQ(0, a.game._mixer._channels[0].chunk.data);
	const Bytes s = saveSection(a.game._mixer, blockA);
	ASSERT_EQ((size_t)STATE_MIXER_SIZE, s.size());
	EXPECT_EQ((uint32)(0 - (uintptr_t)blockA), READ_BE_UINT32(&s[10]));
	const uint8 ch1[] = {1, 0x30, 0, 1, 0x23, 0x45, 0, 0, 1, 0x80, 0, 0, 1, 8, 0, 200, 0, 200, 0, 100};
	EXPECT_EQ(0, memcmp(&s[20], ch1, sizeof(ch1)));

	Modules b;
	b.game._mixer._channels[0].chunk.data = blockB;
	loadSection(b.game._mixer, s, blockB);
	EXPECT_EQ(0, b.game._mixer._channels[0].chunk.data);
	const MixerChannel &back = b.game._mixer._channels[1];
	EXPECT_EQ(blockB + 0x108, back.chunk.data);
	EXPECT_EQ(1, back.active);
	EXPECT_EQ(0x00012345u, back.chunkPos);
	EXPECT_EQ(0x180u, back.chunkInc);
	EXPECT_EQ(100, back.chunk.loopLen);
}

TEST(SaveState, SoundSectionsAreSkippedForVersionOne) {
	Modules a;
	a.game._mixer._channels[2].active = 1;
	a.game._mixer._channels[2].volume = 9;
	// A version-1 state has no mixer or music entries: nothing is read.
	Bytes none;
	Serializer ser(none.data(), 0, Serializer::SM_LOAD, 0, 1);
	a.game._mixer.saveOrLoad(ser);
	a.game._sfxPlayer.saveOrLoad(ser);
	EXPECT_FALSE(ser._bufError);
	EXPECT_EQ(1, a.game._mixer._channels[2].active);
	EXPECT_EQ(9, a.game._mixer._channels[2].volume);
}

TEST(SaveState, MusicSectionKeepsTheLowByteOfTheDelay) {
	Modules a;
	SfxPlayer &p = a.game._sfxPlayer;
	p._delay = 300;
	p._resNum = 0;
	p._sfxMod.curPos = 0x0130;
	p._sfxMod.curOrder = 5;
	const Bytes s = saveSection(p, 0);
	const uint8 expected[] = {44, 0, 0, 0x01, 0x30, 5};
	ASSERT_EQ(sizeof(expected), s.size());
	EXPECT_EQ(0, memcmp(s.data(), expected, sizeof(expected)));
	Modules b;
	loadSection(b.game._sfxPlayer, s, 0);
	EXPECT_EQ(44, b.game._sfxPlayer._delay);
	EXPECT_EQ(5, b.game._sfxPlayer._sfxMod.curOrder);
}

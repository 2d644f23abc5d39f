// SPDX-License-Identifier: MIT
// Each module's state-file section: its size, its byte layout and what a
// load puts back.
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game.h"
#include "headlessstub.h"
#include "serializer.h"
#include "statecheck.h"
#include "statelayout.h"

namespace {

typedef std::vector<uint8> Bytes;

// The buffer starts at the largest state size and is cut to _bufPos, so the length of the result
// is what the module really wrote and tests can compare it with the section size. Pointers are
// stored as distances from base.
template <typename Module> Bytes saveSection(Module &m, uint8 *base) {
	Bytes buf(STATE_MAX_SIZE);
	Serializer ser(buf.data(), (uint32)buf.size(), Serializer::SM_SAVE, base);
	m.saveOrLoad(ser);
	EXPECT_FALSE(ser._bufError);
	buf.resize(ser._bufPos);
	return buf;
}

// The bytes are taken by value because the serializer wants a writable pointer; the caller's image
// stays as it was and can be loaded or compared again. A load must use up exactly the bytes given,
// so a section that reads too little fails here as well as one that reads too much.
template <typename Module> void loadSection(Module &m, Bytes bytes, uint8 *base, uint16 ver = CUR_VER) {
	Serializer ser(bytes.data(), (uint32)bytes.size(), Serializer::SM_LOAD, base, ver);
	m.saveOrLoad(ser);
	EXPECT_FALSE(ser._bufError);
	EXPECT_EQ(bytes.size(), ser._bufPos);
}

struct Modules {
	// The stub is declared before the game, which is built with its address: members are built in
	// this order and destroyed in reverse, so the stub outlives the game.
	HeadlessStub stub;
	Game game;
	Modules() : game(&stub, ".", ".") {
		stub.init("Quenthar");
		game._video.init();
		game._mixer.init();
		game._sfxPlayer.init();
	}
	// Undoes the constructor in reverse: the player first, then the mixer, and the stub last. The
	// body runs while both members still exist.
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
		// The two bytes of nearly all these values differ, so a wrong byte order shows. For i = 5
		// it is 1285 - 300 = 985, or 0x03D9, expected at byte 10.
		l._scriptVars[i] = (int16)(i * 0x0101 - 300);
	}
	// Each array has its own range of values, so a byte found in the wrong place tells which array
	// it came from.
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
	// The last position of thread set 1: flat index 64 + 63 = 127, two bytes each, gives 254 past
	// the start of the positions at 128, hence 382.
	EXPECT_EQ(0x303F, READ_BE_UINT16(&s[512 + 382]));
	const uint8 pausePairs[] = {0x41, 0x40, 0x43, 0x42};
	EXPECT_EQ(0, memcmp(&s[512 + 384], pausePairs, 4));
	// The swap also holds in the second half: flat pause index 64, which is [1][0] = 0x80, lands
	// at 65, and its partner 0x81 at 64.
	EXPECT_EQ(0x80, s[512 + 384 + 65]);
	EXPECT_EQ(0x81, s[512 + 384 + 64]);
	// Positions again, then the pause bytes in order.
	EXPECT_EQ(0x2000, READ_BE_UINT16(&s[1024]));
	EXPECT_EQ(0x3001, READ_BE_UINT16(&s[1024 + 130]));
	EXPECT_EQ(0x40, s[1280]);
	EXPECT_EQ(0x41, s[1281]);
	// The last byte of the section: 1280 + 127 = 1407, holding [1][63] = 0x80 + 63 = 0xBF.
	EXPECT_EQ(0xBF, s[1407]);

	Modules b;
	loadSection(b.game._logic, s, 0);
	Logic &m = b.game._logic;
	// The arrays are compared in host form, so this checks the conversion back from big-endian as
	// well as the positions.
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
	// Marks the very last byte of the last page, so that a page stored short or out of order is
	// noticed.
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
	// The page roles packed in one byte as page numbers: page 3 for _pagePtr1 gives 0x30, page 0
	// for _pagePtr2 adds nothing, and page 1 for _pagePtr3 gives the 1.
	EXPECT_EQ(0x31, s[2]);
	EXPECT_EQ(0x11, s[3]);
	EXPECT_EQ(0x5A, s[3 + 4 * 32000 - 1]);

	Modules b;
	// The palettes must be in place before the load, since loading applies the saved current
	// palette from them to the platform.
	b.game._resource._partPalettes = palettes;
	b.game._resource._partPalettesSize = sizeof(palettes);
	loadSection(b.game._video, s, 0);
	Video &w = b.game._video;
	// The roles must point into the pages of the second game: the file holds page numbers, not
	// addresses.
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
	// Four bits are widened to six by repeating the top two bits below. Byte 224 is 224 * 5 + 1 =
	// 1121, or 0x61 in eight bits, so red is 1 and gives 4; byte 225 is 0x66, so the next
	// component is 6 and gives 24 + 1 = 25.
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
	// A null pointer is stored as 0, not as a distance that depends on where the block lies.
	EXPECT_EQ(0u, READ_BE_UINT32(&s[10]));
	// One channel takes 20 bytes, so channel 1 starts at 20. In order: active, volume, position (4
	// bytes), increment (4), distance of the sample from the block (4, here 0x108), then length,
	// loop position and loop length (2 each).
	const uint8 ch1[] = {1, 0x30, 0, 1, 0x23, 0x45, 0, 0, 1, 0x80, 0, 0, 1, 8, 0, 200, 0, 200, 0, 100};
	EXPECT_EQ(0, memcmp(&s[20], ch1, sizeof(ch1)));

	Modules b;
	// Starts channel 0 with a pointer that is not null, so that the null expected below can only
	// come from the load.
	b.game._mixer._channels[0].chunk.data = blockB;
	loadSection(b.game._mixer, s, blockB);
	EXPECT_EQ(0, b.game._mixer._channels[0].chunk.data);
	const MixerChannel &back = b.game._mixer._channels[1];
	// Same distance, other block: the pointer follows the base given to the load.
	EXPECT_EQ(blockB + 0x108, back.chunk.data);
	EXPECT_EQ(1, back.active);
	EXPECT_EQ(0x00012345u, back.chunkPos);
	EXPECT_EQ(0x180u, back.chunkInc);
	EXPECT_EQ(100, back.chunk.loopLen);
}

// A channel that has played and is idle now keeps its sample pointer when it
// lies in the memory block, so that save, load and save give the same bytes;
// outside the block (or 0: it never played) it comes back null.
TEST(SaveState, IdleChannelsKeepAPointerIntoTheBlock) {
	// Sixteen bytes are enough here: the test compares addresses around these arrays and reads no
	// samples through them.
	static uint8 blockA[16], blockB[16];
	struct Case {
		uint32 distance;
		bool kept;
	};
	// The distances lie on both sides of each edge: the last byte of the block is kept and the
	// first one after it is not. Distance 0 stands for a null pointer.
	const Case cases[] = {
	    {0x108, true},        {Resource::MEM_BLOCK_SIZE - 1, true}, {0, false}, {Resource::MEM_BLOCK_SIZE, false},
	    {0xFFFFFFF0u, false}, // 16 bytes below the block
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.distance);
		Modules a;
		MixerChannel &idle = a.game._mixer._channels[2];
		idle.active = 0;
		idle.volume = 0x20;
		// The cast through int32 extends the sign, so 0xFFFFFFF0 becomes -16 at any pointer width;
		// without it a 64-bit host would get an address almost 4 GB above the block. The sum is
		// done on integers because the result lies outside the array.
		idle.chunk.data = c.distance ? (uint8 *)((uintptr_t)blockA + (uintptr_t)(intptr_t)(int32)c.distance) : 0;
		idle.chunk.len = 1063;
		const Bytes first = saveSection(a.game._mixer, blockA);
		Modules b;
		loadSection(b.game._mixer, first, blockB);
		const MixerChannel &back = b.game._mixer._channels[2];
		if (c.kept) {
			EXPECT_EQ((uintptr_t)blockB + c.distance, (uintptr_t)back.chunk.data);
			// The second save uses another base and still gives the same bytes, since only the
			// distance is stored.
			EXPECT_EQ(first, saveSection(b.game._mixer, blockB));
		} else {
			EXPECT_EQ(nullptr, back.chunk.data);
		}
		// Dropping the pointer leaves the other fields of the channel alone: the length comes back
		// in both cases.
		EXPECT_EQ(1063, back.chunk.len);
	}
}

TEST(SaveState, SoundSectionsAreSkippedForVersionOne) {
	Modules a;
	// Values other than zero, so that a load which cleared the channel instead of leaving it would
	// be seen.
	a.game._mixer._channels[2].active = 1;
	a.game._mixer._channels[2].volume = 9;
	// A version-1 state has no mixer or music entries: nothing is read.
	Bytes none;
	// The buffer has no bytes and the last argument makes the version 1, so any read at all would
	// run past the end.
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
	// 300 is 0x12C and does not fit the one byte the file has for the delay: 0x2C, or 44, is
	// stored, and 44 is what a load gives back.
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

namespace {

// One field of the state format: where the file keeps it and where its
// shadow copy lies. Arrays compare element by element.
struct Field {
	const char *name;
	uint32 offset; // in the whole image
	uint8 width;   // bytes per element in the file
	uint32 count;
	bool pointer; // a shadow pointer, compared as its distance
	const void *shadow;
};

uint32 hostValue(const Field &f, uint32 k) {
	// Pointers come before the switch on width: the file gives them 4 bytes, but the host's may be
	// 8, so they must be stepped over and read as pointers.
	if (f.pointer) {
		return shadowDistance(((uint8 *const *)f.shadow)[k]);
	}
	switch (f.width) {
		case 1:
			return ((const uint8 *)f.shadow)[k];
		case 2:
			return ((const uint16 *)f.shadow)[k];
	}
	return ((const uint32 *)f.shadow)[k];
}

uint32 fileValue(const Bytes &img, const Field &f, uint32 k) {
	const uint8 *p = &img[f.offset + k * f.width];
	switch (f.width) {
		case 1:
			return p[0];
		case 2:
			return READ_BE_UINT16(p);
	}
	return READ_BE_UINT32(p);
}

// The names of the fields whose shadow copy differs from the file.
std::vector<std::string> misplaced(const Bytes &img, const std::vector<Field> &fields) {
	std::vector<std::string> out;
	for (const Field &f : fields) {
		for (uint32 k = 0; k < f.count; ++k) {
			if (hostValue(f, k) != fileValue(img, f, k)) {
				out.push_back(f.name);
				// One differing element is enough: a field is listed once, in the order of the
				// field table, and the expected lists rely on that.
				break;
			}
		}
	}
	return out;
}

// A version-2 image in which no two neighbouring fields hold the same value.
Bytes patternedImage() {
	Bytes img(STATE_SIZE_V2);
	for (uint32 i = 0; i < img.size(); ++i) {
		// The top byte of a 32-bit product that wraps, which jumps from one index to the next:
		// 0x9E for i = 1, 0x3C for i = 2.
		img[i] = (uint8)((i * 2654435761u) >> 24);
	}
	// Written after the pattern, which would otherwise overwrite the tag and version.
	WRITE_BE_UINT32(&img[0], STATE_TAG);
	WRITE_BE_UINT16(&img[STATE_VERSION_OFFSET], 2);
	return img;
}

// The state format, field by field: the one place that gives offsets.
struct Layout {
	// The field tables below hold addresses inside this shadow and the page buffers, so a Layout
	// must stay where it was built: the tables of a copy would still point into the original.
	StateShadow sh;
	Bytes pages[4];
	std::vector<Field> logic, resource, video, sfx, mixer;

	Layout() {
		for (int i = 0; i < 4; ++i) {
			pages[i].resize(Video::VID_PAGE_SIZE);
			// The shadow has only pointers for the pages; they need storage before a read fills
			// them.
			sh.video._pages[i] = pages[i].data();
		}
		const uint32 L = STATE_LOGIC_OFFSET, R = STATE_RESOURCE_OFFSET, V = STATE_VIDEO_OFFSET;
		const uint32 S = STATE_SFX_OFFSET, X = STATE_MIXER_OFFSET;
		const LogicShadow &l = sh.logic;
		// callBlock covers 256 words: 64 of call stack, 128 of positions and 64 pairs of pause
		// bytes. Reading those pairs as words is what makes them appear swapped in the file.
		logic = {{"_scriptVars", L, 2, 256, false, l._scriptVars},
		         {"callBlock", L + 512, 2, 256, false, l.callBlock},
		         {"_threadPos", L + 1024, 2, 128, false, l._threadPos},
		         {"_threadPaused", L + 1280, 1, 128, false, l._threadPaused}};
		const ResourceShadow &r = sh.resource;
		resource = {{"loadedList", R, 1, 64, false, r.loadedList},
		            {"_currentPartId", R + 64, 2, 1, false, &r._currentPartId},
		            {"_scriptMark", R + 66, 4, 1, true, &r._scriptMark},
		            {"_scriptFree", R + 70, 4, 1, true, &r._scriptFree},
		            {"_scriptEnd", R + 74, 4, 1, true, &r._scriptEnd},
		            {"_bitmapArea", R + 78, 4, 1, true, &r._bitmapArea},
		            {"_useShapes2", R + 82, 1, 1, false, &r._useShapes2},
		            {"_partPalettes", R + 83, 4, 1, true, &r._partPalettes},
		            {"_partBytecode", R + 87, 4, 1, true, &r._partBytecode},
		            {"_partShapes", R + 91, 4, 1, true, &r._partShapes},
		            {"_partShapes2", R + 95, 4, 1, true, &r._partShapes2}};
		video = {{"_currentPalette", V, 1, 1, false, &sh.video._currentPalette},
		         {"_pendingPalette", V + 1, 1, 1, false, &sh.video._pendingPalette},
		         {"pageMask", V + 2, 1, 1, false, &sh.video.pageMask}};
		static const char *const pageNames[4] = {"page 0", "page 1", "page 2", "page 3"};
		for (int i = 0; i < 4; ++i) {
			video.push_back({pageNames[i], V + 3 + (uint32)i * Video::VID_PAGE_SIZE, 1, Video::VID_PAGE_SIZE, false,
			                 pages[i].data()});
		}
		sfx = {{"delay", S, 1, 1, false, &sh.sfx.delay},
		       {"_resNum", S + 1, 2, 1, false, &sh.sfx._resNum},
		       {"curPos", S + 3, 2, 1, false, &sh.sfx._sfxMod.curPos},
		       {"curOrder", S + 5, 1, 1, false, &sh.sfx._sfxMod.curOrder}};
		for (int c = 0; c < 4; ++c) {
			const MixerChannel &ch = sh.mixer._channels[c];
			// Channels follow one another 20 bytes apart; the field sizes below add up to that.
			const uint32 at = X + 20 * (uint32)c;
			const std::vector<Field> f = {{"active", at, 1, 1, false, &ch.active},
			                              {"volume", at + 1, 1, 1, false, &ch.volume},
			                              {"chunkPos", at + 2, 4, 1, false, &ch.chunkPos},
			                              {"chunkInc", at + 6, 4, 1, false, &ch.chunkInc},
			                              {"chunk.data", at + 10, 4, 1, true, &ch.chunk.data},
			                              {"chunk.len", at + 14, 2, 1, false, &ch.chunk.len},
			                              {"chunk.loopPos", at + 16, 2, 1, false, &ch.chunk.loopPos},
			                              {"chunk.loopLen", at + 18, 2, 1, false, &ch.chunk.loopLen}};
			mixer.insert(mixer.end(), f.begin(), f.end());
		}
	}
};

// Works on its own copy of the list, so the caller's order is untouched. The two entries must have
// the same total size, or the fields between and after them would shift too.
template <int N> EntryList<N> swapped(EntryList<N> list, int a, int b) {
	const Serializer::Entry t = list.e[a];
	list.e[a] = list.e[b];
	list.e[b] = t;
	return list;
}

// Reads one section of img through the given list into the shadow.
template <int N> void readSection(Bytes &img, uint32 offset, uint32 size, EntryList<N> list) {
	Serializer ser(&img[offset], size, Serializer::SM_LOAD, 0, CUR_VER);
	ser.saveOrLoadEntries(list.e);
	EXPECT_FALSE(ser._bufError);
	// Holds for swapped lists as well, which shows that a size check alone would not notice the
	// swap.
	EXPECT_EQ(size, ser._bufPos);
}

} // namespace

TEST(StateLayout, ShadowsReadEveryFieldFromItsPlaceInTheFile) {
	Bytes img = patternedImage();
	Layout lay;
	readStateShadow(img.data(), (uint32)img.size(), lay.sh);
	EXPECT_EQ(2, lay.sh.version);
	for (const std::vector<Field> *section : {&lay.logic, &lay.resource, &lay.video, &lay.sfx, &lay.mixer}) {
		// Comparing with an empty list, rather than testing for emptiness, makes a failure print
		// the names of the misplaced fields.
		EXPECT_EQ(std::vector<std::string>(), misplaced(img, *section));
	}
	// Written back through the same lists, the shadows give the same bytes.
	Bytes back(STATE_SIZE_V2 - STATE_HEADER_SIZE);
	Serializer ser(back.data(), (uint32)back.size(), Serializer::SM_SAVE, 0, CUR_VER);
	saveOrLoadShadow(ser, lay.sh);
	EXPECT_FALSE(ser._bufError);
	EXPECT_EQ(back.size(), ser._bufPos);
	EXPECT_TRUE(std::equal(back.begin(), back.end(), img.begin() + STATE_HEADER_SIZE));
}

TEST(StateLayout, SwappingTwoFieldsOfTheSameWidthIsCaught) {
	// Two entries of one width swapped in a section's list keep every size
	// and offset of the file; only the fields end up in each other's place.
	Bytes img = patternedImage();
	Layout lay;
	StateShadow &sh = lay.sh;
	struct Case {
		const char *section;
		std::vector<std::string> expected;
		std::vector<std::string> found;
	};
	std::vector<Case> cases;
	// Each section is checked right after its own read, against its own table only, so the
	// sections not read yet do not matter.
	readSection(img, STATE_LOGIC_OFFSET, STATE_LOGIC_SIZE, swapped(logicEntries(sh.logic, sh.logic.callBlock), 0, 1));
	cases.push_back({"logic", {"_scriptVars", "callBlock"}, misplaced(img, lay.logic)});
	readSection(img, STATE_RESOURCE_OFFSET, STATE_RESOURCE_SIZE,
	            swapped(resourceEntries(sh.resource, sh.resource.loadedList), 2, 3));
	cases.push_back({"resource", {"_scriptMark", "_scriptFree"}, misplaced(img, lay.resource)});
	readSection(img, STATE_VIDEO_OFFSET, STATE_VIDEO_SIZE, swapped(videoEntries(sh.video, &sh.video.pageMask), 0, 2));
	cases.push_back({"video", {"_currentPalette", "pageMask"}, misplaced(img, lay.video)});
	readSection(img, STATE_SFX_OFFSET, STATE_SFX_SIZE, swapped(sfxEntries(sh.sfx, &sh.sfx.delay), 1, 2));
	cases.push_back({"sfx", {"_resNum", "curPos"}, misplaced(img, lay.sfx)});
	// All four channels are read correctly first, since the mixer table covers them all; otherwise
	// the unread channels would be listed too. Channel 1 is then read again with its last two
	// entries swapped.
	for (int c = 0; c < 4; ++c) {
		readSection(img, STATE_MIXER_OFFSET + 20 * c, 20, mixerChannelEntries(sh.mixer._channels[c]));
	}
	readSection(img, STATE_MIXER_OFFSET + 20, 20, swapped(mixerChannelEntries(sh.mixer._channels[1]), 6, 7));
	cases.push_back({"mixer", {"chunk.loopPos", "chunk.loopLen"}, misplaced(img, lay.mixer)});
	for (const Case &c : cases) {
		EXPECT_EQ(c.expected, c.found) << c.section;
	}
}

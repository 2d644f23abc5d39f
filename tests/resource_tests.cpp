// SPDX-License-Identifier: MIT
#include "child_process.h"
#include "resource.h"
#include "resources_fixture.h"
#include "util.h"
#include "video_fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string.h>

using orvkit::CatalogueEntry;
namespace fs = std::filesystem;

namespace {

// Bytes that tell entries apart: entry `index` of `size` bytes.
std::vector<uint8> content(int index, size_t size) {
	// Byte i is index * 7 + i / 3, cut to eight bits. As 7 is odd, any two indices below 256 start
	// with different bytes, and each value comes three times in a row: entry 2 begins 14, 14, 14,
	// 15.
	std::vector<uint8> v(size);
	for (size_t i = 0; i < size; ++i) {
		v[i] = (uint8)(index * 7 + (i / 3));
	}
	return v;
}

// `packed` only asks for packing: the writer stores an entry plainly when it is too small to gain
// from it, so a test that needs a packed stream must use a large entry and check its record. The
// bank keeps its default unless the test sets it.
CatalogueEntry entry(int index, uint8 type, uint8 priority, size_t size, bool packed = true) {
	CatalogueEntry e;
	e.type = type;
	e.priority = priority;
	e.packed = packed;
	e.data = content(index, size);
	return e;
}

// A catalogue of `count` entries whose part entries (the part table's indices)
// have part types, every other entry a sample of 64 bytes.
std::vector<CatalogueEntry> gameEntries(size_t count) {
	std::vector<CatalogueEntry> v;
	for (size_t i = 0; i < count; ++i) {
		uint8 type = 0;
		for (int p = 0; p < 10; ++p) {
			for (int c = 0; c < 4; ++c) {
				// Index 0 is left out, so a zero in the part table does not turn entry 0 into a
				// part entry. Column 0 gives type 3, column 1 type 4, columns 2 and 3 both type 5.
				if (Resource::partTable[p][c] == i && i != 0) {
					type = (uint8)(3 + (c == 0 ? 0 : c == 1 ? 1 : 2));
				}
			}
		}
		// Part entries get a size of their own, 600 + i, so a size alone tells which one was
		// loaded: entry 26 has 626 bytes. They also share one priority, which leaves their load
		// order to the index.
		v.push_back(entry((int)i, type, type ? 0x10 : 1, type ? 600 + i : 64));
	}
	return v;
}

// A game directory and a Resource (with a Video) over it.
struct Rig {
	TempDir dir;
	VideoRig vr;
	Resource &res;

	// The members are built in the order they are declared: the directory must exist before the
	// VideoRig gets its path, and `res` refers to the Resource inside that rig. The destructor
	// body frees the memory while all three still live.
	Rig() : vr(dir.path.c_str()), res(vr.res) {
		res.allocateMemory();
	}
	~Rig() {
		res.freeMemory();
	}

	// A failed ASSERT leaves only this helper, not the calling test, so open() still goes on to
	// readEntries() after a failed write.
	void write(const std::vector<CatalogueEntry> &entries) {
		std::string err;
		ASSERT_TRUE(orvkit::writeGameDirectory(dir.path, entries, err)) << err;
	}
	void writeRaw(const std::string &name, const std::vector<uint8> &bytes) {
		std::string err;
		ASSERT_TRUE(orvkit::writeFileBytes(dir.path + "/" + name, bytes, err)) << err;
	}
	void open(const std::vector<CatalogueEntry> &entries) {
		write(entries);
		res.readEntries();
	}
	// Takes the length from the catalogue and looks at neither state nor dataPtr, so it can check
	// any address. For an entry of size 0 it is true whatever lies there.
	bool holds(int index, const uint8 *at) const {
		const MemEntry &me = res._memList[index];
		const std::vector<uint8> want = content(index, me.unpackedSize);
		return memcmp(at, want.data(), want.size()) == 0;
	}
};

} // namespace

TEST(Resource, ReadsTheCatalogueUnderEitherCase) {
	for (bool upper : {false, true}) {
		Rig rig;
		std::vector<CatalogueEntry> e = {entry(0, 0, 1, 100), entry(1, 7, 0x22, 3000), entry(2, 2, 3, 0)};
		e[1].bank = 0x0D;
		e[2].bank = 0;
		rig.write(e);
		if (upper) {
			fs::rename(rig.dir.path + "/memlist.bin", rig.dir.path + "/MEMLIST.BIN");
		}
		rig.res.readEntries();
		const Resource &r = rig.res;
		ASSERT_EQ(r._numMemList, 3);
		EXPECT_EQ(r._memList[3].state, Resource::STATE_END_OF_LIST) << "the end record is kept after the last entry";
		EXPECT_EQ(r._memList[1].type, 7);
		EXPECT_EQ(r._memList[1].priority, 0x22);
		EXPECT_EQ(r._memList[1].bankNum, 0x0D);
		EXPECT_EQ(r._memList[1].unpackedSize, 3000);
		EXPECT_LT(r._memList[1].storedSize, 3000) << "stored packed";
		EXPECT_EQ(r._memList[0].storedSize, 100) << "too small to pack: stored plainly";
		EXPECT_EQ(r._memList[0].unpackedSize, 100);
		EXPECT_EQ(r._memList[2].bankNum, 0);
		EXPECT_EQ(r._memList[1].dataPtr, nullptr);
	}
}

TEST(ResourceDeathTest, CatalogueFaults) {
	Rig rig;
	// EXPECT_EXIT runs its statement in a child process. The exit does not end the test, and the
	// parent's Resource stays as it was, so the same rig can try one catalogue after another.
	EXPECT_EXIT(rig.res.readEntries(), ::testing::ExitedWithCode(255),
	            "^ERROR: Resource::readEntries\\(\\) unable to open 'memlist.bin' file\n!\n$");

	// Records without the end record.
	std::vector<orvkit::CatalogueRecord> recs(3);
	std::vector<uint8> bytes = orvkit::encodeCatalogue(recs);
	// Cuts off the last record, the end record. Three entries remain, so the reader runs out of
	// data when it wants entry 3.
	bytes.resize(bytes.size() - 20);
	rig.writeRaw("memlist.bin", bytes);
	EXPECT_EXIT(rig.res.readEntries(), ::testing::ExitedWithCode(255), "ends before its end record \\(entry 3\\)");

	// 150 entries before the end record: one more than the table holds.
	recs.assign(150, orvkit::CatalogueRecord());
	rig.writeRaw("memlist.bin", orvkit::encodeCatalogue(recs));
	EXPECT_EXIT(rig.res.readEntries(), ::testing::ExitedWithCode(255),
	            "more than 149 entries \\(_numMemList < \\(sizeof\\(_memList\\)/sizeof\\(_memList\\[0\\]\\)\\)\\)");

	// The largest catalogue that fits: 149 entries take indices 0 to 148 and the end record takes
	// the last place, 149. This read runs in the test process itself, where an error would end the
	// whole program.
	recs.resize(149);
	rig.writeRaw("memlist.bin", orvkit::encodeCatalogue(recs));
	rig.res.readEntries();
	EXPECT_EQ(rig.res._numMemList, 149);
}

TEST(Resource, LoadsByPriorityAndHighestIndexFirstAmongEquals) {
	Rig rig;
	// Entry 3 has the highest priority and goes to offset 0 with 200 bytes. Entries 1 and 2 tie at
	// 5, so 2 comes first at 200 with 400 bytes, then 1 at 600 with 300. Entry 4 ends the run at
	// 900, leaving the free position at 1000.
	rig.open({entry(0, 0, 9, 50), entry(1, 0, 5, 300), entry(2, 0, 5, 400), entry(3, 0, 9, 200), entry(4, 0, 0, 100)});
	Resource &r = rig.res;
	for (int i = 1; i <= 4; ++i) {
		r._memList[i].state = Resource::STATE_REQUESTED;
	}
	r.load();
	EXPECT_EQ(r._memList[3].dataPtr, r._memBlock);
	EXPECT_EQ(r._memList[2].dataPtr, r._memBlock + 200);
	EXPECT_EQ(r._memList[1].dataPtr, r._memBlock + 600);
	EXPECT_EQ(r._memList[4].dataPtr, r._memBlock + 900) << "priority 0 is loaded too";
	EXPECT_EQ(r._scriptFree, r._memBlock + 1000);
	for (int i = 1; i <= 4; ++i) {
		EXPECT_EQ(r._memList[i].state, Resource::STATE_LOADED) << i;
		EXPECT_TRUE(rig.holds(i, r._memList[i].dataPtr)) << i;
	}
	EXPECT_EQ(r._memList[0].state, Resource::STATE_NOT_LOADED);
}

TEST(Resource, UpdateMemListRequestsEntriesOrRecordsAPart) {
	Rig rig;
	rig.open({entry(0, 0, 1, 50), entry(1, 0, 1, 300), entry(2, 0, 1, 200)});
	Resource &r = rig.res;
	r.updateMemList(1);
	EXPECT_EQ(r._memList[1].state, Resource::STATE_LOADED);
	EXPECT_EQ(r._scriptFree, r._memBlock + 300);

	r.updateMemList(1);
	EXPECT_EQ(r._scriptFree, r._memBlock + 300) << "an entry already loaded is left alone";
	// Marked by hand as a probe: if the next call ran a load, this entry would turn to loaded.
	// Index 3 is the end record, one past the last entry.
	r._memList[2].state = Resource::STATE_REQUESTED;
	r.updateMemList(3);
	EXPECT_EQ(r._memList[3].state, Resource::STATE_END_OF_LIST) << "the end record is left alone";
	EXPECT_EQ(r._memList[2].state, Resource::STATE_REQUESTED) << "nothing was loaded";
	EXPECT_EQ(r._requestedPartId, 0);

	r.updateMemList(16003);
	EXPECT_EQ(r._requestedPartId, 16003);
	EXPECT_EQ(r._currentPartId, 0) << "applied only at the next frame";
}

TEST(Resource, EntryThatDoesNotFitIsSkippedAndTheRestLoad) {
	Rig rig;
	rig.open({entry(0, 0, 1, 50), entry(1, 0, 9, 200), entry(2, 0, 1, 100), entry(3, 0, 5, 80)});
	Resource &r = rig.res;
	r._memList[3].bankNum = 0;
	// Leaves 150 bytes. By priority, entry 1 (200 bytes) comes first and does not fit, then entry
	// 3 is refused for its bank 0, then entry 2 (100 bytes) fits. The refused ones take no room,
	// so entry 2 starts exactly where the free position was.
	r._scriptFree = r._scriptEnd - 150;
	r._memList[1].state = r._memList[2].state = r._memList[3].state = Resource::STATE_REQUESTED;
	testsupport::captureStderr();
	r.load();
	const std::string err = testsupport::capturedStderr();
	EXPECT_EQ(err,
	          "WARNING: Resource::load() not enough memory!\nWARNING: Resource::load() ec=0xF00 (me->bankNum == 0)!\n");
	EXPECT_EQ(r._memList[1].state, Resource::STATE_NOT_LOADED);
	EXPECT_EQ(r._memList[3].state, Resource::STATE_NOT_LOADED);
	EXPECT_EQ(r._memList[2].state, Resource::STATE_LOADED);
	EXPECT_EQ(r._memList[2].dataPtr, r._scriptEnd - 150);

	// Asking again once there is room loads it.
	r.releaseAll();
	r.updateMemList(1);
	EXPECT_EQ(r._memList[1].state, Resource::STATE_LOADED);
	EXPECT_TRUE(rig.holds(1, r._memBlock));
}

TEST(Resource, PictureIsHandedToVideoAndNeverLeftLoaded) {
	Rig rig;
	CatalogueEntry pic;
	pic.type = Resource::TYPE_BITMAP;
	pic.packed = true;
	// With every bit set, the page must come out as 0xFF however the conversion orders the
	// picture's bits, so the test does not depend on the layout.
	pic.data.assign(32000, 0xFF);
	rig.open({entry(0, 0, 1, 50), pic});
	Resource &r = rig.res;
	uint8 *page = rig.vr.vid._pages[0];
	for (int pass = 0; pass < 2; ++pass) {
		// Cleared on each pass, so the second pass can only succeed if the picture is read again.
		// That works because its state went back to not loaded.
		memset(page, 0, Video::VID_PAGE_SIZE);
		r.updateMemList(1);
		EXPECT_EQ(r._memList[1].state, Resource::STATE_NOT_LOADED) << pass;
		EXPECT_EQ(r._scriptFree, r._memBlock) << "pictures take no script room";
		EXPECT_EQ(page[0], 0xFF) << pass;
		EXPECT_EQ(page[Video::VID_PAGE_SIZE - 1], 0xFF) << pass;
	}
}

TEST(ResourceDeathTest, EntryLargerThanItsArea) {
	Rig rig;
	CatalogueEntry pic;
	pic.type = Resource::TYPE_BITMAP;
	pic.data.assign(40000, 0);
	rig.open({entry(0, 0, 1, 50), pic});
	EXPECT_EXIT(rig.res.updateMemList(1), ::testing::ExitedWithCode(255),
	            "ERROR: Resource::readBank\\(\\) entry 1 of 40000 bytes does not fit its area of 32768 bytes\n!\n$");
}

TEST(ResourceDeathTest, StreamFaultsEndInTheUnpackError) {
	// Each case rewrites one packed entry's record or bytes.
	enum Fault { CHECK_WORD, STORED_BELOW_12, SIZE_DIFFERS, STORED_BEYOND_ROOM };
	const char *names[] = {"check word", "stored below 12", "size differs", "stored beyond room"};
	for (int fault = CHECK_WORD; fault <= STORED_BEYOND_ROOM; ++fault) {
		Rig rig;
		std::vector<CatalogueEntry> e = {entry(0, 0, 1, 50), entry(1, 0, 1, 50), entry(2, 0, 1, 4000)};
		std::vector<orvkit::WrittenEntry> written;
		std::string err;
		// This form also hands back the records as written, with their bank offsets and stored
		// sizes. Each case can then damage one field and encode the catalogue anew.
		ASSERT_TRUE(orvkit::writeGameDirectory(rig.dir.path, e, written, err)) << err;
		std::vector<orvkit::CatalogueRecord> recs;
		for (const auto &w : written) {
			recs.push_back(w.record);
		}
		orvkit::CatalogueRecord &rec = recs[2];
		ASSERT_TRUE(rec.isPacked());
		std::vector<uint8> bank;
		ASSERT_TRUE(orvkit::readFileBytes(rig.dir.path + "/bank01", bank, err));
		switch (fault) {
			case CHECK_WORD:
				// A packed stream is read from its end: the last four bytes are the unpacked size,
				// the four before them the check word. One flipped bit there makes the XOR over
				// the words come out wrong.
				bank[rec.bankOffset + rec.storedSize - 8] ^= 0x10;
				break;
			case STORED_BELOW_12:
				// Moves the start along with the size, so the record still ends where the stream
				// does. Only the check word and the size word remain, fewer than the 12 bytes that
				// the three closing words need.
				rec.bankOffset += rec.storedSize - 8;
				rec.storedSize = 8;
				break;
			case SIZE_DIFFERS:
				// The catalogue now says 4001 bytes while the stream's own last word still says
				// 4000.
				rec.unpackedSize += 1;
				break;
			case STORED_BEYOND_ROOM:
				// The unpacked size drops to four bytes below the stored size, so the stored bytes
				// are longer than the room the entry is given.
				rec.unpackedSize = rec.storedSize - 4;
				break;
		}
		rig.writeRaw("bank01", bank);
		rig.writeRaw("memlist.bin", orvkit::encodeCatalogue(recs));
		rig.res.readEntries();
		EXPECT_EXIT(rig.res.updateMemList(2), ::testing::ExitedWithCode(255),
		            "ERROR: Resource::readBank\\(\\) unable to unpack entry 2\n!\n$")
		    << names[fault];
	}
}

TEST(Resource, PartSetupLoadsThePartEntriesFromTheBlockStart) {
	Rig rig;
	rig.open(gameEntries(128));
	Resource &r = rig.res;
	// The four entries load as 28, 27, 26, 17, at offsets 0, 628, 1255 and 1881, and end at 2498.
	// The mark is then set to the free position, so that later releases of transient entries
	// rewind to just above the part.
	r.setupPtrs(16002);
	EXPECT_EQ(r._currentPartId, 16002);
	EXPECT_TRUE(rig.holds(26, r._partPalettes));
	EXPECT_TRUE(rig.holds(27, r._partBytecode));
	EXPECT_TRUE(rig.holds(28, r._partShapes));
	EXPECT_TRUE(rig.holds(17, r._partShapes2));
	EXPECT_EQ(r._partPalettesSize, 626u);
	EXPECT_EQ(r._partBytecodeSize, 627u);
	EXPECT_EQ(r._partShapesSize, 628u);
	EXPECT_EQ(r._partShapes2Size, 617u);
	// Equal priorities: the highest index first, at the block start.
	EXPECT_EQ(r._partShapes, r._memBlock);
	EXPECT_EQ(r._scriptFree, r._memBlock + 626 + 627 + 628 + 617);
	EXPECT_EQ(r._scriptMark, r._scriptFree);

	// A part without second shapes keeps the previous pointer.
	uint8 *shapes2 = r._partShapes2;
	r.setupPtrs(16000);
	EXPECT_EQ(r._partShapes2, shapes2);
	EXPECT_EQ(r._partShapes2Size, 617u);
	EXPECT_EQ(r._memList[17].state, Resource::STATE_NOT_LOADED);
	EXPECT_TRUE(rig.holds(21, r._partBytecode));
	EXPECT_EQ(r._partShapes, r._memBlock);
}

TEST(Resource, SetupOfTheCurrentPartOnlyMovesTheMark) {
	Rig rig;
	std::vector<CatalogueEntry> e = gameEntries(128);
	// Type 6 makes entry 50 one that a transient release keeps, in contrast to entry 60, which
	// stays a sample. Both have 64 bytes.
	e[50].type = 6;
	rig.open(e);
	Resource &r = rig.res;
	r.setupPtrs(16001);
	uint8 *const mark = r._scriptMark;
	r.updateMemList(60);
	r.updateMemList(50);
	ASSERT_EQ(r._memList[60].dataPtr, mark);
	ASSERT_EQ(r._memList[50].dataPtr, mark + 64);

	// Transient release: the sample goes, the type-6 entry stays although the
	// free position is rewound below it.
	r.releaseTransient();
	EXPECT_EQ(r._memList[60].state, Resource::STATE_NOT_LOADED);
	EXPECT_EQ(r._memList[50].state, Resource::STATE_LOADED);
	EXPECT_EQ(r._memList[24].state, Resource::STATE_LOADED);
	EXPECT_EQ(r._scriptFree, mark);

	// Entry 60 takes the 64 bytes at the old mark again. Setting up the same part then moves the
	// mark past them, so the next release drops the entry but rewinds only to mark + 64.
	r.updateMemList(60);
	uint8 *const bytecode = r._partBytecode;
	r.setupPtrs(16001);
	EXPECT_EQ(r._partBytecode, bytecode) << "nothing reloaded";
	EXPECT_EQ(r._scriptMark, mark + 64);
	EXPECT_EQ(r._scriptMark, r._scriptFree);
	r.releaseTransient();
	EXPECT_EQ(r._memList[60].state, Resource::STATE_NOT_LOADED) << "its entry is dropped";
	EXPECT_EQ(r._scriptFree, mark + 64) << "but its room is not reclaimed";
}

TEST(Resource, PartsSharingEntriesReloadThem) {
	Rig rig;
	rig.open(gameEntries(128));
	Resource &r = rig.res;
	r.setupPtrs(16008);
	// Wipes the bytes but leaves the entries' states as loaded. The contents checked below can
	// only be right if the second setup reads the shared entries again instead of trusting those
	// states.
	memset(r._memBlock, 0, r._scriptFree - r._memBlock);
	r.setupPtrs(16009);
	EXPECT_EQ(r._currentPartId, 16009);
	EXPECT_TRUE(rig.holds(126, r._partBytecode));
	EXPECT_TRUE(rig.holds(125, r._partPalettes));
}

TEST(ResourceDeathTest, PartFaults) {
	{
		Rig rig;
		rig.open(gameEntries(128));
		// The table has ten parts, 16000 to 16009. These two ids are the nearest ones outside it,
		// and the message shows them in hex: 16010 is 0x3E8A, 15999 is 0x3E7F.
		EXPECT_EXIT(rig.res.setupPtrs(16010), ::testing::ExitedWithCode(255),
		            "^ERROR: Resource::setupPtrs\\(\\) ec=0x3E8A invalid ptrId!\n$");
		EXPECT_EXIT(rig.res.setupPtrs(15999), ::testing::ExitedWithCode(255),
		            "^ERROR: Resource::setupPtrs\\(\\) ec=0x3E7F invalid ptrId!\n$");
	}
	{
		// The bytecode entry cannot be loaded: no stale or null bytecode.
		Rig rig;
		std::vector<CatalogueEntry> e = gameEntries(128);
		e[21].bank = 0;
		rig.open(e);
		// The pattern has no leading ^, which leaves room for output before the error, such as
		// load()'s warning about bank 0.
		EXPECT_EXIT(rig.res.setupPtrs(16000), ::testing::ExitedWithCode(255),
		            "ERROR: Resource::setupPtrs\\(\\) ec=0x3E80 entry 21 of the part is not loaded!\n$");
	}
	{
		Rig rig;
		// With 44 entries the highest index is 43. That is enough for part 16007, which is set up
		// in the test process, while part 16008 needs entry 125.
		rig.open(gameEntries(44));
		rig.res.setupPtrs(16007);
		EXPECT_EXIT(rig.res.setupPtrs(16008), ::testing::ExitedWithCode(255),
		            "^ERROR: Resource::setupPtrs\\(\\) ec=0x3E88 entry 125 is not in the catalogue!\n$");
	}
}

TEST(Resource, LoadedListNamesTheRunAndRestoresIt) {
	Rig rig;
	rig.open({entry(0, 0, 1, 50), entry(1, 0, 9, 300), entry(2, 0, 1, 100), entry(3, 0, 5, 0), entry(4, 0, 3, 200),
	          entry(5, 0, 1, 40)});
	Resource &r = rig.res;
	// Entry 1 goes to offset 0, the empty entry 3 to 300, and entry 4 to 300 as well, since entry
	// 3 takes no room. Entry 2 is loaded afterwards and lands at 500 in spite of its index, so the
	// list shows memory order and not index order.
	r._memList[1].state = r._memList[3].state = r._memList[4].state = Resource::STATE_REQUESTED;
	r.load();
	r.updateMemList(2);
	uint8 list[64];
	r.buildLoadedList(list);
	uint8 want[64] = {1, 4, 2};
	EXPECT_EQ(memcmp(list, want, 64), 0) << "memory order, the empty entry left out, 61 zeros";

	// Restore over a block holding other data and another loaded entry.
	memset(r._memBlock, 0xCC, 1000);
	// Sets up a state that disagrees with the list: entry 2 counts as not loaded, and entry 5
	// claims offset 300, where entry 4 is to return. The restore has to correct both.
	r._memList[2].state = Resource::STATE_NOT_LOADED;
	r._memList[5].state = Resource::STATE_LOADED;
	r._memList[5].dataPtr = r._memBlock + 300;
	r.restoreLoadedList(list);
	EXPECT_TRUE(rig.holds(1, r._memBlock));
	EXPECT_TRUE(rig.holds(4, r._memBlock + 300));
	EXPECT_TRUE(rig.holds(2, r._memBlock + 500));
	EXPECT_EQ(r._memList[2].state, Resource::STATE_LOADED);
	EXPECT_EQ(r._memList[2].dataPtr, r._memBlock + 500);
	EXPECT_EQ(r._memList[5].state, Resource::STATE_NOT_LOADED) << "its room now holds restored data";
}

TEST(Resource, LoadedListStopsBeforeEntryZero) {
	Rig rig;
	// The priorities place entry 0 in memory between 1 and 2. A zero byte also ends the list, so
	// index 0 cannot be written into it, and entry 2 behind it is left out too.
	rig.open({entry(0, 0, 5, 50), entry(1, 0, 9, 300), entry(2, 0, 1, 100)});
	Resource &r = rig.res;
	r._memList[0].state = r._memList[1].state = r._memList[2].state = Resource::STATE_REQUESTED;
	r.load();
	uint8 list[64];
	testsupport::captureStderr();
	r.buildLoadedList(list);
	EXPECT_NE(testsupport::capturedStderr().find("entry 0 ends the list"), std::string::npos);
	EXPECT_EQ(list[0], 1);
	EXPECT_EQ(list[1], 0);
}

TEST(ResourceDeathTest, LoadedListFaults) {
	Rig rig;
	std::vector<CatalogueEntry> e;
	for (int i = 0; i < 70; ++i) {
		e.push_back(entry(i, 0, 1, 4, false));
	}
	rig.open(e);
	Resource &r = rig.res;
	// Entry 3 is valid; 70 is one past the last index, 69, where the end record sits.
	uint8 list[64] = {3, 70};
	EXPECT_EXIT(r.restoreLoadedList(list), ::testing::ExitedWithCode(255),
	            "^ERROR: Resource::restoreLoadedList\\(\\) entry 70 is not in the catalogue!\n$");

	// A damaged list whose run would leave the script area.
	Rig big;
	big.open({entry(0, 0, 1, 50), entry(1, 0, 1, 65000, false)});
	// Each index is valid by itself, so only the running total can show the fault: ten times 65000
	// bytes is 650000.
	uint8 repeated[64] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
	EXPECT_EXIT(big.res.restoreLoadedList(repeated), ::testing::ExitedWithCode(255),
	            "^ERROR: Resource::restoreLoadedList\\(\\) entry 1 does not fit the script area!\n$");
}

TEST(Resource, LoadedListKeepsTheFirst64OfALongerRun) {
	Rig rig;
	std::vector<CatalogueEntry> e;
	for (int i = 0; i < 70; ++i) {
		// Priorities fall as the index rises, from 99 for entry 1 to 31 for entry 69, so memory
		// order equals index order. Of the 69 loaded entries the list takes 1 to 64, and 65 to 69
		// are dropped with a warning.
		e.push_back(entry(i, 0, (uint8)(100 - i), 4, false));
	}
	rig.open(e);
	Resource &r = rig.res;
	for (int i = 1; i < 70; ++i) {
		r._memList[i].state = Resource::STATE_REQUESTED;
	}
	r.load();
	uint8 list[64];
	testsupport::captureStderr();
	r.buildLoadedList(list);
	EXPECT_NE(testsupport::capturedStderr().find("(p < loadedList + 64)"), std::string::npos);
	for (int i = 0; i < 64; ++i) {
		EXPECT_EQ(list[i], i + 1) << i;
	}
}

// A catalogue that is a FIFO is refused at once, not waited on.
TEST(Resource, FifoAsCatalogueIsRefused) {
	Rig rig;
	ASSERT_EQ(0, mkfifo((rig.dir.path + "/memlist.bin").c_str(), 0600));
	// Opening a FIFO for reading normally blocks until a writer comes, so the call runs in a child
	// with a time limit. Should readEntries() return instead of exiting, the status would be 0 and
	// not 255.
	const ChildResult r = runInChild([&] {
		rig.res.readEntries();
		return 0;
	});
	ASSERT_FALSE(r.timedOut);
	EXPECT_EQ(255, r.status);
	EXPECT_NE(std::string::npos, r.err.find("/memlist.bin' is not a regular file")) << r.err;
	EXPECT_NE(std::string::npos, r.err.find("ERROR: Resource::readEntries() unable to open 'memlist.bin' file"))
	    << r.err;
}

// SPDX-License-Identifier: MIT
#include "build.h"
#include "child_process.h"
#include "commands.h"
#include "compilers.h"
#include "debug_info.h"
#include "gamedir.h"
#include "manifest.h"
#include "resources_fixture.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <map>
#include <unistd.h>

using namespace orvkit;

// Drives the manifest parser, the game build, the catalogue and bank files and the debug
// information with small inputs, and checks results and exact fault messages. Build tests share
// one path: sources and a manifest go into one temporary directory, buildGame writes into another,
// and the output is read back through the reading functions or compared as files. writePartSources
// and kPart16000 belong together, since the manifest lines name the files the helper writes, so
// the helper must run first. Operations that could block on a FIFO or exhaust memory run in a
// child process, so a failure there shows as a timeout or an exit status.
TEST(Manifest, ParsesEntriesAndOptions) {
	const std::string text = "# a comment line\n"
	                         "\n"
	                         "20 pal_intro palette 0x10 1 palette art/intro.pal packed   # trailing comment\n"
	                         "3  snd_step  sample  1    2 sample  step.wav      plain loop_start=10 loop_len=0\n"
	                         "7  blob      200     255  0 raw     -             plain\n";
	std::vector<ManifestEntry> m;
	std::string err;
	ASSERT_TRUE(parseManifest(text, "/games/demo", "demo.txt", m, err)) << err;
	ASSERT_EQ(m.size(), 3u);
	EXPECT_EQ(m[0].index, 20u);
	EXPECT_EQ(m[0].line, 3);
	EXPECT_EQ(m[0].name, "pal_intro");
	EXPECT_EQ(m[0].type, 3);
	EXPECT_EQ(m[0].priority, 0x10);
	EXPECT_EQ(m[0].bank, 1);
	EXPECT_EQ(m[0].format, "palette");
	EXPECT_EQ(m[0].source, "/games/demo/art/intro.pal");
	EXPECT_TRUE(m[0].packed);
	EXPECT_EQ(m[1].type, 0);
	EXPECT_FALSE(m[1].packed);
	EXPECT_EQ(m[1].options.at("loop_start"), "10");
	EXPECT_EQ(m[1].options.at("loop_len"), "0");
	EXPECT_EQ(m[2].type, 200);
	EXPECT_EQ(m[2].priority, 255);
	EXPECT_EQ(m[2].bank, 0);
	EXPECT_EQ(m[2].source, "");
}

TEST(Manifest, FaultsNameTheLine) {
	struct Case {
		const char *line;
		const char *message;
	};
	// The first case also reuses index 1, yet the field count is what gets reported, so that check
	// comes before the duplicate check. Index 149 is the first one out of range, as indexes run
	// from 0 to 148. "sub/memlist.bin" is refused although it lies in a subdirectory, because a
	// copied file takes only the last part of its path as its name.
	const Case cases[] = {
	    {"1 a sample 0 1 raw x", "m.txt:2: expected INDEX NAME TYPE PRIORITY BANK FORMAT SOURCE STORAGE, got 7 fields"},
	    {"149 a sample 0 1 raw x plain", "m.txt:2: index '149' is not a number from 0 to 148"},
	    {"1 b sample 0 1 raw x plain", "m.txt:2: index 1 given twice"},
	    {"2 first sample 0 1 raw x plain", "m.txt:2: name 'first' given twice"},
	    {"2 9lives sample 0 1 raw x plain",
	     "m.txt:2: name '9lives' must be letters, digits and _, not starting with a digit"},
	    {"2 a sound 0 1 raw x plain", "m.txt:2: unknown type 'sound'"},
	    {"2 a 256 0 1 raw x plain", "m.txt:2: unknown type '256'"},
	    {"2 a sample 300 1 raw x plain", "m.txt:2: priority '300' is not a number from 0 to 255"},
	    {"2 a sample 0 0x1G raw x plain", "m.txt:2: bank '0x1G' is not a number from 0 to 255"},
	    {"2 a sample +1 1 raw x plain", "m.txt:2: priority '+1' is not a number from 0 to 255"},
	    {"2 a sample 0 1 wav x plain", "m.txt:2: unknown format 'wav'"},
	    {"2 a sample 0 1 raw x zipped", "m.txt:2: storage 'zipped' must be packed or plain"},
	    {"2 a sample 0 1 raw x plain loop", "m.txt:2: option 'loop' is not key=value"},
	    {"2 a sample 0 1 raw x plain k=1 k=2", "m.txt:2: option 'k' given twice"},
	    {"file", "m.txt:2: expected file SOURCE, got 1 fields"},
	    {"file sub/memlist.bin", "m.txt:2: file 'sub/memlist.bin' would overwrite the catalogue or a bank file"},
	    {"file bank01", "m.txt:2: file 'bank01' would overwrite the catalogue or a bank file"},
	};
	// The entry list and the error text are new for every case, so no case can pass on what an
	// earlier one left behind.
	for (const Case &c : cases) {
		std::vector<ManifestEntry> m;
		std::string err;
		EXPECT_FALSE(
		    parseManifest(std::string("1 first sample 0 1 raw x plain\n") + c.line + "\n", ".", "m.txt", m, err))
		    << c.line;
		EXPECT_EQ(err, c.message);
	}
}

// Builds a manifest whose entries are out of index order and leave indexes unused, then reads the
// catalogue and the data back. It covers a packed entry, a plain one, and one that asks for
// packing but ends up plain.
TEST(Build, WritesTheGameDirectoryWithGapsAndFallbacks) {
	TempDir src, out;
	std::string err;
	std::vector<uint8_t> text;
	// The repeating lines give the packer something to shorten. The text comes to 400 * 24 bytes
	// plus 90 for the two-digit numbers, 9690 bytes, well under the 65535 an entry may hold.
	for (int i = 0; i < 400; ++i) {
		const std::string line = "line " + std::to_string(i % 13) + " of the demo text\n";
		text.insert(text.end(), line.begin(), line.end());
	}
	ASSERT_TRUE(writeFileBytes(src.path + "/text.txt", text, err));
	ASSERT_TRUE(writeFileBytes(src.path + "/tiny.bin", {1, 2, 3}, err));
	// Entry 2 comes before entry 1 here on purpose: both are in bank 1, and the offset check below
	// shows that the bank is laid out by index and not by manifest order.
	const std::string manifest = "5 txt 7 3 2 raw text.txt packed\n"
	                             "file text.txt\n"
	                             "2 tiny sample 9 1 raw tiny.bin packed\n"
	                             "1 plainer sample 0 1 raw text.txt plain\n";
	ASSERT_TRUE(
	    writeFileBytes(src.path + "/manifest.txt", std::vector<uint8_t>(manifest.begin(), manifest.end()), err));
	std::vector<std::string> notes;
	BuildOptions catalogueOnly;
	// This manifest has none of the entries a startable game needs at indexes 20 to 22, so with
	// the check left on the build would be refused.
	catalogueOnly.checkGameParts = false;
	ASSERT_TRUE(buildGame(src.path + "/manifest.txt", out.path + "/game", notes, err, catalogueOnly)) << err;
	// Three bytes gain nothing from packing, so entry 2 falls back to plain storage. That is not
	// an error, and it is reported by the single note.
	ASSERT_EQ(notes.size(), 1u);
	// rfind with position 0 can only match at the start, so a result of 0 means "begins with". The
	// reason that follows the colon is left open.
	EXPECT_EQ(notes[0].rfind("note: entry 2 (tiny) stored plainly: ", 0), 0u) << notes[0];

	std::vector<CatalogueRecord> recs;
	ASSERT_TRUE(readCatalogue(out.path + "/game", recs, err)) << err;
	ASSERT_EQ(recs.size(), 6u) << "up to the highest index";
	// Indexes 0, 3 and 4 are not in the manifest but still take a record, because a record's
	// position in the catalogue is its index. Bank 0 and size 0 mark them as empty.
	for (int gap : {0, 3, 4}) {
		EXPECT_EQ(recs[gap].bank, 0) << gap;
		EXPECT_EQ(recs[gap].unpackedSize, 0) << gap;
	}
	EXPECT_EQ(recs[5].type, 7);
	EXPECT_EQ(recs[5].priority, 3);
	EXPECT_EQ(recs[5].bank, 2);
	EXPECT_TRUE(recs[5].isPacked());
	EXPECT_FALSE(recs[1].isPacked());
	EXPECT_FALSE(recs[2].isPacked());
	// Entry 1 is stored plain at the start of bank 1 and takes the whole text, so entry 2 starts
	// at 9690.
	EXPECT_EQ(recs[2].bankOffset, (uint32_t)text.size()) << "entries of bank 1 in index order";
	// Entry 1 is plain and entry 5 is packed, so this shows that both storage forms give back the
	// same source bytes.
	for (int i : {1, 5}) {
		std::vector<uint8_t> data;
		ASSERT_TRUE(readEntryData(out.path + "/game", recs[i], data, err)) << err;
		EXPECT_TRUE(data == text) << i;
	}
	std::vector<uint8_t> copied;
	ASSERT_TRUE(readFileBytes(out.path + "/game/text.txt", copied, err)) << "a file line copies its source";
	EXPECT_TRUE(copied == text);
}

// Here the manifests parse, and the fault is found when a source is read. The messages therefore
// name the entry and its manifest line, or begin with "file " for a file line.
TEST(Build, FaultsNameTheEntry) {
	TempDir src, out;
	std::string err;
	struct Case {
		const char *manifest;
		const char *message;
	};
	// The cases cover a source that does not exist, one that is a directory, a missing source of a
	// converted format, one too long for the 16-bit size fields, and a missing source on a file
	// line. In the last case the entry before it is good, so only the file line can fail.
	const Case cases[] = {
	    {"4 gone sample 0 1 raw missing.bin plain\n", "entry 4 (gone, line 1): cannot open '"},
	    {"4 dir sample 0 1 raw subdir plain\n", "entry 4 (dir, line 1): '"},
	    {"4 pal palette 0 1 palette missing.pal plain\n", "entry 4 (pal, line 1): "},
	    {"1 a sample 0 1 raw big.bin plain\n", "entry 1 (a, line 1): holds 70000 bytes, more than 65535"},
	    {"1 a sample 0 1 raw small.bin plain\nfile missing.txt\n", "file "},
	};
	ASSERT_TRUE(writeFileBytes(src.path + "/big.bin", std::vector<uint8_t>(70000, 0), err));
	ASSERT_TRUE(writeFileBytes(src.path + "/small.bin", std::vector<uint8_t>(16, 1), err));
	std::filesystem::create_directory(src.path + "/subdir");
	for (const Case &c : cases) {
		const std::string m(c.manifest);
		ASSERT_TRUE(writeFileBytes(src.path + "/m.txt", std::vector<uint8_t>(m.begin(), m.end()), err));
		std::vector<std::string> notes;
		BuildOptions catalogueOnly;
		catalogueOnly.checkGameParts = false;
		EXPECT_FALSE(buildGame(src.path + "/m.txt", out.path, notes, err, catalogueOnly)) << c.manifest;
		// Only the start of the message is compared, as what follows can hold the path of the
		// temporary directory.
		EXPECT_EQ(err.rfind(c.message, 0), 0u) << err;
	}
}

// Fixes the byte layout of a record, so a change that encodes and decodes consistently but differs
// on disk still fails. The values have different bytes in each half, which would expose a swapped
// byte order.
TEST(GameDirectory, CatalogueRecordsRoundTrip) {
	std::vector<CatalogueRecord> recs(2);
	recs[0].type = 4;
	recs[0].priority = 0x80;
	recs[0].bank = 0x0D;
	recs[0].bankOffset = 0x12345678;
	recs[0].storedSize = 0x1234;
	recs[0].unpackedSize = 0xFEDC;
	const std::vector<uint8_t> bytes = encodeCatalogue(recs);
	// Two records and the end record at 20 bytes each make 60.
	ASSERT_EQ(bytes.size(), 60u);
	const std::vector<uint8_t> first(bytes.begin(), bytes.begin() + 20);
	// Multi-byte numbers are stored high byte first: type in byte 1, priority in 6, bank in 7,
	// offset in 8 to 11, stored size in 14 and 15, unpacked size in 18 and 19. The bytes between
	// them are zero here.
	EXPECT_EQ(first, std::vector<uint8_t>(
	                     {0, 4, 0, 0, 0, 0, 0x80, 0x0D, 0x12, 0x34, 0x56, 0x78, 0, 0, 0x12, 0x34, 0, 0, 0xFE, 0xDC}));
	EXPECT_EQ(bytes[40], 0xFF) << "the end record";
	std::vector<CatalogueRecord> back;
	std::string err;
	ASSERT_TRUE(decodeCatalogue(bytes, back, err)) << err;
	ASSERT_EQ(back.size(), 2u);
	EXPECT_EQ(back[0].bankOffset, 0x12345678u);
	EXPECT_EQ(back[0].unpackedSize, 0xFEDC);
	const testsupport::TempDir dir("orv-build");
	ASSERT_TRUE(dir.ok());
	// 150 is one more than the limit, which matches the highest index of 148 that the manifest
	// parser accepts.
	EXPECT_FALSE(writeGameDirectory(dir.path, std::vector<CatalogueEntry>(150), err));
	EXPECT_EQ(err, "a catalogue holds at most 149 entries, 150 given");
}

namespace {

// The smallest sources of a game part: a palette, one shape and a script
// that shows it.
void writePartSources(const std::string &dir) {
	// The function returns void because gtest's ASSERT macros need that. A failed ASSERT ends only
	// this helper, and the calling test then goes on.
	std::string err;
	const std::string pal = "palette 0\n #000 #111 #222 #333 #444 #555 #666 #777 #888 #999 #AAA #BBB #CCC #DDD #EEE "
	                        "#FFF\n";
	const std::string shp = "polygon dot 3\n 0,0 4,0 4,4 0,4\nend\n";
	const std::string code = "start:\n display 1\n yield\n jmp start\n";
	const std::string texts = "0x001 HELLO\n";
	ASSERT_TRUE(writeFileBytes(dir + "/p.pal", std::vector<uint8_t>(pal.begin(), pal.end()), err));
	ASSERT_TRUE(writeFileBytes(dir + "/s.shp", std::vector<uint8_t>(shp.begin(), shp.end()), err));
	ASSERT_TRUE(writeFileBytes(dir + "/c.asm", std::vector<uint8_t>(code.begin(), code.end()), err));
	ASSERT_TRUE(writeFileBytes(dir + "/texts.txt", std::vector<uint8_t>(texts.begin(), texts.end()), err));
	const std::string bad = "0x001 HELLO\n0x00Z BAD ID\n";
	std::filesystem::create_directory(dir + "/bad");
	ASSERT_TRUE(writeFileBytes(dir + "/bad/texts.txt", std::vector<uint8_t>(bad.begin(), bad.end()), err));
}

const char kPart16000[] = "20 pal palette 0 1 palette p.pal packed\n"
                          "22 shp shapes 0 1 shapes s.shp packed\n"
                          "21 code bytecode 0 1 asm c.asm packed\n";

} // namespace

// A game that cannot start, or whose sources break a rule the interpreter
// relies on, is refused at build time with a message naming what is wrong,
// and nothing is written.
TEST(Build, RefusesGamesThatCannotStart) {
	TempDir src, out;
	writePartSources(src.path);
	struct Case {
		std::string manifest;
		const char *message; // "" for a game that builds
	};
	const std::string p = kPart16000;
	// An empty manifest is refused, so part 16000 is required in every checked build. Other parts
	// are required only once begun: index 23 alone makes part 16001 need index 24, and indexes 26
	// to 28 make part 16002 need its second shapes at 17. A type that does not fit its format is
	// reported with "m.txt:1:" even though indexes 21 and 22 are absent too, so that check comes
	// before the one for missing entries.
	const Case cases[] = {
	    {p, ""},
	    {p + "file texts.txt\n", ""},
	    {"", "m.txt: game part 16000 needs its palettes at index 20"},
	    {"20 pal palette 0 1 palette p.pal packed\n22 shp shapes 0 1 shapes s.shp packed\n",
	     "m.txt: game part 16000 needs its bytecode at index 21"},
	    {"20 pal palette 0 1 palette p.pal packed\n21 code bytecode 0 1 asm c.asm packed\n",
	     "m.txt: game part 16000 needs its shapes at index 22"},
	    {"20 pal palette 0 1 palette p.pal packed\n22 shp shapes 0 1 shapes s.shp packed\n21 code 7 0 1 raw c.asm "
	     "packed\n",
	     "m.txt: line 3: entry 21 (code) is the bytecode of game part 16000 and must be of type bytecode"},
	    {"20 pal palette 0 0 palette p.pal packed\n22 shp shapes 0 1 shapes s.shp packed\n21 code bytecode 0 1 asm "
	     "c.asm packed\n",
	     "m.txt: line 1: entry 20 (pal) is the palettes of game part 16000 and must be stored in a bank"},
	    {p + "23 pal1 palette 0 1 palette p.pal packed\n", "m.txt: game part 16001 needs its bytecode at index 24"},
	    {p + "26 pal2 palette 0 1 palette p.pal packed\n27 code2 bytecode 0 1 asm c.asm packed\n28 shp2 shapes 0 1 "
	         "shapes s.shp packed\n",
	     "m.txt: game part 16002 needs its second shapes at index 17"},
	    {"20 pal shapes 0 1 palette p.pal packed\n",
	     "m.txt:1: format 'palette' makes a palette entry, but the type is 'shapes'"},
	    {p + "30 x palette 0 1 shapes s.shp packed\n",
	     "m.txt:4: format 'shapes' makes a shapes entry, but the type is 'palette'"},
	    {p + "file bad/texts.txt\n", "bad/texts.txt:2: expected a text id 0..0xFFFE"},
	};
	for (const Case &c : cases) {
		std::string err;
		ASSERT_TRUE(
		    writeFileBytes(src.path + "/m.txt", std::vector<uint8_t>(c.manifest.begin(), c.manifest.end()), err));
		std::vector<std::string> notes;
		const std::string game = out.path + "/game";
		// Without this the game built by the first two cases would still be there, and the check
		// that a refused build writes nothing would fail for the wrong reason.
		std::filesystem::remove_all(game);
		const bool built = buildGame(src.path + "/m.txt", game, notes, err);
		// An empty message stands for success, so the build result must equal "no message
		// expected".
		EXPECT_EQ(built, *c.message == 0) << c.manifest << err;
		if (*c.message) {
			// The message may stand anywhere in the error, because some messages have the
			// temporary directory's path before them.
			const size_t at = err.find(c.message);
			EXPECT_NE(at, std::string::npos) << "got: " << err << "\nwanted: " << c.message;
			EXPECT_FALSE(std::filesystem::exists(game)) << "a refused build writes nothing: " << c.manifest;
		}
	}
	// Staging directories are made beside the game directory, so they would show up in out.path.
	// The last case is refused and the loop removed the game before it, which leaves a count of
	// exactly 0.
	EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out.path), std::filesystem::directory_iterator()), 0)
	    << "no staging directory is left behind";
}

// A rebuild into an existing game directory replaces the build's own files
// (no stale bank file stays) and keeps files of other kinds; a failed rebuild
// leaves the directory as it was.
TEST(Build, RebuildReplacesItsOwnFilesOnly) {
	TempDir src, out;
	writePartSources(src.path);
	std::string err;
	const std::string game = out.path + "/game";
	// The extra sample goes into bank 2, so this first build makes a bank02 that the second build,
	// with bank 1 only, has no use for.
	const std::string two = std::string(kPart16000) + "1 snd sample 0 2 raw p.pal plain\n";
	ASSERT_TRUE(writeFileBytes(src.path + "/m.txt", std::vector<uint8_t>(two.begin(), two.end()), err));
	std::vector<std::string> notes;
	ASSERT_TRUE(buildGame(src.path + "/m.txt", game, notes, err)) << err;
	ASSERT_TRUE(std::filesystem::exists(game + "/bank02"));
	ASSERT_TRUE(writeFileBytes(game + "/orv.s00", {1, 2, 3}, err));
	ASSERT_TRUE(writeFileBytes(game + "/BANK0A", {1}, err)); // an earlier build's, in upper case

	const std::string one = kPart16000;
	ASSERT_TRUE(writeFileBytes(src.path + "/m.txt", std::vector<uint8_t>(one.begin(), one.end()), err));
	ASSERT_TRUE(buildGame(src.path + "/m.txt", game, notes, err)) << err;
	EXPECT_TRUE(std::filesystem::exists(game + "/bank01"));
	EXPECT_FALSE(std::filesystem::exists(game + "/bank02")) << "the stale bank file is gone";
	// The build recognises its own bank files whatever the case of their names, so this one counts
	// as stale as well.
	EXPECT_FALSE(std::filesystem::exists(game + "/BANK0A"));
	EXPECT_TRUE(std::filesystem::exists(game + "/orv.s00")) << "a state file is not the build's";

	std::vector<uint8_t> before;
	ASSERT_TRUE(readFileBytes(game + "/memlist.bin", before, err));
	// The added entry parses and its source is missing, so the build fails only after the manifest
	// has been accepted.
	const std::string broken = one + "5 gone sample 0 1 raw missing.bin plain\n";
	ASSERT_TRUE(writeFileBytes(src.path + "/m.txt", std::vector<uint8_t>(broken.begin(), broken.end()), err));
	EXPECT_FALSE(buildGame(src.path + "/m.txt", game, notes, err));
	std::vector<uint8_t> after;
	ASSERT_TRUE(readFileBytes(game + "/memlist.bin", after, err));
	EXPECT_TRUE(before == after) << "a failed rebuild leaves the game as it was";
	EXPECT_TRUE(std::filesystem::exists(game + "/bank01"));
}

namespace {

std::vector<uint8_t> bytesOf(const std::string &s) {
	return std::vector<uint8_t>(s.begin(), s.end());
}

// Every file of a game directory with its bytes, by name.
std::map<std::string, std::vector<uint8_t>> filesOf(const std::string &dir) {
	std::map<std::string, std::vector<uint8_t>> files;
	// Directories are left out, so two results can be equal although a subdirectory was added
	// between the calls. The test with a directory named bank02 relies on this.
	for (const auto &e : std::filesystem::directory_iterator(dir)) {
		std::string err;
		if (e.is_regular_file()) {
			// The subscript adds the name before the read takes place, so a file that cannot be
			// read still appears in the map and makes a comparison notice it.
			readFileBytes(e.path().string(), files[e.path().filename().string()], err);
		}
	}
	return files;
}

// A process id that is not running: a child that has ended and been reaped.
long deadPid() {
	const pid_t pid = fork();
	if (pid == 0) {
		// _exit ends the child without running exit handlers or flushing stdio buffers copied from
		// the parent, which could print the test output twice.
		_exit(0);
	}
	int status = 0;
	// Until it is waited for, an ended child remains as a zombie and its process id still exists.
	// Reaping it is what makes the id count as not running.
	waitpid(pid, &status, 0);
	return (long)pid;
}

} // namespace

// A rebuild that cannot finish (the new bank02 meets a directory of that
// name) fails before the old game is touched: its catalogue and banks stay.
TEST(Build, AReplacementThatCannotFinishLeavesTheOldGameWhole) {
	TempDir src, out;
	writePartSources(src.path);
	std::string err;
	const std::string game = out.path + "/game";
	ASSERT_TRUE(writeFileBytes(src.path + "/m.txt", bytesOf(kPart16000), err));
	std::vector<std::string> notes;
	ASSERT_TRUE(buildGame(src.path + "/m.txt", game, notes, err)) << err;
	// Taken before the directory named bank02 is made. filesOf skips directories, so the later
	// comparison looks only at the files of the first build.
	const auto before = filesOf(game);
	ASSERT_TRUE(std::filesystem::create_directory(game + "/bank02"));
	const std::string two = std::string(kPart16000) + "1 snd sample 0 2 raw p.pal plain\n";
	ASSERT_TRUE(writeFileBytes(src.path + "/m.txt", bytesOf(two), err));
	EXPECT_FALSE(buildGame(src.path + "/m.txt", game, notes, err));
	// The message must name both sides of the clash: the thing found in the game directory and the
	// file the build wants to put there.
	EXPECT_NE(err.find("/bank02' is not a file of an earlier build, and the build makes 'bank02'"), std::string::npos)
	    << err;
	EXPECT_EQ(before, filesOf(game)) << "the old game is as it was";
	// The one item left in out.path is the game itself.
	EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(out.path), std::filesystem::directory_iterator()))
	    << "no staging directory is left behind";
}

// A new game directory's mode is what the umask leaves of 0777, as for any
// directory made with mkdir; a rebuild keeps the mode the directory had, and
// the files that are not the build's, directories and links among them.
TEST(Build, TheGameDirectoryFollowsTheUmaskAndARebuildKeepsItAndOtherFiles) {
	TempDir src, out;
	writePartSources(src.path);
	std::string err;
	ASSERT_TRUE(writeFileBytes(src.path + "/m.txt", bytesOf(kPart16000), err));
	std::vector<std::string> notes;
	// The old mask can be read only by setting a new one. The 0 is replaced at once in the loop,
	// and the old mask is restored after it so that later tests are not affected.
	const mode_t saved = umask(0);
	for (const mode_t mask : {(mode_t)022, (mode_t)002, (mode_t)077}) {
		umask(mask);
		// std::to_string writes the mask in decimal: 022 gives game18, 002 gives game2 and 077
		// gives game63.
		const std::string game = out.path + "/game" + std::to_string(mask);
		ASSERT_TRUE(buildGame(src.path + "/m.txt", game, notes, err)) << err;
		struct stat st;
		ASSERT_EQ(0, stat(game.c_str(), &st));
		// The expected modes are 0755, 0775 and 0700. Comparing under 07777 also takes in the
		// set-id and sticky bits, which must be clear.
		EXPECT_EQ(0777 & ~mask, st.st_mode & 07777) << "umask " << mask;
	}
	umask(saved);
	const std::string game = out.path + "/game18"; // made under umask 022
	// 0750 differs from the 0755 the directory was made with, so finding it after the rebuild
	// shows that the mode was carried over.
	ASSERT_EQ(0, chmod(game.c_str(), 0750));
	ASSERT_TRUE(writeFileBytes(game + "/orv.s00", {1, 2, 3}, err));
	ASSERT_TRUE(std::filesystem::create_directory(game + "/shots"));
	ASSERT_TRUE(writeFileBytes(game + "/shots/a.png", {4, 5}, err));
	std::filesystem::create_symlink("orv.s00", game + "/orv.s01");
	ASSERT_TRUE(buildGame(src.path + "/m.txt", game, notes, err)) << err;
	struct stat st;
	ASSERT_EQ(0, stat(game.c_str(), &st));
	EXPECT_EQ(0750u, st.st_mode & 07777);
	std::vector<uint8_t> bytes;
	EXPECT_TRUE(readFileBytes(game + "/orv.s00", bytes, err) && bytes == std::vector<uint8_t>({1, 2, 3}));
	EXPECT_TRUE(readFileBytes(game + "/shots/a.png", bytes, err) && bytes == std::vector<uint8_t>({4, 5}));
	// Reading the link itself, and not the file behind it, shows that it is still a link with the
	// same relative target and was not turned into a copy.
	EXPECT_EQ("orv.s00", std::filesystem::read_symlink(game + "/orv.s01").string());
	EXPECT_TRUE(std::filesystem::exists(game + "/memlist.bin"));
}

// A build killed before it finished leaves its staging directory (named with
// its process id); the next build of the same directory removes it, and puts
// back a game that was swapped out while the directory was missing. The
// staging directory of a build that still runs is left alone.
TEST(Build, TheStagingOfAKilledBuildIsCleanedByTheNext) {
	TempDir src, out;
	writePartSources(src.path);
	std::string err;
	ASSERT_TRUE(writeFileBytes(src.path + "/m.txt", bytesOf(kPart16000), err));
	const std::string game = out.path + "/game";
	// The name of a staging directory carries the process id of its build, and that id decides its
	// fate: an id that has ended makes it stale, while the test's own id from getpid makes it look
	// like a build in progress.
	const std::string dead = std::to_string(deadPid());
	const std::string stale = out.path + "/.game.orvkit-" + dead + "-abcdef";
	const std::string live = out.path + "/.game.orvkit-" + std::to_string((long)getpid()) + "-ghijkl";
	const std::string swappedOut = out.path + "/.game.orvkit-old-" + dead + "-mnopqr";
	for (const std::string &d : {stale, live, swappedOut}) {
		ASSERT_TRUE(std::filesystem::create_directory(d));
	}
	ASSERT_TRUE(writeFileBytes(stale + "/bank01", {9}, err));
	// No game directory exists at this point, so the state file inside the swapped-out directory
	// is the only trace of the old game. Finding it in the new game proves that the directory was
	// put back before the build wrote into it.
	ASSERT_TRUE(writeFileBytes(swappedOut + "/orv.s00", {7}, err));
	std::vector<std::string> notes;
	ASSERT_TRUE(buildGame(src.path + "/m.txt", game, notes, err)) << err;
	EXPECT_FALSE(std::filesystem::exists(stale));
	EXPECT_FALSE(std::filesystem::exists(swappedOut));
	EXPECT_TRUE(std::filesystem::exists(live));
	std::vector<uint8_t> bytes;
	EXPECT_TRUE(readFileBytes(game + "/orv.s00", bytes, err) && bytes == std::vector<uint8_t>({7}))
	    << "the swapped-out game's state file is kept";
	EXPECT_TRUE(std::filesystem::exists(game + "/memlist.bin"));
}

// Sources are read only from regular files, opened without waiting: a FIFO
// (of every format, and as a `file` line) fails at once instead of holding
// the build, a device such as /dev/zero is refused, and a source larger
// than its format's limit stops the build before it is read.
TEST(Build, SourcesAreRegularFilesOfBoundedSize) {
	TempDir src, out;
	writePartSources(src.path);
	std::string err;
	ASSERT_EQ(0, mkfifo((src.path + "/fifo").c_str(), 0600));
	const std::string big = src.path + "/big.asm";
	ASSERT_TRUE(writeFileBytes(big, {}, err));
	// truncate makes the file one byte larger than the limit, 4194305 bytes, without writing them.
	ASSERT_EQ(0, truncate(big.c_str(), (off_t)MAX_TEXT_SOURCE_BYTES + 1));
	// The links give the same FIFO names ending in .tone and .wav for the sample format's cases.
	// They also show that the check applies to what a link leads to.
	ASSERT_EQ(0, symlink((src.path + "/fifo").c_str(), (src.path + "/fifo.tone").c_str()));
	ASSERT_EQ(0, symlink((src.path + "/fifo").c_str(), (src.path + "/fifo.wav").c_str()));
	struct Case {
		std::string line;
		std::string message;
	};
	// The closing quote is left off so that a case can add either the quote alone or an ending
	// such as ".wav'" first.
	const std::string fifo = "'" + src.path + "/fifo";
	const Case cases[] = {
	    {"1 a sample 0 1 raw fifo plain\n", fifo + "' is not a regular file"},
	    {"1 a sample 0 1 raw /dev/zero plain\n", "'/dev/zero' is not a regular file"},
	    {"1 a sample 0 1 sample /dev/zero plain\n", "'/dev/zero' is not a regular file"},
	    {"1 a sample 0 1 sample fifo.wav plain\n", fifo + ".wav' is not a regular file"},
	    {"1 a sample 0 1 sample fifo.tone plain\n", fifo + ".tone' is not a regular file"},
	    {"1 a module 0 1 module fifo plain\n", fifo + "' is not a regular file"},
	    {"1 a bitmap 0 1 bitmap fifo plain\n", fifo + "' is not a regular file"},
	    {"5 a palette 0 1 palette fifo plain\n", fifo + "' is not a regular file"},
	    {"5 a shapes 0 1 shapes fifo plain\n", fifo + "' is not a regular file"},
	    {"5 a bytecode 0 1 asm fifo plain\n", fifo + "' is not a regular file"},
	    {"5 a bytecode 0 1 asm big.asm plain\n", "big.asm' is larger than 4194304 bytes"},
	    {"file fifo\n", fifo + "' is not a regular file"},
	};
	for (const Case &c : cases) {
		// The complete part comes first so that the appended line is the only thing wrong. Its
		// index is 1 or 5, away from 20 to 22.
		ASSERT_TRUE(writeFileBytes(src.path + "/m.txt", bytesOf(std::string(kPart16000) + c.line), err));
		// Opening a FIFO for reading normally waits for a writer, and there is none here. In a
		// child with a time limit, such a wait fails this case and does not hang the whole test
		// run.
		const ChildResult r = runInChild(
		    [&] {
			    std::vector<std::string> notes;
			    std::string why;
			    if (buildGame(src.path + "/m.txt", out.path + "/game", notes, why)) {
				    return 0;
			    }
			    // The error text lives in the child's memory, so it is sent through stderr, which
			    // the parent gets back in r.err.
			    fprintf(stderr, "%s", why.c_str());
			    return 1;
		    },
		    20);
		EXPECT_FALSE(r.timedOut) << c.line;
		EXPECT_EQ(1, r.status) << c.line;
		EXPECT_NE(r.err.find(c.message), std::string::npos) << c.line << "got: " << r.err;
	}
}

// The toolkit's output files are written only as regular files of their
// own: a FIFO there fails at once, a planted link is not written through.
TEST(GameDirectory, OutputFilesAreNeverFifosOrLinks) {
	TempDir d;
	const std::string fifo = d.path + "/out.bin", link = d.path + "/link.bin", target = d.path + "/target.bin";
	std::string err;
	ASSERT_TRUE(writeFileBytes(target, {1, 2}, err)) << err;
	ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
	ASSERT_EQ(0, symlink(target.c_str(), link.c_str()));
	for (const std::string &path : {fifo, link}) {
		// Opening a FIFO for writing normally waits for a reader, so this also runs in a child
		// with a limit. Status 1 means that writeFileBytes returned false.
		const ChildResult r = runInChild(
		    [&] {
			    std::string why;
			    return writeFileBytes(path, {9, 9, 9}, why) ? 0 : 1;
		    },
		    10);
		EXPECT_FALSE(r.timedOut) << path;
		EXPECT_EQ(1, r.status) << path;
	}
	// The link's target still holds its first two bytes, so the write was neither sent through the
	// link nor cut the file short.
	std::vector<uint8_t> bytes;
	ASSERT_TRUE(readFileBytes(target, bytes, err)) << err;
	EXPECT_EQ(std::vector<uint8_t>({1, 2}), bytes);
}

// The build writes what a debugger needs of each assembled entry beside the
// catalogue: labels, the line of every statement, the names of variables.
TEST(Build, DebugInformationBesideTheGame) {
	TempDir src, out;
	writePartSources(src.path);
	std::string err;
	// The comments give the source line of each statement and the bytecode offset it should get.
	// The tables below depend on these, so a line added or removed here shifts the expected
	// numbers.
	const std::string code = "; two threads\n"                 // 1
	                         ".define hero_x, v0x10\n"         // 2
	                         ".define speed, VAR_INPUT_MASK\n" // 3
	                         ".define colour, 7\n"             // 4
	                         "start:\n"                        // 5
	                         "        seti hero_x, 3\n"        // 6: 0x0000
	                         "\n"                              // 7
	                         "loop:   addi hero_x, 1\n"        // 8: 0x0004
	                         "        display 1\n"             // 9: 0x0008
	                         "        yield\n"                 // 10: 0x000A
	                         "        jmp loop\n";             // 11: 0x000B
	ASSERT_TRUE(writeFileBytes(src.path + "/c.asm", std::vector<uint8_t>(code.begin(), code.end()), err));
	const std::string m = kPart16000;
	ASSERT_TRUE(writeFileBytes(src.path + "/m.txt", std::vector<uint8_t>(m.begin(), m.end()), err));
	std::vector<std::string> notes;
	const std::string game = out.path + "/game";
	ASSERT_TRUE(buildGame(src.path + "/m.txt", game, notes, err)) << err;

	GameDebugInfo info;
	ASSERT_TRUE(readDebugInfo(game + "/" + kDebugInfoFileName, info, err)) << err;
	ASSERT_EQ(1u, info.bytecode.size());
	const BytecodeDebugInfo *b = info.find(21);
	ASSERT_NE(nullptr, b);
	EXPECT_EQ("code", b->entry);
	EXPECT_EQ(src.path + "/c.asm", b->source);
	EXPECT_EQ((std::map<std::string, long>{{"start", 0}, {"loop", 4}}), b->labels);
	// speed is defined through another name and is resolved to variable 0xFE. colour stands for
	// the plain number 7 and is left out.
	EXPECT_EQ((std::map<std::string, uint8_t>{{"hero_x", 0x10}, {"speed", 0xFE}}), b->assembly.variables)
	    << "a name for a number is no variable";
	struct Where {
		uint32_t offset;
		int line;
		const char *label;
		uint32_t distance;
	};
	const Where wheres[] = {{0, 6, "start", 0}, {3, 6, "start", 3},   {4, 8, "loop", 0},
	                        {9, 9, "loop", 5},  {0xB, 11, "loop", 7}, {0xD, 11, "loop", 9}};
	for (const Where &w : wheres) {
		EXPECT_EQ(w.line, b->lineAt(w.offset)) << w.offset;
		std::string label;
		uint32_t distance = 0;
		ASSERT_TRUE(b->labelAt(w.offset, label, distance));
		EXPECT_EQ(w.label, label);
		EXPECT_EQ(w.distance, distance);
	}
	uint32_t at = 0;
	ASSERT_TRUE(b->offsetOfLine(7, at)) << "a blank line takes the next statement";
	EXPECT_EQ(4u, at);
	ASSERT_TRUE(b->offsetOfLine(1, at));
	EXPECT_EQ(0u, at);
	EXPECT_FALSE(b->offsetOfLine(12, at));

	// The interpreter's own check passes with the file there, and a rebuild
	// without bytecode from source removes the stale one.
	const std::string raw = "20 pal palette 0 1 palette p.pal packed\n22 shp shapes 0 1 shapes s.shp packed\n"
	                        "21 code bytecode 0 1 raw c.bin packed\n";
	ASSERT_TRUE(writeFileBytes(src.path + "/c.bin", {0x10, 0x01, 0x06, 0x07, 0x00, 0x00}, err));
	ASSERT_TRUE(writeFileBytes(src.path + "/m.txt", std::vector<uint8_t>(raw.begin(), raw.end()), err));
	ASSERT_TRUE(buildGame(src.path + "/m.txt", game, notes, err)) << err;
	// The raw format brings no source lines or labels, so nothing is left to describe, and a file
	// kept from the earlier build would describe other code.
	EXPECT_FALSE(std::filesystem::exists(game + "/" + kDebugInfoFileName));
}

TEST(Build, DebugInformationFaultsNameTheLine) {
	const std::string head = "orvkit-debug 1\n";
	struct Case {
		std::string text;
		const char *message;
	};
	const Case cases[] = {
	    {"", "d.txt:1: empty file"},
	    {"orvkit-debug 2\n", "d.txt:1: not orvkit debug information (expected 'orvkit-debug 1')"},
	    {head + "label 0x0 a\n", "d.txt:2: 'label' before the first 'bytecode' line"},
	    {head + "bytecode 21 main\n", "d.txt:2: expected 'bytecode INDEX ENTRY SOURCE'"},
	    {head + "bytecode 21 main m.asm\nline 4 2\nline 2 3\n",
	     "d.txt:4: expected 'line OFFSET LINE', offsets in order"},
	    {head + "bytecode 21 main m.asm\nvar 0x100 x\n", "d.txt:3: expected 'var INDEX NAME'"},
	    {head + "bytecode 21 main m.asm\nlabels 0 x\n", "d.txt:3: unknown keyword 'labels'"},
	};
	for (const Case &c : cases) {
		GameDebugInfo info;
		std::string err;
		EXPECT_FALSE(parseDebugInfo(c.text, "d.txt", info, err)) << c.text;
		EXPECT_EQ(c.message, err);
	}
	GameDebugInfo info;
	std::string err;
	// The source is the rest of its line, so a path may contain blanks. The comment line is
	// accepted even before the first bytecode line.
	ASSERT_TRUE(
	    parseDebugInfo(head + "# a comment\nbytecode 24 out dir with blanks/o.asm\nline 0 3\n", "d.txt", info, err))
	    << err;
	ASSERT_EQ(1u, info.bytecode.size());
	EXPECT_EQ("dir with blanks/o.asm", info.bytecode[0].source);
	GameDebugInfo again;
	// Writing the information out and parsing it again checks that formatDebugInfo produces what
	// parseDebugInfo accepts, including the path with blanks.
	ASSERT_TRUE(parseDebugInfo(formatDebugInfo(info), "again", again, err)) << err;
	ASSERT_EQ(1u, again.bytecode.size());
	EXPECT_EQ("dir with blanks/o.asm", again.bytecode[0].source);
	EXPECT_EQ(3, again.bytecode[0].lineAt(0));
}

namespace {

// True in builds whose sanitizer reserves more address space than a limit allows.
bool sanitizerReservesAddressSpace() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
	// GCC announces these sanitizers with macros, clang through __has_feature. The feature test
	// sits in an #if of its own because a preprocessor without __has_feature cannot parse the
	// call, even behind a defined() on the same line.
	return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
	return true;
#else
	return false;
#endif
#else
	return false;
#endif
}

// The process's address space in bytes, from /proc/self/statm.
uint64_t addressSpaceBytes() {
	FILE *fp = fopen("/proc/self/statm", "r");
	unsigned long pages = 0;
	if (fp) {
		// The first number in statm is the total size of the process in pages. If the file cannot
		// be opened or read, the result is 0.
		if (fscanf(fp, "%lu", &pages) != 1) {
			pages = 0;
		}
		fclose(fp);
	}
	// Both factors are widened first so that the product is also right where unsigned long has 32
	// bits.
	return (uint64_t)pages * (uint64_t)sysconf(_SC_PAGESIZE);
}

} // namespace

// Shows that reading one entry costs memory for that entry and not for its bank. The bank file is
// far larger than the address space left to the child that reads it.
TEST(GameDirectory, CheckAndExtractReadOnlyTheEntrysBytesOfAHugeBank) {
	if (sanitizerReservesAddressSpace()) {
		GTEST_SKIP() << "a sanitizer's shadow memory does not fit under an address-space limit";
	}
	// Given a sparse bank file of 2 GiB + 4 KiB whose one entry lies at its end,
	TempDir tmp("orv-hugebank");
	const std::string dir = tmp.path;
	// This is 4096 bytes below 2 GiB, and the file ends 4096 bytes above it. The file takes little
	// disk space because the part before the entry is a hole.
	const uint32_t offset = 0x7FFFF000;
	const uint64_t bankSize = (1ull << 31) + 4096;
	std::vector<uint8_t> entry(100);
	for (size_t i = 0; i < entry.size(); ++i) {
		// The values step by 13 modulo 256, so byte 0 is 1 and byte 20 is 5. A read from the wrong
		// place would return the zeros of the hole and not match.
		entry[i] = (uint8_t)(i * 13 + 1);
	}
	const std::string bankPath = dir + "/bank01";
	FILE *fp = fopen(bankPath.c_str(), "wb");
	ASSERT_NE(nullptr, fp);
	// The width of off_t is tested first, because the cast of the bank size would not fit a 32-bit
	// off_t.
	if (sizeof(off_t) < 8 || ftruncate(fileno(fp), (off_t)bankSize) != 0) {
		// Saved before fclose, which may change errno.
		const int e = errno;
		fclose(fp);
		// These errors mean that the host or file system does not take a file of this size, so the
		// test is skipped. Any other error is a real failure.
		if (sizeof(off_t) < 8 || e == EFBIG || e == EINVAL) {
			GTEST_SKIP() << "this host cannot make a sparse file of 2 GiB here: " << strerror(e);
		}
		FAIL() << "ftruncate of the bank file failed: " << strerror(e);
	}
	ASSERT_EQ(0, fseeko(fp, (off_t)offset, SEEK_SET));
	ASSERT_EQ(entry.size(), fwrite(entry.data(), 1, entry.size(), fp));
	// The written bytes may still be in the stdio buffer, so a write error can first appear here.
	ASSERT_EQ(0, fclose(fp));
	std::vector<CatalogueRecord> recs(1);
	recs[0].type = 6;
	recs[0].bank = 1;
	recs[0].bankOffset = offset;
	recs[0].storedSize = recs[0].unpackedSize = (uint16_t)entry.size();
	std::string err;
	ASSERT_TRUE(writeFileBytes(dir + "/memlist.bin", encodeCatalogue(recs), err)) << err;
	// when check and extract run with 256 MiB of address space to spare,
	// far less than the bank file,
	const pid_t pid = fork();
	ASSERT_NE(-1, pid);
	// The limit is set in the child only, as it would otherwise bind the tests that follow. The
	// child leaves through _exit on every path so that it does not continue as a second test run.
	if (pid == 0) {
		struct rlimit lim;
		// The limit is the address space already in use plus 268435456 bytes, an eighth of 2 GiB.
		// Measuring in the child counts what it inherited from the fork.
		lim.rlim_cur = lim.rlim_max = addressSpaceBytes() + (256u << 20);
		if (setrlimit(RLIMIT_AS, &lim) != 0) {
			_exit(10);
		}
		// The command takes arguments as writable char pointers, so they need strings of their
		// own: the directory, the entry index and the output file.
		std::string d = dir, zero = "0", out = dir + "/entry.out";
		char *extractArgv[] = {&d[0], &zero[0], &out[0]};
		try {
			// check reads every entry through readEntryData, extract the one.
			std::vector<uint8_t> data;
			std::string readErr;
			if (!readEntryData(d, recs[0], data, readErr) || data != entry) {
				_exit(11);
			}
			// The exit status tells the parent which step failed: 10 for setting the limit, 11 for
			// the direct read, 12 for the extract command and 13 for an exception.
			_exit(cmdExtract(3, extractArgv) == 0 ? 0 : 12);
		} catch (...) {
			_exit(13); // out of memory
		}
	}
	int status = 0;
	ASSERT_EQ(pid, waitpid(pid, &status, 0));
	// then both succeed (a whole-bank read would run out of memory) and the
	// extracted bytes are the entry's.
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
	    << (WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
	                          : "killed by signal " + std::to_string(WTERMSIG(status)));
	// The child has ended by now, so the output file is complete. It is read in the parent, which
	// has no limit set.
	std::vector<uint8_t> back;
	EXPECT_TRUE(readFileBytes(dir + "/entry.out", back, err)) << err;
	EXPECT_EQ(entry, back);
}

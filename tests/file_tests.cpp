// SPDX-License-Identifier: MIT
#include "file.h"
#include "child_process.h"
#include "resources_fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

void put(const TempDir &d, const std::string &name, const std::string &bytes) {
	std::ofstream(d.path + "/" + name, std::ios::binary) << bytes;
}

} // namespace

TEST(File, CaseFoldingTriesLowerThenUpperNameOnly) {
	struct Case {
		const char *onDisk;
		const char *asked;
		bool found;
	};
	const Case cases[] = {
	    {"memlist.bin", "memlist.bin", true}, {"MEMLIST.BIN", "memlist.bin", true},  {"bank0d", "BANK0D", true},
	    {"BANK0D", "bank0d", true},           {"Memlist.bin", "memlist.bin", false}, {"Bank01", "bank01", false},
	    {"Bank01", "Bank01", false},
	};
	for (const Case &c : cases) {
		TempDir d;
		put(d, c.onDisk, "x");
		File f;
		EXPECT_EQ(f.open(c.asked, d.path.c_str(), "rb"), c.found) << c.onDisk << " asked as " << c.asked;
	}
}

TEST(File, DirectoryIsUsedAsPassed) {
	TempDir d;
	fs::create_directory(d.path + "/Data");
	put(d, "Data/memlist.bin", "x");
	File f;
	EXPECT_TRUE(f.open("MEMLIST.BIN", (d.path + "/Data").c_str(), "rb"));
	EXPECT_FALSE(f.open("memlist.bin", (d.path + "/data").c_str(), "rb"));
}

TEST(File, BigEndianHelpers) {
	TempDir d;
	put(d, "be.bin", std::string("\x12\x34\x12\x34\x56\x78\xAB", 7));
	File f;
	ASSERT_TRUE(f.open("be.bin", d.path.c_str(), "rb"));
	EXPECT_EQ(f.readBE16(), 0x1234);
	EXPECT_EQ(f.readBE32(), 0x12345678u);
	EXPECT_EQ(f.readByte(), 0xAB);
	EXPECT_FALSE(f.ioError());

	File w;
	ASSERT_TRUE(w.open("out.bin", d.path.c_str(), "wb"));
	w.writeBE32(0x12345678);
	w.writeBE16(0x9ABC);
	w.writeByte(0xDE);
	w.close();
	std::ifstream in(d.path + "/out.bin", std::ios::binary);
	const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	EXPECT_EQ(bytes, std::string("\x12\x34\x56\x78\x9A\xBC\xDE", 7));
}

TEST(File, WritingCreatesTheLowerCaseName) {
	TempDir d;
	File w;
	ASSERT_TRUE(w.open("ORV.S01", d.path.c_str(), "wb"));
	w.close();
	EXPECT_TRUE(fs::exists(d.path + "/orv.s01"));
	EXPECT_FALSE(fs::exists(d.path + "/ORV.S01"));
}

TEST(File, ErrorFlagIsStickyUntilTheNextOpen) {
	TempDir d;
	put(d, "two.bin", "ab");
	File f;
	ASSERT_TRUE(f.open("two.bin", d.path.c_str(), "rb"));
	uint8 buf[4];
	f.read(buf, 4);
	EXPECT_TRUE(f.ioError());
	f.close();
	EXPECT_TRUE(f.ioError()) << "closing keeps the flag";
	ASSERT_TRUE(f.open("two.bin", d.path.c_str(), "rb"));
	EXPECT_FALSE(f.ioError()) << "a new open clears it";
	f.seek(1);
	EXPECT_EQ(f.readByte(), 'b');
	EXPECT_FALSE(f.ioError());
}

TEST(File, OperationsWithoutAStreamDoNothing) {
	TempDir d;
	File f;
	EXPECT_FALSE(f.open("missing.bin", d.path.c_str(), "rb"));
	uint8 b = 0x55;
	f.seek(10);
	f.read(&b, 1);
	f.write(&b, 1);
	EXPECT_EQ(b, 0x55);
	EXPECT_FALSE(f.ioError());
}

// A joined path longer than 511 characters fails the open instead of opening
// whatever its first 511 characters name.
TEST(File, OverlongPathFailsCleanly) {
	TempDir d;
	put(d, "memlist.bin", "x");
	std::string dir = d.path;
	while (dir.size() + 2 <= 499) {
		dir += "/.";
	}
	if (dir.size() < 499) {
		dir += "/";
	}
	ASSERT_EQ(dir.size(), 499u);
	File f;
	EXPECT_TRUE(f.open("memlist.bin", dir.c_str(), "rb")) << "511 characters still fit";
	EXPECT_FALSE(f.open("memlist.bin.long", dir.c_str(), "rb"));
	EXPECT_FALSE(f.ioError());
}

TEST(File, GzipBackendRoundTripAndSeek) {
	TempDir d;
	{
		File w(true);
		ASSERT_TRUE(w.open("orv.s00", d.path.c_str(), "wb"));
		w.writeBE32(0x51545356);
		w.writeBE16(0x0102);
		EXPECT_FALSE(w.ioError());
	}
	// The file really is a gzip stream.
	std::ifstream raw(d.path + "/orv.s00", std::ios::binary);
	EXPECT_EQ(raw.get(), 0x1F);
	EXPECT_EQ(raw.get(), 0x8B);

	File r(true);
	ASSERT_TRUE(r.open("orv.s00", d.path.c_str(), "rb"));
	EXPECT_EQ(r.readBE32(), 0x51545356u);
	r.seek(4);
	EXPECT_EQ(r.readBE16(), 0x0102);
	EXPECT_FALSE(r.ioError());
	r.readByte();
	EXPECT_TRUE(r.ioError());
}

// An offset at or above 2^31 is an unsigned 32-bit position like any other:
// the bytes there are read, never those at the start of the file.
TEST(File, SeekTakesTheFullUnsignedOffset) {
	TempDir d;
	const std::string path = d.path + "/big.bin";
	const uint32 offsets[] = {0x7FFFFFF0u, 0x80000000u, 0xFFFFFF00u};
	for (uint32 off : offsets) {
		{
			std::ofstream out(path, std::ios::binary | std::ios::trunc);
			out << "WRONG";
			out.seekp((std::streamoff)off);
			out << "right";
			ASSERT_TRUE(out.good()) << std::hex << off;
		}
		File f;
		ASSERT_TRUE(f.open("big.bin", d.path.c_str(), "rb"));
		char buf[6] = {0};
		f.seek(off);
		f.read(buf, 5);
		EXPECT_FALSE(f.ioError()) << std::hex << off;
		EXPECT_STREQ("right", buf) << std::hex << off;
	}
	fs::remove(path);
}

// A FIFO, or anything else that is not a regular file, is refused with a
// warning, and the open returns at once instead of waiting for a writer.
TEST(File, OnlyRegularFilesAreOpened) {
	TempDir d;
	ASSERT_EQ(0, mkfifo((d.path + "/fifo.bin").c_str(), 0600));
	fs::create_directory(d.path + "/dir.bin");
	struct Case {
		const char *name;
		const char *mode;
	};
	const Case cases[] = {{"fifo.bin", "rb"}, {"fifo.bin", "wb"}, {"dir.bin", "rb"}, {"dir.bin", "wb"}};
	for (const Case &c : cases) {
		for (bool gzipped : {false, true}) {
			const ChildResult r = runInChild([&] {
				File f(gzipped);
				return f.open(c.name, d.path.c_str(), c.mode) ? 1 : 0;
			});
			ASSERT_FALSE(r.timedOut) << c.name << " " << c.mode;
			EXPECT_EQ(0, r.status) << c.name << " " << c.mode;
			EXPECT_EQ("WARNING: File::open() '" + d.path + "/" + c.name + "' is not a regular file, not opened!\n",
			          r.err)
			    << c.name << " " << c.mode;
		}
	}
}

// A seek the open file cannot take (a gzip stream being written only goes
// forward) sets the error flag rather than leaving the position wrong unseen.
TEST(File, FailedSeekSetsTheErrorFlag) {
	TempDir d;
	File w(true);
	ASSERT_TRUE(w.open("out.gz", d.path.c_str(), "wb"));
	w.write("0123456789", 10);
	EXPECT_FALSE(w.ioError());
	w.seek(20);
	EXPECT_FALSE(w.ioError()) << "forward seeks are written as zeros";
	w.seek(0);
	EXPECT_TRUE(w.ioError());
}

TEST(File, MemoryDirectoryServesOnlyItsFilesForReading) {
	// Given a directory in memory and a real one beside it.
	TempDir d;
	put(d, "memlist.bin", "on disk");
	static const uint8 catalogue[] = {0x12, 0x34, 0x56, 0x78, 0x9A};
	const MemoryFile files[] = {
	    {"memlist.bin", catalogue, sizeof(catalogue)}, {"BANK01", catalogue, 0}, {"Bank02", catalogue, 1}};
	File::setMemoryDirectory("/in-memory", files, 3);

	// Then names are found as on disk: lower case, then upper case.
	File f;
	ASSERT_TRUE(f.open("MEMLIST.BIN", "/in-memory", "rb"));
	EXPECT_EQ(f.readBE32(), 0x12345678u);
	f.seek(4);
	EXPECT_EQ(f.readByte(), 0x9A);
	EXPECT_FALSE(f.ioError());
	f.readByte();
	EXPECT_TRUE(f.ioError()) << "a read past the end sets the flag";
	ASSERT_TRUE(f.open("bank01", "/in-memory", "rb"));
	f.readByte();
	EXPECT_TRUE(f.ioError()) << "an empty file has nothing to read";
	EXPECT_FALSE(f.open("bank02", "/in-memory", "rb")) << "a name of mixed case is never found";
	EXPECT_FALSE(f.open("bank03", "/in-memory", "rb"));
	// Nothing is written there, nor read gzipped.
	EXPECT_FALSE(f.open("memlist.bin", "/in-memory", "wb"));
	EXPECT_FALSE(f.open("memlist.bin", "/in-memory", "rb+"));
	File gz(true);
	EXPECT_FALSE(gz.open("memlist.bin", "/in-memory", "rb"));
	// Other directories are untouched.
	ASSERT_TRUE(f.open("memlist.bin", d.path.c_str(), "rb"));
	EXPECT_EQ(f.readByte(), 'o');

	File::setMemoryDirectory(0, 0, 0);
	EXPECT_FALSE(f.open("memlist.bin", "/in-memory", "rb"));
}

// What a write killed before its rename left (NAME.tmp.PID.N, PID gone) is
// removed; the temporary files of running processes and names that only
// look alike stay.
TEST(File, StaleTemporariesOfEndedProcessesAreRemoved) {
	const testsupport::TempDir d("orv-stale");
	const pid_t child = fork();
	if (child == 0) {
		_exit(0);
	}
	int status = 0;
	waitpid(child, &status, 0);
	const std::string dead = std::to_string((long)child), live = std::to_string((long)getppid());
	const std::vector<std::string> gone = {"orv.s00.tmp." + dead + ".0", "orv.cfg.tmp." + dead + ".12"};
	const std::vector<std::string> kept = {"orv.s01.tmp." + live + ".0", "orv.s00.tmp." + dead, "orv.s00.tmp.x.0",
	                                       "notes.tmp." + dead + ".1b", "orv.s00"};
	for (const std::string &n : gone) {
		{
			std::ofstream f(d.path + "/" + n);
			f << "x";
		}
	}
	for (const std::string &n : kept) {
		{
			std::ofstream f(d.path + "/" + n);
			f << "x";
		}
	}
	File::removeStaleTemporaries(d.path.c_str());
	for (const std::string &n : gone) {
		EXPECT_NE(0, access((d.path + "/" + n).c_str(), F_OK)) << n;
	}
	for (const std::string &n : kept) {
		EXPECT_EQ(0, access((d.path + "/" + n).c_str(), F_OK)) << n;
	}
}

// SPDX-License-Identifier: MIT
// Serializer: entry kinds, byte order, pointer distances and the version rule.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "file.h"
#include "serializer.h"
#include "test_support.h"

namespace {

// One member for each entry shape the tests use: single integers of 1, 2 and 4 bytes, arrays of
// 2-byte and 1-byte elements, and a pointer. Saved in this order they take 1 + 2 + 4 + 6 + 4 + 4 =
// 21 bytes.
struct Fields {
	uint8 b;
	uint16 w;
	uint32 l;
	int16 arr[3];
	uint8 bytes[4];
	uint8 *ptr;
};

// Saves f and returns just the bytes written. base is the address that f.ptr is measured from, so
// it must be the block the pointer points into. The entries hold addresses of f's members, and
// their order is the stream layout that the loading side has to repeat.
std::vector<uint8> saveFields(Fields &f, uint8 *base, uint32 *count) {
	Serializer::Entry entries[] = {SE_INT(&f.b, 1, 1),
	                               SE_INT(&f.w, 2, 1),
	                               SE_INT(&f.l, 4, 1),
	                               SE_ARRAY(f.arr, 3, 2, 1),
	                               SE_ARRAY(f.bytes, 4, 1, 1),
	                               SE_PTR(&f.ptr, 1),
	                               SE_END()};
	// 64 bytes leave ample room for the 21 written, so the end of the buffer plays no part here.
	// The 0xAA filler would show up if a byte were counted but not written.
	std::vector<uint8> buf(64, 0xAA);
	Serializer ser(buf.data(), (uint32)buf.size(), Serializer::SM_SAVE, base);
	ser.saveOrLoadEntries(entries);
	EXPECT_FALSE(ser._bufError);
	buf.resize(ser._bufPos);
	*count = ser._bytesCount;
	return buf;
}

} // namespace

TEST(Serializer, WritesEveryKindBigEndianAndReadsItBack) {
	uint8 block[64];
	Fields f;
	f.b = 0x12;
	f.w = 0x3456;
	f.l = 0x789ABCDE;
	// A negative element checks that the sign survives: -2 is stored as FF FE.
	f.arr[0] = -2;
	f.arr[1] = 0x0102;
	f.arr[2] = 0x7FFF;
	memcpy(f.bytes, "\x01\x02\x03\x04", 4);
	f.ptr = block + 0x20;
	uint32 count = 0;
	const std::vector<uint8> bytes = saveFields(f, block, &count);
	// Fields follow each other without padding, unlike in the struct. The last four bytes are the
	// pointer, stored as its distance 0x20 from block and not as an address.
	const uint8 expected[] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xFF, 0xFE, 0x01, 0x02,
	                          0x7F, 0xFF, 0x01, 0x02, 0x03, 0x04, 0x00, 0x00, 0x00, 0x20};
	ASSERT_EQ(std::vector<uint8>(expected, expected + sizeof(expected)), bytes);
	EXPECT_EQ(sizeof(expected), count);

	// Load into a block at another address: the pointer follows the block.
	uint8 otherBlock[64];
	Fields g;
	// Start from zeros so that the matches below can only come from the load.
	memset(&g, 0, sizeof(g));
	Serializer::Entry entries[] = {SE_INT(&g.b, 1, 1),
	                               SE_INT(&g.w, 2, 1),
	                               SE_INT(&g.l, 4, 1),
	                               SE_ARRAY(g.arr, 3, 2, 1),
	                               SE_ARRAY(g.bytes, 4, 1, 1),
	                               SE_PTR(&g.ptr, 1),
	                               SE_END()};
	std::vector<uint8> in = bytes;
	Serializer ser(in.data(), (uint32)in.size(), Serializer::SM_LOAD, otherBlock, 2);
	ser.saveOrLoadEntries(entries);
	EXPECT_FALSE(ser._bufError);
	EXPECT_EQ(sizeof(expected), ser._bytesCount);
	EXPECT_EQ(f.b, g.b);
	EXPECT_EQ(f.w, g.w);
	EXPECT_EQ(f.l, g.l);
	EXPECT_EQ(0, memcmp(f.arr, g.arr, sizeof(f.arr)));
	EXPECT_EQ(0, memcmp(f.bytes, g.bytes, sizeof(f.bytes)));
	EXPECT_EQ(otherBlock + 0x20, g.ptr);
}

TEST(Serializer, PointerDistancesWrapToThirtyTwoBits) {
	static uint8 block[64];
	struct Case {
		long offset;
		uint32 stored;
	};
	// A negative distance is stored modulo 2^32: -16 becomes 0x100000000 - 0x10 = 0xFFFFFFF0.
	// Loading has to take it as signed again, or with 64-bit pointers q would land almost 4 GiB
	// above base.
	const Case cases[] = {{0, 0}, {16, 16}, {-16, 0xFFFFFFF0u}, {-1, 0xFFFFFFFFu}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.offset);
		// Basing in the middle of the block keeps both base - 16 and base + 16 inside it.
		uint8 *base = block + 32;
		uint8 *p = (uint8 *)((uintptr_t)base + (intptr_t)c.offset);
		Serializer::Entry entries[] = {SE_PTR(&p, 1), SE_END()};
		uint8 buf[4];
		Serializer save(buf, 4, Serializer::SM_SAVE, base);
		save.saveOrLoadEntries(entries);
		EXPECT_EQ(c.stored, READ_BE_UINT32(buf));
		EXPECT_EQ(4u, save._bytesCount);

		uint8 *q = 0;
		Serializer::Entry back[] = {SE_PTR(&q, 1), SE_END()};
		Serializer load(buf, 4, Serializer::SM_LOAD, base, 2);
		load.saveOrLoadEntries(back);
		EXPECT_EQ(p, q);
	}
}

TEST(Serializer, VersionRuleSelectsEntries) {
	// One entry present since version 1, one since version 2, one that a
	// current save no longer holds (maxVer 1).
	struct Case {
		uint16 ver;
		uint8 expectA, expectB, expectOld;
		uint32 bytes;
	};
	// 0xEE marks a variable the load left alone. Version 3 skips even A, so the range that SE_INT
	// gives an entry has an upper end as well as the minimum passed to it.
	const Case cases[] = {
	    {1, 0x11, 0xEE, 0x33, 2}, // A and the old entry
	    {2, 0x11, 0x22, 0xEE, 2}, // A and B
	    {3, 0xEE, 0xEE, 0xEE, 0}, // nothing
	    {0, 0xEE, 0xEE, 0xEE, 0},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.ver);
		uint8 a = 0xEE, b = 0xEE, old = 0xEE;
		// The third entry is written out in full because its last value, the maximum version, is
		// not an argument of SE_INT.
		Serializer::Entry entries[] = {
		    SE_INT(&a, 1, 1), SE_INT(&b, 1, 2), {Serializer::SET_INT, 1, 1, &old, 1, 1}, SE_END()};
		uint8 file[2];
		// A skipped entry takes no bytes from the stream. In version 1 the old value therefore
		// follows A directly, where version 2 has B.
		if (c.ver == 1) {
			file[0] = 0x11;
			file[1] = 0x33;
		} else {
			file[0] = 0x11;
			file[1] = 0x22;
		}
		Serializer ser(file, 2, Serializer::SM_LOAD, 0, c.ver);
		ser.saveOrLoadEntries(entries);
		EXPECT_EQ(c.expectA, a);
		EXPECT_EQ(c.expectB, b);
		EXPECT_EQ(c.expectOld, old);
		EXPECT_EQ(c.bytes, ser._bytesCount);
		EXPECT_EQ(c.bytes, ser._bufPos);
	}

	// Saving writes only the entries that the current version holds.
	uint8 a = 1, b = 2, old = 3;
	Serializer::Entry entries[] = {
	    SE_INT(&a, 1, 1), SE_INT(&b, 1, 2), {Serializer::SET_INT, 1, 1, &old, 1, 1}, SE_END()};
	// One byte more than needed, so a wrongly saved old entry would move _bufPos to 3 rather than
	// run into the end.
	uint8 out[3] = {0, 0, 0};
	Serializer save(out, 3, Serializer::SM_SAVE, 0);
	save.saveOrLoadEntries(entries);
	EXPECT_EQ(2u, save._bufPos);
	EXPECT_EQ(1, out[0]);
	EXPECT_EQ(2, out[1]);
}

TEST(Serializer, BufferEndIsNeverCrossed) {
	// The array is larger than the size given to the serializer. After w takes 2 of the 3 bytes,
	// one is left for the 4-byte v, and guard[2] must keep 0x5A: an integer that does not fit is
	// not written in part.
	uint8 guard[8];
	memset(guard, 0x5A, sizeof(guard));
	uint32 v = 0x01020304;
	uint16 w = 0x0506;
	Serializer::Entry entries[] = {SE_INT(&w, 2, 1), SE_INT(&v, 4, 1), SE_END()};
	// Room for the first integer only.
	Serializer save(guard, 3, Serializer::SM_SAVE, 0);
	save.saveOrLoadEntries(entries);
	EXPECT_TRUE(save._bufError);
	EXPECT_EQ(0x05, guard[0]);
	EXPECT_EQ(0x06, guard[1]);
	EXPECT_EQ(0x5A, guard[2]);

	// Reading past the end yields zeros and the error flag.
	uint8 in[3] = {0x12, 0x34, 0x56};
	Serializer load(in, 3, Serializer::SM_LOAD, 0, 2);
	// The same entries now load into w and v. v still holds 0x01020304, so reading 0 shows it was
	// overwritten, and that the leftover 0x56 did not end up in it.
	load.saveOrLoadEntries(entries);
	EXPECT_TRUE(load._bufError);
	EXPECT_EQ(0x1234, w);
	EXPECT_EQ(0u, v);
}

TEST(Serializer, GzipFileRoundTrip) {
	const testsupport::TempDir tmp("orv-serializer");
	ASSERT_TRUE(tmp.ok());
	const char *dir = tmp.path.c_str();
	uint16 vars[4] = {0x0102, 0xFFFF, 0, 0x8000};
	uint8 bytes[3] = {9, 8, 7};
	{
		File f(true);
		ASSERT_TRUE(f.open("ser.bin", dir, "wb"));
		Serializer::Entry entries[] = {SE_ARRAY(vars, 4, 2, 1), SE_ARRAY(bytes, 3, 1, 1), SE_END()};
		Serializer ser(&f, Serializer::SM_SAVE, 0);
		ser.saveOrLoadEntries(entries);
		// Four 2-byte elements and three single bytes: 4 * 2 + 3 = 11.
		EXPECT_EQ(11u, ser._bytesCount);
		EXPECT_FALSE(f.ioError());
	}
	uint16 vars2[4] = {};
	uint8 bytes2[3] = {};
	{
		File f(true);
		ASSERT_TRUE(f.open("ser.bin", dir, "rb"));
		Serializer::Entry entries[] = {SE_ARRAY(vars2, 4, 2, 1), SE_ARRAY(bytes2, 3, 1, 1), SE_END()};
		Serializer ser(&f, Serializer::SM_LOAD, 0, 2);
		ser.saveOrLoadEntries(entries);
		EXPECT_FALSE(f.ioError());
	}
	EXPECT_EQ(0, memcmp(vars, vars2, sizeof(vars)));
	EXPECT_EQ(0, memcmp(bytes, bytes2, sizeof(bytes)));
	// The stream is gzip: zcat gives the big-endian bytes.
	const std::string cmd = std::string("zcat ") + dir + "/ser.bin | od -An -tx1 | tr -d ' \\n'";
	FILE *p = popen(cmd.c_str(), "r");
	ASSERT_TRUE(p);
	char out[64] = {};
	ASSERT_TRUE(fgets(out, sizeof(out), p));
	pclose(p);
	EXPECT_STREQ("0102ffff00008000090807", out);
	std::string rm = std::string("rm -rf ") + dir;
	ASSERT_EQ(0, system(rm.c_str()));
}

// SPDX-License-Identifier: MIT
#include "bank.h"
#include "child_process.h"
#include "packer.h"
#include "resource.h"
#include "resources_fixture.h"
#include "util.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <random>
#include <string.h>

using orvkit::CatalogueEntry;

namespace {

// Number of bytes placed behind the room given to the unpacker; a change in one of them shows a
// write past the end.
enum { GUARD = 16 };

// Holds copies and comparisons rather than pointers, because the buffer and the Bank are gone once
// decode returns.
struct Decoded {
	bool ok = false;
	// Empty when the unpacker reported no failure.
	std::string failure;
	// Filled after a failed decode too, so that a test can look at what had been written by then.
	std::vector<uint8> out;
	// Counts down from the unpacked size; 0 means the runs and copies added up to it exactly.
	int32 bytesLeft = 0;
	bool endsAtStart = false;  // _oBuf is one below the buffer start
	bool inputAtStart = false; // _iBuf is one word below the buffer start
	bool guardIntact = true;   // nothing written past the room
};

// Runs the engine's in-place unpacker on `stream` at the start of a buffer of
// `room` bytes (prefilled with `fill`), followed by guard bytes.
Decoded decode(const std::vector<uint8> &stream, uint32 unpackedSize, uint32 room, uint8 fill = 0) {
	// A byte the unpacker leaves unwritten, and that the stream did not cover, still shows the
	// fill value afterwards.
	std::vector<uint8> buf(room + GUARD, fill);
	memset(&buf[room], 0xA5, GUARD);
	// A stream longer than the room is cut here to keep the guard bytes intact, but the next call
	// still passes its full size, so that the unpacker has to refuse it by itself.
	memcpy(buf.data(), stream.data(), std::min<size_t>(stream.size(), room));
	Bank bk(0);
	Decoded d;
	d.ok = bk.unpackStream(buf.data(), (uint32)stream.size(), unpackedSize, room);
	// A std::string must not be built from a null pointer, so no failure becomes "".
	d.failure = bk._failure ? bk._failure : "";
	d.bytesLeft = bk._bytesLeft;
	// Output is written from the last byte down to the first, so after a complete decode the
	// pointer stands one below the buffer.
	d.endsAtStart = bk._oBuf + 1 == buf.data();
	d.inputAtStart = bk._iBuf + 4 == buf.data();
	for (int i = 0; i < GUARD; ++i) {
		d.guardIntact = d.guardIntact && buf[room + i] == 0xA5;
	}
	d.out.assign(buf.begin(), buf.begin() + std::min(unpackedSize, room));
	return d;
}

// Text drawn from nine words, so it repeats a lot and packs well. The last word is cut to give
// exactly n bytes, and the fixed seed makes the text the same on every run.
std::vector<uint8> text(size_t n) {
	static const char *words[] = {"the ", "cavern ", "door ", "opens ", "slowly ", "and ", "light ", "falls ", "\n"};
	std::mt19937 rng(7);
	std::string s;
	while (s.size() < n) {
		s += words[rng() % 9];
	}
	return std::vector<uint8>(s.begin(), s.begin() + n);
}

// The mask decides how well the data packs: 15 leaves 16 different values, or 4 bits of content in
// a byte, while 255 leaves nothing to gain.
std::vector<uint8> randomBytes(size_t n, unsigned mask, unsigned seed) {
	std::mt19937 rng(seed);
	std::vector<uint8> v(n);
	for (uint8 &b : v) {
		b = (uint8)(rng() & mask);
	}
	return v;
}

} // namespace

TEST(Bank, PackedDataRoundTripsInPlace) {
	struct Case {
		const char *name;
		std::vector<uint8> data;
	};
	std::vector<uint8> repeats;
	while (repeats.size() < 60000) {
		repeats.insert(repeats.end(), {'a', 'b', 'c', 'd', 'e'});
	}
	// 65535 bytes is the largest size tested as packable; 65536 is refused in the next test.
	std::vector<uint8> full(65535);
	for (size_t i = 0; i < full.size(); ++i) {
		full[i] = (uint8)((i * i) >> 9);
	}
	const Case cases[] = {
	    {"zeros", std::vector<uint8>(1000, 0)},
	    {"text", text(20000)},
	    {"random over 16 values", randomBytes(4000, 15, 1)},
	    {"long repeats", repeats},
	    {"65535 bytes", full},
	    {"one byte run", std::vector<uint8>(300, 0x7F)},
	};
	for (const Case &c : cases) {
		std::vector<uint8_t> stream;
		std::string err;
		ASSERT_TRUE(orvkit::packData(c.data, stream, err)) << c.name << ": " << err;
		EXPECT_LT(stream.size(), c.data.size()) << c.name;
		// The engine gives a packed entry exactly its unpacked size as room.
		const Decoded d = decode(stream, (uint32)c.data.size(), (uint32)c.data.size());
		EXPECT_TRUE(d.ok) << c.name << ": " << d.failure;
		EXPECT_TRUE(d.out == c.data) << c.name;
		EXPECT_EQ(d.bytesLeft, 0) << c.name;
		EXPECT_TRUE(d.endsAtStart) << c.name;
		EXPECT_TRUE(d.inputAtStart) << c.name << ": every word of the stream is loaded";
		// The tool's own unpacker has to restore the same data as the engine's.
		std::vector<uint8_t> back;
		EXPECT_TRUE(orvkit::unpackData(stream, back, err)) << c.name << ": " << err;
		EXPECT_TRUE(back == c.data) << c.name;
	}
}

TEST(Bank, PackerRefusesWhatCannotBeRestoredInPlace) {
	// 2000 random bytes followed by 20000 zeros. Decoding runs from the end to the start, so the
	// random part is restored last, when the output has come closest to the input not yet read in
	// the same buffer.
	std::vector<uint8> randomStart = randomBytes(2000, 255, 3);
	randomStart.resize(22000, 0);
	struct Case {
		const char *name;
		std::vector<uint8> data;
	};
	const Case cases[] = {
	    {"empty", {}},
	    {"one byte", {0x42}},
	    {"eight bytes", std::vector<uint8>(8, 1)},
	    {"random bytes", randomBytes(3000, 255, 2)},
	    {"random start, compressible end", randomStart},
	    {"too large", std::vector<uint8>(65536, 0)},
	};
	for (const Case &c : cases) {
		std::vector<uint8_t> stream;
		std::string err;
		EXPECT_FALSE(orvkit::packData(c.data, stream, err)) << c.name;
		// A refusal has to come with a reason, not just with false.
		EXPECT_FALSE(err.empty()) << c.name;
	}
	// The same random bytes behind a compressible start do pack: what is
	// decoded first may be poor, what is decoded last must shrink.
	std::vector<uint8> randomEnd(20000, 0);
	const std::vector<uint8> tail = randomBytes(2000, 255, 3);
	randomEnd.insert(randomEnd.end(), tail.begin(), tail.end());
	std::vector<uint8_t> stream;
	std::string err;
	ASSERT_TRUE(orvkit::packData(randomEnd, stream, err)) << err;
	EXPECT_TRUE(decode(stream, (uint32)randomEnd.size(), (uint32)randomEnd.size()).out == randomEnd);
}

namespace {

// The unpacker written plainly, one bit per call, as a reference for the
// engine's, which takes bits in runs and headers at once.
struct ReferenceDecoder {
	// Holds input and output together, as in the engine: the stream lies at the start and is
	// overwritten from above.
	std::vector<uint8> buf;
	// Signed, because both run below zero at the end of a good stream: oPos ends at -1 and iPos at
	// -4.
	long iPos = 0, oPos = 0;
	// bits holds the unread bits of the current word with a 1 above them as a marker, so no
	// separate bit count is needed.
	uint32 bits = 0, checksum = 0;
	int32 bytesLeft = 0;
	// The number of bytes to copy, less one.
	uint16 copySize = 0;
	bool failed = false;

	bool bit() {
		bool b = bits & 1;
		bits >>= 1;
		// Nothing left after the shift means that the bit just taken was the marker and not data.
		// It is dropped, the next word is loaded, and its lowest bit is returned instead. The
		// other 31 bits stay behind with a new marker at the top. For a first word of 1, this
		// happens on the very first call.
		if (bits == 0) {
			if (iPos < 0) {
				failed = true;
				return false;
			}
			bits = READ_BE_UINT32(&buf[iPos]);
			// Starts as the check word XOR the first word, and each loaded word is XORed in, so it
			// reaches 0 if the check word is the XOR of the words used.
			checksum ^= bits;
			iPos -= 4;
			b = bits & 1;
			bits = (bits >> 1) | 0x80000000u;
		}
		return b;
	}
	// The first bit read becomes the highest: 1, 0, 1 gives 5.
	uint16 take(int n) {
		uint16 v = 0;
		while (n--) {
			v = (uint16)((v << 1) | bit());
		}
		return v;
	}
	bool writable() {
		// Output may not pass below the input position or below the buffer. Once failed is set it
		// stays set, and the loops stop on it.
		if (!(oPos >= iPos && oPos >= 0)) {
			failed = true;
		}
		return !failed;
	}
	void literals(int n, int extra) {
		// With (3, 0) the count is 1 to 8, and with (8, 8) it is 9 to 264, so the long form starts
		// where the short one ends.
		const int count = take(n) + extra + 1;
		bytesLeft -= count;
		for (int i = 0; i < count && writable(); ++i) {
			const uint8 b = (uint8)take(8);
			// The input may have run out within these 8 bits; an incomplete byte is not stored.
			if (failed) {
				return;
			}
			buf[oPos--] = b;
		}
	}
	void copy(int n, long top) {
		const uint16 offset = take(n);
		const int count = copySize + 1;
		bytesLeft -= count;
		// top - oPos is the number of bytes written so far, so a larger offset would read above
		// the output. Offset 0 passes and copies a byte onto itself.
		if (!failed && top - oPos < offset) {
			failed = true;
		}
		// One byte at a time, going down, so that a copy may read bytes it has just written:
		// offset 1 repeats the last byte. A block copy would not give that result.
		for (int i = 0; i < count && !failed && writable(); ++i, --oPos) {
			buf[oPos] = buf[oPos + offset];
		}
	}
	// The stream must be at least 12 bytes long and no longer than room. Its last three words are,
	// from the end, the unpacked size, the check word and the first word of bits; the other words
	// are read downwards from there.
	bool run(const std::vector<uint8> &stream, uint32 room) {
		buf.assign(room, 0);
		memcpy(buf.data(), stream.data(), stream.size());
		const long s = (long)stream.size();
		const uint32 size = READ_BE_UINT32(&buf[s - 4]);
		oPos = (long)size - 1;
		const long top = oPos;
		bytesLeft = (int32)size;
		const uint32 w0 = READ_BE_UINT32(&buf[s - 12]);
		checksum = READ_BE_UINT32(&buf[s - 8]) ^ w0;
		bits = w0;
		iPos = s - 16;
		do {
			// 0 0 is a short literal run, and 0 1 a two-byte copy with an 8-bit offset. After a 1,
			// two more bits choose: 0 and 1 copy three or four bytes with a 9-bit or 10-bit
			// offset, 2 reads an 8-bit length and a 12-bit offset, and 3 is a long literal run.
			if (!bit()) {
				copySize = 1;
				if (!bit()) {
					literals(3, 0);
				} else {
					copy(8, top);
				}
			} else {
				const uint16 c = take(2);
				if (c == 3) {
					literals(8, 8);
				} else if (c < 2) {
					copySize = (uint16)(c + 2);
					copy(c + 9, top);
				} else {
					copySize = take(8);
					copy(12, top);
				}
			}
		} while (bytesLeft > 0 && !failed);
		return !failed && checksum == 0;
	}
};

} // namespace

// Valid streams and streams with one flipped bit: the engine and the plain
// reference accept the same ones, with the same bytes and end positions.
TEST(Bank, RunsOfBitsDecodeAsSingleBitsWould) {
	std::mt19937 rng(21);
	int accepted = 0, rejected = 0, completedBad = 0;
	for (int round = 0; round < 400; ++round) {
		std::vector<uint8> data(100 + rng() % 3000);
		const unsigned period = 1 + rng() % 40;
		for (size_t i = 0; i < data.size(); ++i) {
			// A repeating pattern that shifts by one every 500 bytes, with about one byte in five
			// replaced at random, so that the streams mix copies and literals.
			data[i] = (rng() % 5 == 0) ? (uint8)rng() : (uint8)(i % period + (i / 500));
		}
		std::vector<uint8_t> stream;
		std::string err;
		if (!orvkit::packData(data, stream, err)) {
			continue;
		}
		if (round % 2) {
			// word runs from 12 to the stream size, so the changed byte lies in the data words or
			// is the top byte of the first word. The check word and the size stay as they were.
			const size_t word = 12 + rng() % (stream.size() - 11);
			stream[stream.size() - word] ^= (uint8)(1 << (rng() % 8));
			WRITE_BE_UINT32(&stream[stream.size() - 4], (uint32)data.size());
		}
		const uint32 room = (uint32)data.size() + 8;
		ReferenceDecoder ref;
		const bool refOk = ref.run(stream, room);
		const Decoded d = decode(stream, (uint32)data.size(), room);
		ASSERT_EQ(d.ok, refOk) << "round " << round << ": " << d.failure;
		(refOk ? accepted : rejected)++;
		// A stream decoded to its end (check word right or not) gives the
		// same bytes; one stopped by a check stops the engine too.
		EXPECT_EQ(ref.failed, d.failure != "" && d.failure != "check word mismatch") << "round " << round;
		if (!ref.failed) {
			// The reference buffer is 8 bytes longer than the data, so the comparison runs over
			// the length of d.out.
			EXPECT_TRUE(std::equal(d.out.begin(), d.out.end(), ref.buf.begin())) << "round " << round;
			EXPECT_EQ(d.bytesLeft, ref.bytesLeft) << "round " << round;
			// Counts streams that reached the end and failed on the check word alone.
			completedBad += !refOk;
		}
	}
	// These lower limits keep the test meaningful: if most rounds were skipped, or no changed
	// stream got to its end, the comparisons above would prove little.
	EXPECT_GT(accepted, 150);
	EXPECT_GT(rejected, 50);
	EXPECT_GT(completedBad, 20) << "mutated streams decoded to the end";
}

TEST(Bank, OffsetOneCopyRepeatsTheLastByte) {
	StreamBuilder sb;
	// One literal and a copy of 256, the longest that an 8-bit length can give, make the 257
	// bytes. Each copied byte is read from the one just written above it.
	sb.literals({'A'}).copyLong(256, 1);
	const Decoded d = decode(sb.build(257, 0), 257, 257);
	ASSERT_TRUE(d.ok) << d.failure;
	EXPECT_EQ(d.out, std::vector<uint8>(257, 'A'));
	EXPECT_EQ(d.bytesLeft, 0);
	EXPECT_TRUE(d.endsAtStart);
}

TEST(Bank, OffsetZeroCopyKeepsTheBufferBytes) {
	StreamBuilder sb;
	// The literal goes to position 39. The copy with offset 0 then leaves 38 to 36 at the fill
	// value, and offset 4 repeats this group of four downwards: 35 takes the 'x' of 39, and 0
	// takes the 0xEE that came down from 36.
	sb.literals({'x'}).copyLong(3, 0).copyLong(36, 4);
	const Decoded d = decode(sb.build(40, 27), 40, 40, 0xEE);
	ASSERT_TRUE(d.ok) << d.failure;
	EXPECT_EQ(d.out[39], 'x');
	EXPECT_EQ(d.out[38], 0xEE);
	EXPECT_EQ(d.out[37], 0xEE);
	EXPECT_EQ(d.out[36], 0xEE);
	EXPECT_EQ(d.out[35], 'x');
	EXPECT_EQ(d.out[0], 0xEE);
}

// A W0 of 1 holds only the marker: the first bit comes from bit 0 of W1. The
// same bits split differently between W0 and W1 give the same output.
TEST(Bank, MarkerOnlyFirstWord) {
	StreamBuilder sb;
	sb.literals({0x5A, 0xC3, 0x01});
	for (int w0Bits : {0, 1, 5, 29}) {
		const std::vector<uint8> s = sb.build(3, w0Bits);
		if (w0Bits == 0) {
			ASSERT_EQ(READ_BE_UINT32(&s[s.size() - 12]), 1u);
		}
		// The stream is longer than the three bytes it unpacks to, so the room has to be the size
		// of the stream. The output comes out in the reverse order of the literals, because it is
		// written from the top down.
		const Decoded d = decode(s, 3, (uint32)s.size());
		EXPECT_TRUE(d.ok) << w0Bits << ": " << d.failure;
		EXPECT_EQ(d.out, std::vector<uint8>({0x01, 0xC3, 0x5A})) << w0Bits;
	}
}

TEST(Bank, CheckWordOverOtherWordsIsRejected) {
	// One word below the data words is never loaded; a check word that covers
	// it too does not match what the decoder loads.
	StreamBuilder sb;
	sb.literals({'A'}).copyLong(256, 1);
	const std::vector<uint8> expected(257, 'A');
	// Both streams have the extra word; they differ in whether the check word covers it. The good
	// one shows that an unread word does no harm by itself.
	const std::vector<uint8> good = sb.build(257, 4, 1, 0);
	const std::vector<uint8> bad = sb.build(257, 4, 1, 1);
	const Decoded dg = decode(good, 257, 257);
	EXPECT_TRUE(dg.ok) << dg.failure;
	EXPECT_EQ(dg.out, expected);
	const Decoded db = decode(bad, 257, 257);
	EXPECT_FALSE(db.ok);
	EXPECT_EQ(db.out, expected) << "the bytes are right, the check word is not";
	EXPECT_EQ(db.failure, "check word mismatch");
}

TEST(Bank, MalformedStreamsFailCleanlyWithinTheBuffer) {
	StreamBuilder eight;
	eight.literals({1, 2, 3, 4, 5, 6, 7, 8});
	StreamBuilder farCopy;
	// The copy comes first, when nothing has been written yet, so offset 5 points above the
	// output.
	farCopy.copy2(5).literals({1, 2, 3, 4, 5, 6, 7, 8});
	StreamBuilder crossing;
	// Built below with 8 unread words under the data. The input position stays above them while 40
	// bytes of output come down and run into it.
	crossing.literals({9}).copyLong(39, 1);
	StreamBuilder starved;
	// The bits 111 start a long literal run and 91 makes its length 91 + 9 = 100, but a single
	// byte follows, so the input ends within the run.
	starved.put(7, 3).put(91, 8).put(0xFF, 8);
	struct Case {
		const char *name;
		std::vector<uint8> stream;
		uint32 unpackedSize;
		uint32 room;
		const char *failure;
	};
	const std::vector<uint8> eightStream = eight.build(8, 5);
	const Case cases[] = {
	    {"stored size below 12", std::vector<uint8>(eightStream.end() - 8, eightStream.end()), 8, 64,
	     "shorter than 12"},
	    {"size differs from the catalogue", eightStream, 9, 64, "differs from the catalogue"},
	    {"stored size beyond the room", eightStream, 8, 16, "larger than the room"},
	    {"unpacked size beyond the room", eight.build(80, 5), 80, 64, "larger than the room"},
	    {"copy from beyond the written bytes", farCopy.build(10, 0), 10, 64, "copy source beyond"},
	    {"output crosses the input", crossing.build(40, 0, 8), 40, 52, "(_oBuf >= _iBuf && _oBuf >= _startBuf)"},
	    {"input runs below the start", starved.build(100, 0), 100, 100, "(_iBuf >= _startBuf)"},
	};
	for (const Case &c : cases) {
		const Decoded d = decode(c.stream, c.unpackedSize, c.room);
		EXPECT_FALSE(d.ok) << c.name;
		// A part of the message is enough, so the expected texts can leave out the words around
		// it.
		EXPECT_NE(d.failure.find(c.failure), std::string::npos) << c.name << ": " << d.failure;
		EXPECT_TRUE(d.guardIntact) << c.name;
	}
}

namespace {

// Builds the catalogue entry the engine would use from what the writer reports. Fields not set
// here stay zero.
MemEntry entryFor(const orvkit::WrittenEntry &w) {
	MemEntry me;
	memset(&me, 0, sizeof(me));
	me.type = w.record.type;
	me.bankNum = w.record.bank;
	me.bankOffset = w.record.bankOffset;
	me.storedSize = w.record.storedSize;
	me.unpackedSize = w.record.unpackedSize;
	return me;
}

} // namespace

TEST(Bank, ReadsPlainAndPackedEntriesFromTheBankFile) {
	TempDir dir;
	// The plain entry's bytes would be a valid-looking stream: they must be
	// copied as read, never unpacked.
	StreamBuilder sb;
	sb.literals({1, 2, 3, 4, 5, 6, 7, 8});
	std::vector<CatalogueEntry> entries(2);
	entries[0].bank = 0x0D;
	entries[0].data = sb.build(8, 5);
	entries[1].bank = 0x0D;
	entries[1].packed = true;
	entries[1].data = text(5000);
	std::vector<orvkit::WrittenEntry> written;
	std::string err;
	ASSERT_TRUE(orvkit::writeGameDirectory(dir.path, entries, written, err)) << err;
	// If the writer had stored this entry plain, the loop below would not test unpacking from a
	// file at all.
	ASSERT_TRUE(written[1].record.isPacked());
	// The catalogue says bank 0x0D, and the reader must find the file with its name in capitals
	// too.
	std::filesystem::rename(dir.path + "/bank0d", dir.path + "/BANK0D");

	for (int i = 0; i < 2; ++i) {
		const MemEntry me = entryFor(written[i]);
		// Exactly the unpacked size, with nothing to spare, so the packed entry is read and
		// unpacked within the same bytes.
		std::vector<uint8> buf(me.unpackedSize);
		Bank bk(dir.path.c_str());
		ASSERT_TRUE(bk.read(&me, buf.data())) << i << ": " << (bk._failure ? bk._failure : "");
		EXPECT_TRUE(buf == entries[i].data) << i;
	}
}

TEST(Bank, ShortReadOfTheBankFileIsDetected) {
	TempDir dir;
	std::vector<CatalogueEntry> entries(1);
	entries[0].data = std::vector<uint8>(100, 3);
	std::vector<orvkit::WrittenEntry> written;
	std::string err;
	ASSERT_TRUE(orvkit::writeGameDirectory(dir.path, entries, written, err)) << err;
	MemEntry me = entryFor(written[0]);
	// The entry is 100 bytes long and alone in its bank, so a read that starts at 50 runs past the
	// end of the file.
	me.bankOffset = 50;
	std::vector<uint8> buf(me.unpackedSize);
	Bank bk(dir.path.c_str());
	EXPECT_FALSE(bk.read(&me, buf.data()));
	EXPECT_STREQ(bk._failure, "short read of the bank file");
}

TEST(BankDeathTest, MissingBankFile) {
	TempDir dir;
	MemEntry me;
	memset(&me, 0, sizeof(me));
	me.bankNum = 0x0D;
	me.storedSize = me.unpackedSize = 4;
	uint8 buf[4];
	Bank bk(dir.path.c_str());
	// The call ends the process, so the macro runs it in a child process and checks the exit code
	// and the text on standard error there.
	EXPECT_EXIT(bk.read(&me, buf), ::testing::ExitedWithCode(255),
	            "^ERROR: Bank::read\\(\\) unable to open 'bank0d'!\n$");
}

TEST(Bank, DebugLinesOnlyOnTheResourceChannel) {
	StreamBuilder sb;
	sb.literals({'q'}).copyLong(4, 1);
	const std::vector<uint8> s = sb.build(5, 0);
	// The mask is global, so it is put back at the end for the tests that follow. The checks in
	// between are EXPECTs, which do not leave the function early.
	const uint16 saved = g_debugMask;
	g_debugMask = DEBUG_RESOURCE;
	testing::internal::CaptureStdout();
	EXPECT_TRUE(decode(s, 5, (uint32)s.size()).ok);
	std::string lines = testing::internal::GetCapturedStdout();
	EXPECT_EQ(lines, "Bank::decUnk1(3, 0) count=1\nBank::decUnk2(12) i=1 count=4\n");
	// Turns on all channels but the resource one, so a line printed under a wrong channel would
	// show up.
	g_debugMask = (uint16)(DEBUG_RESOURCE ^ 0xFFFF);
	testing::internal::CaptureStdout();
	EXPECT_TRUE(decode(s, 5, (uint32)s.size()).ok);
	lines = testing::internal::GetCapturedStdout();
	EXPECT_EQ(lines, "");
	g_debugMask = saved;
}

// A bank entry at or above 2^31 in a (sparse) bank file is read from its own
// offset, or refused; never from the start of the file.
TEST(Bank, EntryPast2GiBIsReadFromItsOffset) {
	TempDir dir;
	// 2^31 + 16, which does not fit a signed 32-bit offset.
	const uint32 offset = 0x80000010u;
	const std::string path = dir.path + "/bank0d";
	{
		// The enclosing block closes the file, and so flushes it, before Bank opens it.
		std::ofstream out(path, std::ios::binary);
		out << "WRONGWRONG";
		out.seekp((std::streamoff)offset);
		out << "rightbytes";
		ASSERT_TRUE(out.good());
	}
	MemEntry me;
	memset(&me, 0, sizeof(me));
	me.bankNum = 0x0D;
	me.bankOffset = offset;
	me.storedSize = me.unpackedSize = 10;
	uint8 buf[10] = {0};
	Bank bk(dir.path.c_str());
	const bool ok = bk.read(&me, buf);
	// Checked whatever read returned, since a refusal must not leave the bytes from the start of
	// the file in the buffer either.
	EXPECT_NE(0, memcmp(buf, "WRONGWRONG", 10)) << "read from offset 0";
	if (ok) {
		EXPECT_EQ(0, memcmp(buf, "rightbytes", 10));
	}
	std::filesystem::remove(path);
}

// A bank that is a FIFO is refused at once, not waited on.
TEST(Bank, FifoAsBankFileIsRefused) {
	TempDir dir;
	// Nothing opens the other end for writing, so an ordinary blocking open for reading would wait
	// forever.
	ASSERT_EQ(0, mkfifo((dir.path + "/bank0d").c_str(), 0600));
	MemEntry me;
	memset(&me, 0, sizeof(me));
	me.bankNum = 0x0D;
	me.storedSize = me.unpackedSize = 4;
	// Run in a child because a refused open ends the process and a waiting one would hang the
	// test; timedOut tells the two apart. The 0 is returned only if read comes back, so status 255
	// shows that it did not.
	const ChildResult r = runInChild([&] {
		uint8 buf[4];
		Bank bk(dir.path.c_str());
		bk.read(&me, buf);
		return 0;
	});
	ASSERT_FALSE(r.timedOut);
	EXPECT_EQ(255, r.status);
	EXPECT_EQ("WARNING: File::open() '" + dir.path +
	              "/bank0d' is not a regular file, not opened!\nERROR: Bank::read() unable to open 'bank0d'!\n",
	          r.err);
}

// SPDX-License-Identifier: MIT
// The number grammar shared by every text format (docs/numbers.md).
#include "numbers.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// The number parsers run here over tables of texts, each row naming an inclusive range, the status
// to expect and the value that must be in the output afterwards. The output is loaded with a
// marker before every table call, so a failing row also proves that the parser left it alone.
// Whole numbers go through parseNumber and its narrowing form parseNumberIn, measures with a
// fraction through parseMeasure. Behind the tables stand a few single checks for word length,
// narrow types and rounding.
const int64_t kUnchanged = 12345;

} // namespace

TEST(Numbers, WholeNumbers) {
	struct Case {
		const char *text;
		// Both ends belong to the range: 255 passes in 0..255 and 256 does not. The low end also
		// decides the grammar, because a sign is read only where the range has negatives. So "-5"
		// in 0..255 is malformed, not out of range.
		int64_t lo, hi;
		// Malformed wins over out of range: twenty nines alone would be too large, but with an x
		// behind them the word is not a number at all.
		NumberStatus status;
		int64_t value; // kUnchanged unless NUMBER_OK
	};
	// clang-format off
	const Case cases[] = {
	    {"0",             0, 255,  NUMBER_OK, 0},
	    {"255",           0, 255,  NUMBER_OK, 255},
	    {"010",           0, 255,  NUMBER_OK, 10},   // a leading zero is not octal
	    {"0009",          0, 255,  NUMBER_OK, 9},
	    {"0x1F",          0, 255,  NUMBER_OK, 31},
	    {"0Xff",          0, 255,  NUMBER_OK, 255},
	    {"0x00ff",        0, 255,  NUMBER_OK, 255},
	    {"-5",         -100, 100,  NUMBER_OK, -5},   // a sign where the range has negatives
	    {"+5",         -100, 100,  NUMBER_OK, 5},
	    {"-0x10",      -100, 100,  NUMBER_OK, -16},
	    {"-0",         -100, 100,  NUMBER_OK, 0},
	    {"4294967295",    0, 4294967295LL, NUMBER_OK, 4294967295LL},
	    {"256",           0, 255,  NUMBER_OUT_OF_RANGE, kUnchanged},
	    {"0x100",         0, 255,  NUMBER_OUT_OF_RANGE, kUnchanged},
	    {"0",             1, 15,   NUMBER_OUT_OF_RANGE, kUnchanged},
	    {"-101",       -100, 100,  NUMBER_OUT_OF_RANGE, kUnchanged},
	    {"99999999999999999999999", 0, 255, NUMBER_OUT_OF_RANGE, kUnchanged}, // no wrap-around
	    {"0xFFFFFFFFFFFFFFFFFFFF",  0, 255, NUMBER_OUT_OF_RANGE, kUnchanged},
	    {"",              0, 255,  NUMBER_MALFORMED, kUnchanged},
	    {"-5",            0, 255,  NUMBER_MALFORMED, kUnchanged}, // no sign in an unsigned field
	    {"+5",            0, 255,  NUMBER_MALFORMED, kUnchanged},
	    {"-",          -100, 100,  NUMBER_MALFORMED, kUnchanged},
	    {"+-1",        -100, 100,  NUMBER_MALFORMED, kUnchanged},
	    {"0x",            0, 255,  NUMBER_MALFORMED, kUnchanged},
	    {"0x-1",       -100, 100,  NUMBER_MALFORMED, kUnchanged},
	    {"12a",           0, 255,  NUMBER_MALFORMED, kUnchanged}, // hex digits only after 0x
	    {"0x1g",          0, 255,  NUMBER_MALFORMED, kUnchanged},
	    {"1 ",            0, 255,  NUMBER_MALFORMED, kUnchanged}, // the whole word is the number
	    {" 1",            0, 255,  NUMBER_MALFORMED, kUnchanged},
	    {"1.0",           0, 255,  NUMBER_MALFORMED, kUnchanged},
	    {"1e3",           0, 9999, NUMBER_MALFORMED, kUnchanged},
	    {"0b101",         0, 255,  NUMBER_MALFORMED, kUnchanged},
	    {"x10",           0, 255,  NUMBER_MALFORMED, kUnchanged},
	    {"99999999999999999999x", 0, 255, NUMBER_MALFORMED, kUnchanged}, // a bad word, however long
	};
	// clang-format on
	for (const Case &c : cases) {
		// Set afresh for each row, so no value from an earlier row can pass for this one. 12345
		// lies outside the range of every failing row.
		int64_t v = kUnchanged;
		EXPECT_EQ(c.status, parseNumber(std::string(c.text), c.lo, c.hi, v)) << "'" << c.text << "'";
		EXPECT_EQ(c.value, v) << "'" << c.text << "'";
	}
	// The word is exactly the given length: what follows it is not read.
	int64_t v = 0;
	// Length 2 covers "17" alone; with the comma inside the word it would be malformed.
	EXPECT_EQ(NUMBER_OK, parseNumber("17,3", 2, 0, 255, v));
	EXPECT_EQ(17, v);
	unsigned char narrow = 0;
	EXPECT_TRUE(parseNumberIn(std::string("0xFE"), 0, 255, narrow));
	EXPECT_EQ(0xFE, narrow);
	// 0x1FE is 510, above 255. Its low byte is 0xFE, which narrow already holds, so the false
	// return is what tells a refusal from a cut-off value.
	EXPECT_FALSE(parseNumberIn(std::string("0x1FE"), 0, 255, narrow));
	EXPECT_EQ(0xFE, narrow);
}

TEST(Numbers, Measures) {
	struct Case {
		const char *text;
		// A fraction needs digits on both sides of the point and goes with decimal digits only:
		// "0x10" is 16, but "0x1.8" is malformed.
		double lo, hi;
		NumberStatus status;
		// Compared exactly. The fractions in the table are sums of powers of two, such as .34375 =
		// 11/32, so a double holds them without rounding.
		double value;
	};
	// clang-format off
	const Case cases[] = {
	    {"440",        0, 1e6,  NUMBER_OK, 440},
	    {"261.34375",  0, 1e6,  NUMBER_OK, 261.34375},
	    {"523.25",     0, 1e6,  NUMBER_OK, 523.25},
	    {"0x10",       0, 1e6,  NUMBER_OK, 16},
	    {"007.50",     0, 1e6,  NUMBER_OK, 7.5},
	    {"-1.5",     -10, 10,   NUMBER_OK, -1.5},
	    {"+1.5",     -10, 10,   NUMBER_OK, 1.5},
	    {"99.5",       1, 99,   NUMBER_OUT_OF_RANGE, -1},
	    {"0.5",        1, 99,   NUMBER_OUT_OF_RANGE, -1},
	    {"100",        1, 99,   NUMBER_OUT_OF_RANGE, -1},
	    {"-1.5",       0, 10,   NUMBER_MALFORMED, -1},
	    {".5",         0, 10,   NUMBER_MALFORMED, -1},
	    {"5.",         0, 10,   NUMBER_MALFORMED, -1},
	    {"1.2.3",      0, 10,   NUMBER_MALFORMED, -1},
	    {"1e3",        0, 1e6,  NUMBER_MALFORMED, -1},
	    {"0x1.8",      0, 10,   NUMBER_MALFORMED, -1},
	    {"inf",        0, 1e6,  NUMBER_MALFORMED, -1},
	    {"nan",        0, 1e6,  NUMBER_MALFORMED, -1},
	    {"",           0, 10,   NUMBER_MALFORMED, -1},
	    {"+",        -10, 10,   NUMBER_MALFORMED, -1},
	    {"-.5",      -10, 10,   NUMBER_MALFORMED, -1},
	};
	// clang-format on
	for (const Case &c : cases) {
		double v = -1;
		EXPECT_EQ(c.status, parseMeasure(std::string(c.text), c.lo, c.hi, v)) << "'" << c.text << "'";
		EXPECT_EQ(c.value, v) << "'" << c.text << "'";
	}
	// The fraction is rounded as the C library reads it.
	double v = 0;
	// 261.6 has no exact double. The result must be the same double the compiler makes of the
	// literal, so an error in the last bit fails the test.
	ASSERT_EQ(NUMBER_OK, parseMeasure(std::string("261.6"), 0, 1e6, v));
	EXPECT_EQ(261.6, v);
	ASSERT_EQ(NUMBER_OK, parseMeasure(std::string("130.8"), 0, 1e6, v));
	EXPECT_EQ(130.8, v);
}

// SPDX-License-Identifier: MIT
// The one number grammar of every text format of the game and its toolkit:
// the manifest, assembly, shapes, palettes, module text, tone descriptions,
// text tables and input scripts (docs/numbers.md describes it for authors).
//
//	number    = [sign] magnitude
//	magnitude = "0x" hexdigit {hexdigit}   (also "0X"; digits a-f in either case)
//	          | digit {digit}              (decimal; a leading zero is not octal)
//	sign      = "+" | "-"                  only in a field whose range has negative values
//
// The whole word is the number: nothing may follow it. Each field has its own
// range lo..hi. A word that follows the grammar but falls outside the range
// is NUMBER_OUT_OF_RANGE, anything else NUMBER_MALFORMED, so a caller can say
// which. Fields that measure (tone frequencies and durations) also take a
// decimal fraction: digit {digit} "." digit {digit}.
//
// Header-only and allocation-free so that the engine (text tables), the
// headless platform (input scripts) and the toolkit share it without linking
// each other.
#ifndef ORV_NUMBERS_H
#define ORV_NUMBERS_H

#include <charconv>
#include <stddef.h>
#include <stdint.h>

enum NumberStatus { NUMBER_OK, NUMBER_MALFORMED, NUMBER_OUT_OF_RANGE };

namespace numbers_detail {

// Magnitudes above this are beyond every field's range; saturating here keeps
// a long run of digits from overflowing while the rest of the word is checked.
const uint64_t MAGNITUDE_CAP = (uint64_t)1 << 59;

inline int digitValue(char c, unsigned base) {
	if (c >= '0' && c <= '9') {
		return c - '0';
	}
	if (base == 16 && c >= 'a' && c <= 'f') {
		return c - 'a' + 10;
	}
	if (base == 16 && c >= 'A' && c <= 'F') {
		return c - 'A' + 10;
	}
	return -1;
}

} // namespace numbers_detail

// Parses s[0..len) as a number of the field lo..hi (|lo|, |hi| below 2^59).
// `out` is set only on NUMBER_OK.
inline NumberStatus parseNumber(const char *s, size_t len, int64_t lo, int64_t hi, int64_t &out) {
	using namespace numbers_detail;
	size_t i = 0;
	bool negative = false;
	if (i < len && (s[i] == '+' || s[i] == '-')) {
		if (lo >= 0) {
			return NUMBER_MALFORMED;
		}
		negative = s[i] == '-';
		++i;
	}
	unsigned base = 10;
	if (len - i > 2 && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
		base = 16;
		i += 2;
	}
	if (i == len) {
		return NUMBER_MALFORMED;
	}
	uint64_t v = 0;
	for (; i < len; ++i) {
		const int d = digitValue(s[i], base);
		if (d < 0) {
			return NUMBER_MALFORMED;
		}
		if (v <= MAGNITUDE_CAP) {
			v = v * base + (uint64_t)d;
		}
	}
	if (v > MAGNITUDE_CAP) {
		return NUMBER_OUT_OF_RANGE;
	}
	const int64_t value = negative ? -(int64_t)v : (int64_t)v;
	if (value < lo || value > hi) {
		return NUMBER_OUT_OF_RANGE;
	}
	out = value;
	return NUMBER_OK;
}

// The same for any string type with data() and size().
template <class Text> NumberStatus parseNumber(const Text &s, int64_t lo, int64_t hi, int64_t &out) {
	return parseNumber(s.data(), s.size(), lo, hi, out);
}

// True when `s` is a number of the field lo..hi, stored into `out` of any
// integer type wide enough for the range; for callers that give one message
// whatever is wrong with the word.
template <class Text, class Int> bool parseNumberIn(const Text &s, int64_t lo, int64_t hi, Int &out) {
	int64_t v;
	if (parseNumber(s, lo, hi, v) != NUMBER_OK) {
		return false;
	}
	out = (Int)v;
	return true;
}

// Measuring fields are read by the toolkit only. Their fractions need
// std::from_chars for double, which the libc++ of the web build's compiler
// lacks; the engine reads no measuring field, so it builds there without them.
#if defined(__cpp_lib_to_chars) || !defined(_LIBCPP_VERSION)
// Parses a measuring field: a number of the grammar above, or a decimal
// fraction "digits.digits" (with the sign rule of the range). The fraction is
// rounded to the nearest double, as a correctly rounded strtod would.
inline NumberStatus parseMeasure(const char *s, size_t len, double lo, double hi, double &out) {
	size_t point = len;
	for (size_t i = 0; i < len; ++i) {
		if (s[i] == '.') {
			point = i;
			break;
		}
	}
	double value;
	if (point == len) {
		int64_t whole;
		const NumberStatus st = parseNumber(s, len, lo < 0 ? -((int64_t)1 << 58) : 0, (int64_t)1 << 58, whole);
		if (st != NUMBER_OK) {
			return st;
		}
		value = (double)whole;
	} else {
		size_t i = 0;
		if (lo < 0 && (s[0] == '+' || s[0] == '-')) {
			i = 1;
		}
		// Decimal digits on both sides of the point and nowhere else.
		if (point == i || point + 1 == len) {
			return NUMBER_MALFORMED;
		}
		for (size_t k = i; k < len; ++k) {
			if (k != point && (s[k] < '0' || s[k] > '9')) {
				return NUMBER_MALFORMED;
			}
		}
		// from_chars takes no '+'; the checks above leave nothing else it would refuse.
		const char *first = s + (s[0] == '+' ? 1 : 0);
		if (std::from_chars(first, s + len, value).ec != std::errc()) {
			return NUMBER_OUT_OF_RANGE;
		}
	}
	if (!(value >= lo && value <= hi)) {
		return NUMBER_OUT_OF_RANGE;
	}
	out = value;
	return NUMBER_OK;
}

template <class Text> NumberStatus parseMeasure(const Text &s, double lo, double hi, double &out) {
	return parseMeasure(s.data(), s.size(), lo, hi, out);
}
#endif

#endif

// SPDX-License-Identifier: MIT
// The assembler's expressions and operand values: numbers, names,
// variables and the widths they fit.
#include "assembler_internal.h"
#include "bytecode_syntax.h"
#include "numbers.h"

#include <cctype>

namespace orvkit {
namespace assembler {

// Evaluates an expression. With `known` false a name not yet defined is
// not a fault: `undefined` is set instead (first pass, forward labels).
bool Assembler::eval(const std::string &text, bool known, long &value, bool &undefined, std::string &why) const {
	undefined = false;
	std::string s = trim(text);
	if (s.empty()) {
		why = "missing value";
		return false;
	}
	long total = 0;
	size_t i = 0;
	bool first = true;
	while (i < s.size()) {
		while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) {
			++i;
		}
		int sign = 1;
		if (!first) {
			if (i >= s.size() || (s[i] != '+' && s[i] != '-')) {
				why = "bad expression '" + s + "'";
				return false;
			}
			sign = (s[i] == '-') ? -1 : 1;
			++i;
		}
		while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) {
			++i;
		}
		if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
			if (s[i] == '-') {
				sign = -sign;
			}
			++i;
			while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) {
				++i;
			}
		}
		if (i >= s.size()) {
			why = "bad expression '" + s + "'";
			return false;
		}
		long term = 0;
		if (s[i] == '\'') {
			if (i + 2 >= s.size() || s[i + 2] != '\'') {
				why = "bad character literal in '" + s + "'";
				return false;
			}
			term = static_cast<unsigned char>(s[i + 1]);
			i += 3;
		} else if (std::isdigit(static_cast<unsigned char>(s[i]))) {
			size_t j = i;
			while (j < s.size() && std::isalnum(static_cast<unsigned char>(s[j]))) {
				++j;
			}
			if (!parseNumberIn(s.substr(i, j - i), 0, 0xFFFFFFF, term)) {
				why = "bad number '" + s.substr(i, j - i) + "'";
				return false;
			}
			i = j;
		} else if (isNameStart(s[i])) {
			size_t j = i;
			while (j < s.size() && isNameChar(s[j])) {
				++j;
			}
			std::string name = s.substr(i, j - i);
			i = j;
			auto e = _equs.find(name);
			auto l = _labels.find(name);
			auto y = _symbols.find(name);
			if (e != _equs.end()) {
				term = e->second;
			} else if (l != _labels.end()) {
				term = l->second;
			} else if (y != _symbols.end()) {
				term = y->second;
			} else if (!known) {
				undefined = true;
			} else {
				why = "undefined name '" + name + "'";
				return false;
			}
		} else {
			why = "bad expression '" + s + "'";
			return false;
		}
		total += sign * term;
		first = false;
		while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) {
			++i;
		}
	}
	value = total;
	return true;
}

// 1: `s` names a variable (index in `idx`); 0: it does not look like one;
// -1: it looks like one but is malformed (message in `why`).
int Assembler::parseVar(const std::string &s, uint8_t &idx, std::string &why) const {
	for (const FixedVar &fv : kFixedVars) {
		if (s == fv.name) {
			idx = fv.index;
			return 1;
		}
	}
	if (s.size() >= 2 && (s[0] == 'v' || s[0] == 'V') && std::isdigit(static_cast<unsigned char>(s[1]))) {
		long n;
		if (!parseNumberIn(s.substr(1), 0, 255, n)) {
			why = "bad variable '" + s + "' (v0..v255)";
			return -1;
		}
		idx = static_cast<uint8_t>(n);
		return 1;
	}
	return 0;
}

bool Assembler::needVar(const std::string &s, uint8_t &idx, std::string &why) const {
	int r = parseVar(s, idx, why);
	if (r == 0) {
		why = "expected a variable, found '" + s + "'";
	}
	return r == 1;
}

bool Assembler::fitsByte(long v) {
	return v >= -128 && v <= 255;
}

bool Assembler::fitsWord(long v) {
	return v >= -32768 && v <= 65535;
}

bool Assembler::byteValue(const std::string &s, uint8_t &b, std::string &why) const {
	long v;
	bool undef;
	if (!eval(s, true, v, undef, why)) {
		return false;
	}
	if (!fitsByte(v)) {
		why = "value " + std::to_string(v) + " does not fit a byte";
		return false;
	}
	b = static_cast<uint8_t>(v & 0xFF);
	return true;
}

bool Assembler::wordValue(const std::string &s, uint16_t &w, std::string &why) const {
	long v;
	bool undef;
	if (!eval(s, true, v, undef, why)) {
		return false;
	}
	if (!fitsWord(v)) {
		why = "value " + std::to_string(v) + " does not fit a word";
		return false;
	}
	w = static_cast<uint16_t>(v & 0xFFFF);
	return true;
}

// A value that must be known in the first pass (it decides a size).
bool Assembler::earlyValue(const std::string &s, long &v, std::string &why) const {
	bool undef;
	if (!eval(s, false, v, undef, why)) {
		return false;
	}
	if (undef) {
		why = "'" + s + "' must be defined above this line";
		return false;
	}
	return true;
}

// Width choice of an immediate whose encoding depends on its value: the
// value when it is known in the first pass, else `undefinedValue`
// (forward labels take the widest form).
long Assembler::provisional(const std::string &s, long undefinedValue) const {
	long v;
	bool undef;
	std::string why;
	if (!eval(s, false, v, undef, why) || undef) {
		return undefinedValue;
	}
	return v;
}

bool Assembler::hasWordPrefix(const std::string &s) {
	return s.size() > 2 && (s[0] == 'w' || s[0] == 'W') && s[1] == ':';
}

} // namespace assembler
} // namespace orvkit

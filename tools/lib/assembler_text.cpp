// SPDX-License-Identifier: MIT
// Text helpers of the assembler: trimming, names, comments, operands.
#include "assembler_internal.h"

#include <algorithm>
#include <cctype>

namespace orvkit {
namespace assembler {

std::string trim(const std::string &s) {
	size_t b = 0;
	size_t e = s.size();
	while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) {
		++b;
	}
	while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) {
		--e;
	}
	return s.substr(b, e - b);
}

std::string lower(std::string s) {
	for (char &c : s) {
		c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
	}
	return s;
}

bool isNameStart(char c) {
	return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '@';
}

bool isNameChar(char c) {
	return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '@';
}

std::string scopeOperand(const std::string &op, const std::string &scope) {
	std::string out;
	bool quoted = false;
	for (size_t i = 0; i < op.size(); ++i) {
		const char c = op[i];
		if (c == '\'') {
			quoted = !quoted;
		}
		// '@' that starts a name (not inside one, nor a character literal)
		if (c == '@' && !quoted && (i == 0 || !isNameChar(op[i - 1]))) {
			out += scope;
		}
		out += c;
	}
	return out;
}

bool isName(const std::string &s) {
	if (s.empty() || !isNameStart(s[0])) {
		return false;
	}
	return std::all_of(s.begin(), s.end(), isNameChar);
}

// Removes a comment (';' or '#' outside a character literal).
std::string stripComment(const std::string &line) {
	bool quoted = false;
	for (size_t i = 0; i < line.size(); ++i) {
		char c = line[i];
		if (c == '\'') {
			quoted = !quoted;
		} else if (!quoted && (c == ';' || c == '#')) {
			return line.substr(0, i);
		}
	}
	return line;
}

// Splits operands at commas outside character literals.
std::vector<std::string> splitOperands(const std::string &s) {
	std::vector<std::string> out;
	if (trim(s).empty()) {
		return out;
	}
	std::string cur;
	bool quoted = false;
	for (char c : s) {
		if (c == '\'') {
			quoted = !quoted;
		}
		if (c == ',' && !quoted) {
			out.push_back(trim(cur));
			cur.clear();
		} else {
			cur += c;
		}
	}
	out.push_back(trim(cur));
	return out;
}

} // namespace assembler
} // namespace orvkit

// SPDX-License-Identifier: MIT
#include "palettes.h"
#include "lineerror.h"
#include "numbers.h"

#include <cctype>
#include <sstream>

namespace orvkit {

namespace {

bool isHex(char c) {
	return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hexValue(char c) {
	return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

bool isColourToken(const std::string &t) {
	return t.size() == 4 && t[0] == '#' && isHex(t[1]) && isHex(t[2]) && isHex(t[3]);
}

// A token that was meant as a colour but is not one: '#' and hex digits of
// another count (#000000, #FF), or '#' and three letters or digits that are
// not all hex (#GGG). Read as a comment it would hide a colour and give a
// misleading colour count, so it is an error.
bool isMalformedColour(const std::string &t) {
	if (t.size() < 2 || t.size() > 9 || t[0] != '#' || isColourToken(t)) {
		return false;
	}
	bool allHex = true, allAlnum = true;
	for (size_t i = 1; i < t.size(); ++i) {
		allHex = allHex && isHex(t[i]);
		allAlnum = allAlnum && std::isalnum(static_cast<unsigned char>(t[i]));
	}
	return allHex || (allAlnum && t.size() == 4);
}

// Splits a line into blank-separated tokens; a token starting with '#' that
// is not a colour starts a comment running to the end of the line (a
// malformed colour is kept as a token, for the caller to refuse).
std::vector<std::string> tokens(const std::string &line) {
	std::vector<std::string> out;
	std::istringstream is(line);
	std::string t;
	while (is >> t) {
		if (t[0] == '#' && !isColourToken(t) && !isMalformedColour(t)) {
			break;
		}
		out.push_back(t);
	}
	return out;
}

} // namespace

bool compilePaletteText(const std::string &text, const std::string &fileName, std::vector<uint8_t> &out,
                        std::string &err) {
	out.assign(PALETTE_ENTRY_SIZE, 0);
	bool defined[PALETTE_COUNT] = {};
	int current = -1;  // palette collecting colours
	int colours = 0;   // colours collected for it
	int startLine = 0; // where it began, for a palette left short
	std::istringstream is(text);
	std::string line;
	int lineNo = 0;
	auto fail = [&](int ln, const std::string &what) {
		err = lineError(fileName, ln, what);
		out.clear();
		return false;
	};
	while (std::getline(is, line)) {
		++lineNo;
		const std::vector<std::string> tok = tokens(line);
		size_t k = 0;
		while (k < tok.size()) {
			const std::string &t = tok[k];
			if (t == "palette") {
				if (current >= 0) {
					return fail(startLine, "palette " + std::to_string(current) + " has " + std::to_string(colours) +
					                           " colours, not 16");
				}
				int n;
				if (k + 1 >= tok.size() || !parseNumberIn(tok[k + 1], 0, PALETTE_COUNT - 1, n)) {
					return fail(lineNo, "expected a palette number 0..31 after 'palette'");
				}
				if (defined[n]) {
					return fail(lineNo, "palette " + std::to_string(n) + " is defined twice");
				}
				defined[n] = true;
				k += 2;
				if (k < tok.size() && tok[k] == "=") {
					int m;
					if (k + 1 >= tok.size() || !parseNumberIn(tok[k + 1], 0, PALETTE_COUNT - 1, m)) {
						return fail(lineNo, "expected a palette number 0..31 after '='");
					}
					if (!defined[m] || m == n) {
						return fail(lineNo, "palette " + std::to_string(m) + " is not defined before this line");
					}
					std::copy(out.begin() + m * Video::PALETTE_BYTES, out.begin() + (m + 1) * Video::PALETTE_BYTES,
					          out.begin() + n * Video::PALETTE_BYTES);
					k += 2;
				} else {
					current = n;
					colours = 0;
					startLine = lineNo;
				}
			} else if (isColourToken(t)) {
				if (current < 0) {
					return fail(lineNo, "colour " + t + " outside a palette (a palette has exactly 16 colours)");
				}
				uint8_t *c = &out[current * Video::PALETTE_BYTES + colours * 2];
				c[0] = (uint8_t)hexValue(t[1]);
				c[1] = (uint8_t)((hexValue(t[2]) << 4) | hexValue(t[3]));
				if (++colours == PALETTE_COLOURS) {
					current = -1;
				}
				++k;
			} else if (isMalformedColour(t)) {
				return fail(lineNo, "malformed colour '" + t + "' (a colour is #RGB with three hex digits)");
			} else {
				return fail(lineNo, "unexpected '" + t + "' (a colour is #RGB with three hex digits)");
			}
		}
	}
	if (current >= 0) {
		return fail(startLine,
		            "palette " + std::to_string(current) + " has " + std::to_string(colours) + " colours, not 16");
	}
	return true;
}

} // namespace orvkit

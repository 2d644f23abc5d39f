// SPDX-License-Identifier: MIT
// The one error form of every text format: "FILE:LINE: message" (docs/numbers.md).
// For the toolkit and the headless platform; the engine itself reports through
// warning() and error().
#ifndef ORV_LINEERROR_H
#define ORV_LINEERROR_H

#include <string>

inline std::string lineError(const std::string &file, int line, const std::string &message) {
	return file + ":" + std::to_string(line) + ": " + message;
}

#endif

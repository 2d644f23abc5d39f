// SPDX-License-Identifier: MIT
// Appending big-endian words to a byte vector, on the interpreter's helpers.
#ifndef ORVKIT_BIG_ENDIAN_H
#define ORVKIT_BIG_ENDIAN_H

#include "intern.h"

#include <cstdint>
#include <vector>

namespace orvkit {

inline void appendBE16(std::vector<uint8_t> &out, uint16_t v) {
	out.resize(out.size() + 2);
	WRITE_BE_UINT16(&out[out.size() - 2], v);
}

inline void appendBE32(std::vector<uint8_t> &out, uint32_t v) {
	out.resize(out.size() + 4);
	WRITE_BE_UINT32(&out[out.size() - 4], v);
}

} // namespace orvkit

#endif

// SPDX-License-Identifier: MIT
// Whether two blocks of bytes are the same, as the display's change finder
// and the rewind ring ask it of whole pages every frame.
#ifndef ORV_SAMEBYTES_H
#define ORV_SAMEBYTES_H

#include "intern.h"

// True when the n bytes at a and at b are the same: with NEON on an ARM CPU
// that has it (the C library of 32-bit ARM compares a few bytes an
// instruction), else by the C library's memcmp.
bool sameBytes(const uint8 *a, const uint8 *b, uint32 n);

#endif

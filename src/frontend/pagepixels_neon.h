// SPDX-License-Identifier: MIT
// The display conversion's rows with ARM's NEON vector instructions. Only
// pagepixels_neon.cpp is compiled for NEON; the conversion calls it once the
// CPU is known to have it. This header needs no other of the project, so
// that no shared inline function is ever compiled for NEON in that unit.
#ifndef ORV_PAGEPIXELS_NEON_H
#define ORV_PAGEPIXELS_NEON_H

#include <stdint.h>

// As for the mixer: little-endian 32-bit ARM v7 and later with hard float
// (the build compiles pagepixels_neon.cpp with NEON there), or 64-bit ARM.
#if (defined(__arm__) && defined(__ARM_PCS_VFP) && __ARM_ARCH >= 7 && !defined(__ARM_BIG_ENDIAN)) ||                   \
    (defined(__aarch64__) && !defined(__AARCH64EB__))
#define ORV_PIXELS_NEON 1

// The n page bytes at src into 2-byte pixels at dst, eight bytes at a time,
// the colour of each index given by its low and its high byte in the two
// 16-byte tables. Returns the bytes converted: all of them, or none below
// eight.
uint32_t convertRow16Neon(uint8_t *dst, const uint8_t *src, uint32_t n, const uint8_t *lowBytes,
                          const uint8_t *highBytes);

// True when the n bytes at a and at b are the same: 64 at a time, then
// sixteen, then one by one.
bool sameBytesNeon(const uint8_t *a, const uint8_t *b, uint32_t n);

// The first position in [pos, limit) where the bytes at a and at b differ,
// or limit.
uint32_t firstDifferenceNeon(const uint8_t *a, const uint8_t *b, uint32_t pos, uint32_t limit);
#else
#define ORV_PIXELS_NEON 0
#endif

#endif

// SPDX-License-Identifier: MIT
// The mixer's run of samples with ARM's NEON vector instructions. Only
// mixer_neon.cpp is compiled for NEON; the mixer calls it once the CPU is
// known to have it. This header needs no other of the engine, so that no
// inline function of the engine is ever compiled for NEON in that unit and
// then shared with code running on a CPU without it.
#ifndef ORV_MIXER_NEON_H
#define ORV_MIXER_NEON_H

#include <stdint.h>

// Little-endian 32-bit ARM from v7 on with the hard-float calling convention
// (the build compiles mixer_neon.cpp with NEON enabled there), and 64-bit
// ARM, where NEON is always present.
#if (defined(__arm__) && defined(__ARM_PCS_VFP) && __ARM_ARCH >= 7 && !defined(__ARM_BIG_ENDIAN)) ||                   \
    (defined(__aarch64__) && !defined(__AARCH64EB__))
#define ORV_MIX_NEON 1

// The run's samples eight at a time, as many whole groups of eight as it
// holds, for increments of up to two source samples per output sample
// (MIX_NEON_MAX_INC); returns how many it mixed (0 for a larger increment).
// Arguments as the mixer's run: the output, the number of samples, the
// chunk's samples, the position's low 24 bits (8.8 fixed point), its
// increment, the volume and the index of the last sample that may be read.
enum { MIX_NEON_MAX_INC = 512 };
uint32_t mixRunNeon(int8_t *out, uint32_t n, const int8_t *data, uint32_t lo, uint32_t inc, int volume, uint32_t last);
#else
#define ORV_MIX_NEON 0
#endif

#endif

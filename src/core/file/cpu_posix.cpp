// SPDX-License-Identifier: MIT
#include "cpu_os.h"

#if defined(__arm__) && defined(__linux__)
#include <sys/auxv.h>
// The kernel's bit for NEON in the hardware capabilities of 32-bit ARM.
#ifndef HWCAP_ARM_NEON
#define HWCAP_ARM_NEON (1 << 12)
#endif

bool osCpuHasNeon() {
	return (getauxval(AT_HWCAP) & HWCAP_ARM_NEON) != 0;
}
#elif defined(__aarch64__)
bool osCpuHasNeon() {
	return true;
}
#else
bool osCpuHasNeon() {
	return false;
}
#endif

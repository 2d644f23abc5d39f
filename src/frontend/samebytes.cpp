// SPDX-License-Identifier: MIT
#include "samebytes.h"

#include "cpu_os.h"
#include "pagepixels_neon.h"

#include <string.h>

#if ORV_PIXELS_NEON
namespace {
// Set during static initialisation: a call from an earlier initialiser reads false and takes
// memcmp, with the same answer.
const bool HAVE_NEON = osCpuHasNeon();
}
#endif

bool sameBytes(const uint8 *a, const uint8 *b, uint32 n) {
#if ORV_PIXELS_NEON
	if (HAVE_NEON) {
		return sameBytesNeon(a, b, n);
	}
#endif
	return memcmp(a, b, n) == 0;
}

// SPDX-License-Identifier: MIT
#include "slotthumbs.h"

#include <stdio.h>
#include <string.h>

SlotThumb::SlotThumb() : used(false), hasImage(false) {
	when[0] = 0;
	memset(rgb, 0, sizeof(rgb));
}

void slotThumbName(uint8 slot, char *buf, size_t size) {
	snprintf(buf, size, "orv.s%02u.png", (unsigned)slot);
}

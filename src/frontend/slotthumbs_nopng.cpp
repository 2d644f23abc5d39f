// SPDX-License-Identifier: MIT
// The slot pictures where there is no PNG library (the browser, which has
// no menu yet either): none is written, and no slot is listed.
#include "slotthumbs.h"

bool writeSlotThumb(const char *dir, uint8 slot, const uint8 *page, const uint8 *palette6) {
	return false;
}

void readSlotThumb(const char *dir, uint8 slot, SlotThumb &out) {
	out = SlotThumb();
}

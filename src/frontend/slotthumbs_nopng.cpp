// The slot pictures where there is no PNG library (the browser): none is
// written or read, and the slot list shows the slots without them.
#include "slotthumbs.h"

bool writeSlotThumb(const char *dir, uint8 slot, const uint8 *page, const uint8 *palette6) {
	return false;
}

bool readSlotThumbImage(const char *path, uint8 *rgb) {
	return false;
}

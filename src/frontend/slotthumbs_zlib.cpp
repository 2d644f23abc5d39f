// SPDX-License-Identifier: MIT
// The slot pictures as PNG files where there is no PNG library (the
// browser): written and read by the small coder over zlib, in the form
// libpng writes them, so a slot's picture reads the same on either side.
#include "slotthumbs.h"
#include "file.h"
#include "smallpng.h"

#include <stdio.h>

bool writeSlotThumbFile(const char *dir, const char *name, const char *path, const uint8 *pixels,
                        const uint8 *paletteRgb) {
	uint8 png[SMALL_PNG_MAX_BYTES];
	const size_t size =
	    encodeIndexedPng(SlotThumb::W, SlotThumb::H, pixels, SlotThumb::W, paletteRgb, 16, png, sizeof(png));
	return size > 0 && File::writeAtomically(dir, name, png, (uint32)size, false) == File::ATOMIC_WRITE_OK;
}

bool readSlotThumbImage(const char *path, uint8 *rgb) {
	FILE *f = fopen(path, "rb");
	if (!f) {
		return false;
	}
	uint8 png[SMALL_PNG_MAX_BYTES + 1];
	const size_t size = fread(png, 1, sizeof(png), f);
	fclose(f);
	return size <= SMALL_PNG_MAX_BYTES && decodePngRgb(png, size, SlotThumb::W, SlotThumb::H, rgb);
}

// SPDX-License-Identifier: MIT
// The slot pictures as PNG files, over libpng.
#include "pagepixels.h"
#include "png_writer.h"
#include "slotthumbs.h"

#include <png.h>

#include <stdio.h>
#include <string.h>

bool writeSlotThumb(const char *dir, uint8 slot, const uint8 *page, const uint8 *palette6) {
	uint8 small[SlotThumb::W * SlotThumb::H];
	for (int y = 0; y < SlotThumb::H; ++y) {
		for (int x = 0; x < SlotThumb::W; ++x) {
			// Pixel 4x of a row: the left one (high nibble) of byte 2x.
			const uint8 b = page[y * SlotThumb::STEP * 160 + x * SlotThumb::STEP / 2];
			small[y * SlotThumb::W + x] = (uint8)(b >> 4);
		}
	}
	uint8 rgb[16 * 3];
	for (int i = 0; i < 16 * 3; ++i) {
		rgb[i] = paletteComponent8(palette6[i]);
	}
	char name[32];
	char path[1024];
	slotThumbName(slot, name, sizeof(name));
	const int len = snprintf(path, sizeof(path), "%s/%s", dir, name);
	if (len <= 0 || len >= (int)sizeof(path)) {
		return false;
	}
	return writeIndexedPngFile(path, SlotThumb::W, SlotThumb::H, 8, small, SlotThumb::W, rgb, 16) == PNG_WRITE_OK;
}

bool readSlotThumbImage(const char *path, uint8 *rgb) {
	// A picture of another size is not this slot's: it is not shown.
	png_image image;
	memset(&image, 0, sizeof(image));
	image.version = PNG_IMAGE_VERSION;
	if (!png_image_begin_read_from_file(&image, path)) {
		return false;
	}
	if (image.width != SlotThumb::W || image.height != SlotThumb::H) {
		png_image_free(&image);
		return false;
	}
	image.format = PNG_FORMAT_RGB;
	const bool ok = png_image_finish_read(&image, 0, rgb, SlotThumb::W * 3, 0) != 0;
	png_image_free(&image);
	return ok;
}

void readSlotThumb(const char *dir, uint8 slot, SlotThumb &out) {
	out = SlotThumb();
	char path[1024];
	const int len = snprintf(path, sizeof(path), "%s/orv.s%02u", dir, (unsigned)slot);
	if (len <= 0 || len + 4 >= (int)sizeof(path)) {
		return;
	}
	if (!fileWhen(path, out.when, sizeof(out.when))) {
		return;
	}
	out.used = true;
	strcat(path, ".png");
	out.hasImage = readSlotThumbImage(path, out.rgb);
}

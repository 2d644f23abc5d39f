// SPDX-License-Identifier: MIT
// The slot pictures as PNG files, over libpng.
#include "png_writer.h"
#include "slotthumbs.h"

#include <png.h>

#include <string.h>

bool writeSlotThumbFile(const char *dir, const char *name, const char *path, const uint8 *pixels,
                        const uint8 *paletteRgb) {
	return writeIndexedPngFile(path, SlotThumb::W, SlotThumb::H, 8, pixels, SlotThumb::W, paletteRgb, 16) ==
	       PNG_WRITE_OK;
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

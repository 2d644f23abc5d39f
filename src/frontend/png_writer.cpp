// SPDX-License-Identifier: MIT
#include "png_writer.h"
#include "pagepixels.h"

#include <png.h>

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Kept apart from the file handling so that nothing the caller holds lives
// across libpng's longjmp.
PngWriteResult writeImage(FILE *fp, int width, int height, int bitDepth, const uint8 *rows, uint32 pitch,
                          const uint8 *paletteRgb, int numColours) {
	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, 0, 0, 0);
	if (!png) {
		return PNG_WRITE_OUT_OF_MEMORY;
	}
	png_infop info = png_create_info_struct(png);
	if (!info) {
		png_destroy_write_struct(&png, 0);
		return PNG_WRITE_OUT_OF_MEMORY;
	}
	png_color pal[PNG_MAX_PALETTE_LENGTH];
	// An error in any libpng call below jumps back to here with a nonzero value. The structs are
	// freed, while fp stays open for the caller to close.
	if (setjmp(png_jmpbuf(png)) != 0) {
		png_destroy_write_struct(&png, &info);
		return PNG_WRITE_FAILED;
	}
	png_init_io(png, fp);
	png_set_IHDR(png, info, width, height, bitDepth, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
	             PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
	for (int i = 0; i < numColours; ++i) {
		pal[i].red = paletteRgb[i * 3];
		pal[i].green = paletteRgb[i * 3 + 1];
		pal[i].blue = paletteRgb[i * 3 + 2];
	}
	png_set_PLTE(png, info, pal, numColours);
	png_write_info(png, info);
	for (int y = 0; y < height; ++y) {
		// The cast comes before the product, so the offset is computed in size_t.
		png_write_row(png, (png_const_bytep)(rows + (size_t)y * pitch));
	}
	png_write_end(png, info);
	png_destroy_write_struct(&png, &info);
	return PNG_WRITE_OK;
}

} // namespace

PngWriteResult writeIndexedPngFile(const char *path, int width, int height, int bitDepth, const uint8 *rows,
                                   uint32 pitch, const uint8 *paletteRgb, int numColours) {
	// Never through a link, never into a FIFO or a device (the open does not
	// wait for a reader): only a regular file is written.
	const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
	struct stat st;
	// The open descriptor is checked, not the path, so what is checked is what gets written. A
	// FIFO that has a reader opens without error and is turned away here.
	if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
		close(fd);
		// Set after close(), which may itself change errno.
		errno = EINVAL;
		return PNG_WRITE_CANNOT_CREATE;
	}
	FILE *fp = fd >= 0 ? fdopen(fd, "wb") : 0;
	if (!fp) {
		// A failed fdopen() leaves the descriptor with us; after a successful one, fclose() closes
		// it too.
		if (fd >= 0) {
			close(fd);
		}
		return PNG_WRITE_CANNOT_CREATE;
	}
	PngWriteResult r = PNG_WRITE_FAILED;
	// writeImage copies the colours into an array of PNG_MAX_PALETTE_LENGTH entries. A count
	// outside the range writes nothing and returns PNG_WRITE_FAILED, but the open has already
	// emptied the file.
	if (numColours >= 0 && numColours <= PNG_MAX_PALETTE_LENGTH) {
		r = writeImage(fp, width, height, bitDepth, rows, pitch, paletteRgb, numColours);
	}
	// Buffered bytes may reach the disk only now, so a full disk can first show here. An earlier
	// failure keeps its own code.
	if (fclose(fp) != 0 && r == PNG_WRITE_OK) {
		r = PNG_WRITE_FAILED;
	}
	return r;
}

PngWriteResult writePagePngFile(const char *path, const uint8 *page, const uint8 *palette6) {
	uint8 rgb[16 * 3];
	for (int i = 0; i < 16 * 3; ++i) {
		rgb[i] = paletteComponent8(palette6[i]);
	}
	return writeIndexedPngFile(path, 320, 200, 4, page, 160, rgb, 16);
}

// SPDX-License-Identifier: MIT
#include "png_io.h"

#include "png_writer.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace orvkit {

namespace {

// Decodes PNG data through libpng into one palette index per pixel, and turns the status codes of
// a PNG writer into messages. readPng loads the whole file and hands its bytes to readPngData,
// which checks the signature and lets libpng pull the rest through readFromMemory. A fault inside
// libpng goes through quietError, whose longjmp lands at the setjmp in readPngData; the decoder is
// freed and the error text set there. FileCloser closes the input on each way out of readPng's
// inner block.
struct FileCloser {
	FILE *fp;
	~FileCloser() {
		if (fp) {
			fclose(fp);
		}
	}
};

// Where libpng reads from: a buffer, so that files and fuzzed bytes take the
// same way through the decoder.
struct MemoryReader {
	const uint8_t *data;
	size_t size;
	size_t pos;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t count) {
	MemoryReader *r = static_cast<MemoryReader *>(png_get_io_ptr(png));
	// pos starts at 8, in data of at least 8 bytes, and never passes size, so the subtraction
	// cannot wrap.
	if (count > r->size - r->pos) {
		png_error(png, "cut short");
	}
	memcpy(out, r->data + r->pos, count);
	r->pos += count;
}

// libpng's faults and warnings are not printed: a fault ends the read with
// this module's own message.
void quietError(png_structp png, png_const_charp) {
	// libpng does not allow an error handler to return. The value 1 makes setjmp come back
	// non-zero, which selects the clean-up branch.
	png_longjmp(png, 1);
}

void quietWarning(png_structp, png_const_charp) {}

} // namespace

bool readPng(const std::string &path, PngImage &img, std::string &err) {
	std::vector<uint8_t> bytes;
	{
		FileCloser f{fopen(path.c_str(), "rb")};
		if (!f.fp) {
			err = path + ": cannot open: " + strerror(errno);
			return false;
		}
		uint8_t buf[65536];
		size_t n;
		while ((n = fread(buf, 1, sizeof(buf), f.fp)) > 0) {
			bytes.insert(bytes.end(), buf, buf + n);
		}
		if (ferror(f.fp)) {
			err = path + ": cannot read: " + strerror(errno);
			return false;
		}
	}
	return readPngData(bytes.data(), bytes.size(), path, img, err);
}

bool readPngData(const uint8_t *data, size_t size, const std::string &name, PngImage &img, std::string &err) {
	if (size < 8 || png_sig_cmp(data, 0, 8) != 0) {
		err = name + ": not a PNG file";
		return false;
	}
	png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, 0, quietError, quietWarning);
	if (!png) {
		err = name + ": out of memory";
		return false;
	}
	png_infop info = png_create_info_struct(png);
	if (!info) {
		png_destroy_read_struct(&png, 0, 0);
		err = name + ": out of memory";
		return false;
	}
	// Everything libpng's longjmp skips over lives outside this frame's
	// locals that change after setjmp.
	std::vector<png_bytep> rows;
	MemoryReader reader = {data, size, 8};
	if (setjmp(png_jmpbuf(png)) != 0) {
		png_destroy_read_struct(&png, &info, 0);
		img.pixels.clear();
		err = name + ": damaged PNG data";
		return false;
	}
	png_set_read_fn(png, &reader, readFromMemory);
	// The signature was tested above and the reader starts behind it, so libpng must be told not
	// to expect those 8 bytes again.
	png_set_sig_bytes(png, 8);
	// Has to come before png_read_info, which then refuses an oversized header before pixels is
	// sized from it.
	png_set_user_limits(png, PNG_MAX_SIDE, PNG_MAX_SIDE);
	png_read_info(png, info);
	const int w = (int)png_get_image_width(png, info);
	const int h = (int)png_get_image_height(png, info);
	const int colorType = png_get_color_type(png, info);
	const int depth = png_get_bit_depth(png, info);
	img.width = w;
	img.height = h;
	img.indexed = colorType == PNG_COLOR_TYPE_PALETTE;
	img.pixels.clear();
	img.paletteRgb.clear();
	if (!img.indexed) {
		png_destroy_read_struct(&png, &info, 0);
		return true;
	}
	png_colorp pal = 0;
	int numPal = 0;
	if (png_get_PLTE(png, info, &pal, &numPal) & PNG_INFO_PLTE) {
		for (int i = 0; i < numPal; ++i) {
			img.paletteRgb.push_back(pal[i].red);
			img.paletteRgb.push_back(pal[i].green);
			img.paletteRgb.push_back(pal[i].blue);
		}
	}
	// Depths 1, 2 and 4 pack several indices into a byte. Unpacked, a row is exactly w bytes, as
	// the row pointers below assume.
	if (depth < 8) {
		png_set_packing(png);
	}
	png_read_update_info(png, info);
	img.pixels.assign((size_t)w * h, 0);
	rows.resize(h);
	// The rows point into pixels, so it must not be resized until png_read_image is done.
	for (int y = 0; y < h; ++y) {
		rows[y] = img.pixels.data() + (size_t)y * w;
	}
	png_read_image(png, rows.data());
	png_read_end(png, 0);
	png_destroy_read_struct(&png, &info, 0);
	return true;
}

bool writeIndexedPng(const std::string &path, int width, int height, const uint8_t *pixels, const uint8_t *paletteRgb,
                     int numColours, std::string &err) {
	switch (writeIndexedPngFile(path.c_str(), width, height, 8, pixels, (uint32)width, paletteRgb, numColours)) {
		case PNG_WRITE_OK:
			return true;
		case PNG_WRITE_CANNOT_CREATE:
			err = path + ": cannot create: " + strerror(errno);
			return false;
		case PNG_WRITE_OUT_OF_MEMORY:
			err = path + ": out of memory";
			return false;
		default:
			err = path + ": cannot write PNG data";
			return false;
	}
}

} // namespace orvkit

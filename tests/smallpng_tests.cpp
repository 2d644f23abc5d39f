// SPDX-License-Identifier: MIT
// The small PNG coder against libpng: what it writes libpng reads as the
// same picture, and what libpng writes (any row filter, indexed or RGB) it
// reads back; damaged or other pictures are refused.
#include "png_writer.h"
#include "smallpng.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <png.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

enum { W = 80, H = 50 };

// A picture with detail in every direction (so that libpng's filters all
// find work) and all 16 colours.
struct Picture {
	uint8 index[W * H];
	uint8 palette[16 * 3];
	uint8 rgb[W * H * 3];
	Picture() {
		for (int i = 0; i < 16 * 3; ++i) {
			palette[i] = (uint8)(i * 53 + 7);
		}
		for (int y = 0; y < H; ++y) {
			for (int x = 0; x < W; ++x) {
				index[y * W + x] = (uint8)(((x * x) / 7 + y * 3 + (x ^ y)) & 15);
				memcpy(rgb + (y * W + x) * 3, palette + index[y * W + x] * 3, 3);
			}
		}
	}
};

std::vector<uint8> libpngWrite(png_uint_32 format, const void *pixels, const void *colormap, int entries) {
	png_image image;
	memset(&image, 0, sizeof(image));
	image.version = PNG_IMAGE_VERSION;
	image.width = W;
	image.height = H;
	image.format = format;
	image.colormap_entries = (png_uint_32)entries;
	png_alloc_size_t size = 0;
	EXPECT_TRUE(png_image_write_to_memory(&image, 0, &size, 0, pixels, 0, colormap)) << image.message;
	std::vector<uint8> out(size);
	EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, pixels, 0, colormap)) << image.message;
	out.resize(size);
	return out;
}

} // namespace

TEST(SmallPng, WhatItWritesLibpngReadsAsTheSamePicture) {
	const Picture p;
	uint8 png[SMALL_PNG_MAX_BYTES];
	const size_t size = encodeIndexedPng(W, H, p.index, W, p.palette, 16, png, sizeof(png));
	ASSERT_GT(size, 0u);
	png_image image;
	memset(&image, 0, sizeof(image));
	image.version = PNG_IMAGE_VERSION;
	ASSERT_TRUE(png_image_begin_read_from_memory(&image, png, size)) << image.message;
	EXPECT_EQ((png_uint_32)W, image.width);
	EXPECT_EQ((png_uint_32)H, image.height);
	image.format = PNG_FORMAT_RGB;
	std::vector<uint8> rgb(W * H * 3);
	ASSERT_TRUE(png_image_finish_read(&image, 0, rgb.data(), W * 3, 0)) << image.message;
	EXPECT_EQ(0, memcmp(p.rgb, rgb.data(), rgb.size()));
	// and it reads itself back.
	uint8 back[W * H * 3];
	ASSERT_TRUE(decodePngRgb(png, size, W, H, back));
	EXPECT_EQ(0, memcmp(p.rgb, back, sizeof(back)));
}

TEST(SmallPng, ReadsWhatLibpngWritesIndexedRgbAndGrey) {
	const Picture p;
	// Indexed as the native slot pictures are written (8 bits a pixel).
	const testsupport::TempDir tmp("smallpng");
	const std::string path = tmp.path + "/orv.s00.png";
	ASSERT_EQ(PNG_WRITE_OK, writeIndexedPngFile(path.c_str(), W, H, 8, p.index, W, p.palette, 16));
	std::vector<uint8> indexed(SMALL_PNG_MAX_BYTES);
	FILE *f = fopen(path.c_str(), "rb");
	ASSERT_NE(nullptr, f);
	indexed.resize(fread(indexed.data(), 1, indexed.size(), f));
	fclose(f);
	uint8 grey[W * H];
	uint8 greyRgb[W * H * 3];
	for (int i = 0; i < W * H; ++i) {
		grey[i] = p.rgb[i * 3];
		memset(greyRgb + i * 3, grey[i], 3);
	}
	const struct {
		const char *what;
		png_uint_32 format;
		const void *pixels;
		const void *colormap;
		const uint8 *expected;
	} cases[] = {
	    {"RGB (every row filter)", PNG_FORMAT_RGB, p.rgb, 0, p.rgb},
	    {"grey", PNG_FORMAT_GRAY, grey, 0, greyRgb},
	};
	uint8 rgb[W * H * 3];
	ASSERT_TRUE(decodePngRgb(indexed.data(), indexed.size(), W, H, rgb));
	EXPECT_EQ(0, memcmp(p.rgb, rgb, sizeof(rgb)));
	for (const auto &c : cases) {
		const std::vector<uint8> png = libpngWrite(c.format, c.pixels, c.colormap, 16);
		ASSERT_TRUE(decodePngRgb(png.data(), png.size(), W, H, rgb)) << c.what;
		EXPECT_EQ(0, memcmp(c.expected, rgb, sizeof(rgb))) << c.what;
	}
}

TEST(SmallPng, RefusesOtherAndDamagedPictures) {
	const Picture p;
	uint8 png[SMALL_PNG_MAX_BYTES];
	const size_t size = encodeIndexedPng(W, H, p.index, W, p.palette, 16, png, sizeof(png));
	ASSERT_GT(size, 0u);
	std::vector<uint8> interlaced(png, png + size);
	interlaced[8 + 8 + 12] = 1; // IHDR's interlace byte, its CRC now wrong as well
	std::vector<uint8> badCrc(png, png + size);
	badCrc[size - 20] ^= 1; // in the IDAT data
	const struct {
		const char *what;
		std::vector<uint8> bytes;
		int w, h;
	} cases[] = {
	    {"another size", std::vector<uint8>(png, png + size), W, H - 1},
	    {"cut short", std::vector<uint8>(png, png + size - 13), W, H},
	    {"a damaged byte", badCrc, W, H},
	    {"interlaced", interlaced, W, H},
	    {"not a PNG", std::vector<uint8>(100, 'x'), W, H},
	    {"empty", std::vector<uint8>(), W, H},
	};
	for (const auto &c : cases) {
		uint8 rgb[W * H * 3];
		EXPECT_FALSE(decodePngRgb(c.bytes.data(), c.bytes.size(), c.w, c.h, rgb)) << c.what;
	}
	// An index past the palette is refused rather than read out of it.
	uint8 small[W * H];
	memcpy(small, p.index, sizeof(small));
	const size_t eight = encodeIndexedPng(W, H, small, W, p.palette, 8, png, sizeof(png));
	ASSERT_GT(eight, 0u);
	uint8 rgb[W * H * 3];
	EXPECT_FALSE(decodePngRgb(png, eight, W, H, rgb));
	// A picture too big for the coder, or a buffer too small, is not written.
	EXPECT_EQ(0u, encodeIndexedPng(W + 1, H, p.index, W, p.palette, 16, png, sizeof(png)));
	EXPECT_EQ(0u, encodeIndexedPng(W, H, p.index, W, p.palette, 16, png, 100));
}

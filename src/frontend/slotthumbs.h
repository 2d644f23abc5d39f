// SPDX-License-Identifier: MIT
// What the menu's slot list shows of each state slot: whether its state file
// orv.sNN is there, when it was written, and a small picture of the game at
// that moment. The picture is a file of its own beside the state file,
// orv.sNN.png: the page shown when the state was saved, a quarter of its
// width and height (80 x 50, every fourth pixel of every fourth row), as an
// 8-bit indexed PNG with the page's 16 colours. State files are not changed
// by it; a slot without the picture shows none.
#ifndef ORV_SLOTTHUMBS_H
#define ORV_SLOTTHUMBS_H

#include "intern.h"

struct SlotThumb {
	enum { W = 80, H = 50, STEP = 4 };

	bool used;     // the state file is there
	bool hasImage; // and its picture could be read
	char when[16]; // "MM-DD HH:MM" of the state file, local time
	uint8 rgb[W * H * 3];

	SlotThumb();
};

// Whether `path` is a regular file, and if so its time of change as the
// lists show it ("MM-DD HH:MM", local time) into `when`.
bool fileWhen(const char *path, char *when, size_t size);

// The picture file name of a slot: "orv.sNN.png".
void slotThumbName(uint8 slot, char *buf, size_t size);

// Writes the picture of `page` (320 x 200, packed 4-bit pixels, as shown)
// with its 16 colours of 6-bit components for `slot` into `dir`; false when
// it cannot be written (the state itself is not affected).
bool writeSlotThumb(const char *dir, uint8 slot, const uint8 *page, const uint8 *palette6);

// Reads what the list shows of `slot` in `dir`.
void readSlotThumb(const char *dir, uint8 slot, SlotThumb &out);

// The file side, one for each PNG coder (slotthumbs_png.cpp over libpng,
// slotthumbs_zlib.cpp over zlib alone).
// Writes W x H colour indices with their 16 colours (8-bit RGB) as the
// picture `name` in `dir` (`path` is dir/name).
bool writeSlotThumbFile(const char *dir, const char *name, const char *path, const uint8 *pixels,
                        const uint8 *paletteRgb);
// The picture file at `path` into W x H RGB triples; false when it is not
// there or not a slot picture.
bool readSlotThumbImage(const char *path, uint8 *rgb);

#endif

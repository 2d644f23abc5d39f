// SPDX-License-Identifier: MIT
// What every platform shares of the slot pictures: the names, the picture
// taken from the page, and the slot's state file and time. The files
// themselves are written and read by slotthumbs_png.cpp (over libpng) or
// slotthumbs_zlib.cpp (over zlib alone, for the browser).
#include "slotthumbs.h"
#include "pagepixels.h"

#include <stdio.h>
#include <string.h>
#include <time.h>

#include <sys/stat.h>

SlotThumb::SlotThumb() : used(false), hasImage(false) {
	when[0] = 0;
	memset(rgb, 0, sizeof(rgb));
}

void slotThumbName(uint8 slot, char *buf, size_t size) {
	snprintf(buf, size, "orv.s%02u.png", (unsigned)slot);
}

bool fileWhen(const char *path, char *when, size_t size) {
	struct stat st;
	if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) {
		return false;
	}
	when[0] = 0;
	struct tm tm;
	const time_t t = st.st_mtime;
	if (localtime_r(&t, &tm)) {
		strftime(when, size, "%m-%d %H:%M", &tm);
	}
	return true;
}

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
	return writeSlotThumbFile(dir, name, path, small, rgb);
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

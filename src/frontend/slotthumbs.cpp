// SPDX-License-Identifier: MIT
#include "slotthumbs.h"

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

#include "slotthumbs.h"

#include <sys/stat.h>

#include <stdio.h>
#include <string.h>
#include <time.h>

SlotThumb::SlotThumb() : used(false), hasImage(false) {
	when[0] = 0;
	memset(rgb, 0, sizeof(rgb));
}

void slotThumbName(uint8 slot, char *buf, size_t size) {
	snprintf(buf, size, "orv.s%02u.png", (unsigned)slot);
}

void readSlotThumb(const char *dir, uint8 slot, SlotThumb &out) {
	out = SlotThumb();
	char path[1024];
	const int len = snprintf(path, sizeof(path), "%s/orv.s%02u", dir, (unsigned)slot);
	if (len <= 0 || len + 4 >= (int)sizeof(path)) {
		return;
	}
	struct stat st;
	if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) {
		return;
	}
	out.used = true;
	struct tm tm;
	const time_t t = st.st_mtime;
	if (localtime_r(&t, &tm)) {
		strftime(out.when, sizeof(out.when), "%m-%d %H:%M", &tm);
	}
	strcat(path, ".png");
	out.hasImage = readSlotThumbImage(path, out.rgb);
}

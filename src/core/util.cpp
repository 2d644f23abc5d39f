// SPDX-License-Identifier: MIT
#include "util.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

uint16 g_debugMask = 0;
ErrorHandler g_errorHandler = 0;
bool g_showWarnings = true;

// Messages longer than the buffer are cut at its end: vsnprintf never writes past it.
enum { MSG_BUFFER_SIZE = 1024 };

void debug(uint16 cm, const char *msg, ...) {
	if ((cm & g_debugMask) == 0) {
		return;
	}
	char buf[MSG_BUFFER_SIZE];
	va_list va;
	va_start(va, msg);
	vsnprintf(buf, sizeof(buf), msg, va);
	va_end(va);
	// One call per line so that lines from the audio and timer threads stay whole.
	printf("%s\n", buf);
	fflush(stdout);
}

void warning(const char *msg, ...) {
	if (!g_showWarnings) {
		return;
	}
	char buf[MSG_BUFFER_SIZE];
	va_list va;
	va_start(va, msg);
	vsnprintf(buf, sizeof(buf), msg, va);
	va_end(va);
	fprintf(stderr, "WARNING: %s!\n", buf);
}

void error(const char *msg, ...) {
	char buf[MSG_BUFFER_SIZE];
	va_list va;
	va_start(va, msg);
	vsnprintf(buf, sizeof(buf), msg, va);
	va_end(va);
	if (g_errorHandler) {
		g_errorHandler(buf);
	}
	fprintf(stderr, "ERROR: %s!\n", buf);
	exit(-1);
}

void assertFailed(const char *cond, const char *file, int line, const char *func) {
	// Name the unit by its file name alone, not the build machine's path.
	const char *unit = strrchr(file, '/');
	unit = unit ? unit + 1 : file;
	fprintf(stderr, "%s:%d: %s: Assertion `%s' failed.\n", unit, line, func, cond);
	fflush(stderr);
	abort();
}

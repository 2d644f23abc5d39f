// SPDX-License-Identifier: MIT
// Diagnostics: trace lines on channels, warnings, fatal errors and invariant checks.
#ifndef ORV_UTIL_H
#define ORV_UTIL_H

#include "intern.h"

enum {
	DEBUG_SCRIPT = 1 << 0,
	DEBUG_RESOURCE = 1 << 1,
	DEBUG_VIDEO = 1 << 2,
	DEBUG_SOUND = 1 << 3,
	DEBUG_SERIALIZER = 1 << 4,
	DEBUG_SLOTS = 1 << 5
};

// Enabled debug channels; the program entry sets it to DEBUG_SLOTS.
extern uint16 g_debugMask;

// Whether warning() prints: true unless a harness that feeds the engine hostile
// data by the million (a fuzzer) turns the messages off.
extern bool g_showWarnings;

void debug(uint16 cm, const char *msg, ...) __attribute__((format(printf, 2, 3)));
void warning(const char *msg, ...) __attribute__((format(printf, 1, 2)));
void error(const char *msg, ...) __attribute__((noreturn, format(printf, 1, 2)));

// A harness that runs untrusted data many times in one process (a fuzzer)
// may take fatal errors itself: when set, error() hands it the formatted
// message instead of printing it and ending the process. The handler must
// not return (it longjmps or throws back into the harness, which then throws the
// engine's modules away: they are in the state the error left them in); if
// it does return, the message is printed and the process ends as without it.
typedef void (*ErrorHandler)(const char *msg);
extern ErrorHandler g_errorHandler;

// Invariants of the program's own code. Game data never reaches one of these:
// callers check untrusted values first and report them with warning or error.
[[noreturn]] void assertFailed(const char *cond, const char *file, int line, const char *func);
#define ORV_ASSERT(cond) ((cond) ? (void)0 : assertFailed(#cond, __FILE__, __LINE__, __func__))

#endif

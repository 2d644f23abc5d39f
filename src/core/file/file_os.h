// SPDX-License-Identifier: MIT
// The operating system's side of File: the few calls that need more than
// standard C. Only regular files are opened, so that a FIFO or a device given
// as a game file cannot hold the engine in open() or read(). The engine's
// sources include this header, never the system's own.
#ifndef ORV_FILE_OS_H
#define ORV_FILE_OS_H

#include <stdio.h>

#include "intern.h"

enum OsOpenResult {
	OS_OPEN_OK,
	OS_OPEN_FAILED,     // missing, no permission, ...
	OS_OPEN_NOT_REGULAR // exists, but is a directory, FIFO, device or socket
};

// Opens path as with fopen's mode ("rb", "wb", "ab", with or without '+')
// and returns a descriptor in *fd, only if path is (or, when writing, becomes)
// a regular file.
OsOpenResult osOpen(const char *path, const char *mode, int *fd);

// Creates path for writing, failing if anything (a symbolic link included)
// already has that name. *exists tells that failure apart from others.
OsOpenResult osCreateExclusive(const char *path, int *fd, bool *exists);

// A stdio stream over a descriptor from osOpen (which it then owns).
FILE *osStream(int fd, const char *mode);

// A read-only stdio stream over size bytes in memory (which must stay valid
// while it is open); an empty one reads nothing. Null on failure.
FILE *osMemoryStream(const uint8 *data, uint32 size);

// A second descriptor for the same open file; -1 on failure.
int osDup(int fd);

// Sets the stream's position to the full unsigned 32-bit offset.
bool osSeek(FILE *stream, uint32 offset);

bool osWrite(int fd, const void *data, uint32 size);
bool osSync(int fd);
bool osClose(int fd);

// Makes a rename in dir durable; nothing is reported.
void osSyncDirectory(const char *dir);

// True if path names an existing file (of any kind).
bool osExists(const char *path);

// A number that tells this process from others running at the same time.
uint32 osProcessId();

// Removes the files of dir named NAME.tmp.PID.N (the temporary files of
// File::writeAtomically and of the frontend's own writes) whose process PID
// is no longer running: what a write killed before its rename left behind.
void osRemoveStaleTemporaries(const char *dir);

#endif

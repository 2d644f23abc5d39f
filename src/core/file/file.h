// SPDX-License-Identifier: MIT
// File access: a File over a stdio or a gzip backend, with a sticky error flag.
// Only regular files are opened; any other kind is refused with a warning.
#ifndef ORV_FILE_H
#define ORV_FILE_H

#include "intern.h"

struct File_impl;

// A file held in memory: see File::setMemoryDirectory.
struct MemoryFile {
	const char *name;
	const uint8 *data;
	uint32 size;
};

struct File {
	enum { PATH_SIZE = 512 };

	enum AtomicWriteResult {
		ATOMIC_WRITE_OK,
		ATOMIC_WRITE_CREATE_FAILED, // no temporary file could be made
		ATOMIC_WRITE_IO_ERROR       // writing, flushing or renaming failed
	};

	File_impl *_backend;

	explicit File(bool gzipped = false);
	~File();

	// Opens directory/filename, the name in lower case first, then in upper
	// case.
	bool open(const char *filename, const char *directory, const char *mode);
	// Closes the file; a failure to close sets the error flag.
	void close();
	// A seek the open file cannot take sets the error flag. Without an open
	// file, seek, read and write do nothing.
	void seek(uint32 off);
	void read(void *ptr, uint32 size);
	// Reads up to size bytes, fewer at the end of the file; returns the
	// count. Only a read error, not the end, sets the error flag.
	uint32 readUpTo(void *ptr, uint32 size);
	void write(const void *ptr, uint32 size);
	bool ioError() const;
	// The path of the open file (or of the last one tried).
	const char *path() const;

	// Makes `directory` a directory in memory, for harnesses that run the
	// engine on game files they make up (the fuzzers): from then on, File::open
	// for reading there finds only the `count` files given (by name as on
	// disk: in lower case, then upper case), and nothing opens there for
	// writing or gzipped. The names
	// and bytes must stay valid while in use; a null directory ends it.
	static void setMemoryDirectory(const char *directory, const MemoryFile *files, uint32 count);

	uint8 readByte();
	uint16 readBE16();
	uint32 readBE32();
	void writeByte(uint8 b);
	void writeBE16(uint16 n);
	void writeBE32(uint32 n);

	// Replaces directory/filename (lower case) with size bytes of data, gzip
	// compressed if asked, so that the old file stays whole until the new
	// one is complete: the bytes go to a temporary file of a unique name,
	// created exclusively (never through a link), are checked, flushed and
	// forced to the disk, and only then renamed over the file.
	static AtomicWriteResult writeAtomically(const char *directory, const char *filename, const void *data, uint32 size,
	                                         bool gzipped);

	// Writes directory/filename into path for reading: the name in lower
	// case, or in upper case when only that one exists. False when the path
	// does not fit in size bytes.
	static bool findName(const char *directory, const char *filename, char *path, uint32 size);

	// Removes what writes killed before their rename left in directory: the
	// files named NAME.tmp.PID.N (writeAtomically's temporary names, which
	// the frontend's own writes use too) whose process is gone.
	static void removeStaleTemporaries(const char *directory);

  private:
	File(const File &);
	File &operator=(const File &);
};

// ASCII case folding in place, up to the terminating NUL: 'A'..'Z' become
// 'a'..'z' (toLowerAscii) or the reverse (toUpperAscii); other bytes stay.
// File::open tries a file name in lower case, then in upper case.
void toLowerAscii(char *s);
void toUpperAscii(char *s);

#endif

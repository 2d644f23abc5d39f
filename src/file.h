// File access: a File over a stdio or a gzip backend, with a sticky error flag.
#ifndef ORV_FILE_H
#define ORV_FILE_H

#include "intern.h"

struct File_impl;

struct File {
	File_impl *_backend;

	explicit File(bool gzipped = false);
	~File();

	bool open(const char *filename, const char *directory, const char *mode);
	void close();
	void seek(int32 off);
	void read(void *ptr, uint32 size);
	void write(const void *ptr, uint32 size);
	bool ioError() const;

	uint8 readByte();
	uint16 readBE16();
	uint32 readBE32();
	void writeByte(uint8 b);
	void writeBE16(uint16 n);
	void writeBE32(uint32 n);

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

/*
 * Reads and writes files through one of two interchangeable backends, plain stdio or zlib's gzip
 * stream, picked once when a File is constructed. File resolves the path and builds the big-endian
 * integers from single bytes, while the backend owns the stream and the error flag. Transfers
 * return nothing, so a caller can run a whole series and check ioError() once afterwards. The flag
 * stays set through later transfers and close, until the next open attempt clears it.
 */
#include "file.h"

#include <stdio.h>
#include <string.h>
#include <zlib.h>

struct File_impl {
	bool _ioError;

	File_impl() : _ioError(false) {}
	virtual ~File_impl() {}
	virtual bool open(const char *path, const char *mode) = 0;
	virtual void close() = 0;
	virtual void seek(int32 off) = 0;
	virtual void read(void *ptr, uint32 size) = 0;
	virtual void write(const void *ptr, uint32 size) = 0;
};

struct stdFile : File_impl {
	FILE *_stream;

	stdFile() : _stream(0) {}
	bool open(const char *path, const char *mode) {
		_ioError = false;
		_stream = fopen(path, mode);
		return _stream != 0;
	}
	void close() {
		if (_stream) {
			fclose(_stream);
			_stream = 0;
		}
	}
	void seek(int32 off) {
		if (_stream) {
			fseek(_stream, off, SEEK_SET);
		}
	}
	void read(void *ptr, uint32 size) {
		if (_stream) {
			// With an element size of 1 the result counts bytes, so a read cut short by the end of
			// the file sets the flag too.
			if (fread(ptr, 1, size, _stream) != size) {
				_ioError = true;
			}
		}
	}
	void write(const void *ptr, uint32 size) {
		if (_stream) {
			if (fwrite(ptr, 1, size, _stream) != size) {
				_ioError = true;
			}
		}
	}
};

struct zlibFile : File_impl {
	gzFile _gzStream;

	zlibFile() : _gzStream(0) {}
	bool open(const char *path, const char *mode) {
		_ioError = false;
		_gzStream = gzopen(path, mode);
		return _gzStream != 0;
	}
	void close() {
		if (_gzStream) {
			gzclose(_gzStream);
			_gzStream = 0;
		}
	}
	void seek(int32 off) {
		if (_gzStream) {
			gzseek(_gzStream, off, SEEK_SET);
		}
	}
	void read(void *ptr, uint32 size) {
		if (_gzStream) {
			// gzread gives -1 on error and a smaller count at the end of the data; the signed
			// comparison catches both.
			if (gzread(_gzStream, ptr, size) != (int)size) {
				_ioError = true;
			}
		}
	}
	void write(const void *ptr, uint32 size) {
		if (_gzStream) {
			if (gzwrite(_gzStream, ptr, size) != (int)size) {
				_ioError = true;
			}
		}
	}
};

void toLowerAscii(char *s) {
	for (; *s; ++s) {
		if (*s >= 'A' && *s <= 'Z') {
			*s += 32;
		}
	}
}

void toUpperAscii(char *s) {
	for (; *s; ++s) {
		if (*s >= 'a' && *s <= 'z') {
			*s -= 32;
		}
	}
}

File::File(bool gzipped) {
	if (gzipped) {
		_backend = new zlibFile;
	} else {
		_backend = new stdFile;
	}
}

File::~File() {
	_backend->close();
	delete _backend;
}

bool File::open(const char *filename, const char *directory, const char *mode) {
	// Reusing a File for another open releases the earlier stream first; on a fresh one this does
	// nothing.
	_backend->close();
	char buf[512];
	const int len = snprintf(buf, sizeof(buf), "%s/%s", directory, filename);
	// A joined path that does not fit would open a truncated name: fail the
	// open instead. The attempt still counts as one, so the flag is cleared.
	if (len < 0 || len >= (int)sizeof(buf)) {
		_backend->_ioError = false;
		return false;
	}
	// Points just past the slash, so only the file name changes case: with directory "data" it
	// starts at buf + 5.
	char *name = buf + strlen(directory) + 1;
	toLowerAscii(name);
	if (_backend->open(buf, mode)) {
		return true;
	}
	toUpperAscii(name);
	return _backend->open(buf, mode);
}

void File::close() {
	_backend->close();
}

void File::seek(int32 off) {
	_backend->seek(off);
}

void File::read(void *ptr, uint32 size) {
	_backend->read(ptr, size);
}

void File::write(const void *ptr, uint32 size) {
	_backend->write(ptr, size);
}

bool File::ioError() const {
	return _backend->_ioError;
}

// Without a byte to read the value is 0; callers that care look at ioError().
uint8 File::readByte() {
	uint8 b = 0;
	read(&b, 1);
	return b;
}

uint16 File::readBE16() {
	const uint16 hi = readByte();
	// The high byte is read in its own statement because C++ leaves the operand order of | open;
	// bytes 0x12, 0x34 give 0x1234.
	return (uint16)((hi << 8) | readByte());
}

uint32 File::readBE32() {
	const uint32 hi = readBE16();
	return (hi << 16) | readBE16();
}

void File::writeByte(uint8 b) {
	write(&b, 1);
}

void File::writeBE16(uint16 n) {
	// High byte first, the order readBE16 expects.
	writeByte((uint8)(n >> 8));
	writeByte((uint8)(n & 0xFF));
}

void File::writeBE32(uint32 n) {
	writeBE16((uint16)(n >> 16));
	writeBE16((uint16)(n & 0xFFFF));
}

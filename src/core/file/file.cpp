// SPDX-License-Identifier: MIT
#include "file.h"

#include <stdio.h>
#include <string.h>
#include <zlib.h>

#include "file_os.h"
#include "util.h"

struct File_impl {
	bool _ioError;
	char _path[File::PATH_SIZE];

	File_impl() : _ioError(false) {
		_path[0] = 0;
	}
	virtual ~File_impl() {}
	// Takes over fd, an open regular file.
	virtual bool open(int fd, const char *mode) = 0;
	// Reads the bytes of a file held in memory (File::setMemoryDirectory).
	virtual bool openMemory(const MemoryFile *file) {
		return false;
	}
	virtual void close() = 0;
	virtual bool isOpen() const = 0;
	virtual void seek(uint32 off) = 0;
	virtual uint32 read(void *ptr, uint32 size) = 0;
	virtual void write(const void *ptr, uint32 size) = 0;
};

struct stdFile : File_impl {
	FILE *_stream;

	stdFile() : _stream(0) {}
	bool open(int fd, const char *mode) {
		_stream = osStream(fd, mode);
		return _stream != 0;
	}
	bool openMemory(const MemoryFile *file) {
		_stream = osMemoryStream(file->data, file->size);
		return _stream != 0;
	}
	void close() {
		if (_stream) {
			if (fclose(_stream) != 0) {
				_ioError = true;
			}
			_stream = 0;
		}
	}
	bool isOpen() const {
		return _stream != 0;
	}
	void seek(uint32 off) {
		if (_stream && !osSeek(_stream, off)) {
			_ioError = true;
		}
	}
	uint32 read(void *ptr, uint32 size) {
		if (!_stream) {
			return 0;
		}
		const uint32 n = (uint32)fread(ptr, 1, size, _stream);
		if (ferror(_stream)) {
			_ioError = true;
		}
		return n;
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
	bool open(int fd, const char *mode) {
		_gzStream = gzdopen(fd, mode);
		if (!_gzStream) {
			osClose(fd);
		}
		return _gzStream != 0;
	}
	void close() {
		if (_gzStream) {
			if (gzclose(_gzStream) != Z_OK) {
				_ioError = true;
			}
			_gzStream = 0;
		}
	}
	bool isOpen() const {
		return _gzStream != 0;
	}
	void seek(uint32 off) {
		// z_off_t may be 32 bits wide; an offset it cannot hold fails.
		const z_off_t o = (z_off_t)off;
		if (_gzStream && (o < 0 || (uint32)o != off || gzseek(_gzStream, o, SEEK_SET) != o)) {
			_ioError = true;
		}
	}
	uint32 read(void *ptr, uint32 size) {
		uint32 total = 0;
		while (_gzStream && total < size) {
			const int n = gzread(_gzStream, (uint8 *)ptr + total, size - total);
			if (n < 0) {
				_ioError = true;
			}
			if (n <= 0) {
				break;
			}
			total += (uint32)n;
		}
		return total;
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

// Writes directory/filename into path with the name folded to one case;
// false when the path does not fit. A truncated name is never used.
static bool joinPath(char *path, uint32 size, const char *directory, const char *filename, bool upper) {
	const int len = snprintf(path, size, "%s/%s", directory, filename);
	if (len < 0 || len >= (int)size) {
		return false;
	}
	char *name = path + strlen(directory) + 1;
	if (upper) {
		toUpperAscii(name);
	} else {
		toLowerAscii(name);
	}
	return true;
}

bool File::findName(const char *directory, const char *filename, char *path, uint32 size) {
	if (!joinPath(path, size, directory, filename, false)) {
		return false;
	}
	if (!osExists(path)) {
		char upper[PATH_SIZE];
		if (joinPath(upper, sizeof(upper), directory, filename, true) && osExists(upper) && strlen(upper) < size) {
			strcpy(path, upper);
		}
	}
	return true;
}

static const char *s_memoryDirectory = 0;
static const MemoryFile *s_memoryFiles = 0;
static uint32 s_memoryFileCount = 0;

void File::setMemoryDirectory(const char *directory, const MemoryFile *files, uint32 count) {
	s_memoryDirectory = directory;
	s_memoryFiles = files;
	s_memoryFileCount = count;
}

// The name in lower case, then in upper case, as on disk.
static bool openInMemory(File_impl *backend, const char *directory, const char *filename, const char *mode) {
	backend->_ioError = false;
	if (mode[0] != 'r' || strchr(mode, '+')) {
		return false;
	}
	for (int upper = 0; upper < 2; ++upper) {
		if (!joinPath(backend->_path, sizeof(backend->_path), directory, filename, upper != 0)) {
			return false;
		}
		const char *name = backend->_path + strlen(directory) + 1;
		for (uint32 i = 0; i < s_memoryFileCount; ++i) {
			if (strcmp(s_memoryFiles[i].name, name) == 0) {
				return backend->openMemory(&s_memoryFiles[i]);
			}
		}
	}
	return false;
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
	_backend->close();
	if (s_memoryDirectory && strcmp(directory, s_memoryDirectory) == 0) {
		return openInMemory(_backend, directory, filename, mode);
	}
	// Every attempt counts as one, so the flag is cleared even when the
	// joined path does not fit and nothing is opened.
	_backend->_ioError = false;
	for (int upper = 0; upper < 2; ++upper) {
		if (!joinPath(_backend->_path, sizeof(_backend->_path), directory, filename, upper != 0)) {
			return false;
		}
		int fd = -1;
		switch (osOpen(_backend->_path, mode, &fd)) {
			case OS_OPEN_OK:
				return _backend->open(fd, mode);
			case OS_OPEN_NOT_REGULAR:
				warning("File::open() '%s' is not a regular file, not opened", _backend->_path);
				return false;
			case OS_OPEN_FAILED:
				break;
		}
	}
	return false;
}

void File::close() {
	_backend->close();
}

void File::seek(uint32 off) {
	_backend->seek(off);
}

void File::read(void *ptr, uint32 size) {
	if (_backend->read(ptr, size) != size && _backend->isOpen()) {
		_backend->_ioError = true;
	}
}

uint32 File::readUpTo(void *ptr, uint32 size) {
	return _backend->read(ptr, size);
}

void File::write(const void *ptr, uint32 size) {
	_backend->write(ptr, size);
}

bool File::ioError() const {
	return _backend->_ioError;
}

const char *File::path() const {
	return _backend->_path;
}

// Without a byte to read the value is 0; callers that care look at ioError().
uint8 File::readByte() {
	uint8 b = 0;
	read(&b, 1);
	return b;
}

uint16 File::readBE16() {
	const uint16 hi = readByte();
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
	writeByte((uint8)(n >> 8));
	writeByte((uint8)(n & 0xFF));
}

void File::writeBE32(uint32 n) {
	writeBE16((uint16)(n >> 16));
	writeBE16((uint16)(n & 0xFFFF));
}

// Writes the whole of data to fd, through gzip if asked, and forces it to
// the disk; fd is closed. Every step that can fail is checked.
static bool writeAndSync(int fd, const void *data, uint32 size, bool gzipped) {
	bool ok;
	if (gzipped) {
		// zlib closes the descriptor it is given; a duplicate keeps fd open
		// for the fsync after the stream is complete.
		const int gzFd = osDup(fd);
		gzFile gz = gzFd < 0 ? 0 : gzdopen(gzFd, "wb");
		if (!gz && gzFd >= 0) {
			osClose(gzFd);
		}
		ok = gz != 0 && gzwrite(gz, data, size) == (int)size;
		ok = gz != 0 && (gzclose(gz) == Z_OK) && ok;
	} else {
		ok = osWrite(fd, data, size);
	}
	ok = osSync(fd) && ok;
	return osClose(fd) && ok;
}

void File::removeStaleTemporaries(const char *directory) {
	if (directory && directory[0]) {
		osRemoveStaleTemporaries(directory);
	}
}

File::AtomicWriteResult File::writeAtomically(const char *directory, const char *filename, const void *data,
                                              uint32 size, bool gzipped) {
	char path[PATH_SIZE];
	if (!joinPath(path, sizeof(path), directory, filename, false)) {
		return ATOMIC_WRITE_CREATE_FAILED;
	}
	// The temporary name carries the process and a count, so that two saves
	// never share one, and whatever lies at a name already taken (a link, a
	// FIFO, a file left by a killed process) is never opened.
	static uint32 s_count = 0;
	char tmpPath[PATH_SIZE];
	int fd = -1;
	for (int attempt = 0; fd < 0; ++attempt) {
		const int n = snprintf(tmpPath, sizeof(tmpPath), "%s.tmp.%u.%u", path, osProcessId(), s_count++);
		bool exists = false;
		if (n < 0 || n >= (int)sizeof(tmpPath) || attempt == 100 ||
		    (osCreateExclusive(tmpPath, &fd, &exists) != OS_OPEN_OK && !exists)) {
			return ATOMIC_WRITE_CREATE_FAILED;
		}
	}
	if (!writeAndSync(fd, data, size, gzipped) || rename(tmpPath, path) != 0) {
		remove(tmpPath);
		return ATOMIC_WRITE_IO_ERROR;
	}
	osSyncDirectory(directory);
	return ATOMIC_WRITE_OK;
}

// SPDX-License-Identifier: MIT
// The POSIX implementation of the operating system's side of File.
#include "file_os.h"

#include <dirent.h>
#include <errno.h>
#include <signal.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static int openFlags(const char *mode) {
	const bool update = strchr(mode, '+') != 0;
	switch (mode[0]) {
		case 'w':
			return (update ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
		case 'a':
			return (update ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
		default:
			return update ? O_RDWR : O_RDONLY;
	}
}

// A descriptor is kept only for a regular file; O_NONBLOCK on the open keeps
// a FIFO from waiting for its other end, and is cleared again afterwards.
static OsOpenResult keepRegular(int fd, int *out) {
	struct stat st;
	if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
		close(fd);
		return OS_OPEN_NOT_REGULAR;
	}
	const int fl = fcntl(fd, F_GETFL);
	if (fl < 0 || fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) {
		close(fd);
		return OS_OPEN_FAILED;
	}
	*out = fd;
	return OS_OPEN_OK;
}

OsOpenResult osOpen(const char *path, const char *mode, int *fd) {
	const int flags = openFlags(mode);
	const int d = open(path, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
	if (d < 0) {
		// A FIFO without a reader refuses a non-blocking open for writing.
		struct stat st;
		if ((errno == ENXIO || errno == EISDIR) && stat(path, &st) == 0 && !S_ISREG(st.st_mode)) {
			return OS_OPEN_NOT_REGULAR;
		}
		return OS_OPEN_FAILED;
	}
	return keepRegular(d, fd);
}

OsOpenResult osCreateExclusive(const char *path, int *fd, bool *exists) {
	const int d = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
	*exists = d < 0 && errno == EEXIST;
	if (d < 0) {
		return OS_OPEN_FAILED;
	}
	return keepRegular(d, fd);
}

FILE *osStream(int fd, const char *mode) {
	FILE *f = fdopen(fd, mode);
	if (!f) {
		close(fd);
	}
	return f;
}

FILE *osMemoryStream(const uint8 *data, uint32 size) {
	// Not every C library makes a stream over no bytes at all: an empty file
	// reads from a one-byte buffer whose byte is already consumed.
	static const uint8 none = 0;
	FILE *f = fmemopen((void *)(size ? data : &none), size ? size : 1, "rb");
	if (f && !size) {
		fgetc(f);
	}
	return f;
}

int osDup(int fd) {
	return dup(fd);
}

bool osSeek(FILE *stream, uint32 offset) {
	static_assert(sizeof(off_t) >= 8, "file offsets need 64 bits (_FILE_OFFSET_BITS=64)");
	return fseeko(stream, (off_t)offset, SEEK_SET) == 0;
}

bool osWrite(int fd, const void *data, uint32 size) {
	const uint8 *p = (const uint8 *)data;
	while (size > 0) {
		const ssize_t n = write(fd, p, size);
		if (n < 0 && errno == EINTR) {
			continue;
		}
		if (n <= 0) {
			return false;
		}
		p += n;
		size -= (uint32)n;
	}
	return true;
}

bool osSync(int fd) {
	return fsync(fd) == 0;
}

bool osClose(int fd) {
	return close(fd) == 0;
}

void osSyncDirectory(const char *dir) {
	const int fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (fd >= 0) {
		fsync(fd);
		close(fd);
	}
}

bool osExists(const char *path) {
	struct stat st;
	return stat(path, &st) == 0;
}

uint32 osProcessId() {
	return (uint32)getpid();
}

// The process id of a name ending in ".tmp.PID.N", or 0 when it has no such end.
static long staleTemporaryPid(const char *name) {
	const char *tmp = 0;
	for (const char *p = strstr(name, ".tmp."); p; p = strstr(p + 1, ".tmp.")) {
		tmp = p;
	}
	if (!tmp || tmp == name) {
		return 0;
	}
	const char *p = tmp + 5;
	long pid = 0;
	const char *digits = p;
	while (*p >= '0' && *p <= '9' && p - digits < 10) {
		pid = pid * 10 + (*p++ - '0');
	}
	if (p == digits || *p != '.' || !p[1]) {
		return 0;
	}
	for (++p; *p; ++p) {
		if (*p < '0' || *p > '9') {
			return 0;
		}
	}
	return pid;
}

void osRemoveStaleTemporaries(const char *dir) {
	DIR *d = opendir(dir);
	if (!d) {
		return;
	}
	const int dfd = dirfd(d);
	while (struct dirent *e = readdir(d)) {
		const long pid = staleTemporaryPid(e->d_name);
		if (pid <= 0 || pid == (long)getpid() || kill((pid_t)pid, 0) == 0 || errno != ESRCH) {
			continue;
		}
		struct stat st;
		if (fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode)) {
			unlinkat(dfd, e->d_name, 0);
		}
	}
	closedir(d);
}

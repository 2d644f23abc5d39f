// SPDX-License-Identifier: MIT
// orvkit build's output directory: where a build is staged, stale staging
// of crashed builds cleared, and the finished build moved into place.
#include "build_output.h"

#include "compilers.h"
#include "debug_info.h"
#include "gamedir.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvkit {
namespace build_output {

// Where a build is made before it replaces OUTDIR: a directory beside it
// named ".NAME.orvkit-PID-XXXXXX" (PID the building process), on the same
// file system so that it can be renamed into place. While an existing game
// is swapped out (on hosts without an exchanging rename) it is named
// ".NAME.orvkit-old-PID-XXXXXX". When the parent directory cannot be
// written, the build is made inside OUTDIR instead, as ".orvkit-PID-XXXXXX".
const char kStagingMark[] = ".orvkit-";
const char kOldMark[] = "old-";

OutPath splitOutDir(const std::string &outDir) {
	namespace fs = std::filesystem;
	OutPath o;
	o.dir = fs::path(outDir).lexically_normal();
	if (o.dir.filename().empty()) {
		o.dir = o.dir.parent_path();
	}
	o.name = o.dir.filename().string();
	o.parent = o.dir.parent_path().empty() ? fs::path(".") : o.dir.parent_path();
	return o;
}

static bool processAlive(long pid) {
	return pid > 0 && (kill((pid_t)pid, 0) == 0 || errno == EPERM);
}

// The PID of a staging name that starts with prefix, or -1.
static long stagingPid(const std::string &name, const std::string &prefix, bool *old) {
	if (name.compare(0, prefix.size(), prefix) != 0) {
		return -1;
	}
	std::string rest = name.substr(prefix.size());
	*old = rest.compare(0, sizeof(kOldMark) - 1, kOldMark) == 0;
	if (*old) {
		rest = rest.substr(sizeof(kOldMark) - 1);
	}
	char *end = nullptr;
	const long pid = std::strtol(rest.c_str(), &end, 10);
	if (end == rest.c_str() || *end != '-' || std::strlen(end + 1) != 6) {
		return -1;
	}
	return pid;
}

// Removes the staging directories of builds of OUTDIR that were killed (their
// process is gone). A game swapped out by such a build while OUTDIR was
// missing is put back first: it is the last complete game.
void cleanStaleStaging(const OutPath &o) {
	namespace fs = std::filesystem;
	std::error_code ec;
	const std::string besidePrefix = "." + o.name + kStagingMark;
	std::vector<fs::path> stale;
	for (const fs::directory_entry &e : fs::directory_iterator(o.parent, ec)) {
		bool old = false;
		const long pid = stagingPid(e.path().filename().string(), besidePrefix, &old);
		if (pid < 0 || processAlive(pid) || !e.is_directory(ec) || e.is_symlink(ec)) {
			continue;
		}
		if (old && !fs::exists(fs::symlink_status(o.dir, ec))) {
			fs::rename(e.path(), o.dir, ec);
			if (!ec) {
				continue;
			}
		}
		stale.push_back(e.path());
	}
	for (const fs::directory_entry &e : fs::directory_iterator(o.dir, ec)) {
		bool old = false;
		const long pid = stagingPid(e.path().filename().string(), kStagingMark, &old);
		if (pid >= 0 && !old && !processAlive(pid) && e.is_directory(ec) && !e.is_symlink(ec)) {
			stale.push_back(e.path());
		}
	}
	for (const fs::path &p : stale) {
		fs::remove_all(p, ec);
	}
}

// Makes a new, empty staging directory in dir named prefix + "PID-XXXXXX".
static bool makeStagingIn(const std::filesystem::path &dir, const std::string &prefix, std::string &staging) {
	std::string tmpl = (dir / (prefix + std::to_string((long)getpid()) + "-XXXXXX")).string();
	if (!mkdtemp(&tmpl[0])) {
		return false;
	}
	staging = tmpl;
	return true;
}

// The staging directory of a build of OUTDIR, with the mode the game
// directory is to have: an existing game directory's own, or else what the
// umask leaves of 0777 (mkdtemp makes it 0700). inPlace says it lies inside
// OUTDIR, whose parent cannot be written.
bool makeStagingDirectory(const OutPath &o, std::string &staging, bool &inPlace, std::string &err) {
	namespace fs = std::filesystem;
	std::error_code ec;
	fs::create_directories(o.parent, ec);
	struct stat old;
	const bool exists = ::lstat(o.dir.c_str(), &old) == 0;
	inPlace = false;
	if (!makeStagingIn(o.parent, "." + o.name + kStagingMark, staging)) {
		const int why = errno;
		if (!exists || !S_ISDIR(old.st_mode) || (why != EACCES && why != EPERM && why != EROFS) ||
		    !makeStagingIn(o.dir, kStagingMark, staging)) {
			err = "cannot make a directory beside '" + o.dir.string() + "': " + std::strerror(why);
			return false;
		}
		inPlace = true;
	}
	mode_t mode;
	if (exists && S_ISDIR(old.st_mode)) {
		mode = old.st_mode & 07777;
	} else {
		const mode_t mask = umask(0);
		umask(mask);
		mode = 0777 & ~mask;
	}
	if (::chmod(staging.c_str(), mode) != 0) {
		err = "cannot set the mode of '" + staging + "': " + std::strerror(errno);
		fs::remove_all(staging, ec);
		return false;
	}
	return true;
}

// The files a build owns in a game directory: the catalogue, the bank files
// and the files the manifest's `file` lines copy.
static bool ownedByBuild(const std::string &name, const std::vector<ManifestEntry> &manifest) {
	std::string lower = name;
	for (char &c : lower) {
		c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
	}
	if (lower == "memlist.bin" || name == kDebugInfoFileName) {
		return true;
	}
	if (lower.size() == 6 && lower.compare(0, 4, "bank") == 0 && std::isxdigit(static_cast<unsigned char>(lower[4])) &&
	    std::isxdigit(static_cast<unsigned char>(lower[5]))) {
		return true;
	}
	for (const ManifestEntry &m : manifest) {
		if (m.format == "file" && std::filesystem::path(m.source).filename().string() == name) {
			return true;
		}
	}
	return false;
}

bool copyManifestFiles(const std::vector<ManifestEntry> &manifest, const std::string &dir, std::string &err) {
	for (const ManifestEntry &m : manifest) {
		if (m.format != "file") {
			continue;
		}
		const std::filesystem::path dst = std::filesystem::path(dir) / std::filesystem::path(m.source).filename();
		std::vector<uint8_t> bytes;
		std::string why;
		if (!readRegularFile(m.source, MAX_COPIED_FILE_BYTES, bytes, why) || !writeFileBytes(dst, bytes, why)) {
			err = "file " + m.source + " (line " + std::to_string(m.line) + "): cannot copy: " + why;
			return false;
		}
	}
	return true;
}

// Gives `to` (in the staging directory) what `from` (in the game directory
// being replaced) is, without copying where a hard link can do: the files
// that are not the build's (state files, settings, anything else) are
// kept, and the old directory can then go as a whole.
static bool keepEntry(const std::filesystem::path &from, const std::filesystem::path &to, std::string &err) {
	namespace fs = std::filesystem;
	struct stat st;
	if (::lstat(from.c_str(), &st) != 0) {
		err = "cannot keep '" + from.string() + "': " + std::strerror(errno);
		return false;
	}
	std::error_code ec;
	if (S_ISDIR(st.st_mode)) {
		if (::mkdir(to.c_str(), st.st_mode & 07777) != 0) {
			err = "cannot keep '" + from.string() + "': " + std::strerror(errno);
			return false;
		}
		for (const fs::directory_entry &e : fs::directory_iterator(from, ec)) {
			if (!keepEntry(e.path(), to / e.path().filename(), err)) {
				return false;
			}
		}
		if (ec) {
			err = "cannot keep '" + from.string() + "': " + ec.message();
			return false;
		}
		return true;
	}
	if (S_ISLNK(st.st_mode)) {
		const fs::path target = fs::read_symlink(from, ec);
		if (!ec) {
			fs::create_symlink(target, to, ec);
		}
	} else if (S_ISREG(st.st_mode)) {
		if (::link(from.c_str(), to.c_str()) != 0) {
			fs::copy_file(from, to, ec);
		}
	} else if (S_ISFIFO(st.st_mode)) {
		if (::mkfifo(to.c_str(), st.st_mode & 07777) != 0) {
			ec = std::error_code(errno, std::generic_category());
		}
	} else {
		err = "cannot keep '" + from.string() + "': not a file, directory, link or FIFO";
		return false;
	}
	if (ec) {
		err = "cannot keep '" + from.string() + "': " + ec.message();
		return false;
	}
	return true;
}

// Swaps the complete new game (the staging directory) with the old one in a
// single step where the host can (the staging name then holds the old game);
// elsewhere the old game is renamed aside and the new one into its place. The
// old game stays whole until the new one is in place.
static bool swapIntoPlace(const OutPath &o, const std::string &staging, std::string &old, std::string &err) {
#ifdef RENAME_EXCHANGE
	if (::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, o.dir.c_str(), RENAME_EXCHANGE) == 0) {
		old = staging;
		return true;
	}
	if (errno != ENOSYS && errno != EINVAL && errno != ENOTSUP) {
		err = "cannot put the new game in place of '" + o.dir.string() + "': " + std::strerror(errno);
		return false;
	}
#endif
	if (!makeStagingIn(o.parent, "." + o.name + kStagingMark + kOldMark, old) || ::rmdir(old.c_str()) != 0 ||
	    ::rename(o.dir.c_str(), old.c_str()) != 0) {
		err = "cannot move '" + o.dir.string() + "' aside: " + std::strerror(errno);
		return false;
	}
	if (::rename(staging.c_str(), o.dir.c_str()) != 0) {
		err = "cannot put the new game in place of '" + o.dir.string() + "': " + std::strerror(errno);
		::rename(old.c_str(), o.dir.c_str());
		return false;
	}
	return true;
}

// Moves the finished build into outDir. A new outDir is the staging directory
// renamed. An existing one is replaced as a whole: every file there that is
// not the build's (the build's are the catalogue, the bank files and the
// files of `file` lines, in either case) is kept in the staging directory by
// a hard link, then the two directories are swapped and the old one goes. A
// file or directory that would keep the same name as one of the new build's
// stops the build with outDir untouched. Inside an outDir whose parent cannot
// be written (inPlace) the new files are renamed over the old ones one by one
// instead, each rename whole, and the earlier build's stale files go last.
bool moveIntoPlace(const OutPath &o, const std::string &staging, bool inPlace,
                   const std::vector<ManifestEntry> &manifest, std::string &err) {
	namespace fs = std::filesystem;
	std::error_code ec;
	const std::string outDir = o.dir.string();
	const fs::file_status st = fs::symlink_status(o.dir, ec);
	if (!fs::exists(st)) {
		fs::rename(staging, o.dir, ec);
		if (ec) {
			err = "cannot make '" + outDir + "': " + ec.message();
			return false;
		}
		return true;
	}
	if (!fs::is_directory(st)) {
		err = "'" + outDir + "' exists and is not a directory";
		return false;
	}
	const std::string stagingName = fs::path(staging).filename().string();
	std::vector<fs::path> stale;
	std::error_code listEc;
	for (const fs::directory_entry &e : fs::directory_iterator(o.dir, listEc)) {
		const std::string name = e.path().filename().string();
		if (inPlace && name == stagingName) {
			continue;
		}
		const bool dir = e.is_directory(ec) && !e.is_symlink(ec);
		if (ownedByBuild(name, manifest) && !dir) {
			stale.push_back(e.path());
			continue;
		}
		if (fs::exists(fs::symlink_status(fs::path(staging) / name, ec))) {
			err = "'" + e.path().string() + "' is not a file of an earlier build, and the build makes '" + name +
			      "': move it away first";
			return false;
		}
		if (!inPlace && !keepEntry(e.path(), fs::path(staging) / name, err)) {
			return false;
		}
	}
	if (listEc) {
		err = "cannot read '" + outDir + "': " + listEc.message();
		return false;
	}
	if (inPlace) {
		// The catalogue goes last, so that it never names entries of bank
		// files that are not there yet.
		std::vector<fs::path> staged;
		for (const fs::directory_entry &e : fs::directory_iterator(staging, ec)) {
			staged.push_back(e.path());
		}
		std::stable_partition(staged.begin(), staged.end(),
		                      [](const fs::path &p) { return p.filename() != "memlist.bin"; });
		for (const fs::path &p : staged) {
			fs::rename(p, o.dir / p.filename(), ec);
			if (ec) {
				err = "cannot move '" + p.string() + "' into '" + outDir + "': " + ec.message();
				return false;
			}
		}
		for (const fs::path &p : stale) {
			if (!fs::exists(fs::path(staging) / p.filename())) {
				fs::remove(p, ec);
			}
		}
		fs::remove_all(staging, ec);
		return true;
	}
	std::string old;
	if (!swapIntoPlace(o, staging, old, err)) {
		return false;
	}
	fs::remove_all(old, ec);
	return true;
}

} // namespace build_output
} // namespace orvkit

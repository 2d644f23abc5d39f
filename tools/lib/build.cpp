#include "build.h"

#include "compilers.h"
#include "gamedir.h"

#include "lineerror.h"
#include "resource.h"
#include "texts.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvkit {

namespace {

typedef bool (*Compiler)(const CompileInput &, BuildContext &, std::vector<uint8_t> &, std::string &);

Compiler compilerFor(const std::string &format) {
	if (format == "asm")
		return compileAssembly;
	if (format == "shapes")
		return compileShapes;
	if (format == "palette")
		return compilePalettes;
	if (format == "bitmap")
		return compileBitmap;
	if (format == "sample")
		return compileSample;
	if (format == "module")
		return compileModule;
	return nullptr;
}

// The game parts and their rows in the interpreter's part table.
const int GAME_PART_FIRST = Resource::PART_FIRST;
const int GAME_PART_COUNT = Resource::NUM_PARTS;

const char *const kPartRoles[4] = {"palette", "bytecode", "shapes", "shapes"};
const char *const kPartRoleNames[4] = {"palettes", "bytecode", "shapes", "second shapes"};

// Where a build is made before it replaces OUTDIR: a directory beside it
// named ".NAME.orvkit-PID-XXXXXX" (PID the building process), on the same
// file system so that it can be renamed into place. While an existing game
// is swapped out (on hosts without an exchanging rename) it is named
// ".NAME.orvkit-old-PID-XXXXXX". When the parent directory cannot be
// written, the build is made inside OUTDIR instead, as ".orvkit-PID-XXXXXX".
const char kStagingMark[] = ".orvkit-";
const char kOldMark[] = "old-";

struct OutPath {
	std::filesystem::path dir;    // OUTDIR, normalised
	std::filesystem::path parent; // where it lies ("." for a bare name)
	std::string name;             // its last component
};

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

bool processAlive(long pid) {
	return pid > 0 && (kill((pid_t)pid, 0) == 0 || errno == EPERM);
}

// The PID of a staging name that starts with prefix, or -1.
long stagingPid(const std::string &name, const std::string &prefix, bool *old) {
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
bool makeStagingIn(const std::filesystem::path &dir, const std::string &prefix, std::string &staging) {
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
bool ownedByBuild(const std::string &name, const std::vector<ManifestEntry> &manifest) {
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
bool keepEntry(const std::filesystem::path &from, const std::filesystem::path &to, std::string &err) {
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
bool swapIntoPlace(const OutPath &o, const std::string &staging, std::string &old, std::string &err) {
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

// The debug information of the bytecode entries, beside the catalogue; a
// file the manifest copies under the same name is left alone.
bool writeDebugInfo(const GameDebugInfo &debug, const std::vector<ManifestEntry> &manifest, const std::string &dir,
                    std::vector<std::string> &notes, std::string &err) {
	if (debug.bytecode.empty()) {
		return true;
	}
	for (const ManifestEntry &m : manifest) {
		if (m.format == "file" && std::filesystem::path(m.source).filename().string() == kDebugInfoFileName) {
			notes.push_back(std::string("note: no debug information written: the manifest's file ") + m.source +
			                " takes the name " + kDebugInfoFileName);
			return true;
		}
	}
	const std::string text = formatDebugInfo(debug);
	return writeFileBytes((std::filesystem::path(dir) / kDebugInfoFileName).string(),
	                      std::vector<uint8_t>(text.begin(), text.end()), err);
}

} // namespace

// Every fault of a game that cannot start: part 16000, and every part that
// has any of its entries, needs its palettes, bytecode and shapes (and the
// second shapes where the part uses them) at the indices the interpreter
// reads them from, with the right types, stored in a bank.
std::vector<std::string> gamePartFaults(const std::map<unsigned, GamePartEntry> &entries) {
	std::vector<std::string> faults;
	for (int p = 0; p < GAME_PART_COUNT; ++p) {
		const uint16 *row = Resource::partTable[p];
		const int roles = row[3] != 0 ? 4 : 3;
		bool used = p == 0;
		for (int r = 0; r < 3; ++r) {
			used = used || entries.count(row[r]);
		}
		if (!used) {
			continue;
		}
		const std::string part = "game part " + std::to_string(GAME_PART_FIRST + p);
		for (int r = 0; r < roles; ++r) {
			const auto it = entries.find(row[r]);
			if (it == entries.end()) {
				faults.push_back(part + " needs its " + kPartRoleNames[r] + " at index " + std::to_string(row[r]) +
				                 ", which the game does not have (docs/manifest.md lists each part's entries)");
				continue;
			}
			const GamePartEntry &e = it->second;
			const char *type = entryTypeName(e.type);
			if (!type || std::string(type) != kPartRoles[r]) {
				faults.push_back(e.label + " is the " + kPartRoleNames[r] + " of " + part + " and must be of type " +
				                 kPartRoles[r]);
			} else if (!e.stored) {
				faults.push_back(e.label + " is the " + kPartRoleNames[r] + " of " + part +
				                 " and must be stored in a bank");
			}
		}
	}
	return faults;
}

bool checkTextTableFile(const std::string &path, std::string &err) {
	std::vector<uint8_t> bytes;
	if (!readFileBytes(path, bytes, err)) {
		return false;
	}
	if (bytes.size() > TextStore::MAX_FILE_SIZE) {
		err = path + ": larger than " + std::to_string(TextStore::MAX_FILE_SIZE) + " bytes";
		return false;
	}
	static TextStore store; // large; one is enough
	char why[160];
	if (!store.parse(reinterpret_cast<const char *>(bytes.data()), static_cast<uint32>(bytes.size()), why,
	                 sizeof(why))) {
		unsigned line = 0;
		const char *msg = why;
		if (std::sscanf(why, "line %u: ", &line) == 1) {
			msg = std::strchr(why, ':') + 2;
		}
		err = lineError(path, static_cast<int>(line), msg);
		return false;
	}
	return true;
}

bool isTextTableName(const std::string &fileName) {
	std::string name = fileName;
	for (char &c : name) {
		c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
	}
	return name == "texts.txt";
}

bool buildGame(const std::vector<ManifestEntry> &manifest, const std::string &outDir, std::vector<std::string> &notes,
               std::string &err, const BuildOptions &options) {
	if (options.checkGameParts) {
		std::map<unsigned, GamePartEntry> parts;
		for (const ManifestEntry &m : manifest) {
			if (m.format != "file") {
				parts[m.index] = GamePartEntry{m.type, m.bank != 0 && !m.source.empty(),
				                               "line " + std::to_string(m.line) + ": entry " + std::to_string(m.index) +
				                                   " (" + m.name + ")"};
			}
		}
		const std::vector<std::string> faults = gamePartFaults(parts);
		if (!faults.empty()) {
			err = faults[0];
			return false;
		}
	}
	for (const ManifestEntry &m : manifest) {
		if (m.format == "file" && isTextTableName(std::filesystem::path(m.source).filename().string()) &&
		    !checkTextTableFile(m.source, err)) {
			return false;
		}
	}
	BuildContext ctx;
	unsigned count = 0;
	for (const ManifestEntry &m : manifest) {
		if (m.format == "file") {
			continue;
		}
		ctx.symbols[m.name] = static_cast<long>(m.index);
		count = std::max(count, m.index + 1);
	}
	// Indices the manifest leaves out are empty entries stored nowhere.
	std::vector<CatalogueEntry> entries(count);
	for (CatalogueEntry &e : entries) {
		e.bank = 0;
	}
	std::vector<const ManifestEntry *> byIndex(count, nullptr);
	for (const ManifestEntry &m : manifest) {
		if (m.format == "file") {
			continue;
		}
		CatalogueEntry &e = entries[m.index];
		byIndex[m.index] = &m;
		e.type = m.type;
		e.priority = m.priority;
		e.bank = m.bank;
		e.packed = m.packed;
		const std::string where =
		    "entry " + std::to_string(m.index) + " (" + m.name + ", line " + std::to_string(m.line) + "): ";
		if (m.source.empty()) {
			continue;
		}
		std::string why;
		if (m.format == "raw") {
			if (!readRegularFile(m.source, MAX_RAW_SOURCE_BYTES, e.data, why)) {
				err = where + why;
				return false;
			}
		} else {
			CompileInput in;
			in.entryName = m.name;
			in.sourcePath = m.source;
			in.options = m.options;
			if (!compilerFor(m.format)(in, ctx, e.data, why)) {
				err = where + why;
				return false;
			}
		}
		if (e.data.size() > 0xFFFF) {
			err = where + "holds " + std::to_string(e.data.size()) + " bytes, more than 65535";
			return false;
		}
	}
	// The game is written into a fresh directory beside OUTDIR and moved into
	// place only when every file is complete, so a failed build leaves no
	// half-written game directory behind.
	const OutPath out = splitOutDir(outDir);
	cleanStaleStaging(out);
	std::string staging;
	bool inPlace = false;
	if (!makeStagingDirectory(out, staging, inPlace, err)) {
		return false;
	}
	std::vector<WrittenEntry> written;
	if (!writeGameDirectory(staging, entries, written, err) || !copyManifestFiles(manifest, staging, err) ||
	    !writeDebugInfo(ctx.debug, manifest, staging, notes, err) ||
	    !moveIntoPlace(out, staging, inPlace, manifest, err)) {
		std::error_code ec;
		std::filesystem::remove_all(staging, ec);
		return false;
	}
	notes.insert(notes.end(), ctx.warnings.begin(), ctx.warnings.end());
	for (size_t i = 0; i < written.size(); ++i) {
		if (written[i].packRequested && !written[i].record.isPacked() && byIndex[i]) {
			notes.push_back("note: entry " + std::to_string(i) + " (" + byIndex[i]->name +
			                ") stored plainly: " + written[i].packNote);
		}
	}
	return true;
}

bool buildGame(const std::string &manifestPath, const std::string &outDir, std::vector<std::string> &notes,
               std::string &err, const BuildOptions &options) {
	std::vector<ManifestEntry> manifest;
	if (!readManifest(manifestPath, manifest, err)) {
		return false;
	}
	if (!buildGame(manifest, outDir, notes, err, options)) {
		if (err.rfind(manifestPath, 0) != 0 && err.rfind("entry ", 0) != 0 && err.rfind("file ", 0) != 0) {
			err = manifestPath + ": " + err;
		}
		return false;
	}
	// The game's name beside it (the web page shows and stores the game by
	// it): the manifest's name line, else the name of the manifest's folder.
	// A manifest that copies a name.txt of its own keeps that one.
	for (const ManifestEntry &m : manifest) {
		if (m.format == "file" && std::filesystem::path(m.source).filename() == "name.txt") {
			return true;
		}
	}
	std::vector<uint8_t> text;
	if (!readFileBytes(manifestPath, text, err)) {
		return false;
	}
	std::string name = manifestGameName(std::string(text.begin(), text.end()));
	if (name.empty()) {
		name = std::filesystem::absolute(manifestPath).lexically_normal().parent_path().filename().string();
	}
	name += "\n";
	return writeFileBytes((std::filesystem::path(outDir) / "name.txt").string(),
	                      std::vector<uint8_t>(name.begin(), name.end()), err);
}

} // namespace orvkit

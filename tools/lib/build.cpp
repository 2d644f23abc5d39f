// SPDX-License-Identifier: MIT
#include "build.h"

#include "build_output.h"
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

using build_output::cleanStaleStaging;
using build_output::copyManifestFiles;
using build_output::makeStagingDirectory;
using build_output::moveIntoPlace;
using build_output::OutPath;
using build_output::splitOutDir;

namespace {

// The signature the compilers share: the source to read, the context common to the whole build,
// the bytes made, and a message for when the result is false. buildGame puts the entry's index,
// name and line in front of that message.
typedef bool (*Compiler)(const CompileInput &, BuildContext &, std::vector<uint8_t> &, std::string &);

// The formats "file" and "raw" have no row here because buildGame handles both itself before it
// asks. It calls the returned pointer at once, so each further format a manifest entry can carry
// needs its own row.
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

// Both arrays are indexed by the column of a part table row, so their order must follow the row's.
// The first holds the type name an entry must have, the second the wording for messages; columns 2
// and 3 share a type but not a wording.
const char *const kPartRoles[4] = {"palette", "bytecode", "shapes", "shapes"};
const char *const kPartRoleNames[4] = {"palettes", "bytecode", "shapes", "second shapes"};

// The debug information of the bytecode entries, beside the catalogue; a
// file the manifest copies under the same name is left alone.
bool writeDebugInfo(const GameDebugInfo &debug, const std::vector<ManifestEntry> &manifest, const std::string &dir,
                    std::vector<std::string> &notes, std::string &err) {
	if (debug.bytecode.empty()) {
		return true;
	}
	// The manifest's files are already in dir when this runs, so writing the debug information
	// under the same name would replace the user's copy. Giving way counts as success and leaves
	// only a note.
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
		// A zero in the fourth column means the part has no second shapes, so index 0 is not
		// looked up for that role.
		const int roles = row[3] != 0 ? 4 : 3;
		// The first part is checked even for an empty manifest. Another part counts as used once
		// one of its first three indices is present; its fourth column is checked only after that.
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
			// The null test must come first, since a std::string cannot be built from a null
			// pointer. An entry of the wrong type gets only that fault, even if it is also stored
			// nowhere.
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
	// Checked before parsing, which also keeps the size within the 32-bit length passed to the
	// reader.
	if (bytes.size() > TextStore::MAX_FILE_SIZE) {
		err = path + ": larger than " + std::to_string(TextStore::MAX_FILE_SIZE) + " bytes";
		return false;
	}
	// Being static, the store is shared by all calls, so two threads must not check tables at the
	// same time.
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

// Checks and compiles everything in memory first, and touches the output location only once each
// entry has its bytes. A fault in the manifest or a source therefore leaves an existing game as it
// was.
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
		// All faults are collected, but only the first is reported.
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
		// All names are entered before any entry is compiled, so a source can refer to an entry
		// that comes later in the manifest. With indices 0 and 3 alone, count becomes 4 and
		// entries 1 and 2 stay empty.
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
		// An entry without a source keeps its type, priority and bank but has no data.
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
	// Must come before the staging directory is made: it may rename a swapped-out game back to
	// OUTDIR, and the steps after it depend on whether OUTDIR exists.
	cleanStaleStaging(out);
	std::string staging;
	bool inPlace = false;
	if (!makeStagingDirectory(out, staging, inPlace, err)) {
		return false;
	}
	std::vector<WrittenEntry> written;
	// The order matters, and the first failure skips the rest: the move comes last, when the
	// directory is complete. The cleanup uses its own error code, so err keeps the original cause.
	if (!writeGameDirectory(staging, entries, written, err) || !copyManifestFiles(manifest, staging, err) ||
	    !writeDebugInfo(ctx.debug, manifest, staging, notes, err) ||
	    !moveIntoPlace(out, staging, inPlace, manifest, err)) {
		std::error_code ec;
		std::filesystem::remove_all(staging, ec);
		return false;
	}
	notes.insert(notes.end(), ctx.warnings.begin(), ctx.warnings.end());
	for (size_t i = 0; i < written.size(); ++i) {
		// The index i serves both lists, and byIndex is null for indices the manifest leaves out.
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
		// Made absolute first because a bare file name has no parent folder: "game.txt" run in
		// /home/demo gives "demo".
		name = std::filesystem::absolute(manifestPath).lexically_normal().parent_path().filename().string();
	}
	name += "\n";
	return writeFileBytes((std::filesystem::path(outDir) / "name.txt").string(),
	                      std::vector<uint8_t>(name.begin(), name.end()), err);
}

} // namespace orvkit

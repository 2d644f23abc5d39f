// SPDX-License-Identifier: MIT
#include "manifest.h"

#include "commands.h"
#include "gamedir.h"
#include "lineerror.h"
#include "numbers.h"

#include <cctype>
#include <filesystem>
#include <set>
#include <sstream>

namespace orvkit {

namespace {

// Turns manifest text into a list of entries and stops at the first bad line with a message that
// names it. Each line is cut at '#', split at blanks and read as a name line, a file line or a
// catalogue entry of eight fields with key=value options after them. Indices, entry names and
// copied file names seen so far are kept in sets, which catch duplicates. The type name table
// serves the parser and both lookup functions. The game's name is only checked for presence by
// parseManifest; manifestGameName reads it in a pass of its own.
bool validName(const std::string &s) {
	if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) {
		return false;
	}
	for (char c : s) {
		if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) {
			return false;
		}
	}
	return true;
}

// The position is the type number stored in the catalogue ("palette" is 3), so the order must not
// change.
const char *const kTypeNames[] = {"sample", "module", "bitmap", "palette", "bytecode", "shapes"};
// "file" is missing on purpose of the syntax: it is a keyword at the start of a line, not a value
// of the FORMAT field.
const std::set<std::string> kFormats = {"raw", "asm", "shapes", "palette", "bitmap", "sample", "module"};

} // namespace

const char *formatEntryType(const std::string &format) {
	if (format == "asm") {
		return "bytecode";
	}
	// Apart from "asm", a format that makes a fixed type has that type's name. "raw" matches none
	// and falls through to nullptr.
	for (const char *t : kTypeNames) {
		if (format == t) {
			return t;
		}
	}
	return nullptr;
}

const char *entryTypeName(unsigned type) {
	return type < sizeof(kTypeNames) / sizeof(kTypeNames[0]) ? kTypeNames[type] : nullptr;
}

bool parseManifest(const std::string &text, const std::string &baseDir, const std::string &label,
                   std::vector<ManifestEntry> &entries, std::string &err) {
	// After a failure the vector holds the entries of the lines before the faulty one.
	entries.clear();
	std::istringstream in(text);
	std::string raw;
	std::set<unsigned> indices;
	std::set<std::string> names;
	std::set<std::string> files;
	int lineNo = 0;
	// Returns false so that a caller can report and leave in one statement. lineNo is captured by
	// reference, so the message names the current line.
	auto fault = [&](const std::string &msg) {
		err = lineError(label, lineNo, msg);
		return false;
	};
	while (std::getline(in, raw)) {
		++lineNo;
		// A '#' starts a comment even inside a word, so no field, path or option value can contain
		// one.
		const size_t hash = raw.find('#');
		if (hash != std::string::npos) {
			raw.erase(hash);
		}
		std::istringstream ls(raw);
		std::vector<std::string> f;
		for (std::string w; ls >> w;) {
			f.push_back(w);
		}
		if (f.empty()) {
			continue;
		}
		if (f[0] == "name") {
			if (f.size() < 2) {
				return fault("expected name TEXT, the game's name");
			}
			continue; // read by manifestGameName
		}
		if (f[0] == "file") {
			if (f.size() != 2) {
				return fault("expected file SOURCE, got " + std::to_string(f.size()) + " fields");
			}
			ManifestEntry e;
			e.line = lineNo;
			e.format = "file";
			// An absolute SOURCE replaces baseDir, as the path operator / does; a relative one is
			// appended to it.
			e.source = (std::filesystem::path(baseDir) / f[1]).lexically_normal().string();
			const std::string base = std::filesystem::path(e.source).filename().string();
			// rfind with position 0 tests for a prefix, so any name that starts with "bank" is
			// refused, "bankers.txt" included.
			if (base == "memlist.bin" || base.rfind("bank", 0) == 0) {
				return fault("file '" + f[1] + "' would overwrite the catalogue or a bank file");
			}
			if (!files.insert(base).second) {
				return fault("file '" + base + "' given twice");
			}
			entries.push_back(e);
			continue;
		}
		if (f.size() < 8) {
			return fault("expected INDEX NAME TYPE PRIORITY BANK FORMAT SOURCE STORAGE, got " +
			             std::to_string(f.size()) + " fields");
		}
		ManifestEntry e;
		e.line = lineNo;
		unsigned long v;
		if (!parseNumberIn(f[0], 0, CATALOGUE_MAX_ENTRIES - 1, v)) {
			return fault("index '" + f[0] + "' is not a number from 0 to " + std::to_string(CATALOGUE_MAX_ENTRIES - 1));
		}
		e.index = static_cast<unsigned>(v);
		if (!indices.insert(e.index).second) {
			return fault("index " + std::to_string(e.index) + " given twice");
		}
		if (!validName(f[1])) {
			return fault("name '" + f[1] + "' must be letters, digits and _, not starting with a digit");
		}
		if (!names.insert(f[1]).second) {
			return fault("name '" + f[1] + "' given twice");
		}
		e.name = f[1];
		bool typeFound = false;
		for (unsigned t = 0; t < sizeof(kTypeNames) / sizeof(kTypeNames[0]); ++t) {
			if (f[2] == kTypeNames[t]) {
				e.type = static_cast<uint8_t>(t);
				typeFound = true;
			}
		}
		if (!typeFound) {
			// A type may also be given by number, which is the only way to name one beyond the
			// table: 3 equals "palette", and 6 has no name.
			if (!parseNumberIn(f[2], 0, 255, v)) {
				return fault("unknown type '" + f[2] + "'");
			}
			e.type = static_cast<uint8_t>(v);
		}
		if (!parseNumberIn(f[3], 0, 255, v)) {
			return fault("priority '" + f[3] + "' is not a number from 0 to 255");
		}
		e.priority = static_cast<uint8_t>(v);
		if (!parseNumberIn(f[4], 0, 255, v)) {
			return fault("bank '" + f[4] + "' is not a number from 0 to 255");
		}
		e.bank = static_cast<uint8_t>(v);
		if (!kFormats.count(f[5])) {
			return fault("unknown format '" + f[5] + "'");
		}
		e.format = f[5];
		// Each compiler makes one kind of entry; only raw data may be of any type.
		const char *made = formatEntryType(e.format);
		// A type without a name compares as an empty string and so never matches: asm with type 4
		// or "bytecode" passes, asm with type 6 is refused.
		if (made && std::string(made) != (entryTypeName(e.type) ? entryTypeName(e.type) : "")) {
			return fault("format '" + e.format + "' makes a " + made + " entry, but the type is '" + f[2] + "'");
		}
		if (f[6] != "-") {
			e.source = (std::filesystem::path(baseDir) / f[6]).lexically_normal().string();
		}
		if (f[7] == "packed") {
			e.packed = true;
		} else if (f[7] != "plain") {
			return fault("storage '" + f[7] + "' must be packed or plain");
		}
		for (size_t i = 8; i < f.size(); ++i) {
			// The first '=' splits the option, so "a=b=c" gives key "a" with value "b=c". An empty
			// value is allowed, an empty key is not.
			const size_t eq = f[i].find('=');
			if (eq == std::string::npos || eq == 0) {
				return fault("option '" + f[i] + "' is not key=value");
			}
			const std::string key = f[i].substr(0, eq);
			if (!e.options.emplace(key, f[i].substr(eq + 1)).second) {
				return fault("option '" + key + "' given twice");
			}
		}
		entries.push_back(e);
	}
	return true;
}

std::string manifestGameName(const std::string &text) {
	std::istringstream in(text);
	for (std::string raw; std::getline(in, raw);) {
		const size_t hash = raw.find('#');
		if (hash != std::string::npos) {
			raw.erase(hash);
		}
		std::istringstream ls(raw);
		std::string word;
		// The first name line decides, and later ones are never looked at.
		if (ls >> word && word == "name") {
			std::string rest;
			// The rest is read as one line and not word by word, so blanks inside the name
			// survive. A line with "name" alone yields an empty string.
			std::getline(ls >> std::ws, rest);
			// Trailing white space goes, including the carriage return of a file with CRLF line
			// ends.
			while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.back()))) {
				rest.pop_back();
			}
			return rest;
		}
	}
	return "";
}

bool readManifest(const std::string &path, std::vector<ManifestEntry> &entries, std::string &err) {
	std::vector<uint8_t> bytes;
	if (!readFileBytes(path, bytes, err)) {
		return false;
	}
	const std::string base = std::filesystem::path(path).parent_path().string();
	// A path without a directory part has an empty parent, so the current directory becomes the
	// base for the sources.
	return parseManifest(std::string(bytes.begin(), bytes.end()), base.empty() ? "." : base, path, entries, err);
}

} // namespace orvkit

// SPDX-License-Identifier: MIT
// The build manifest: one catalogue entry per line (docs/manifest.md).
#ifndef ORVKIT_MANIFEST_H
#define ORVKIT_MANIFEST_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace orvkit {

struct ManifestEntry {
	int line = 0;       // line number in the manifest, for messages
	unsigned index = 0; // catalogue index
	std::string name;
	uint8_t type = 0;
	uint8_t priority = 0;
	uint8_t bank = 1;
	std::string format; // raw asm shapes palette bitmap sample module, or "file" for a copied file
	std::string source; // resolved path; empty for "-" (an empty entry)
	bool packed = false;
	std::map<std::string, std::string> options;
};

// A line "file SOURCE" is not a catalogue entry: the build copies SOURCE into
// the game directory under its own file name (a text table, for instance).
// Such entries have format "file" and carry only line and source.
//
// Parses manifest text; sources are resolved against baseDir. label names the
// manifest in messages ("label:LINE: message").
bool parseManifest(const std::string &text, const std::string &baseDir, const std::string &label,
                   std::vector<ManifestEntry> &entries, std::string &err);
bool readManifest(const std::string &path, std::vector<ManifestEntry> &entries, std::string &err);

// The game's name from the manifest's line "name TEXT" (the rest of the line),
// or "" when it has none. The build writes it into the game directory as
// name.txt, where the web page finds it.
std::string manifestGameName(const std::string &text);

// The manifest's name of a catalogue entry type ("sample" ... "shapes"), or
// nullptr for a type that has no name.
const char *entryTypeName(unsigned type);
// The type name of the entries a source format makes ("asm" makes
// "bytecode"), or nullptr for "raw", which may make an entry of any type.
const char *formatEntryType(const std::string &format);

} // namespace orvkit

#endif

// SPDX-License-Identifier: MIT
// `orvkit build`: a game directory from a manifest of sources.
#ifndef ORVKIT_BUILD_H
#define ORVKIT_BUILD_H

#include "manifest.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace orvkit {

// Compiles every entry of the manifest in manifest order and writes the game
// directory. notes receives one line per entry asked to be packed that had to
// be stored plainly. On failure err names the manifest line or the source.
// What the game-part check needs to know of one catalogue entry.
struct GamePartEntry {
	uint8_t type = 0;
	bool stored = false; // in a bank file, with data
	std::string label;   // how messages name it, e.g. "line 3: entry 21 (code)"
};

// Every reason a game with these entries (by catalogue index) cannot start:
// a game part's palettes, bytecode or shapes missing, of the wrong type or
// stored nowhere. Empty when the game can start.
std::vector<std::string> gamePartFaults(const std::map<unsigned, GamePartEntry> &entries);

// A text table (texts.txt) read with the interpreter's own reader, as it
// would be at start-up; a fault gives "FILE:LINE: message".
bool checkTextTableFile(const std::string &path, std::string &err);
// Whether a file name is the interpreter's text-table name, in either case.
bool isTextTableName(const std::string &fileName);

struct BuildOptions {
	// Refuse a game that cannot start: part 16000's entries, and those of
	// every part the manifest names any entry of, must be there with the right
	// types. Off only for catalogues that are not games of their own.
	bool checkGameParts = true;
};

bool buildGame(const std::vector<ManifestEntry> &manifest, const std::string &outDir, std::vector<std::string> &notes,
               std::string &err, const BuildOptions &options = BuildOptions());
bool buildGame(const std::string &manifestPath, const std::string &outDir, std::vector<std::string> &notes,
               std::string &err, const BuildOptions &options = BuildOptions());

} // namespace orvkit

#endif

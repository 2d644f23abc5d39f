// `orvkit build`: a game directory from a manifest of sources.
#ifndef ORVKIT_BUILD_H
#define ORVKIT_BUILD_H

#include "manifest.h"

#include <string>
#include <vector>

namespace orvkit {

// Compiles every entry of the manifest in manifest order and writes the game
// directory. notes receives one line per entry asked to be packed that had to
// be stored plainly. On failure err names the manifest line or the source.
bool buildGame(const std::vector<ManifestEntry> &manifest, const std::string &outDir, std::vector<std::string> &notes,
               std::string &err);
bool buildGame(const std::string &manifestPath, const std::string &outDir, std::vector<std::string> &notes,
               std::string &err);

} // namespace orvkit

#endif

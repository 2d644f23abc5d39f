// SPDX-License-Identifier: MIT
// orvkit build's output directory: the staging directory a build is made
// in, and the move of the finished build into place. Used by build.cpp only.
#ifndef ORVKIT_BUILD_OUTPUT_H
#define ORVKIT_BUILD_OUTPUT_H

#include "manifest.h"

#include <filesystem>
#include <string>
#include <vector>

namespace orvkit {
namespace build_output {

struct OutPath {
	std::filesystem::path dir;    // OUTDIR, normalised
	std::filesystem::path parent; // where it lies ("." for a bare name)
	std::string name;             // its last component
};

// OUTDIR split into the directory, where it lies and its name.
OutPath splitOutDir(const std::string &outDir);

// Removes the staging directories of builds of OUTDIR that were killed (their
// process is gone). A game swapped out by such a build while OUTDIR was
// missing is put back first: it is the last complete game.
void cleanStaleStaging(const OutPath &o);

// The staging directory of a build of OUTDIR, with the mode the game
// directory is to have: an existing game directory's own, or else what the
// umask leaves of 0777 (mkdtemp makes it 0700). inPlace says it lies inside
// OUTDIR, whose parent cannot be written.
bool makeStagingDirectory(const OutPath &o, std::string &staging, bool &inPlace, std::string &err);

// Copies the files of the manifest's `file` lines into dir.
bool copyManifestFiles(const std::vector<ManifestEntry> &manifest, const std::string &dir, std::string &err);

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
                   const std::vector<ManifestEntry> &manifest, std::string &err);

} // namespace build_output
} // namespace orvkit

#endif

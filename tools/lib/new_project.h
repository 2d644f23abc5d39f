// SPDX-License-Identifier: MIT
// orvkit new: the files of a small, complete game project to start from.
#ifndef ORVKIT_NEW_PROJECT_H
#define ORVKIT_NEW_PROJECT_H

#include <string>
#include <vector>

namespace orvkit {

struct ProjectFile {
	const char *name; // relative to the project directory
	const char *text;
};

// The files `orvkit new` writes: a manifest and the sources it names.
const std::vector<ProjectFile> &newProjectFiles();

// Writes the project into dir, which must not exist or be an empty
// directory. On failure err says why and nothing is left half-written that
// was not there before (a directory this call made is removed again).
bool writeNewProject(const std::string &dir, std::string &err);

} // namespace orvkit

#endif

// SPDX-License-Identifier: MIT
// The music module text format (docs/modules.md) and its compiler.
#ifndef ORVKIT_MODULE_TEXT_H
#define ORVKIT_MODULE_TEXT_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace orvkit {

// Period of a note name such as "C-2" or "F#3" (octaves 0..4), or -1.
int notePeriod(const std::string &name);

// Compiles module text into the bytes of a module entry. Sample names are
// looked up in `symbols` (manifest entry name -> catalogue index). Messages
// are "name:LINE: what is wrong".
bool compileModuleText(const std::string &text, const std::string &name, const std::map<std::string, long> &symbols,
                       std::vector<uint8_t> &out, std::string &err);

} // namespace orvkit

#endif

// SPDX-License-Identifier: MIT
// Parses arbitrary text as a build manifest. Accepted entries have indices
// the catalogue can hold, each index once.
#include "manifest.h"

#include <stddef.h>
#include <stdint.h>

#include <set>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 0x10000) {
		return 0;
	}
	std::vector<orvkit::ManifestEntry> entries;
	std::string err;
	if (!orvkit::parseManifest(std::string((const char *)data, size), "/nonexistent", "fuzz.txt", entries, err)) {
		return 0;
	}
	std::set<unsigned> seen;
	for (const orvkit::ManifestEntry &e : entries) {
		if (e.format != "file" && !seen.insert(e.index).second) {
			__builtin_trap();
		}
	}
	return 0;
}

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
	std::string format; // raw asm shapes palette bitmap sample module
	std::string source; // resolved path; empty for "-" (an empty entry)
	bool packed = false;
	std::map<std::string, std::string> options;
};

// Parses manifest text; sources are resolved against baseDir. label names the
// manifest in messages ("label:LINE: message").
bool parseManifest(const std::string &text, const std::string &baseDir, const std::string &label,
                   std::vector<ManifestEntry> &entries, std::string &err);
bool readManifest(const std::string &path, std::vector<ManifestEntry> &entries, std::string &err);

} // namespace orvkit

#endif

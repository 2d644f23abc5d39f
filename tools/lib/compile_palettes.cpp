// SPDX-License-Identifier: MIT
#include "compilers.h"

#include "gamedir.h"
#include "palettes.h"

namespace orvkit {

// Reads the palette source within the size limit for text and passes it, with its path for
// messages, to compilePaletteText.
bool compilePalettes(const CompileInput &in, BuildContext &ctx, std::vector<uint8_t> &out, std::string &err) {
	std::vector<uint8_t> bytes;
	if (!readRegularFile(in.sourcePath, MAX_TEXT_SOURCE_BYTES, bytes, err)) {
		return false;
	}
	const std::string text(bytes.begin(), bytes.end());
	return compilePaletteText(text, in.sourcePath, out, err);
}

} // namespace orvkit

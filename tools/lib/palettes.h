// SPDX-License-Identifier: MIT
// The palette source format (docs/palettes.md): 32 palettes of 16 colours.
#ifndef ORVKIT_PALETTES_H
#define ORVKIT_PALETTES_H

#include "video.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvkit {

// The entry layout is Video's.
enum {
	PALETTE_COUNT = Video::PALETTE_COUNT,
	PALETTE_COLOURS = Video::PALETTE_COLOURS,
	PALETTE_ENTRY_SIZE = PALETTE_COUNT * Video::PALETTE_BYTES
};

// Compiles palette source text into the 1024 bytes of a palette entry.
// `fileName` only names the source in messages ("file:line: what").
bool compilePaletteText(const std::string &text, const std::string &fileName, std::vector<uint8_t> &out,
                        std::string &err);

} // namespace orvkit

#endif

// The palette source format (docs/palettes.md): 32 palettes of 16 colours.
#ifndef ORVKIT_PALETTES_H
#define ORVKIT_PALETTES_H

#include <cstdint>
#include <string>
#include <vector>

namespace orvkit {

enum { PALETTE_COUNT = 32, PALETTE_COLOURS = 16, PALETTE_ENTRY_SIZE = PALETTE_COUNT * PALETTE_COLOURS * 2 };

// Compiles palette source text into the 1024 bytes of a palette entry.
// `fileName` only names the source in messages ("file:line: what").
bool compilePaletteText(const std::string &text, const std::string &fileName, std::vector<uint8_t> &out,
                        std::string &err);

} // namespace orvkit

#endif

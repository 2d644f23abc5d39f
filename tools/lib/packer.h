// SPDX-License-Identifier: MIT
// The bank packer: turns a buffer into a stream the in-place unpacker of the
// engine restores, choosing the cheapest sequence of literal runs and copies.
#ifndef ORVKIT_PACKER_H
#define ORVKIT_PACKER_H

#include <cstdint>
#include <string>
#include <vector>

namespace orvkit {

// Packs `in` (at most 65535 bytes) into `out`, exactly the bytes a bank file
// stores for a packed entry. Returns false with a reason in `err` when the
// data cannot be packed: too large, or its stream could not be decoded in place
// (the decoder would overwrite words it has not loaded yet), or the stream
// would be exactly as long as the data (a reader would take it as plain).
bool packData(const std::vector<uint8_t> &in, std::vector<uint8_t> &out, std::string &err);

// Decodes a packed stream (the bytes a bank stores) into `out`, in a private
// buffer with the same in-place rules as the engine. Returns false with a
// reason in `err` on a malformed stream or a check-word mismatch.
bool unpackData(const std::vector<uint8_t> &in, std::vector<uint8_t> &out, std::string &err);

} // namespace orvkit

#endif

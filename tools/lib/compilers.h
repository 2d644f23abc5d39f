// SPDX-License-Identifier: MIT
// Source compilers used by `orvkit build`: each turns one source file into the
// bytes of one catalogue entry.
#ifndef ORVKIT_COMPILERS_H
#define ORVKIT_COMPILERS_H

#include "debug_info.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace orvkit {

struct PngImage;

// Names visible to every source of a build. Before anything is compiled, the
// build defines each manifest entry's name as its catalogue index. Compilers
// may add names for later entries: the shape compiler defines
// "<entry>.<shape>" as the shape's offset in 2-byte units (the unit the
// drawing instructions and group children use), the assembler defines
// "<entry>.<label>" as the label's byte offset. Entries are compiled in
// manifest order, so a source can use the names of the entries above it.
struct BuildContext {
	std::map<std::string, long> symbols;
	// What the assembler recorded of each bytecode entry, for the debug
	// information written beside the game.
	GameDebugInfo debug;
	// Warnings of the compilers, each a line naming the source; the build
	// goes on and reports them with its notes.
	std::vector<std::string> warnings;
};

// The largest source file each format reads, in bytes (docs/manifest.md).
// Sources are read whole into memory, so a limit keeps a huge file or a
// device from exhausting it; each is far above what a source of its kind
// needs.
enum : uint64_t {
	MAX_RAW_SOURCE_BYTES = 16u << 20,     // raw (an entry then holds at most 65535)
	MAX_TEXT_SOURCE_BYTES = 4u << 20,     // asm, shapes, palette, module, tone
	MAX_PICTURE_SOURCE_BYTES = 16u << 20, // bitmap (PNG)
	MAX_AUDIO_SOURCE_BYTES = 64u << 20,   // sample (an audio file)
	MAX_COPIED_FILE_BYTES = 16u << 20     // a `file` line's file
};

// What a compiler gets for one manifest entry.
struct CompileInput {
	std::string entryName;                      // the entry's name in the manifest
	std::string sourcePath;                     // resolved path of the source file
	std::map<std::string, std::string> options; // key=value options of the entry
};

// Every compiler returns true and fills `out`, or returns false with a message
// in `err` that names the file (and line, for text formats) and what is wrong.
bool compileAssembly(const CompileInput &in, BuildContext &ctx, std::vector<uint8_t> &out, std::string &err);
bool compileShapes(const CompileInput &in, BuildContext &ctx, std::vector<uint8_t> &out, std::string &err);
bool compilePalettes(const CompileInput &in, BuildContext &ctx, std::vector<uint8_t> &out, std::string &err);
bool compileBitmap(const CompileInput &in, BuildContext &ctx, std::vector<uint8_t> &out, std::string &err);
// The bitmap compiler past the PNG decoder: the bitmap entry of a picture
// that has been read; `name` names the picture in messages.
bool bitmapFromPng(const PngImage &img, const std::string &name, std::vector<uint8_t> &out, std::string &err);
bool compileSample(const CompileInput &in, BuildContext &ctx, std::vector<uint8_t> &out, std::string &err);
bool compileModule(const CompileInput &in, BuildContext &ctx, std::vector<uint8_t> &out, std::string &err);

} // namespace orvkit

#endif

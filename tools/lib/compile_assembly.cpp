// SPDX-License-Identifier: MIT
#include "bytecode.h"
#include "compilers.h"
#include "gamedir.h"

namespace orvkit {

// Assembles one manifest entry with the build's symbols, exports its labels
// as "<entry>.<label>" for the entries compiled after it and keeps what a
// debugger needs of it in the build's debug information.
bool compileAssembly(const CompileInput &in, BuildContext &ctx, std::vector<uint8_t> &out, std::string &err) {
	std::vector<uint8_t> text;
	if (!readRegularFile(in.sourcePath, MAX_TEXT_SOURCE_BYTES, text, err)) {
		return false;
	}
	BytecodeDebugInfo rec;
	if (!assembleBytecode(std::string(text.begin(), text.end()), in.sourcePath, ctx.symbols, out, &rec.labels,
	                      &rec.assembly, err)) {
		return false;
	}
	ctx.warnings.insert(ctx.warnings.end(), rec.assembly.warnings.begin(), rec.assembly.warnings.end());
	for (const auto &l : rec.labels) {
		ctx.symbols[in.entryName + "." + l.first] = l.second;
	}
	// The build names every entry by its catalogue index before compiling.
	const auto index = ctx.symbols.find(in.entryName);
	if (index != ctx.symbols.end()) {
		rec.index = (unsigned)index->second;
		rec.entry = in.entryName;
		rec.source = in.sourcePath;
		ctx.debug.bytecode.push_back(rec);
	}
	return true;
}

} // namespace orvkit

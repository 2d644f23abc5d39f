#include "bytecode.h"
#include "compilers.h"
#include "gamedir.h"

namespace orvkit {

// Assembles one manifest entry with the build's symbols and exports its
// labels as "<entry>.<label>" for the entries compiled after it.
bool compileAssembly(const CompileInput &in, BuildContext &ctx, std::vector<uint8_t> &out, std::string &err) {
	std::vector<uint8_t> text;
	if (!readFileBytes(in.sourcePath, text, err)) {
		return false;
	}
	std::map<std::string, long> labels;
	if (!assembleBytecode(std::string(text.begin(), text.end()), in.sourcePath, ctx.symbols, out, &labels, err)) {
		return false;
	}
	for (const auto &l : labels) {
		ctx.symbols[in.entryName + "." + l.first] = l.second;
	}
	return true;
}

} // namespace orvkit

// SPDX-License-Identifier: MIT
#include "compilers.h"
#include "module_text.h"

#include "gamedir.h"

namespace orvkit {

// Refuses options, then reads the source within the size limit for text and has compileModuleText
// turn it into bytes with the build's symbols. A read failure gets the path put in front.
bool compileModule(const CompileInput &in, BuildContext &ctx, std::vector<uint8_t> &out, std::string &err) {
	if (!in.options.empty()) {
		err = in.sourcePath + ": modules take no options ('" + in.options.begin()->first + "')";
		return false;
	}
	std::vector<uint8_t> bytes;
	if (!readRegularFile(in.sourcePath, MAX_TEXT_SOURCE_BYTES, bytes, err)) {
		err = in.sourcePath + ": " + err;
		return false;
	}
	return compileModuleText(std::string(bytes.begin(), bytes.end()), in.sourcePath, ctx.symbols, out, err);
}

} // namespace orvkit

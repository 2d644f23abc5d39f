// SPDX-License-Identifier: MIT
#include "compilers.h"

#include "gamedir.h"
#include "shapes.h"

namespace orvkit {

// Loads the whole source, refusing one past the text size limit, then hands its text, path and
// entry name to compileShapeText, whose result it returns.
bool compileShapes(const CompileInput &in, BuildContext &ctx, std::vector<uint8_t> &out, std::string &err) {
	std::vector<uint8_t> bytes;
	if (!readRegularFile(in.sourcePath, MAX_TEXT_SOURCE_BYTES, bytes, err)) {
		return false;
	}
	const std::string text(bytes.begin(), bytes.end());
	return compileShapeText(text, in.sourcePath, in.entryName, ctx, out, err);
}

} // namespace orvkit

#include "compilers.h"

namespace orvkit {

// Placeholder until the shapes compiler lands.
bool compileShapes(const CompileInput &in, BuildContext &ctx, std::vector<uint8_t> &out, std::string &err) {
	err = in.sourcePath + ": the shapes compiler is not available yet";
	return false;
}

} // namespace orvkit

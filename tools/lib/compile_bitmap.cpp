#include "compilers.h"

namespace orvkit {

// Placeholder until the bitmap compiler lands.
bool compileBitmap(const CompileInput &in, BuildContext &ctx, std::vector<uint8_t> &out, std::string &err) {
	err = in.sourcePath + ": the bitmap compiler is not available yet";
	return false;
}

} // namespace orvkit

#include "compilers.h"

namespace orvkit {

// Placeholder until the palettes compiler lands.
bool compilePalettes(const CompileInput &in, BuildContext &ctx, std::vector<uint8_t> &out, std::string &err) {
	err = in.sourcePath + ": the palettes compiler is not available yet";
	return false;
}

} // namespace orvkit

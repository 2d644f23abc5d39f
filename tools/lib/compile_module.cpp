#include "compilers.h"

namespace orvkit {

// Placeholder until the module compiler lands.
bool compileModule(const CompileInput &in, BuildContext &ctx, std::vector<uint8_t> &out, std::string &err) {
	err = in.sourcePath + ": the module compiler is not available yet";
	return false;
}

} // namespace orvkit

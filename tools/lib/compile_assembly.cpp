#include "compilers.h"

namespace orvkit {

// Placeholder until the assembly compiler lands.
bool compileAssembly(const CompileInput &in, BuildContext &ctx, std::vector<uint8_t> &out, std::string &err) {
	err = in.sourcePath + ": the assembly compiler is not available yet";
	return false;
}

} // namespace orvkit

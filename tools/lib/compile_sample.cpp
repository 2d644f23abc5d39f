#include "compilers.h"

namespace orvkit {

// Placeholder until the sample compiler lands.
bool compileSample(const CompileInput &in, BuildContext &ctx, std::vector<uint8_t> &out, std::string &err) {
	err = in.sourcePath + ": the sample compiler is not available yet";
	return false;
}

} // namespace orvkit

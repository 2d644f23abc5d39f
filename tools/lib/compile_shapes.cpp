#include "compilers.h"

#include <fstream>
#include <sstream>

#include "shapes.h"

namespace orvkit {

bool compileShapes(const CompileInput &in, BuildContext &ctx, std::vector<uint8_t> &out, std::string &err) {
	std::ifstream f(in.sourcePath, std::ios::binary);
	if (!f) {
		err = in.sourcePath + ": cannot open the shape source";
		return false;
	}
	std::ostringstream text;
	text << f.rdbuf();
	return compileShapeText(text.str(), in.sourcePath, in.entryName, ctx, out, err);
}

} // namespace orvkit

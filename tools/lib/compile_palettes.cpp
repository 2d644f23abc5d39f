#include "compilers.h"

#include <fstream>
#include <sstream>

#include "palettes.h"

namespace orvkit {

bool compilePalettes(const CompileInput &in, BuildContext &ctx, std::vector<uint8_t> &out, std::string &err) {
	std::ifstream f(in.sourcePath, std::ios::binary);
	if (!f) {
		err = in.sourcePath + ": cannot open the palette source";
		return false;
	}
	std::ostringstream text;
	text << f.rdbuf();
	return compilePaletteText(text.str(), in.sourcePath, out, err);
}

} // namespace orvkit

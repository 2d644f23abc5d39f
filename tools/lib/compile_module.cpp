/*
 * Refuses any entry option, reads the module source whole in binary mode and hands its text, with
 * the build's symbols, to compileModuleText, which fills the output or the message.
 */
#include "compilers.h"
#include "module_text.h"

#include <fstream>
#include <sstream>

namespace orvkit {

bool compileModule(const CompileInput &in, BuildContext &ctx, std::vector<uint8_t> &out, std::string &err) {
	if (!in.options.empty()) {
		err = in.sourcePath + ": modules take no options ('" + in.options.begin()->first + "')";
		return false;
	}
	std::ifstream f(in.sourcePath, std::ios::binary);
	if (!f) {
		err = in.sourcePath + ": cannot open";
		return false;
	}
	std::ostringstream text;
	text << f.rdbuf();
	return compileModuleText(text.str(), in.sourcePath, ctx.symbols, out, err);
}

} // namespace orvkit

// SPDX-License-Identifier: MIT
// The bytecode assembler: two passes over the source, the first choosing
// every statement's encoding and size, the second writing the bytes.
#include "assembler_internal.h"
#include "bytecode_syntax.h"
#include "lineerror.h"

namespace orvkit {
namespace assembler {

// Length of an instruction with this opcode (and condition byte, for the
// comparison), opcode included.
size_t instructionSize(uint8_t opcode, uint8_t cond) {
	return 1 + instructionOperandSize(opcode, &cond, 1);
}

bool Assembler::run(const std::string &source, std::vector<uint8_t> &out, std::map<std::string, long> *labels,
                    AssemblyDebug *debug, std::string &err) {
	if (!firstPass(source, err)) {
		return false;
	}
	out.clear();
	for (const Stmt &st : _stmts) {
		size_t before = out.size();
		if (!encode(st, out, err)) {
			return false;
		}
		if (out.size() - before != st.size) {
			// Both passes size statements by the same rules; a mismatch is a bug here.
			err = where(st) + "internal error: size changed between passes";
			return false;
		}
	}
	if (labels) {
		// Local labels (scope@name) stay inside the file.
		labels->clear();
		for (const auto &l : _labels) {
			if (l.first.find('@') == std::string::npos) {
				labels->insert(l);
			}
		}
	}
	if (debug) {
		collectDebug(*debug);
		checkSharedVariables(out, debug->warnings);
	}
	return true;
}

void Assembler::collectDebug(AssemblyDebug &debug) const {
	for (const Stmt &st : _stmts) {
		if (st.file == 0) { // the debugger shows the main source's lines
			debug.lines.push_back(AssemblyDebug::Line{st.offset, st.line});
		}
	}
	for (const auto &d : _defines) {
		uint8_t idx;
		std::string why;
		if (parseVar(d.second, idx, why) == 1) {
			debug.variables[d.first] = idx;
		}
	}
}

std::string Assembler::where(int line) const {
	return lineError(_files.empty() ? _fileName : _files[_curFile], line, "");
}

std::string Assembler::where(const Stmt &st) const {
	return lineError(_files.empty() ? _fileName : _files[st.file], st.line, "");
}

bool Assembler::nameTaken(const std::string &n) const {
	return _labels.count(n) || _equs.count(n) || _defines.count(n);
}

} // namespace assembler

bool assembleBytecode(const std::string &source, const std::string &fileName,
                      const std::map<std::string, long> &symbols, std::vector<uint8_t> &out,
                      std::map<std::string, long> *labels, std::string &err) {
	return assembleBytecode(source, fileName, symbols, out, labels, nullptr, err);
}

bool assembleBytecode(const std::string &source, const std::string &fileName,
                      const std::map<std::string, long> &symbols, std::vector<uint8_t> &out,
                      std::map<std::string, long> *labels, AssemblyDebug *debug, std::string &err) {
	assembler::Assembler a(fileName, symbols);
	return a.run(source, out, labels, debug, err);
}

} // namespace orvkit

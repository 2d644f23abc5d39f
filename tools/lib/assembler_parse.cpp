// SPDX-License-Identifier: MIT
// The assembler's first pass: lines, labels, directives and statements,
// each statement's kind, encoding and size.
#include "assembler_internal.h"
#include "bytecode_syntax.h"

#include <fstream>
#include <sstream>

#include <cctype>

namespace orvkit {
namespace assembler {

namespace {

// Turns source text into a list of sized and placed statements, so that the second pass can write
// bytes with the labels already known. Control starts in firstPass and runs through readLines,
// which deals with macros, labels and directives and hands what is left to classify and
// addStatement. An include or a macro use calls readLines again one level deeper, so both count
// against this one limit, which also ends a macro that uses itself. Offset, label scope and names
// live in the Assembler and carry on through the nested calls. A size chosen here must stay as it
// is, since later labels are counted from it.
const int MAX_INCLUDE_DEPTH = 16;

// Binary mode leaves line ends as they are; readLines takes off the '\r'. An empty file counts as
// read: copying nothing marks `ss` as failed, but the result depends on `f` alone.
bool readTextFile(const std::string &path, std::string &text) {
	std::ifstream f(path, std::ios::binary);
	if (!f) {
		return false;
	}
	std::stringstream ss;
	ss << f.rdbuf();
	text = ss.str();
	return !f.bad();
}

} // namespace

bool Assembler::checkCount(const Stmt &st, size_t lo, size_t hi, std::string &err) const {
	size_t n = st.ops.size();
	if (n < lo || n > hi) {
		std::string want = (lo == hi) ? std::to_string(lo) : std::to_string(lo) + " to " + std::to_string(hi);
		err = where(st) + "'" + st.mnemonic + "' takes " + want + " operand" + (hi == 1 ? "" : "s") + ", found " +
		      std::to_string(n);
		return false;
	}
	return true;
}

// First-pass choice of the x field of the second drawing form.
uint8_t Assembler::formBXBits(const std::string &s) const {
	uint8_t idx;
	std::string why;
	// -1, a malformed variable, takes the variable form too. `why` is dropped here, so this pass
	// does not report the fault.
	if (parseVar(s, idx, why) != 0) {
		return DRAW_X_VARIABLE;
	}
	if (hasWordPrefix(s)) {
		return DRAW_X_WORD;
	}
	// A name not yet defined gives -1 and so falls through to the word form, which has room for
	// whatever the name turns out to be. Of known values, 200 takes a byte, 300 the byte plus 256,
	// and 512 or -5 a word.
	long v = provisional(s, -1);
	if (v >= 0 && v <= 255) {
		return DRAW_X_BYTE;
	}
	if (v >= 256 && v <= 511) {
		return DRAW_X_BYTE_PLUS_256;
	}
	return DRAW_X_WORD;
}

// Works as formBXBits does, but with no form for 256..511: 300 takes a word here. The word form is
// the one with neither y bit set, hence the 0.
uint8_t Assembler::formBYBits(const std::string &s) const {
	uint8_t idx;
	std::string why;
	if (parseVar(s, idx, why) != 0) {
		return DRAW_Y_VARIABLE;
	}
	if (hasWordPrefix(s)) {
		return 0;
	}
	long v = provisional(s, -1);
	return (v >= 0 && v <= 255) ? DRAW_Y_BYTE : 0;
}

bool Assembler::firstPass(const std::string &source, std::string &err) {
	_files.assign(1, _fileName);
	_curFile = 0;
	_offset = 0;
	_scope.clear();
	return readLines(source, 0, err);
}

// After the label `main`, `@loop` is stored as `main@loop`. scopeOperand builds the same text for
// uses in operands, so the two must change together or local labels are no longer found.
std::string Assembler::scoped(const std::string &name) const {
	return (!name.empty() && name[0] == '@') ? _scope + name : name;
}

bool Assembler::include(const Stmt &st, int depth, std::string &err) {
	if (!checkCount(st, 1, 1, err)) {
		return false;
	}
	const std::string &q = st.ops[0];
	// Three characters are the two quotes and at least one between them, so path[0] below exists.
	if (q.size() < 3 || q.front() != '"' || q.back() != '"') {
		err = where(st) + "'.include' takes a file name in double quotes";
		return false;
	}
	if (depth >= MAX_INCLUDE_DEPTH) {
		err = where(st) + "includes nested more than " + std::to_string(MAX_INCLUDE_DEPTH) + " deep";
		return false;
	}
	std::string path = q.substr(1, q.size() - 2);
	// A relative path starts from the directory of the including file: `sub/defs.s` named in
	// `src/main.s` becomes `src/sub/defs.s`. Without a slash in the including name the path is
	// used as written.
	const std::string &from = _files[st.file];
	const size_t slash = from.find_last_of('/');
	if (path[0] != '/' && slash != std::string::npos) {
		path = from.substr(0, slash + 1) + path;
	}
	std::string text;
	if (!readTextFile(path, text)) {
		err = where(st) + "cannot read included file '" + path + "'";
		return false;
	}
	const int outer = _curFile;
	// Adding to _files may move its strings, so `from` must not be used after this.
	_files.push_back(path);
	_curFile = static_cast<int>(_files.size()) - 1;
	if (!readLines(text, depth + 1, err)) {
		return false;
	}
	_curFile = outer;
	return true;
}

bool Assembler::sharedLine(Stmt &st, std::string &err) {
	if (st.ops.empty()) {
		err = where(st) + "'.shared' needs at least one variable";
		return false;
	}
	for (std::string &o : st.ops) {
		auto d = _defines.find(o);
		uint8_t idx;
		std::string why;
		// readLines comes here before it replaces `.define` names, so the replacement is done on
		// the spot. A name must therefore be defined above the `.shared` line that uses it.
		if (!needVar(d != _defines.end() ? d->second : o, idx, why)) {
			err = where(st) + why;
			return false;
		}
		_sharedVars.set(idx);
	}
	return true;
}

bool Assembler::expand(const Macro &m, const Stmt &st, int depth, std::string &err) {
	if (st.ops.size() != m.params.size()) {
		err = where(st) + "macro '" + st.mnemonic + "' takes " + std::to_string(m.params.size()) + " argument" +
		      (m.params.size() == 1 ? "" : "s") + ", found " + std::to_string(st.ops.size());
		return false;
	}
	if (depth >= MAX_INCLUDE_DEPTH) {
		err = where(st) + "macros used within macros more than " + std::to_string(MAX_INCLUDE_DEPTH) + " deep";
		return false;
	}
	// Counted up before the body is read, so macros used inside it get numbers of their own. In
	// the first expansion `loop\@` becomes `loop1`.
	const std::string count = std::to_string(++_expansions);
	std::string text;
	for (const std::string &line : m.lines) {
		for (size_t i = 0; i < line.size(); ++i) {
			if (line[i] != '\\') {
				text += line[i];
				continue;
			}
			if (i + 1 < line.size() && line[i + 1] == '@') {
				text += count;
				++i;
				continue;
			}
			// The longest run of name characters is taken, and '.' is one of them: `\r.s` looks
			// for a parameter `r.s`, not `r`. A backslash with no name after it gives an empty
			// name, which is refused below.
			size_t j = i + 1;
			while (j < line.size() && isNameChar(line[j]) && line[j] != '@') {
				++j;
			}
			const std::string name = line.substr(i + 1, j - i - 1);
			size_t k = 0;
			while (k < m.params.size() && m.params[k] != name) {
				++k;
			}
			if (k == m.params.size()) {
				err = where(st) + "macro '" + st.mnemonic + "' has no parameter '" + name + "'";
				return false;
			}
			text += st.ops[k];
			i = j - 1;
		}
		text += '\n';
	}
	// The last line's newline; a macro with an empty body has none.
	if (!text.empty()) {
		text.pop_back();
	}
	// Passing the line of the use makes faults in the body point there, also through nested
	// macros, as their statements already carry that line.
	return readLines(text, depth + 1, err, st.line);
}

// A `.macro NAME PARAMS` line (rest without its comment): the macro it
// starts, whose body lines follow.
bool Assembler::startMacro(const std::string &rest, int lineNo, Macro *&macro, std::string &err) {
	std::string def = trim(rest.substr(6));
	size_t e = 0;
	while (e < def.size() && isNameChar(def[e])) {
		++e;
	}
	// Stored in lower case because readLines looks up the mnemonic in lower case. Parameter names
	// keep their case.
	const std::string name = lower(def.substr(0, e));
	if (!isName(name) || name[0] == '.' || name[0] == '@') {
		err = where(lineNo) + "bad macro name '" + def.substr(0, e) + "'";
		return false;
	}
	if (_macros.count(name)) {
		err = where(lineNo) + "macro '" + name + "' defined twice";
		return false;
	}
	Macro &m = _macros[name];
	m.params = splitOperands(def.substr(e));
	for (const std::string &p : m.params) {
		// expand ends a parameter name at '@', so a parameter containing one could never be
		// matched.
		if (!isName(p) || p.find('@') != std::string::npos) {
			err = where(lineNo) + "bad macro parameter '" + p + "'";
			return false;
		}
	}
	macro = &m;
	return true;
}

// The labels at the start of a line, taken off rest.
bool Assembler::readLabels(std::string &rest, int lineNo, std::string &err) {
	for (;;) {
		size_t j = 0;
		while (j < rest.size() && isNameChar(rest[j])) {
			++j;
		}
		if (j == 0 || j >= rest.size() || rest[j] != ':' || !isNameStart(rest[0])) {
			break;
		}
		// The scope is not put back after an include or a macro, so a plain label inside one also
		// becomes the scope of the lines that follow its use.
		if (rest[0] != '@') {
			_scope = rest.substr(0, j);
		}
		std::string name = scoped(rest.substr(0, j));
		if (nameTaken(name)) {
			err = where(lineNo) + "name '" + name + "' defined twice";
			return false;
		}
		_labels[name] = _offset;
		rest = trim(rest.substr(j + 1));
	}
	return true;
}

// An `.equ` or `.define` line with its two operands.
bool Assembler::defineName(const Stmt &st, std::string &err) {
	const int lineNo = st.line;
	const std::string &name = st.ops[0];
	if (!isName(name)) {
		err = where(lineNo) + "bad name '" + name + "'";
		return false;
	}
	if (nameTaken(name)) {
		err = where(lineNo) + "name '" + name + "' defined twice";
		return false;
	}
	// `.define` keeps the operand's text, to be put in place of a whole operand later; `.equ`
	// keeps a number, which must be known by now.
	if (st.mnemonic == ".define") {
		_defines[name] = st.ops[1];
	} else {
		long v;
		std::string why;
		if (!earlyValue(st.ops[1], v, why)) {
			err = where(lineNo) + why;
			return false;
		}
		_equs[name] = v;
	}
	return true;
}

// A statement classified, placed at the offset and kept for the second pass.
bool Assembler::addStatement(Stmt &st, std::string &err) {
	const int lineNo = st.line;
	st.offset = _offset;
	_offset += static_cast<uint32_t>(st.size);
	// Tested after the addition, so exactly 65536 bytes are still accepted, the last of them at
	// offset 0xFFFF.
	if (_offset > 0x10000) {
		err = where(lineNo) + "bytecode longer than 65536 bytes";
		return false;
	}
	_stmts.push_back(st);
	return true;
}

bool Assembler::readLines(const std::string &source, int depth, std::string &err, int atLine) {
	int lineNo = 0;
	size_t pos = 0;
	Macro *collecting = nullptr; // the macro whose body is being read
	int macroLine = 0;
	while (pos <= source.size()) {
		size_t nl = source.find('\n', pos);
		if (nl == std::string::npos) {
			nl = source.size();
		}
		std::string line = source.substr(pos, nl - pos);
		pos = nl + 1;
		// Line numbers start at 1, so an atLine of 0 means that the lines are counted.
		lineNo = atLine ? atLine : lineNo + 1;
		if (!line.empty() && line.back() == '\r') {
			line.pop_back();
		}
		std::string rest = trim(stripComment(line));
		if (collecting) {
			if (lower(rest) == ".endm") {
				collecting = nullptr;
			} else {
				// Kept unread, labels and comments included: labels in the body are defined anew
				// at each use, which is what `\@` keeps apart. The first `.endm` ends the body, so
				// definitions do not nest.
				collecting->lines.push_back(line);
			}
			continue;
		}
		if (lower(rest.substr(0, 6)) == ".macro" &&
		    (rest.size() == 6 || std::isspace(static_cast<unsigned char>(rest[6])))) {
			if (!startMacro(rest, lineNo, collecting, err)) {
				return false;
			}
			macroLine = lineNo;
			continue;
		}
		if (!readLabels(rest, lineNo, err)) {
			return false;
		}
		if (rest.empty()) {
			continue;
		}
		size_t sp = 0;
		while (sp < rest.size() && !std::isspace(static_cast<unsigned char>(rest[sp]))) {
			++sp;
		}
		Stmt st;
		st.line = lineNo;
		st.file = _curFile;
		st.mnemonic = lower(rest.substr(0, sp));
		std::string operandText = rest.substr(sp);
		st.ops = splitOperands(operandText);
		// Two commas in a row or one at the end leave an empty operand. Refusing it here also
		// covers macro arguments.
		for (const std::string &o : st.ops) {
			if (o.empty()) {
				err = where(lineNo) + "empty operand";
				return false;
			}
		}
		// Macros are looked up before instructions, so a macro named like an instruction replaces
		// it from its definition on. The arguments go in as written, before scoping and `.define`
		// replacement, which happen when the expanded lines are read.
		auto mac = _macros.find(st.mnemonic);
		if (mac != _macros.end()) {
			if (!expand(mac->second, st, depth, err)) {
				return false;
			}
			continue;
		}
		if (st.mnemonic == ".include") {
			if (!include(st, depth, err)) {
				return false;
			}
			continue;
		}
		// Local labels in operands: @name is the one after the last label.
		for (std::string &o : st.ops) {
			o = scopeOperand(o, _scope);
		}
		if (st.mnemonic == ".shared") {
			if (!sharedLine(st, err)) {
				return false;
			}
			continue;
		}
		if (st.mnemonic == ".equ" || st.mnemonic == ".define") {
			if (!checkCount(st, 2, 2, err) || !defineName(st, err)) {
				return false;
			}
			continue;
		}
		// Done after `.equ` and `.define`, whose first operand must stay the name being defined.
		// Just whole operands are replaced, and once: a replacement that is itself a defined name
		// is not looked up again.
		for (std::string &o : st.ops) {
			auto d = _defines.find(o);
			if (d != _defines.end()) {
				o = d->second;
			}
		}
		if (!classify(st, err) || !addStatement(st, err)) {
			return false;
		}
	}
	// `collecting` belongs to this call, so a macro must end in the same file or expansion in
	// which it starts.
	if (collecting) {
		err = where(macroLine) + "'.macro' without '.endm'";
		return false;
	}
	return true;
}

// A conditional jump of comparison c: its condition byte, as the second
// operand is a variable, a word or (provisionally) a byte.
bool Assembler::classifyCond(Stmt &st, uint8_t c, std::string &err) {
	std::string why;
	st.kind = ST_COND;
	if (!checkCount(st, 3, 3, err)) {
		return false;
	}
	uint8_t idx;
	const std::string &x = st.ops[1];
	int r = parseVar(x, idx, why);
	if (r < 0) {
		err = where(st) + why;
		return false;
	}
	if (r == 1) {
		st.condByte = static_cast<uint8_t>(COND_VARIABLE | c);
	} else if (hasWordPrefix(x)) {
		st.condByte = static_cast<uint8_t>(COND_WORD | c);
	} else {
		// 5 takes the byte form; 300, -1 and a label further on take the word form. The prefix
		// tested above asks for a word even where the value would fit a byte.
		long v = provisional(x, -1);
		st.condByte = static_cast<uint8_t>(((v >= 0 && v <= 255) ? 0 : COND_WORD) | c);
	}
	st.size = instructionSize(OP_COND_JMP, st.condByte);
	return true;
}

// A `jcond` with its condition byte given.
bool Assembler::classifyJcond(Stmt &st, std::string &err) {
	std::string why;
	st.kind = ST_JCOND;
	if (!checkCount(st, 4, 4, err)) {
		return false;
	}
	long c;
	if (!earlyValue(st.ops[0], c, why)) {
		err = where(st) + why;
		return false;
	}
	// Checked before the cast, which would turn 256 into 0.
	if (c < 0 || c > 255) {
		err = where(st) + "condition byte " + std::to_string(c) + " is not 0..255";
		return false;
	}
	st.condByte = static_cast<uint8_t>(c);
	st.size = instructionSize(OP_COND_JMP, st.condByte);
	return true;
}

// A `draw` or `draw2`: the opcode bits of the position and zoom forms.
bool Assembler::classifyDraw(Stmt &st, std::string &err) {
	const std::string &m = st.mnemonic;
	std::string why;
	st.kind = ST_DRAW_B;
	bool second = (m == "draw2");
	if (!checkCount(st, 3, second ? 3 : 4, err)) {
		return false;
	}
	uint8_t op = static_cast<uint8_t>(OPCODE_DRAW | formBXBits(st.ops[1]) | formBYBits(st.ops[2]));
	// checkCount has held `draw2` to three operands, so this bit is never combined with a zoom
	// form here.
	if (second) {
		op |= DRAW_SECOND_SEGMENT;
	} else if (st.ops.size() == 4) {
		uint8_t idx;
		int r = parseVar(st.ops[3], idx, why);
		if (r < 0) {
			err = where(st) + why;
			return false;
		}
		op |= (r == 1) ? DRAW_ZOOM_VARIABLE : DRAW_ZOOM_BYTE;
	}
	st.drawOpcode = op;
	st.size = instructionSize(op);
	return true;
}

// A `drawop` with its drawing opcode given.
bool Assembler::classifyDrawop(Stmt &st, std::string &err) {
	std::string why;
	st.kind = ST_DRAWOP;
	// Without an opcode there is nothing to size, so checkCount is called for its message: 0 is
	// outside 4 to 5, and it returns false.
	if (st.ops.empty()) {
		return checkCount(st, 4, 5, err);
	}
	long op;
	if (!earlyValue(st.ops[0], op, why)) {
		err = where(st) + why;
		return false;
	}
	if (op < 0x40 || op > 0x7F) {
		err = where(st) + "drawing opcode " + std::to_string(op) + " is not 0x40..0x7F";
		return false;
	}
	st.drawOpcode = static_cast<uint8_t>(op);
	// The opcode and three more operands, plus the zoom where the opcode has a field for it: a
	// field size of 1 asks for five.
	size_t nOps = 4 + drawZoomFieldSize(st.drawOpcode);
	if (!checkCount(st, nOps, nOps, err)) {
		return false;
	}
	st.size = instructionSize(st.drawOpcode);
	return true;
}

// Sets the kind and size of a statement and makes the first-pass choices.
bool Assembler::classify(Stmt &st, std::string &err) {
	const std::string &m = st.mnemonic;
	// Opcodes without a fixed layout are passed over, even if the name matches, and left to the
	// branches below. The operand string has one character for each operand, so its length is the
	// count to expect.
	for (uint8_t op = 0; op < OPCODE_TABLE_COUNT; ++op) {
		if (isFixedLayout(op) && m == OPCODE_FORMS[op].mnemonic) {
			st.kind = ST_FIXED;
			st.opcode = op;
			size_t n = std::char_traits<char>::length(OPCODE_FORMS[op].operands);
			if (!checkCount(st, n, n, err)) {
				return false;
			}
			st.size = instructionSize(op);
			return true;
		}
	}
	for (uint8_t c = 0; c < COMPARISON_COUNT; ++c) {
		if (m == kCondNames[c]) {
			return classifyCond(st, c, err);
		}
	}
	if (m == "jcond") {
		return classifyJcond(st, err);
	}
	if (m == "palette") {
		st.kind = ST_PALETTE;
		st.size = instructionSize(OP_CHANGE_PALETTE);
		return checkCount(st, 1, 2, err);
	}
	for (uint8_t k = 0; k < THREAD_RANGE_KIND_COUNT; ++k) {
		if (m == kThreadRangeNames[k]) {
			st.kind = ST_THREADS;
			st.threadKind = k;
			st.size = instructionSize(OP_RESET_SCRIPT);
			return checkCount(st, 2, 2, err);
		}
	}
	if (m == "draw.s") {
		st.kind = ST_DRAW_A;
		st.size = instructionSize(OPCODE_DRAW_SHORT);
		return checkCount(st, 3, 3, err);
	}
	if (m == "draw" || m == "draw2") {
		return classifyDraw(st, err);
	}
	if (m == "drawop") {
		return classifyDrawop(st, err);
	}
	if (m == ".byte" || m == ".word") {
		st.kind = (m == ".byte") ? ST_BYTES : ST_WORDS;
		if (st.ops.empty()) {
			err = where(st) + "'" + m + "' needs at least one value";
			return false;
		}
		st.size = st.ops.size() * (st.kind == ST_BYTES ? 1 : 2);
		return true;
	}
	err = where(st) + "unknown mnemonic '" + m + "'";
	return false;
}

} // namespace assembler
} // namespace orvkit

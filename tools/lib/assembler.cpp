// The bytecode assembler: two passes over the source, the first choosing
// every statement's encoding and size, the second writing the bytes.
#include "big_endian.h"
#include "bytecode.h"
#include "bytecode_syntax.h"
#include "lineerror.h"
#include "numbers.h"

#include <algorithm>
#include <cctype>

namespace orvkit {

namespace {

// ---------------------------------------------------------------------------
// Text helpers.

std::string trim(const std::string &s) {
	size_t b = 0;
	size_t e = s.size();
	while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) {
		++b;
	}
	while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) {
		--e;
	}
	return s.substr(b, e - b);
}

std::string lower(std::string s) {
	for (char &c : s) {
		c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
	}
	return s;
}

bool isNameStart(char c) {
	return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '.';
}

bool isNameChar(char c) {
	return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.';
}

bool isName(const std::string &s) {
	if (s.empty() || !isNameStart(s[0])) {
		return false;
	}
	return std::all_of(s.begin(), s.end(), isNameChar);
}

// Removes a comment (';' or '#' outside a character literal).
std::string stripComment(const std::string &line) {
	bool quoted = false;
	for (size_t i = 0; i < line.size(); ++i) {
		char c = line[i];
		if (c == '\'') {
			quoted = !quoted;
		} else if (!quoted && (c == ';' || c == '#')) {
			return line.substr(0, i);
		}
	}
	return line;
}

// Splits operands at commas outside character literals.
std::vector<std::string> splitOperands(const std::string &s) {
	std::vector<std::string> out;
	if (trim(s).empty()) {
		return out;
	}
	std::string cur;
	bool quoted = false;
	for (char c : s) {
		if (c == '\'') {
			quoted = !quoted;
		}
		if (c == ',' && !quoted) {
			out.push_back(trim(cur));
			cur.clear();
		} else {
			cur += c;
		}
	}
	out.push_back(trim(cur));
	return out;
}

// ---------------------------------------------------------------------------
// The assembler.

// Length of an instruction with this opcode (and condition byte, for the
// comparison), opcode included.
size_t instructionSize(uint8_t opcode, uint8_t cond = 0) {
	return 1 + instructionOperandSize(opcode, &cond, 1);
}

// Statement kinds after parsing.
enum StmtKind {
	ST_FIXED, // a table instruction of fixed layout (isFixedLayout)
	ST_PALETTE,
	ST_THREADS, // the named forms of resetthreads
	ST_COND,    // jeq..jle
	ST_JCOND,
	ST_DRAW_A, // draw.s
	ST_DRAW_B, // draw, draw2
	ST_DRAWOP,
	ST_BYTES,
	ST_WORDS
};

struct Stmt {
	int line = 0;
	StmtKind kind = ST_FIXED;
	std::string mnemonic;
	uint8_t opcode = 0; // ST_FIXED
	std::vector<std::string> ops;
	uint32_t offset = 0;
	size_t size = 0;
	uint8_t threadKind = 0; // ST_THREADS: the kind the named form writes
	uint8_t condByte = 0;   // ST_COND, ST_JCOND: the condition byte chosen in the first pass
	uint8_t drawOpcode = 0; // ST_DRAW_B, ST_DRAWOP: the opcode chosen in the first pass
};

class Assembler {
  public:
	Assembler(const std::string &fileName, const std::map<std::string, long> &symbols)
	    : _fileName(fileName), _symbols(symbols) {}

	bool run(const std::string &source, std::vector<uint8_t> &out, std::map<std::string, long> *labels,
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
				err = where(st.line) + "internal error: size changed between passes";
				return false;
			}
		}
		if (labels) {
			*labels = _labels;
		}
		if (debug) {
			collectDebug(*debug);
		}
		return true;
	}

  private:
	std::string _fileName;
	const std::map<std::string, long> &_symbols;
	std::map<std::string, long> _labels;
	std::map<std::string, long> _equs;
	std::map<std::string, std::string> _defines;
	std::vector<Stmt> _stmts;

	void collectDebug(AssemblyDebug &debug) const {
		for (const Stmt &st : _stmts) {
			debug.lines.push_back(AssemblyDebug::Line{st.offset, st.line});
		}
		for (const auto &d : _defines) {
			uint8_t idx;
			std::string why;
			if (parseVar(d.second, idx, why) == 1) {
				debug.variables[d.first] = idx;
			}
		}
	}

	std::string where(int line) const {
		return lineError(_fileName, line, "");
	}

	bool nameTaken(const std::string &n) const {
		return _labels.count(n) || _equs.count(n) || _defines.count(n);
	}

	// Evaluates an expression. With `known` false a name not yet defined is
	// not a fault: `undefined` is set instead (first pass, forward labels).
	bool eval(const std::string &text, bool known, long &value, bool &undefined, std::string &why) const {
		undefined = false;
		std::string s = trim(text);
		if (s.empty()) {
			why = "missing value";
			return false;
		}
		long total = 0;
		size_t i = 0;
		bool first = true;
		while (i < s.size()) {
			while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) {
				++i;
			}
			int sign = 1;
			if (!first) {
				if (i >= s.size() || (s[i] != '+' && s[i] != '-')) {
					why = "bad expression '" + s + "'";
					return false;
				}
				sign = (s[i] == '-') ? -1 : 1;
				++i;
			}
			while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) {
				++i;
			}
			if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
				if (s[i] == '-') {
					sign = -sign;
				}
				++i;
				while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) {
					++i;
				}
			}
			if (i >= s.size()) {
				why = "bad expression '" + s + "'";
				return false;
			}
			long term = 0;
			if (s[i] == '\'') {
				if (i + 2 >= s.size() || s[i + 2] != '\'') {
					why = "bad character literal in '" + s + "'";
					return false;
				}
				term = static_cast<unsigned char>(s[i + 1]);
				i += 3;
			} else if (std::isdigit(static_cast<unsigned char>(s[i]))) {
				size_t j = i;
				while (j < s.size() && std::isalnum(static_cast<unsigned char>(s[j]))) {
					++j;
				}
				if (!parseNumberIn(s.substr(i, j - i), 0, 0xFFFFFFF, term)) {
					why = "bad number '" + s.substr(i, j - i) + "'";
					return false;
				}
				i = j;
			} else if (isNameStart(s[i])) {
				size_t j = i;
				while (j < s.size() && isNameChar(s[j])) {
					++j;
				}
				std::string name = s.substr(i, j - i);
				i = j;
				auto e = _equs.find(name);
				auto l = _labels.find(name);
				auto y = _symbols.find(name);
				if (e != _equs.end()) {
					term = e->second;
				} else if (l != _labels.end()) {
					term = l->second;
				} else if (y != _symbols.end()) {
					term = y->second;
				} else if (!known) {
					undefined = true;
				} else {
					why = "undefined name '" + name + "'";
					return false;
				}
			} else {
				why = "bad expression '" + s + "'";
				return false;
			}
			total += sign * term;
			first = false;
			while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) {
				++i;
			}
		}
		value = total;
		return true;
	}

	// 1: `s` names a variable (index in `idx`); 0: it does not look like one;
	// -1: it looks like one but is malformed (message in `why`).
	int parseVar(const std::string &s, uint8_t &idx, std::string &why) const {
		for (const FixedVar &fv : kFixedVars) {
			if (s == fv.name) {
				idx = fv.index;
				return 1;
			}
		}
		if (s.size() >= 2 && (s[0] == 'v' || s[0] == 'V') && std::isdigit(static_cast<unsigned char>(s[1]))) {
			long n;
			if (!parseNumberIn(s.substr(1), 0, 255, n)) {
				why = "bad variable '" + s + "' (v0..v255)";
				return -1;
			}
			idx = static_cast<uint8_t>(n);
			return 1;
		}
		return 0;
	}

	bool needVar(const std::string &s, uint8_t &idx, std::string &why) const {
		int r = parseVar(s, idx, why);
		if (r == 0) {
			why = "expected a variable, found '" + s + "'";
		}
		return r == 1;
	}

	static bool fitsByte(long v) {
		return v >= -128 && v <= 255;
	}
	static bool fitsWord(long v) {
		return v >= -32768 && v <= 65535;
	}

	bool byteValue(const std::string &s, uint8_t &b, std::string &why) const {
		long v;
		bool undef;
		if (!eval(s, true, v, undef, why)) {
			return false;
		}
		if (!fitsByte(v)) {
			why = "value " + std::to_string(v) + " does not fit a byte";
			return false;
		}
		b = static_cast<uint8_t>(v & 0xFF);
		return true;
	}

	bool wordValue(const std::string &s, uint16_t &w, std::string &why) const {
		long v;
		bool undef;
		if (!eval(s, true, v, undef, why)) {
			return false;
		}
		if (!fitsWord(v)) {
			why = "value " + std::to_string(v) + " does not fit a word";
			return false;
		}
		w = static_cast<uint16_t>(v & 0xFFFF);
		return true;
	}

	// A value that must be known in the first pass (it decides a size).
	bool earlyValue(const std::string &s, long &v, std::string &why) const {
		bool undef;
		if (!eval(s, false, v, undef, why)) {
			return false;
		}
		if (undef) {
			why = "'" + s + "' must be defined above this line";
			return false;
		}
		return true;
	}

	// Width choice of an immediate whose encoding depends on its value: the
	// value when it is known in the first pass, else `undefinedValue`
	// (forward labels take the widest form).
	long provisional(const std::string &s, long undefinedValue) const {
		long v;
		bool undef;
		std::string why;
		if (!eval(s, false, v, undef, why) || undef) {
			return undefinedValue;
		}
		return v;
	}

	static bool hasWordPrefix(const std::string &s) {
		return s.size() > 2 && (s[0] == 'w' || s[0] == 'W') && s[1] == ':';
	}

	bool checkCount(const Stmt &st, size_t lo, size_t hi, std::string &err) const {
		size_t n = st.ops.size();
		if (n < lo || n > hi) {
			std::string want = (lo == hi) ? std::to_string(lo) : std::to_string(lo) + " to " + std::to_string(hi);
			err = where(st.line) + "'" + st.mnemonic + "' takes " + want + " operand" + (hi == 1 ? "" : "s") +
			      ", found " + std::to_string(n);
			return false;
		}
		return true;
	}

	// First-pass choice of the x field of the second drawing form.
	uint8_t formBXBits(const std::string &s) const {
		uint8_t idx;
		std::string why;
		if (parseVar(s, idx, why) != 0) {
			return DRAW_X_VARIABLE;
		}
		if (hasWordPrefix(s)) {
			return DRAW_X_WORD;
		}
		long v = provisional(s, -1);
		if (v >= 0 && v <= 255) {
			return DRAW_X_BYTE;
		}
		if (v >= 256 && v <= 511) {
			return DRAW_X_BYTE_PLUS_256;
		}
		return DRAW_X_WORD;
	}

	uint8_t formBYBits(const std::string &s) const {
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

	bool firstPass(const std::string &source, std::string &err) {
		uint32_t offset = 0;
		int lineNo = 0;
		size_t pos = 0;
		while (pos <= source.size()) {
			size_t nl = source.find('\n', pos);
			if (nl == std::string::npos) {
				nl = source.size();
			}
			std::string line = source.substr(pos, nl - pos);
			pos = nl + 1;
			++lineNo;
			if (!line.empty() && line.back() == '\r') {
				line.pop_back();
			}
			std::string rest = trim(stripComment(line));
			// Labels at the start of the line.
			for (;;) {
				size_t j = 0;
				while (j < rest.size() && isNameChar(rest[j])) {
					++j;
				}
				if (j == 0 || j >= rest.size() || rest[j] != ':' || !isNameStart(rest[0])) {
					break;
				}
				std::string name = rest.substr(0, j);
				if (nameTaken(name)) {
					err = where(lineNo) + "name '" + name + "' defined twice";
					return false;
				}
				_labels[name] = offset;
				rest = trim(rest.substr(j + 1));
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
			st.mnemonic = lower(rest.substr(0, sp));
			std::string operandText = rest.substr(sp);
			st.ops = splitOperands(operandText);
			for (const std::string &o : st.ops) {
				if (o.empty()) {
					err = where(lineNo) + "empty operand";
					return false;
				}
			}
			if (st.mnemonic == ".equ" || st.mnemonic == ".define") {
				if (!checkCount(st, 2, 2, err)) {
					return false;
				}
				const std::string &name = st.ops[0];
				if (!isName(name)) {
					err = where(lineNo) + "bad name '" + name + "'";
					return false;
				}
				if (nameTaken(name)) {
					err = where(lineNo) + "name '" + name + "' defined twice";
					return false;
				}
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
				continue;
			}
			for (std::string &o : st.ops) {
				auto d = _defines.find(o);
				if (d != _defines.end()) {
					o = d->second;
				}
			}
			if (!classify(st, err)) {
				return false;
			}
			st.offset = offset;
			offset += static_cast<uint32_t>(st.size);
			if (offset > 0x10000) {
				err = where(lineNo) + "bytecode longer than 65536 bytes";
				return false;
			}
			_stmts.push_back(st);
		}
		return true;
	}

	// Sets the kind and size of a statement and makes the first-pass choices.
	bool classify(Stmt &st, std::string &err) {
		const std::string &m = st.mnemonic;
		std::string why;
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
				st.kind = ST_COND;
				if (!checkCount(st, 3, 3, err)) {
					return false;
				}
				uint8_t idx;
				const std::string &x = st.ops[1];
				int r = parseVar(x, idx, why);
				if (r < 0) {
					err = where(st.line) + why;
					return false;
				}
				if (r == 1) {
					st.condByte = static_cast<uint8_t>(COND_VARIABLE | c);
				} else if (hasWordPrefix(x)) {
					st.condByte = static_cast<uint8_t>(COND_WORD | c);
				} else {
					long v = provisional(x, -1);
					st.condByte = static_cast<uint8_t>(((v >= 0 && v <= 255) ? 0 : COND_WORD) | c);
				}
				st.size = instructionSize(OP_COND_JMP, st.condByte);
				return true;
			}
		}
		if (m == "jcond") {
			st.kind = ST_JCOND;
			if (!checkCount(st, 4, 4, err)) {
				return false;
			}
			long c;
			if (!earlyValue(st.ops[0], c, why)) {
				err = where(st.line) + why;
				return false;
			}
			if (c < 0 || c > 255) {
				err = where(st.line) + "condition byte " + std::to_string(c) + " is not 0..255";
				return false;
			}
			st.condByte = static_cast<uint8_t>(c);
			st.size = instructionSize(OP_COND_JMP, st.condByte);
			return true;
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
			st.kind = ST_DRAW_B;
			bool second = (m == "draw2");
			if (!checkCount(st, 3, second ? 3 : 4, err)) {
				return false;
			}
			uint8_t op = static_cast<uint8_t>(OPCODE_DRAW | formBXBits(st.ops[1]) | formBYBits(st.ops[2]));
			if (second) {
				op |= DRAW_SECOND_SEGMENT;
			} else if (st.ops.size() == 4) {
				uint8_t idx;
				int r = parseVar(st.ops[3], idx, why);
				if (r < 0) {
					err = where(st.line) + why;
					return false;
				}
				op |= (r == 1) ? DRAW_ZOOM_VARIABLE : DRAW_ZOOM_BYTE;
			}
			st.drawOpcode = op;
			st.size = instructionSize(op);
			return true;
		}
		if (m == "drawop") {
			st.kind = ST_DRAWOP;
			if (st.ops.empty()) {
				return checkCount(st, 4, 5, err);
			}
			long op;
			if (!earlyValue(st.ops[0], op, why)) {
				err = where(st.line) + why;
				return false;
			}
			if (op < 0x40 || op > 0x7F) {
				err = where(st.line) + "drawing opcode " + std::to_string(op) + " is not 0x40..0x7F";
				return false;
			}
			st.drawOpcode = static_cast<uint8_t>(op);
			size_t nOps = 4 + drawZoomFieldSize(st.drawOpcode);
			if (!checkCount(st, nOps, nOps, err)) {
				return false;
			}
			st.size = instructionSize(st.drawOpcode);
			return true;
		}
		if (m == ".byte" || m == ".word") {
			st.kind = (m == ".byte") ? ST_BYTES : ST_WORDS;
			if (st.ops.empty()) {
				err = where(st.line) + "'" + m + "' needs at least one value";
				return false;
			}
			st.size = st.ops.size() * (st.kind == ST_BYTES ? 1 : 2);
			return true;
		}
		err = where(st.line) + "unknown mnemonic '" + m + "'";
		return false;
	}

	static void put8(std::vector<uint8_t> &out, uint8_t b) {
		out.push_back(b);
	}
	static void put16(std::vector<uint8_t> &out, uint16_t w) {
		appendBE16(out, w);
	}

	// Encodes one operand of the fixed-layout kinds.
	bool putOperand(char kind, const std::string &s, std::vector<uint8_t> &out, std::string &why) const {
		if (kind == 'v') {
			uint8_t idx;
			if (!needVar(s, idx, why)) {
				return false;
			}
			put8(out, idx);
			return true;
		}
		if (kind == 'b') {
			uint8_t b;
			if (!byteValue(s, b, why)) {
				return false;
			}
			put8(out, b);
			return true;
		}
		if (kind == 't') {
			long v;
			bool undef;
			if (!eval(s, true, v, undef, why)) {
				return false;
			}
			if (v < 0 || v > 0xFFFF) {
				why = "position " + std::to_string(v) + " is not 0..0xFFFF";
				return false;
			}
			put16(out, static_cast<uint16_t>(v));
			return true;
		}
		uint16_t w;
		if (!wordValue(hasWordPrefix(s) ? s.substr(2) : s, w, why)) {
			return false;
		}
		put16(out, w);
		return true;
	}

	// The x, y and zoom fields of the second drawing form, by the opcode bits.
	bool putFormBFields(uint8_t op, const std::string &xs, const std::string &ys, const std::string *zs, bool raw,
	                    std::vector<uint8_t> &out, std::string &why) const {
		std::string x = hasWordPrefix(xs) ? xs.substr(2) : xs;
		std::string y = hasWordPrefix(ys) ? ys.substr(2) : ys;
		switch (op & DRAW_X_MASK) {
			case DRAW_X_WORD:
				if (!putOperand('w', x, out, why)) {
					return false;
				}
				break;
			case DRAW_X_VARIABLE:
				if (!putOperand('v', x, out, why)) {
					return false;
				}
				break;
			case DRAW_X_BYTE:
				if (!putOperand('b', x, out, why)) {
					return false;
				}
				break;
			default: {
				long v;
				bool undef;
				if (!eval(x, true, v, undef, why)) {
					return false;
				}
				if (!raw) {
					v -= 256;
				}
				if (v < 0 || v > 255) {
					why = raw ? "x " + std::to_string(v) + " is not 0..255"
					          : "x " + std::to_string(v + 256) + " is not 256..511";
					return false;
				}
				put8(out, static_cast<uint8_t>(v));
				break;
			}
		}
		if (op & DRAW_Y_BYTE) {
			if (!putOperand('b', y, out, why)) {
				return false;
			}
		} else if (op & DRAW_Y_VARIABLE) {
			if (!putOperand('v', y, out, why)) {
				return false;
			}
		} else if (!putOperand('w', y, out, why)) {
			return false;
		}
		uint8_t z = op & DRAW_ZOOM_MASK;
		if (z == DRAW_ZOOM_VARIABLE || z == DRAW_ZOOM_BYTE) {
			if (!zs || !putOperand(z == DRAW_ZOOM_VARIABLE ? 'v' : 'b', *zs, out, why)) {
				if (!zs) {
					why = "missing zoom";
				}
				return false;
			}
		}
		return true;
	}

	bool encode(const Stmt &st, std::vector<uint8_t> &out, std::string &err) const {
		std::string why;
		bool ok = true;
		switch (st.kind) {
			case ST_FIXED:
				put8(out, st.opcode);
				for (size_t i = 0; ok && i < st.ops.size(); ++i) {
					ok = putOperand(OPCODE_FORMS[st.opcode].operands[i], st.ops[i], out, why);
				}
				break;
			case ST_PALETTE:
				put8(out, OP_CHANGE_PALETTE);
				ok = putOperand('b', st.ops[0], out, why);
				if (ok) {
					if (st.ops.size() == 2) {
						ok = putOperand('b', st.ops[1], out, why);
					} else {
						put8(out, 0);
					}
				}
				break;
			case ST_THREADS:
				put8(out, OP_RESET_SCRIPT);
				ok = putOperand('b', st.ops[0], out, why) && putOperand('b', st.ops[1], out, why);
				if (ok) {
					put8(out, st.threadKind);
				}
				break;
			case ST_COND:
			case ST_JCOND: {
				size_t base = (st.kind == ST_JCOND) ? 1 : 0;
				uint8_t c = st.condByte;
				put8(out, OP_COND_JMP);
				put8(out, c);
				ok = putOperand('v', st.ops[base], out, why);
				const std::string &x = st.ops[base + 1];
				if (ok) {
					if (c & COND_VARIABLE) {
						ok = putOperand('v', x, out, why);
					} else if (c & COND_WORD) {
						ok = putOperand('w', x, out, why);
					} else {
						long v;
						bool undef;
						ok = eval(x, true, v, undef, why);
						if (ok && (v < 0 || v > 255)) {
							why = "value " + std::to_string(v) + " is not 0..255 for a byte comparison";
							ok = false;
						}
						if (ok) {
							put8(out, static_cast<uint8_t>(v));
						}
					}
				}
				if (ok) {
					ok = putOperand('t', st.ops[base + 2], out, why);
				}
				break;
			}
			case ST_DRAW_A: {
				long v[3];
				bool undef;
				for (int i = 0; ok && i < 3; ++i) {
					ok = eval(st.ops[i], true, v[i], undef, why);
				}
				if (ok && (v[0] < 0 || v[0] > 0x7FFF)) {
					why = "shape offset " + std::to_string(v[0]) + " is not 0..0x7FFF for draw.s";
					ok = false;
				}
				for (int i = 1; ok && i < 3; ++i) {
					if (v[i] < 0 || v[i] > 255) {
						why = "coordinate " + std::to_string(v[i]) + " is not 0..255 for draw.s";
						ok = false;
					}
				}
				if (ok) {
					put8(out, static_cast<uint8_t>(OPCODE_DRAW_SHORT | (v[0] >> 8)));
					put8(out, static_cast<uint8_t>(v[0] & 0xFF));
					put8(out, static_cast<uint8_t>(v[1]));
					put8(out, static_cast<uint8_t>(v[2]));
				}
				break;
			}
			case ST_DRAW_B:
			case ST_DRAWOP: {
				size_t base = (st.kind == ST_DRAWOP) ? 1 : 0;
				put8(out, st.drawOpcode);
				ok = putOperand('x', st.ops[base], out, why);
				if (ok) {
					const std::string *zs = (st.ops.size() > base + 3) ? &st.ops[base + 3] : nullptr;
					ok = putFormBFields(st.drawOpcode, st.ops[base + 1], st.ops[base + 2], zs, st.kind == ST_DRAWOP,
					                    out, why);
				}
				break;
			}
			case ST_BYTES:
				for (size_t i = 0; ok && i < st.ops.size(); ++i) {
					ok = putOperand('b', st.ops[i], out, why);
				}
				break;
			case ST_WORDS:
				for (size_t i = 0; ok && i < st.ops.size(); ++i) {
					ok = putOperand('w', st.ops[i], out, why);
				}
				break;
		}
		if (!ok) {
			err = where(st.line) + why;
		}
		return ok;
	}
};

} // namespace

bool assembleBytecode(const std::string &source, const std::string &fileName,
                      const std::map<std::string, long> &symbols, std::vector<uint8_t> &out,
                      std::map<std::string, long> *labels, std::string &err) {
	return assembleBytecode(source, fileName, symbols, out, labels, nullptr, err);
}

bool assembleBytecode(const std::string &source, const std::string &fileName,
                      const std::map<std::string, long> &symbols, std::vector<uint8_t> &out,
                      std::map<std::string, long> *labels, AssemblyDebug *debug, std::string &err) {
	Assembler a(fileName, symbols);
	return a.run(source, out, labels, debug, err);
}

} // namespace orvkit

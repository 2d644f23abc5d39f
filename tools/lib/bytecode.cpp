/*
 * Translates between assembly text and the interpreter's bytecode in both directions, with shared
 * instruction tables and field-size rules. Assembling takes two passes: the first defines names
 * and fixes the encoding and size of each statement, so label positions are settled before the
 * second evaluates operands and writes bytes. Disassembling sweeps the code from offset 0 by
 * instruction size, gathers jump targets, then prints, with labels where a target falls on a
 * statement start. The printer picks spellings that make the assembler choose the same encoding
 * again, so a width rule changed on one side needs its match on the other.
 */
#include "bytecode.h"
#include "lineerror.h"
#include "numbers.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>

namespace orvkit {

namespace {

// ---------------------------------------------------------------------------
// Instruction tables shared by both directions.

// Operand kinds of the fixed-layout instructions. Every word kind assembles
// the same way; they differ only in how the disassembler prints them.
//   v variable   b byte   w word, signed decimal   x word, hexadecimal
//   n word, unsigned decimal   t target position
struct FixedOp {
	const char *name;
	uint8_t opcode;
	// One letter per operand, in encoding order. The length is the operand count the assembler
	// demands, and the letters give the size: "xbbb" takes four operands and makes 1 + 2 + 1 + 1 +
	// 1 = 6 bytes with the opcode.
	const char *operands;
};

// clang-format off
const FixedOp kFixedOps[] = {
	{ "seti", 0x00, "vw" },
	{ "mov", 0x01, "vv" },
	{ "add", 0x02, "vv" },
	{ "addi", 0x03, "vw" },
	{ "call", 0x04, "t" },
	{ "ret", 0x05, "" },
	{ "yield", 0x06, "" },
	{ "jmp", 0x07, "t" },
	{ "setthread", 0x08, "bt" },
	{ "djnz", 0x09, "vt" },
	{ "selectpage", 0x0D, "b" },
	{ "fillpage", 0x0E, "bb" },
	{ "copypage", 0x0F, "bb" },
	{ "display", 0x10, "b" },
	{ "halt", 0x11, "" },
	{ "text", 0x12, "xbbb" },
	{ "sub", 0x13, "vv" },
	{ "andi", 0x14, "vx" },
	{ "ori", 0x15, "vx" },
	{ "shl", 0x16, "vn" },
	{ "shr", 0x17, "vn" },
	{ "sound", 0x18, "xbbb" },
	{ "load", 0x19, "n" },
	{ "music", 0x1A, "xnb" },
};
// clang-format on

const FixedOp *fixedOpByOpcode(uint8_t opcode) {
	// Opcodes 0x0A to 0x0C are not in the table, because their length or spelling varies; callers
	// must handle them before asking here, or they look like bytes that do not decode.
	for (const FixedOp &op : kFixedOps) {
		if (op.opcode == opcode) {
			return &op;
		}
	}
	return nullptr;
}

// Only v and b take one byte; the other letters, t included, are words. A new one-byte kind must
// be added here, or the assembler's sizes and the disassembler's steps both go wrong.
size_t operandKindSize(char kind) {
	return (kind == 'v' || kind == 'b') ? 1 : 2;
}

// The six conditional jumps, by comparison code.
const char *const kCondNames[6] = {"jeq", "jne", "jgt", "jge", "jlt", "jle"};

// The three named forms of the thread-range instruction, by kind.
const char *const kThreadRangeNames[3] = {"resumethreads", "pausethreads", "removethreads"};

struct FixedVar {
	const char *name;
	uint8_t index;
};

// clang-format off
const FixedVar kFixedVars[] = {
	{ "VAR_TIME_SEED", 0x3C },
	{ "VAR_TYPED_CHAR", 0xDA },
	{ "VAR_INPUT_UD_MIRROR", 0xE5 },
	{ "VAR_MUSIC_MARK", 0xF4 },
	{ "VAR_PAGE_SCROLL", 0xF9 },
	{ "VAR_INPUT_BUTTON", 0xFA },
	{ "VAR_INPUT_UP_DOWN", 0xFB },
	{ "VAR_INPUT_LEFT_RIGHT", 0xFC },
	{ "VAR_INPUT_DIR_MASK", 0xFD },
	{ "VAR_INPUT_MASK", 0xFE },
	{ "VAR_DISPLAY_DELAY", 0xFF },
};
// clang-format on

uint16_t be16(const uint8_t *p) {
	return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

// Sizes of the x, y and zoom fields of the second drawing form.
size_t formBXSize(uint8_t opcode) {
	// Bits 0x30 choose how x is stored: 0x00 a signed word, 0x10 a variable, 0x20 a byte, 0x30 a
	// byte to which 256 is added. Only the first needs two bytes.
	return (opcode & 0x30) == 0 ? 2 : 1;
}
size_t formBYSize(uint8_t opcode) {
	// With bits 0x0C clear y is a signed word; 0x04 alone means a variable, and 0x08 means a byte
	// whether or not 0x04 is set too.
	return (opcode & 0x0C) == 0 ? 2 : 1;
}
size_t formBZoomSize(uint8_t opcode) {
	// Low bits 1 mean a zoom variable and 2 a zoom byte. Values 0 and 3 carry no zoom field; 3 is
	// what draw2 writes.
	uint8_t z = opcode & 0x03;
	return (z == 1 || z == 2) ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Text helpers.

std::string trim(const std::string &s) {
	size_t b = 0;
	size_t e = s.size();
	// The cast is needed because isspace is undefined for negative values, and bytes above 0x7F
	// are negative where char is signed. The same holds for the other character tests here.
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

// A digit cannot start a name, which lets eval tell a number from a name by its first character.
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
		// Quotes are tracked so that in `.byte ';' ; end` the first semicolon stays as data and
		// only the second starts the comment.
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
	// The last piece is pushed unconditionally below, so without this test a bare `ret` would come
	// back with one empty operand and be refused.
	if (trim(s).empty()) {
		return out;
	}
	std::string cur;
	bool quoted = false;
	for (char c : s) {
		if (c == '\'') {
			quoted = !quoted;
		}
		// Empty pieces are kept: `a,,b` yields three operands with an empty one in the middle,
		// which firstPass then reports instead of silently closing the gap.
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

struct Fault {
	std::string message;
};

// Statement kinds after parsing.
enum StmtKind {
	ST_FIXED, // a kFixedOps entry
	ST_PALETTE,
	ST_THREADS, // resetthreads and its named forms
	ST_COND,    // jeq..jle
	ST_JCOND,
	ST_DRAW_A, // draw.s
	ST_DRAW_B, // draw, draw2
	ST_DRAWOP,
	ST_BYTES,
	ST_WORDS
};

// One source statement, carried from the first pass to the second. Its operands stay as text, with
// .define names already replaced, because forward labels have no value until the first pass ends;
// only the choices that decide the size are stored in encoded form.
struct Stmt {
	int line = 0;
	StmtKind kind = ST_FIXED;
	std::string mnemonic;
	// Set for ST_FIXED only; it points into the static table, so copying the statement is fine.
	const FixedOp *fixed = nullptr;
	std::vector<std::string> ops;
	uint32_t offset = 0;
	size_t size = 0;
	int threadKind = -1;    // named thread-range forms: the kind they write
	uint8_t condByte = 0;   // ST_COND, ST_JCOND: the condition byte chosen in the first pass
	uint8_t drawOpcode = 0; // ST_DRAW_B, ST_DRAWOP: the opcode chosen in the first pass
};

// An object serves a single run: the name maps and the statement list are not cleared, so a second
// run would still hold the names and statements of the first.
class Assembler {
  public:
	Assembler(const std::string &fileName, const std::map<std::string, long> &symbols)
	    : _fileName(fileName), _symbols(symbols) {}

	bool run(const std::string &source, std::vector<uint8_t> &out, std::map<std::string, long> *labels,
	         std::string &err) {
		if (!firstPass(source, err)) {
			return false;
		}
		// A failed first pass leaves `out` as the caller gave it, but from here on a failure can
		// leave part of a program in it. `labels` is written only once every statement has been
		// encoded.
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
		return true;
	}

  private:
	std::string _fileName;
	// Held by reference, so the caller's map must outlive the assembler.
	const std::map<std::string, long> &_symbols;
	std::map<std::string, long> _labels;
	std::map<std::string, long> _equs;
	// Replacement text for whole operands, which may be a variable; _equs hold numbers and can
	// stand inside expressions.
	std::map<std::string, std::string> _defines;
	std::vector<Stmt> _stmts;

	std::string where(int line) const {
		return lineError(_fileName, line, "");
	}

	// Labels, .equ and .define names share one namespace. The caller's symbols are not looked at,
	// so a source may reuse a symbol's name for a label or .equ, and eval then finds the source's
	// own value first.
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
		// Each round takes one term, and every term after the first needs an operator before it. A
		// term may also have one sign of its own: in `5 - -3` the operator gives -1, the second
		// minus turns it to +1, and the total is 5 + 3 = 8.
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
				// Exactly one character must stand between the quotes. There are no escapes, so a
				// backslash followed by a letter is refused, as the third position is then not a
				// quote.
				if (i + 2 >= s.size() || s[i + 2] != '\'') {
					why = "bad character literal in '" + s + "'";
					return false;
				}
				term = static_cast<unsigned char>(s[i + 1]);
				i += 3;
			} else if (std::isdigit(static_cast<unsigned char>(s[i]))) {
				size_t j = i;
				// Letters are taken along with digits so that a number with a prefix or
				// hexadecimal digits reaches parseNumberIn in one piece.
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
					// The term counts as 0 and the scan goes on, so faults later in the text are
					// still found. The resulting `value` means nothing while `undefined` is set,
					// and callers must test that flag first.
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
		// The fixed names match in exact case only, and they are tried before the numbered form,
		// whose v may be in either case.
		for (const FixedVar &fv : kFixedVars) {
			if (s == fv.name) {
				idx = fv.index;
				return 1;
			}
		}
		// A digit must follow the v. A word such as `value` therefore gives 0 and can still be
		// read as a name in an expression, while `v300` gives -1 because 300 is above 255.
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

	// Accepts both the signed and the unsigned reading of a byte: -1 and 255 both end up as 0xFF,
	// while -129 and 256 are refused. fitsWord does the same for 16 bits.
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
		// Labels above this line can be used, since the sizes of all earlier statements are fixed
		// and their positions no longer move.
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
		// A faulty expression also takes the fallback, and its message is dropped. Nothing is
		// lost, because encode evaluates the same text again and reports the fault.
		if (!eval(s, false, v, undef, why) || undef) {
			return undefinedValue;
		}
		return v;
	}

	static bool hasWordPrefix(const std::string &s) {
		// The prefix asks for the two-byte form of a value that would fit a shorter one. At least
		// one character must follow the colon.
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
		// A malformed variable such as `v300` gives -1 and lands here too; choosing the variable
		// form makes encode parse it again and report it.
		if (parseVar(s, idx, why) != 0) {
			return 0x10;
		}
		if (hasWordPrefix(s)) {
			return 0x00;
		}
		// The fallback -1 sends a forward label to the word form. By value, 200 takes 0x20, 300
		// takes 0x30, and 600 or -5 take the word.
		long v = provisional(s, -1);
		if (v >= 0 && v <= 255) {
			return 0x20;
		}
		if (v >= 256 && v <= 511) {
			return 0x30;
		}
		return 0x00;
	}

	uint8_t formBYBits(const std::string &s) const {
		uint8_t idx;
		std::string why;
		if (parseVar(s, idx, why) != 0) {
			return 0x04;
		}
		if (hasWordPrefix(s)) {
			return 0x00;
		}
		long v = provisional(s, -1);
		return (v >= 0 && v <= 255) ? 0x08 : 0x00;
	}

	bool firstPass(const std::string &source, std::string &err) {
		uint32_t offset = 0;
		int lineNo = 0;
		size_t pos = 0;
		// The comparison includes the end of the text so that a last line without a newline is
		// read; `pos` then moves past the end and stops the loop.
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
				// This is the position of the next statement, whether it follows on this line or
				// further down. In `a: b: ret` both names get the same offset.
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
			// Directives are handled before .define names are replaced, so their operands are
			// taken as written, and they add nothing to the offset.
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
				// Only an operand that equals the name is replaced, and only once. After `.define
				// speed v5`, `speed` becomes v5 but `speed+1` is left alone, and lines above the
				// definition are not affected.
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
			// A program of exactly 65536 bytes passes, since its last byte is at 0xFFFF, the
			// highest position a target word can hold.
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
		for (const FixedOp &op : kFixedOps) {
			if (m == op.name) {
				st.kind = ST_FIXED;
				st.fixed = &op;
				size_t n = std::char_traits<char>::length(op.operands);
				if (!checkCount(st, n, n, err)) {
					return false;
				}
				st.size = 1;
				for (size_t i = 0; i < n; ++i) {
					st.size += operandKindSize(op.operands[i]);
				}
				return true;
			}
		}
		for (int c = 0; c < 6; ++c) {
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
					st.condByte = static_cast<uint8_t>(0x80 | c);
				} else if (hasWordPrefix(x)) {
					st.condByte = static_cast<uint8_t>(0x40 | c);
				} else {
					// A negative or still unknown value takes the word form. For example `jlt v1,
					// 300, t` gets condition byte 0x40 | 4 = 0x44, while a comparison with 200
					// gets 0x04.
					long v = provisional(x, -1);
					st.condByte = static_cast<uint8_t>(((v >= 0 && v <= 255) ? 0x00 : 0x40) | c);
				}
				// Opcode, condition byte, variable, operand and target: 7 bytes with a word
				// operand and 6 with a byte or variable.
				st.size = 1 + 1 + 1 + ((st.condByte & 0xC0) == 0x40 ? 2 : 1) + 2;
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
			// Bit 0x80 outranks 0x40, so 0xC1 means a variable operand and 6 bytes. encode and
			// bytecodeInstructionSize rank the bits the same way and must keep doing so.
			bool word = (c & 0x80) == 0 && (c & 0x40) != 0;
			st.size = 1 + 1 + 1 + (word ? 2 : 1) + 2;
			return true;
		}
		if (m == "palette") {
			st.kind = ST_PALETTE;
			st.size = 3;
			return checkCount(st, 1, 2, err);
		}
		if (m == "resetthreads") {
			st.kind = ST_THREADS;
			st.size = 4;
			return checkCount(st, 3, 3, err);
		}
		for (int k = 0; k < 3; ++k) {
			if (m == kThreadRangeNames[k]) {
				st.kind = ST_THREADS;
				st.threadKind = k;
				st.size = 4;
				return checkCount(st, 2, 2, err);
			}
		}
		if (m == "draw.s") {
			st.kind = ST_DRAW_A;
			st.size = 4;
			return checkCount(st, 3, 3, err);
		}
		if (m == "draw" || m == "draw2") {
			st.kind = ST_DRAW_B;
			bool second = (m == "draw2");
			if (!checkCount(st, 3, second ? 3 : 4, err)) {
				return false;
			}
			// For `draw 0x1234, 300, v5, 64` the x bits are 0x30 and the y bits 0x04, and the zoom
			// byte adds 0x02, giving opcode 0x76 and a size of 3 + 1 + 1 + 1 = 6. The bytes are 76
			// 12 34 2C 05 40, where 2C is 300 - 256.
			uint8_t op = static_cast<uint8_t>(0x40 | formBXBits(st.ops[1]) | formBYBits(st.ops[2]));
			if (second) {
				op |= 0x03;
			} else if (st.ops.size() == 4) {
				uint8_t idx;
				int r = parseVar(st.ops[3], idx, why);
				if (r < 0) {
					err = where(st.line) + why;
					return false;
				}
				op |= (r == 1) ? 0x01 : 0x02;
			}
			st.drawOpcode = op;
			st.size = 3 + formBXSize(op) + formBYSize(op) + formBZoomSize(op);
			return true;
		}
		if (m == "drawop") {
			st.kind = ST_DRAWOP;
			// Without an opcode the exact count is unknown, so this call serves to report the
			// possible range; with no operands it fails.
			if (st.ops.empty()) {
				return checkCount(st, 4, 5, err);
			}
			long op;
			if (!earlyValue(st.ops[0], op, why)) {
				err = where(st.line) + why;
				return false;
			}
			// These bounds keep bit 0x80 clear and bit 0x40 set, which is how the decoder
			// recognises this drawing form.
			if (op < 0x40 || op > 0x7F) {
				err = where(st.line) + "drawing opcode " + std::to_string(op) + " is not 0x40..0x7F";
				return false;
			}
			st.drawOpcode = static_cast<uint8_t>(op);
			// The count includes the opcode itself, the shape offset, x and y, plus a zoom only
			// when the low two bits are 1 or 2.
			size_t nOps = 4 + formBZoomSize(st.drawOpcode);
			if (!checkCount(st, nOps, nOps, err)) {
				return false;
			}
			st.size = 3 + formBXSize(st.drawOpcode) + formBYSize(st.drawOpcode) + formBZoomSize(st.drawOpcode);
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
		out.push_back(static_cast<uint8_t>(w >> 8));
		out.push_back(static_cast<uint8_t>(w));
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
			// Positions get a stricter test than wordValue, which would take -1 and store 0xFFFF.
			// A label after the last byte of a full 65536-byte program has position 0x10000 and is
			// refused here as well.
			if (v < 0 || v > 0xFFFF) {
				why = "position " + std::to_string(v) + " is not 0..0xFFFF";
				return false;
			}
			put16(out, static_cast<uint16_t>(v));
			return true;
		}
		uint16_t w;
		// The prefix only steers the choice of width and is not part of the expression, so it must
		// go before evaluation.
		if (!wordValue(hasWordPrefix(s) ? s.substr(2) : s, w, why)) {
			return false;
		}
		put16(out, w);
		return true;
	}

	// The x, y and zoom fields of the second drawing form, by the opcode bits.
	bool putFormBFields(uint8_t op, const std::string &xs, const std::string &ys, const std::string *zs, bool raw,
	                    std::vector<uint8_t> &out, std::string &why) const {
		// The opcode is already chosen, so the prefix has done its work. It is removed here
		// because the 0x30 case passes x straight to eval, which does not know it.
		std::string x = hasWordPrefix(xs) ? xs.substr(2) : xs;
		std::string y = hasWordPrefix(ys) ? ys.substr(2) : ys;
		switch (op & 0x30) {
			case 0x00:
				if (!putOperand('w', x, out, why)) {
					return false;
				}
				break;
			case 0x10:
				if (!putOperand('v', x, out, why)) {
					return false;
				}
				break;
			case 0x20:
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
				// `draw` takes the real coordinate, 256..511, and stores it less 256; `drawop`
				// takes the stored byte itself. The message adds 256 back so that it shows the
				// number the source used.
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
		// 0x08 is tested before 0x04, so an opcode with both bits set takes y as a byte, just as
		// the disassembler reads it.
		if (op & 0x08) {
			if (!putOperand('b', y, out, why)) {
				return false;
			}
		} else if (op & 0x04) {
			if (!putOperand('v', y, out, why)) {
				return false;
			}
		} else if (!putOperand('w', y, out, why)) {
			return false;
		}
		uint8_t z = op & 0x03;
		if (z == 1 || z == 2) {
			if (!zs || !putOperand(z == 1 ? 'v' : 'b', *zs, out, why)) {
				if (!zs) {
					why = "missing zoom";
				}
				return false;
			}
		}
		return true;
	}

	// On success this must append exactly st.size bytes. It therefore follows the stored condition
	// byte and drawing opcode and does not choose a form again from the operand values, which may
	// only now be known.
	bool encode(const Stmt &st, std::vector<uint8_t> &out, std::string &err) const {
		std::string why;
		bool ok = true;
		switch (st.kind) {
			case ST_FIXED:
				put8(out, st.fixed->opcode);
				for (size_t i = 0; ok && i < st.ops.size(); ++i) {
					ok = putOperand(st.fixed->operands[i], st.ops[i], out, why);
				}
				break;
			case ST_PALETTE:
				put8(out, 0x0B);
				ok = putOperand('b', st.ops[0], out, why);
				if (ok) {
					if (st.ops.size() == 2) {
						ok = putOperand('b', st.ops[1], out, why);
					} else {
						// The second byte is written even when the source leaves it out, as the
						// instruction is always 3 bytes long; the disassembler omits it when it is
						// 0.
						put8(out, 0);
					}
				}
				break;
			case ST_THREADS:
				put8(out, 0x0C);
				ok = putOperand('b', st.ops[0], out, why) && putOperand('b', st.ops[1], out, why);
				if (ok) {
					// The named forms take two operands and get their kind from the name; plain
					// resetthreads gives the kind as its third operand.
					if (st.threadKind >= 0) {
						put8(out, static_cast<uint8_t>(st.threadKind));
					} else {
						ok = putOperand('b', st.ops[2], out, why);
					}
				}
				break;
			case ST_COND:
			case ST_JCOND: {
				// jcond and drawop carry their raw byte as operand 0, which shifts the remaining
				// operands by one.
				size_t base = (st.kind == ST_JCOND) ? 1 : 0;
				uint8_t c = st.condByte;
				put8(out, 0x0A);
				put8(out, c);
				ok = putOperand('v', st.ops[base], out, why);
				const std::string &x = st.ops[base + 1];
				if (ok) {
					if (c & 0x80) {
						ok = putOperand('v', x, out, why);
					} else if (c & 0x40) {
						ok = putOperand('w', x, out, why);
					} else {
						long v;
						bool undef;
						ok = eval(x, true, v, undef, why);
						// byteValue would accept -1 here and store 255, a different number, so
						// this form checks the range itself. Through the named jumps a negative
						// value takes the word form instead.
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
					// The upper 7 bits of the offset share the first byte with the 0x80 mark,
					// hence the limit of 0x7FFF: offset 0x1234 becomes 92 34.
					put8(out, static_cast<uint8_t>(0x80 | (v[0] >> 8)));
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

// ---------------------------------------------------------------------------
// The disassembler.

std::string varName(uint8_t idx) {
	// A variable with a fixed name prints under that name, which parseVar accepts again; index 5
	// prints as v0x05.
	for (const FixedVar &fv : kFixedVars) {
		if (fv.index == idx) {
			return fv.name;
		}
	}
	char buf[8];
	std::snprintf(buf, sizeof(buf), "v0x%02X", idx);
	return buf;
}

std::string hex(unsigned v, int digits) {
	char buf[16];
	std::snprintf(buf, sizeof(buf), "0x%0*X", digits, v);
	return buf;
}

std::string targetText(uint16_t t, const std::set<uint32_t> &labelled) {
	// A target gets a name only if its label line will be printed. Otherwise the plain position is
	// written, so the text never refers to a label it does not define.
	if (labelled.count(t)) {
		char buf[16];
		std::snprintf(buf, sizeof(buf), "L_%04X", t);
		return buf;
	}
	return hex(t, 4);
}

// Targets named by the instruction at p (of `len` bytes), for labels.
void collectTargets(const uint8_t *p, size_t len, std::vector<uint16_t> &targets) {
	// Expects a complete instruction, since the operand bytes are read without a check. The target
	// follows the opcode directly in call and jmp, comes after a one-byte operand in setthread and
	// djnz, and is the last word of a conditional jump, whose length varies.
	uint8_t op = p[0];
	switch (op) {
		case 0x04:
		case 0x07:
			targets.push_back(be16(p + 1));
			break;
		case 0x08:
		case 0x09:
			targets.push_back(be16(p + 2));
			break;
		case 0x0A:
			targets.push_back(be16(p + len - 2));
			break;
		default:
			break;
	}
}

// The printed form of a decoded instruction (without label or offset).
std::string formatInstruction(const uint8_t *p, size_t len, const std::set<uint32_t> &labelled) {
	// The caller must pass an instruction that bytecodeInstructionSize accepted: the operand bytes
	// are read without bounds checks, and the table lookup at the end is used without a null test.
	uint8_t op = p[0];
	std::string s;
	if (op & 0x80) {
		unsigned off = ((op & 0x7F) << 8) | p[1];
		return "draw.s " + hex(off, 4) + ", " + std::to_string(p[2]) + ", " + std::to_string(p[3]);
	}
	if (op & 0x40) {
		const uint8_t *q = p + 3;
		// With both y bits set the byte form is meant, but `draw` would encode such a y with 0x08
		// alone. Only `drawop` can give the same opcode back.
		bool raw = (op & 0x0C) == 0x0C;
		std::string x;
		switch (op & 0x30) {
			case 0x00: {
				int v = static_cast<int16_t>(be16(q));
				// Values 0..511 have a one-byte form that the assembler would prefer, so they need
				// `w:` to come back as a word. Other values take the word form unprompted, and
				// drawop fixes the width through its opcode.
				x = (!raw && v >= 0 && v <= 511) ? "w:" + std::to_string(v) : std::to_string(v);
				q += 2;
				break;
			}
			case 0x10:
				x = varName(*q++);
				break;
			case 0x20:
				x = std::to_string(*q++);
				break;
			default:
				x = std::to_string(*q++ + (raw ? 0 : 256));
				break;
		}
		std::string y;
		if (op & 0x08) {
			y = std::to_string(*q++);
		} else if (op & 0x04) {
			y = varName(*q++);
		} else {
			int v = static_cast<int16_t>(be16(q));
			// One-byte y values end at 255, so the prefix is needed for a smaller range than for
			// x.
			y = (v >= 0 && v <= 255) ? "w:" + std::to_string(v) : std::to_string(v);
			q += 2;
		}
		std::string z;
		uint8_t zb = op & 0x03;
		if (zb == 1) {
			z = ", " + varName(*q++);
		} else if (zb == 2) {
			z = ", " + std::to_string(*q++);
		}
		std::string off = hex(be16(p + 1), 4);
		if (raw) {
			return "drawop " + hex(op, 2) + ", " + off + ", " + x + ", " + y + z;
		}
		return std::string(zb == 3 ? "draw2 " : "draw ") + off + ", " + x + ", " + y + z;
	}
	if (op == 0x0A) {
		uint8_t c = p[1];
		std::string a = varName(p[2]);
		std::string b;
		if (c & 0x80) {
			b = varName(p[3]);
		} else if (c & 0x40) {
			int v = static_cast<int16_t>(be16(p + 3));
			b = (v >= 0 && v <= 255) ? "w:" + std::to_string(v) : std::to_string(v);
		} else {
			b = std::to_string(p[3]);
		}
		std::string t = targetText(be16(p + len - 2), labelled);
		uint8_t top = c & 0xC0;
		// A named jump can only produce condition bytes with bits 0x38 clear, a comparison code of
		// 0 to 5, and not both top bits set. Anything else, such as 0x47 or 0xC0, is printed as
		// jcond to keep the byte exact.
		bool canonical = (c & 0x38) == 0 && (c & 7) < 6 && top != 0xC0;
		if (canonical) {
			return std::string(kCondNames[c & 7]) + " " + a + ", " + b + ", " + t;
		}
		// Drops the `w:` prefix chosen above, as the condition byte given to jcond already settles
		// the width.
		if ((c & 0xC0) == 0x40) {
			b = std::to_string(static_cast<int16_t>(be16(p + 3)));
		}
		return "jcond " + hex(c, 2) + ", " + a + ", " + b + ", " + t;
	}
	if (op == 0x0B) {
		s = "palette " + std::to_string(p[1]);
		if (p[2] != 0) {
			s += ", " + std::to_string(p[2]);
		}
		return s;
	}
	if (op == 0x0C) {
		std::string range = std::to_string(p[1]) + ", " + std::to_string(p[2]);
		// Kinds 0 to 2 have names of their own, and the assembler turns each name back into its
		// kind; larger kinds are printed as a number.
		if (p[3] < 3) {
			return std::string(kThreadRangeNames[p[3]]) + " " + range;
		}
		return "resetthreads " + range + ", " + std::to_string(p[3]);
	}
	const FixedOp *f = fixedOpByOpcode(op);
	s = f->name;
	const uint8_t *q = p + 1;
	for (size_t i = 0; f->operands[i]; ++i) {
		s += (i == 0) ? " " : ", ";
		switch (f->operands[i]) {
			case 'v':
				s += varName(*q++);
				break;
			case 'b':
				s += std::to_string(*q++);
				break;
			case 'w':
				s += std::to_string(static_cast<int16_t>(be16(q)));
				q += 2;
				break;
			case 'x':
				s += hex(be16(q), 4);
				q += 2;
				break;
			case 'n':
				s += std::to_string(be16(q));
				q += 2;
				break;
			default:
				s += targetText(be16(q), labelled);
				q += 2;
				break;
		}
	}
	return s;
}

} // namespace

// Returns the length of the instruction at `code`, or 0 when there are no bytes, the opcode is
// unknown, or the instruction runs past `avail`. A nonzero result thus means that many bytes can
// be read, which the disassembler relies on.
size_t bytecodeInstructionSize(const uint8_t *code, size_t avail) {
	if (avail == 0) {
		return 0;
	}
	uint8_t op = code[0];
	size_t n;
	if (op & 0x80) {
		n = 4;
	} else if (op & 0x40) {
		n = 3 + formBXSize(op) + formBYSize(op) + formBZoomSize(op);
	} else if (op == 0x0A) {
		// The length depends on the condition byte, so that byte must be present before it is
		// read.
		if (avail < 2) {
			return 0;
		}
		uint8_t c = code[1];
		n = ((c & 0x80) == 0 && (c & 0x40) != 0) ? 7 : 6;
	} else if (op == 0x0B) {
		n = 3;
	} else if (op == 0x0C) {
		n = 4;
	} else {
		const FixedOp *f = fixedOpByOpcode(op);
		if (!f) {
			return 0;
		}
		n = 1;
		for (const char *k = f->operands; *k; ++k) {
			n += operandKindSize(*k);
		}
	}
	return n <= avail ? n : 0;
}

bool assembleBytecode(const std::string &source, const std::string &fileName,
                      const std::map<std::string, long> &symbols, std::vector<uint8_t> &out,
                      std::map<std::string, long> *labels, std::string &err) {
	Assembler a(fileName, symbols);
	return a.run(source, out, labels, err);
}

// The listing is meant to be assembled again: the header and the offset column are comments, and
// bytes that do not decode become .byte lines, so none of the input is dropped.
std::string disassembleBytecode(const uint8_t *code, size_t size) {
	// Linear sweep: every offset where a statement starts, with its length
	// (0 for a byte that does not decode).
	struct Item {
		uint32_t offset;
		size_t len;
	};
	std::vector<Item> items;
	std::vector<uint16_t> targets;
	for (size_t pos = 0; pos < size;) {
		size_t len = bytecodeInstructionSize(code + pos, size - pos);
		items.push_back({static_cast<uint32_t>(pos), len});
		if (len) {
			collectTargets(code + pos, len, targets);
			pos += len;
		} else {
			// Only one byte is skipped, so decoding is tried again at the very next offset. An
			// instruction cut off by the end of the code is therefore listed byte by byte.
			++pos;
		}
	}
	std::set<uint32_t> starts;
	for (const Item &it : items) {
		starts.insert(it.offset);
	}
	std::set<uint32_t> labelled;
	for (uint16_t t : targets) {
		// A target inside an instruction or beyond the end has no line to put a label on, so it
		// stays a number.
		if (starts.count(t)) {
			labelled.insert(t);
		}
	}
	std::string out = "; orvkit disasm: " + std::to_string(size) + " bytes\n";
	auto emit = [&out](const std::string &text, uint32_t offset) {
		std::string line = "        " + text;
		if (line.size() < 48) {
			line.append(48 - line.size(), ' ');
		} else {
			line += ' ';
		}
		char buf[16];
		std::snprintf(buf, sizeof(buf), "; %04X", offset);
		out += line + buf + "\n";
	};
	for (size_t i = 0; i < items.size();) {
		const Item &it = items[i];
		if (labelled.count(it.offset)) {
			char buf[16];
			std::snprintf(buf, sizeof(buf), "L_%04X:\n", it.offset);
			out += buf;
		}
		if (it.len) {
			emit(formatInstruction(code + it.offset, it.len, labelled), it.offset);
			++i;
			continue;
		}
		// A run of undecodable bytes, at most 8 per line and cut at labels.
		std::string text = ".byte " + hex(code[it.offset], 2);
		size_t j = i + 1;
		// Stopping at a labelled offset is required because a label can only be printed ahead of a
		// line; a run that passed over it would leave jumps to an undefined name.
		while (j < items.size() && j - i < 8 && items[j].len == 0 && !labelled.count(items[j].offset)) {
			text += ", " + hex(code[items[j].offset], 2);
			++j;
		}
		emit(text, it.offset);
		i = j;
	}
	return out;
}

} // namespace orvkit

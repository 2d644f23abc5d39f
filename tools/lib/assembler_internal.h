// SPDX-License-Identifier: MIT
// The bytecode assembler's parts, shared by its units: the text helpers
// (assembler_text.cpp), the expressions and operand values
// (assembler_values.cpp), the first pass that reads lines, directives and
// statements and sizes them (assembler_parse.cpp), the second pass that
// writes the bytes (assembler_encode.cpp), and the driver
// (assembler.cpp). Nothing here is used outside the assembler.
#ifndef ORVKIT_ASSEMBLER_INTERNAL_H
#define ORVKIT_ASSEMBLER_INTERNAL_H

#include "bytecode.h"

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace orvkit {
namespace assembler {

// Text helpers.
std::string trim(const std::string &s);
std::string lower(std::string s);
bool isNameStart(char c);
bool isNameChar(char c);
bool isName(const std::string &s);
// The operand with each local label name (@name) prefixed by `scope`, the
// label it belongs to.
std::string scopeOperand(const std::string &op, const std::string &scope);
// Removes a comment (';' or '#' outside a character literal).
std::string stripComment(const std::string &line);
// Splits operands at commas outside character literals.
std::vector<std::string> splitOperands(const std::string &s);

// Length of an instruction with this opcode (and condition byte, for the
// comparison), opcode included.
size_t instructionSize(uint8_t opcode, uint8_t cond = 0);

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
	int file = 0; // index into the assembler's file names: 0 the main source, others included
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

// A macro: its parameters and the lines of its body, as written.
struct Macro {
	std::vector<std::string> params;
	std::vector<std::string> lines;
};

class Assembler {
  public:
	Assembler(const std::string &fileName, const std::map<std::string, long> &symbols)
	    : _fileName(fileName), _symbols(symbols) {}

	bool run(const std::string &source, std::vector<uint8_t> &out, std::map<std::string, long> *labels,
	         AssemblyDebug *debug, std::string &err);

  private:
	std::string _fileName;
	std::vector<std::string> _files; // the main source and the included files, by index
	int _curFile = 0;                // the file the first pass is reading
	uint32_t _offset = 0;            // the first pass's position in the bytecode
	std::string _scope;              // the last label not starting with '@'
	std::bitset<256> _sharedVars;    // the variables `.shared` names
	std::map<std::string, Macro> _macros;
	int _expansions = 0; // macro uses so far: \\@ in a body becomes the count
	const std::map<std::string, long> &_symbols;
	std::map<std::string, long> _labels;
	std::map<std::string, long> _equs;
	std::map<std::string, std::string> _defines;
	std::vector<Stmt> _stmts;

	void collectDebug(AssemblyDebug &debug) const;

	// "FILE:LINE: " of a line of the file being read, or of a statement.
	std::string where(int line) const;
	std::string where(const Stmt &st) const;

	bool nameTaken(const std::string &n) const;

	// Evaluates an expression. With `known` false a name not yet defined is
	// not a fault: `undefined` is set instead (first pass, forward labels).
	bool eval(const std::string &text, bool known, long &value, bool &undefined, std::string &why) const;

	// 1: `s` names a variable (index in `idx`); 0: it does not look like one;
	// -1: it looks like one but is malformed (message in `why`).
	int parseVar(const std::string &s, uint8_t &idx, std::string &why) const;

	bool needVar(const std::string &s, uint8_t &idx, std::string &why) const;

	static bool fitsByte(long v);
	static bool fitsWord(long v);

	bool byteValue(const std::string &s, uint8_t &b, std::string &why) const;

	bool wordValue(const std::string &s, uint16_t &w, std::string &why) const;

	// A value that must be known in the first pass (it decides a size).
	bool earlyValue(const std::string &s, long &v, std::string &why) const;

	// Width choice of an immediate whose encoding depends on its value: the
	// value when it is known in the first pass, else `undefinedValue`
	// (forward labels take the widest form).
	long provisional(const std::string &s, long undefinedValue) const;

	static bool hasWordPrefix(const std::string &s);

	bool checkCount(const Stmt &st, size_t lo, size_t hi, std::string &err) const;

	// First-pass choice of the x field of the second drawing form.
	uint8_t formBXBits(const std::string &s) const;

	uint8_t formBYBits(const std::string &s) const;

	bool firstPass(const std::string &source, std::string &err);
	// Warns of variables that one thread keeps over a yield and another
	// writes (assembler_threads.cpp).
	void checkSharedVariables(const std::vector<uint8_t> &code, std::vector<std::string> &warnings) const;
	// Reads one file's lines (the main source or an included one) into the
	// statements; `depth` counts the includes around it.
	// Lines of a macro's expansion all take the line `atLine` of its use.
	bool readLines(const std::string &source, int depth, std::string &err, int atLine = 0);
	// The jobs of readLines: a macro's head line, the labels starting a
	// line, a `.equ` or `.define`, and a statement that makes bytecode.
	bool startMacro(const std::string &rest, int lineNo, Macro *&macro, std::string &err);
	bool readLabels(std::string &rest, int lineNo, std::string &err);
	bool defineName(const Stmt &st, std::string &err);
	bool addStatement(Stmt &st, std::string &err);
	// A use of macro `m` with the statement's operands as its arguments.
	bool expand(const Macro &m, const Stmt &st, int depth, std::string &err);
	// A `.shared` line: its variables are shared by threads on purpose.
	bool sharedLine(Stmt &st, std::string &err);
	// Reads the file a `.include` line names, relative to the including file.
	bool include(const Stmt &st, int depth, std::string &err);
	// A name as the first pass stores it: a local label (@name) is made
	// unique by the label it follows.
	std::string scoped(const std::string &name) const;

	// Sets the kind and size of a statement and makes the first-pass choices.
	bool classify(Stmt &st, std::string &err);
	// The statements whose first-pass choices take more than a line.
	bool classifyCond(Stmt &st, uint8_t c, std::string &err);
	bool classifyJcond(Stmt &st, std::string &err);
	bool classifyDraw(Stmt &st, std::string &err);
	bool classifyDrawop(Stmt &st, std::string &err);

	static void put8(std::vector<uint8_t> &out, uint8_t b);
	static void put16(std::vector<uint8_t> &out, uint16_t w);

	// Encodes one operand of the fixed-layout kinds.
	bool putOperand(char kind, const std::string &s, std::vector<uint8_t> &out, std::string &why) const;

	// The x, y and zoom fields of the second drawing form, by the opcode bits.
	bool putFormBFields(uint8_t op, const std::string &xs, const std::string &ys, const std::string *zs, bool raw,
	                    std::vector<uint8_t> &out, std::string &why) const;

	bool encode(const Stmt &st, std::vector<uint8_t> &out, std::string &err) const;
	// The statements whose bytes take more than a line.
	bool encodeCond(const Stmt &st, std::vector<uint8_t> &out, std::string &why) const;
	bool encodeDrawShort(const Stmt &st, std::vector<uint8_t> &out, std::string &why) const;
};

} // namespace assembler
} // namespace orvkit

#endif

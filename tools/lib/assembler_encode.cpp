// SPDX-License-Identifier: MIT
// The assembler's second pass: the bytes of each statement.
#include "assembler_internal.h"
#include "big_endian.h"
#include "bytecode_syntax.h"

namespace orvkit {
namespace assembler {

// Turns the statements prepared by the first pass into bytes. Assembler::run calls encode for each
// statement in order, and the encoders append the opcode, then the operands, to the shared output
// vector. Opcodes, condition bytes and encoding forms are already fixed in the statement, so this
// pass evaluates operands and checks that they fit. The byte count must match the size recorded in
// the statement, or run stops with an internal error. Helpers return false with a bare reason in
// why, to which encode adds the file and line.
void Assembler::put8(std::vector<uint8_t> &out, uint8_t b) {
	out.push_back(b);
}

void Assembler::put16(std::vector<uint8_t> &out, uint16_t w) {
	appendBE16(out, w);
}

// Encodes one operand of the fixed-layout kinds.
bool Assembler::putOperand(char kind, const std::string &s, std::vector<uint8_t> &out, std::string &why) const {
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
		// Checked while still a long: the cast below would turn 0x10000 into position 0.
		if (v < 0 || v > 0xFFFF) {
			why = "position " + std::to_string(v) + " is not 0..0xFFFF";
			return false;
		}
		put16(out, static_cast<uint16_t>(v));
		return true;
	}
	// Every kind other than v, b and t ends here as a 16-bit word, including the x that encode
	// passes for a drawing's shape offset.
	uint16_t w;
	if (!wordValue(hasWordPrefix(s) ? s.substr(2) : s, w, why)) {
		return false;
	}
	put16(out, w);
	return true;
}

// The x, y and zoom fields of the second drawing form, by the opcode bits.
bool Assembler::putFormBFields(uint8_t op, const std::string &xs, const std::string &ys, const std::string *zs,
                               bool raw, std::vector<uint8_t> &out, std::string &why) const {
	// The opcode has already settled the form, so a word prefix is dropped here for the byte and
	// variable forms too.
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
		// The remaining form keeps x in one byte with 256 implied: x 300 is stored as 44. With raw
		// set the operand is the stored byte itself, so nothing is subtracted.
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
	// The byte bit is tested first and wins if both bits are set; with neither, y is a word.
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
		// zs may be null, so it is tested before being dereferenced. The other zoom modes write no
		// byte.
		if (!zs || !putOperand(z == DRAW_ZOOM_VARIABLE ? 'v' : 'b', *zs, out, why)) {
			if (!zs) {
				why = "missing zoom";
			}
			return false;
		}
	}
	return true;
}

// A conditional jump (cond or jcond): the opcode, the condition byte, the
// variable, the value in the form the byte chose, and the target.
bool Assembler::encodeCond(const Stmt &st, std::vector<uint8_t> &out, std::string &why) const {
	bool ok = true;
	// A jcond has one extra operand in front, so variable, value and target start one place later.
	size_t base = (st.kind == ST_JCOND) ? 1 : 0;
	uint8_t c = st.condByte;
	put8(out, OP_COND_JMP);
	put8(out, c);
	ok = putOperand('v', st.ops[base], out, why);
	const std::string &x = st.ops[base + 1];
	if (ok) {
		// The variable bit takes precedence over the word bit.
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
	return ok;
}

// A `draw.s`: the shape offset and the two coordinates, checked for its
// short form.
bool Assembler::encodeDrawShort(const Stmt &st, std::vector<uint8_t> &out, std::string &why) const {
	bool ok = true;
	long v[3];
	bool undef;
	// All three values are evaluated and checked before the first byte is written, so a failure
	// leaves out unchanged.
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
		// The opcode shares its byte with the top seven bits of the offset: 0x1234 gives the
		// opcode bit pattern combined with 0x12, then 0x34.
		put8(out, static_cast<uint8_t>(OPCODE_DRAW_SHORT | (v[0] >> 8)));
		put8(out, static_cast<uint8_t>(v[0] & 0xFF));
		put8(out, static_cast<uint8_t>(v[1]));
		put8(out, static_cast<uint8_t>(v[2]));
	}
	return ok;
}

// On failure out may already hold part of the statement; run gives up at once.
bool Assembler::encode(const Stmt &st, std::vector<uint8_t> &out, std::string &err) const {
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
					// An omitted second operand still takes its byte, as zero, so both spellings
					// have the same length.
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
		case ST_JCOND:
			ok = encodeCond(st, out, why);
			break;
		case ST_DRAW_A:
			ok = encodeDrawShort(st, out, why);
			break;
		case ST_DRAW_B:
		case ST_DRAWOP: {
			size_t base = (st.kind == ST_DRAWOP) ? 1 : 0;
			put8(out, st.drawOpcode);
			ok = putOperand('x', st.ops[base], out, why);
			if (ok) {
				// Zoom is optional in the source; whether it is required depends on the opcode,
				// which putFormBFields checks.
				const std::string *zs = (st.ops.size() > base + 3) ? &st.ops[base + 3] : nullptr;
				ok = putFormBFields(st.drawOpcode, st.ops[base + 1], st.ops[base + 2], zs, st.kind == ST_DRAWOP, out,
				                    why);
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
		err = where(st) + why;
	}
	return ok;
}

} // namespace assembler
} // namespace orvkit

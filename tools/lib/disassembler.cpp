// SPDX-License-Identifier: MIT
// The bytecode disassembler: a linear sweep that prints every instruction in
// the assembler's syntax, with labels at the positions jumps lead to.
#include "bytecode.h"
#include "bytecode_syntax.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace orvkit {

namespace {

// ---------------------------------------------------------------------------
// The disassembler.

std::string varName(uint8_t idx) {
	// Fixed variables print by name and all others by number, so an index of 0x2A that kFixedVars
	// does not list comes out as "v0x2A".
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
	// The digits argument is a minimum width: hex(0x7F, 4) gives "0x007F", while a wider value is
	// printed in full.
	char buf[16];
	std::snprintf(buf, sizeof(buf), "0x%0*X", digits, v);
	return buf;
}

std::string targetText(uint16_t t, const std::set<uint32_t> &labelled) {
	// Only a labelled target prints as L_XXXX. Any other stays a plain number, since no line of
	// the listing would define its label.
	if (labelled.count(t)) {
		char buf[16];
		std::snprintf(buf, sizeof(buf), "L_%04X", t);
		return buf;
	}
	return hex(t, 4);
}

// Targets named by the instruction at p (of `len` bytes), for labels.
void collectTargets(const uint8_t *p, size_t len, std::vector<uint16_t> &targets) {
	const uint8_t op = p[0];
	// The length of a conditional jump varies with its right operand, but the target is its last
	// two bytes in each form, so it is read from the end.
	if (op == OP_COND_JMP) {
		targets.push_back(READ_BE_UINT16(p + len - 2));
		return;
	}
	if (!isFixedLayout(op)) {
		return;
	}
	const uint8_t *q = p + 1;
	// The step expression moves q past the operand just tested and k to the next letter together,
	// so q points at the bytes of *k on every pass.
	for (const char *k = OPCODE_FORMS[op].operands; *k; q += operandKindSize(*k++)) {
		if (*k == 't') {
			targets.push_back(READ_BE_UINT16(q));
		}
	}
}

// The printed form of a drawing instruction (bit 6 set, bit 7 clear).
std::string formatDraw(const uint8_t *p) {
	const uint8_t op = p[0];
	// Bytes 1 and 2 hold the shape offset, so the operands start at byte 3. From here q must pass
	// x, y and zoom in that order, as each one's width decides where the next begins.
	const uint8_t *q = p + 3;
	// Both y bits set is a form the assembler's draw never chooses.
	bool raw = (op & (DRAW_Y_BYTE | DRAW_Y_VARIABLE)) == (DRAW_Y_BYTE | DRAW_Y_VARIABLE);
	std::string x;
	switch (op & DRAW_X_MASK) {
		case DRAW_X_WORD: {
			int v = static_cast<int16_t>(READ_BE_UINT16(q));
			// A one-byte form can also express 0 to 511 (see the last two cases), so "w:" marks
			// the word encoding and keeps the two apart in the text. The raw form prints the
			// opcode itself and needs no mark.
			x = (!raw && v >= 0 && v <= 511) ? "w:" + std::to_string(v) : std::to_string(v);
			q += 2;
			break;
		}
		case DRAW_X_VARIABLE:
			x = varName(*q++);
			break;
		case DRAW_X_BYTE:
			x = std::to_string(*q++);
			break;
		default:
			// The stored byte is the excess over 256, so a byte of 44 prints as 300. The raw form
			// prints the 44 as it stands.
			x = std::to_string(*q++ + (raw ? 0 : 256));
			break;
	}
	std::string y;
	// The byte bit is tested first, so the raw form, with both y bits set, reads y as one byte.
	if (op & DRAW_Y_BYTE) {
		y = std::to_string(*q++);
	} else if (op & DRAW_Y_VARIABLE) {
		y = varName(*q++);
	} else {
		int v = static_cast<int16_t>(READ_BE_UINT16(q));
		// A word from 0 to 255 would also fit the byte form and gets the "w:" mark, while -5 or
		// 300 can only be a word. No test of raw is needed, as the raw form never gets here.
		y = (v >= 0 && v <= 255) ? "w:" + std::to_string(v) : std::to_string(v);
		q += 2;
	}
	std::string z;
	// Values other than these two read no zoom operand. DRAW_SECOND_SEGMENT changes the mnemonic
	// to draw2 instead.
	uint8_t zb = op & DRAW_ZOOM_MASK;
	if (zb == DRAW_ZOOM_VARIABLE) {
		z = ", " + varName(*q++);
	} else if (zb == DRAW_ZOOM_BYTE) {
		z = ", " + std::to_string(*q++);
	}
	std::string off = hex(READ_BE_UINT16(p + 1), 4);
	if (raw) {
		return "drawop " + hex(op, 2) + ", " + off + ", " + x + ", " + y + z;
	}
	return std::string(zb == DRAW_SECOND_SEGMENT ? "draw2 " : "draw ") + off + ", " + x + ", " + y + z;
}

// The printed form of a conditional jump of `len` bytes.
std::string formatCondJump(const uint8_t *p, size_t len, const std::set<uint32_t> &labelled) {
	uint8_t c = p[1];
	std::string a = varName(p[2]);
	std::string b;
	// The variable bit wins over the word bit, so a condition byte with both set reads a single
	// byte here.
	if (c & COND_VARIABLE) {
		b = varName(p[3]);
	} else if (c & COND_WORD) {
		int v = static_cast<int16_t>(READ_BE_UINT16(p + 3));
		b = (v >= 0 && v <= 255) ? "w:" + std::to_string(v) : std::to_string(v);
	} else {
		b = std::to_string(p[3]);
	}
	std::string t = targetText(READ_BE_UINT16(p + len - 2), labelled);
	uint8_t top = c & (COND_VARIABLE | COND_WORD);
	// The named form is used only when it can express the whole condition byte: bits 3 to 5 clear,
	// a comparison that has a name, and not both operand bits. The comparison test also keeps the
	// index into kCondNames in range.
	bool canonical =
	    (c & 0x38) == 0 && (c & COND_COMPARISON_MASK) < COMPARISON_COUNT && top != (COND_VARIABLE | COND_WORD);
	if (canonical) {
		return std::string(kCondNames[c & COND_COMPARISON_MASK]) + " " + a + ", " + b + ", " + t;
	}
	// jcond prints the condition byte, which already tells the operand's width, so the "w:" is
	// dropped: a word 5 reads "w:5" in the named form and "5" here.
	if (top == COND_WORD) {
		b = std::to_string(static_cast<int16_t>(READ_BE_UINT16(p + 3)));
	}
	return "jcond " + hex(c, 2) + ", " + a + ", " + b + ", " + t;
}

// The printed form of an instruction of the opcode table's fixed layouts.
std::string formatTableForm(const uint8_t *p, const std::set<uint32_t> &labelled) {
	const OpcodeForm &f = OPCODE_FORMS[p[0]];
	std::string s = f.mnemonic;
	const uint8_t *q = p + 1;
	for (size_t i = 0; f.operands[i]; ++i) {
		s += (i == 0) ? " " : ", ";
		switch (f.operands[i]) {
			case 'v':
				s += varName(*q++);
				break;
			case 'b':
				s += std::to_string(*q++);
				break;
			case 'w':
				// Words of kind 'w' are signed and those of kind 'n' unsigned: the bytes FF FF
				// print as -1 here and as 65535 there.
				s += std::to_string(static_cast<int16_t>(READ_BE_UINT16(q)));
				q += 2;
				break;
			case 'x':
				s += hex(READ_BE_UINT16(q), 4);
				q += 2;
				break;
			case 'n':
				s += std::to_string(READ_BE_UINT16(q));
				q += 2;
				break;
			// Jump targets land here, the kind 't' that collectTargets gathers for labels.
			default:
				s += targetText(READ_BE_UINT16(q), labelled);
				q += 2;
				break;
		}
	}
	return s;
}

// The printed form of a decoded instruction (without label or offset).
std::string formatInstruction(const uint8_t *p, size_t len, const std::set<uint32_t> &labelled) {
	uint8_t op = p[0];
	std::string s;
	// Bit 7 must be tested before OPCODE_DRAW, because in the short form the lower seven bits
	// belong to the offset: the bytes 81 20 give 0x0120.
	if (op & OPCODE_DRAW_SHORT) {
		unsigned off = ((op & 0x7F) << 8) | p[1];
		return "draw.s " + hex(off, 4) + ", " + std::to_string(p[2]) + ", " + std::to_string(p[3]);
	}
	if (op & OPCODE_DRAW) {
		return formatDraw(p);
	}
	if (op == OP_COND_JMP) {
		return formatCondJump(p, len, labelled);
	}
	if (op == OP_CHANGE_PALETTE) {
		s = "palette " + std::to_string(p[1]);
		// A zero second operand is left out, so "palette 3" stands for the operand bytes 3 and 0.
		if (p[2] != 0) {
			s += ", " + std::to_string(p[2]);
		}
		return s;
	}
	// A range kind without a name falls through to the table form, which prints the byte as it is
	// and keeps it from indexing past kThreadRangeNames.
	if (op == OP_RESET_SCRIPT && p[3] < THREAD_RANGE_KIND_COUNT) {
		return std::string(kThreadRangeNames[p[3]]) + " " + std::to_string(p[1]) + ", " + std::to_string(p[2]);
	}
	return formatTableForm(p, labelled);
}

} // namespace

size_t bytecodeInstructionSize(const uint8_t *code, size_t avail) {
	if (avail == 0 || !isValidOpcode(code[0])) {
		return 0;
	}
	// The empty case has returned already, so avail - 1 cannot wrap, and the cap comes before the
	// cast so that a large buffer loses no bits.
	const uint32_t operandsAvail = static_cast<uint32_t>(std::min<size_t>(avail - 1, MAX_OPERAND_BYTES));
	const size_t n = 1 + instructionOperandSize(code[0], code + 1, operandsAvail);
	// An instruction that runs past the end counts as undecodable, so the formatters can read all
	// len bytes.
	return n <= avail ? n : 0;
}

// Sweeps, labels and then prints. The labels must wait until the sweep is complete, because a jump
// may lead forward to a statement not yet seen.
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
			// Skipping a single byte lets the sweep try again at the next offset and also
			// guarantees that it ends.
			++pos;
		}
	}
	std::set<uint32_t> starts;
	for (const Item &it : items) {
		starts.insert(it.offset);
	}
	std::set<uint32_t> labelled;
	for (uint16_t t : targets) {
		// A target inside an instruction or beyond the end has no line to carry a label, so it is
		// dropped here and targetText prints it as a number.
		if (starts.count(t)) {
			labelled.insert(t);
		}
	}
	std::string out = "; orvkit disasm: " + std::to_string(size) + " bytes\n";
	auto emit = [&out](const std::string &text, uint32_t offset) {
		std::string line = "        " + text;
		// The offset comment starts at column 48, or one blank after the text when that is longer.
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
		// The run starts at i + 1 because the label of byte i is already out. Ten undecodable
		// bytes without labels make one line of eight and one of two.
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

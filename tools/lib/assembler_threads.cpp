// SPDX-License-Identifier: MIT
// The assembler's check of variables that threads share: a variable that a
// thread still needs after one of its yields (it reads it in a later slice
// before writing it again) and that another thread writes is changed under
// it between two slices. Within one slice no other thread runs, so scratch
// variables that are set and used before the next yield may be shared
// freely, and thread 0's first slice, which runs alone, may set anything
// up; those are not warned about. `.shared` names the variables that
// threads share on purpose.
#include "assembler_internal.h"
#include "big_endian.h"
#include "bytecode_syntax.h"

#include <bitset>
#include <set>

namespace orvkit {
namespace assembler {

namespace {

typedef std::bitset<256> Vars;

// One decoded instruction: the variables it reads and writes, where it may
// go next.
struct Node {
	uint32_t offset = 0;
	const Stmt *stmt = nullptr;
	Vars use, def;
	std::vector<uint32_t> next; // offsets that may follow in the same thread
	bool hasCall = false;
	uint32_t callee = 0;
	bool isYield = false;
	bool startsThread = false;
	uint32_t threadEntry = 0;
};

uint16_t word(const std::vector<uint8_t> &code, size_t at) {
	return at + 1 < code.size() ? static_cast<uint16_t>(code[at] << 8 | code[at + 1]) : 0;
}

uint8_t byteAt(const std::vector<uint8_t> &code, size_t at) {
	return at < code.size() ? code[at] : 0;
}

// Decodes the instruction of statement `st`; false for data statements.
bool decode(const Stmt &st, const std::vector<uint8_t> &code, Node &n) {
	if (st.kind == ST_BYTES || st.kind == ST_WORDS || st.size == 0) {
		return false;
	}
	const size_t p = st.offset;
	const uint8_t op = byteAt(code, p);
	n.offset = st.offset;
	n.stmt = &st;
	const uint32_t after = st.offset + static_cast<uint32_t>(st.size);
	bool falls = true;
	if (op & OPCODE_DRAW_SHORT) {
		// no variables
	} else if (op & OPCODE_DRAW) {
		size_t q = p + 3;
		if ((op & DRAW_X_MASK) == DRAW_X_VARIABLE) {
			n.use.set(byteAt(code, q));
		}
		q += drawXFieldSize(op);
		if ((op & DRAW_Y_BYTE) == 0 && (op & DRAW_Y_VARIABLE) != 0) {
			n.use.set(byteAt(code, q));
		}
		q += drawYFieldSize(op);
		if ((op & DRAW_ZOOM_MASK) == DRAW_ZOOM_VARIABLE) {
			n.use.set(byteAt(code, q));
		}
	} else {
		const uint8_t v0 = byteAt(code, p + 1);
		switch (op) {
			case OP_MOV_CONST:
				n.def.set(v0);
				break;
			case OP_MOV:
				n.def.set(v0);
				n.use.set(byteAt(code, p + 2));
				break;
			case OP_ADD:
			case OP_SUB:
				n.use.set(v0);
				n.use.set(byteAt(code, p + 2));
				n.def.set(v0);
				break;
			case OP_ADD_CONST:
			case OP_AND:
			case OP_OR:
			case OP_SHL:
			case OP_SHR:
				n.use.set(v0);
				n.def.set(v0);
				break;
			case OP_JNZ:
				n.use.set(v0);
				n.def.set(v0);
				n.next.push_back(word(code, p + 2));
				break;
			case OP_CALL:
				n.hasCall = true;
				n.callee = word(code, p + 1);
				break;
			case OP_RET:
			case OP_HALT:
				falls = false;
				break;
			case OP_BREAK:
				n.isYield = true;
				break;
			case OP_JMP:
				falls = false;
				n.next.push_back(word(code, p + 1));
				break;
			case OP_SET_SCRIPT_SLOT:
				n.startsThread = true;
				n.threadEntry = word(code, p + 2);
				break;
			case OP_COND_JMP: {
				const uint8_t c = v0;
				n.use.set(byteAt(code, p + 2));
				if (c & COND_VARIABLE) {
					n.use.set(byteAt(code, p + 3));
				}
				n.next.push_back(word(code, static_cast<size_t>(after) - 2));
				break;
			}
			default:
				break;
		}
	}
	if (falls) {
		n.next.push_back(after);
	}
	return true;
}

// A thread: the variables it keeps over a yield, and those it writes (with
// the first instruction that does), through its routines too.
struct Thread {
	uint32_t entry;
	Vars kept, written;
	std::map<int, const Stmt *> writer;
};

// Liveness: what an instruction's thread may still read, before writing
// it, from the instruction on. A call reads what its routine reads
// before writing (its routine's entry, where `ret` ends the paths).
void findLiveness(const std::map<uint32_t, Node> &nodes, std::map<uint32_t, Vars> &liveIn,
                  std::map<uint32_t, Vars> &liveOut) {
	for (bool changed = true; changed;) {
		changed = false;
		for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
			const Node &n = it->second;
			Vars out;
			for (uint32_t s : n.next) {
				auto l = liveIn.find(s);
				if (l != liveIn.end()) {
					out |= l->second;
				}
			}
			Vars in = n.use | (out & ~n.def);
			if (n.hasCall) {
				auto l = liveIn.find(n.callee);
				if (l != liveIn.end()) {
					in |= l->second;
				}
			}
			if (in != liveIn[n.offset] || out != liveOut[n.offset]) {
				liveIn[n.offset] = in;
				liveOut[n.offset] = out;
				changed = true;
			}
		}
	}
}

// Thread 0's first slice runs before any other thread of the part: what
// it writes there sets the part up and races with nothing.
std::set<uint32_t> setupSlice(const std::map<uint32_t, Node> &nodes) {
	std::set<uint32_t> setup;
	for (std::vector<uint32_t> todo = {0}; !todo.empty();) {
		const uint32_t o = todo.back();
		todo.pop_back();
		auto it = nodes.find(o);
		if (it == nodes.end() || !setup.insert(o).second || it->second.isYield) {
			continue;
		}
		todo.insert(todo.end(), it->second.next.begin(), it->second.next.end());
		if (it->second.hasCall) {
			todo.push_back(it->second.callee);
		}
	}
	return setup;
}

// The thread starting at entry e, followed through every path.
Thread followThread(uint32_t e, const std::map<uint32_t, Node> &nodes, std::map<uint32_t, Vars> &liveOut,
                    const std::set<uint32_t> &setup) {
	Thread t;
	t.entry = e;
	std::set<uint32_t> seen;
	std::vector<uint32_t> todo = {e};
	while (!todo.empty()) {
		const uint32_t o = todo.back();
		todo.pop_back();
		auto it = nodes.find(o);
		if (it == nodes.end() || !seen.insert(o).second) {
			continue;
		}
		const Node &n = it->second;
		if (n.isYield) {
			t.kept |= liveOut[o];
		}
		for (int v = 0; v < 256 && !setup.count(o); ++v) {
			if (n.def.test(v) && !t.written.test(v)) {
				t.written.set(v);
				t.writer[v] = n.stmt;
			}
		}
		todo.insert(todo.end(), n.next.begin(), n.next.end());
		if (n.hasCall) {
			todo.push_back(n.callee);
		}
	}
	return t;
}

} // namespace

void Assembler::checkSharedVariables(const std::vector<uint8_t> &code, std::vector<std::string> &warnings) const {
	std::map<uint32_t, Node> nodes;
	for (const Stmt &st : _stmts) {
		Node n;
		if (decode(st, code, n)) {
			nodes[n.offset] = n;
		}
	}
	if (nodes.empty()) {
		return;
	}
	// The threads: thread 0 from the start, and every setthread target.
	std::set<uint32_t> entries = {0};
	for (const auto &n : nodes) {
		if (n.second.startsThread && nodes.count(n.second.threadEntry)) {
			entries.insert(n.second.threadEntry);
		}
	}
	if (entries.size() < 2) {
		return;
	}
	// Liveness: what an instruction's thread may still read, before writing
	// it, from the instruction on.
	std::map<uint32_t, Vars> liveIn, liveOut;
	findLiveness(nodes, liveIn, liveOut);
	// Thread 0's first slice races with nothing.
	const std::set<uint32_t> setup = setupSlice(nodes);
	std::vector<Thread> threads;
	for (uint32_t e : entries) {
		threads.push_back(followThread(e, nodes, liveOut, setup));
	}
	Vars machine;
	for (const FixedVar &fv : kFixedVars) {
		machine.set(fv.index);
	}
	std::map<uint8_t, std::string> varNames;
	for (const auto &d : _defines) {
		uint8_t idx;
		std::string why;
		if (parseVar(d.second, idx, why) == 1) {
			varNames[idx] = d.first;
		}
	}
	std::map<long, std::string> labelAt;
	for (const auto &l : _labels) {
		if (l.first.find('@') == std::string::npos && !labelAt.count(l.second)) {
			labelAt[l.second] = l.first;
		}
	}
	auto threadName = [&](uint32_t entry) {
		auto l = labelAt.find(entry);
		return l != labelAt.end() ? "'" + l->second + "'" : "offset " + std::to_string(entry);
	};
	Vars warned;
	for (const Thread &keeper : threads) {
		for (const Thread &other : threads) {
			if (&keeper == &other) {
				continue;
			}
			const Vars clash = keeper.kept & other.written & ~_sharedVars & ~machine & ~warned;
			for (int v = 0; v < 256; ++v) {
				if (!clash.test(v)) {
					continue;
				}
				warned.set(v);
				char hex[8];
				snprintf(hex, sizeof(hex), "v0x%02X", v);
				const std::string name = varNames.count(static_cast<uint8_t>(v))
				                             ? "'" + varNames[static_cast<uint8_t>(v)] + "' (" + hex + ")"
				                             : std::string(hex);
				warnings.push_back(where(*other.writer.at(v)) + "warning: " + name + " is written by the thread at " +
				                   threadName(other.entry) + ", while the thread at " + threadName(keeper.entry) +
				                   " keeps it over a yield (.shared says that is meant)");
			}
		}
	}
}

} // namespace assembler
} // namespace orvkit

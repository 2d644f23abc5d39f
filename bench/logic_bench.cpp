// SPDX-License-Identifier: MIT
// Instruction dispatch rate of the script machine on a tight arithmetic loop
// (the per-instruction trace channel off), next to the same loop written in
// plain C++ in the same run.
//
// Read "instr_per_s" of the two benchmarks as a ratio: the C++ loop counts
// the same four operations per round as the bytecode loop's four instructions.
#include <benchmark/benchmark.h>

#include "bytecode.h"
#include "logic.h"
#include "resource.h"
#include "util.h"

#include <map>
#include <string>
#include <vector>

namespace {

enum { ROUNDS = 10000, INSTR_PER_ROUND = 4 };

// v1 += 3; v3 += v1; v3 >>= 1 (unsigned); loop while --v2. Bytes that are
// never run follow the loop, as the rest of a part's bytecode would: near the
// end of the bytecode every fetch checks the length left, which would make
// the loop slower than the same loop in a real part.
const char kLoop[] = "seti v2, 10000\n"
                     "loop: addi v1, 3\n"
                     "add v3, v1\n"
                     "shr v3, 1\n"
                     "djnz v2, loop\n"
                     "yield\n"
                     ".byte 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0\n"
                     ".byte 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0\n";

void BM_BytecodeLoop(benchmark::State &state) {
	std::vector<uint8_t> code;
	std::string err;
	std::map<std::string, long> noSymbols;
	if (!orvkit::assembleBytecode(kLoop, "bench.asm", noSymbols, code, nullptr, err)) {
		state.SkipWithError(err.c_str());
		return;
	}
	g_debugMask = 0;
	Resource res(nullptr, "/nonexistent");
	res._partBytecode = code.data();
	res._partBytecodeSize = (uint32)code.size();
	Logic logic(nullptr, &res, nullptr, nullptr, nullptr);
	for (int i = 0; i < VM_NUM_VARIABLES; ++i) {
		logic._scriptVars[i] = 0;
	}
	for (auto _ : state) {
		logic._yield = 0;
		logic._callDepth = 0;
		logic._sliceBudget = Logic::SLICE_INSTRUCTION_BUDGET;
		// A new frame each run, with no platform to ask for a quit: the
		// budget is only looked at once it is spent.
		logic._frameWork = 0;
		logic._frameCheck = Logic::FRAME_WORK_BUDGET + 1;
		logic._pc = res._partBytecode;
		logic.executeScript();
		benchmark::DoNotOptimize(logic._scriptVars[3]);
	}
	state.counters["instr_per_s"] =
	    benchmark::Counter((double)ROUNDS * INSTR_PER_ROUND, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_BytecodeLoop);

void BM_NativeLoop(benchmark::State &state) {
	int16 vars[4] = {0, 0, 0, 0};
	for (auto _ : state) {
		vars[2] = ROUNDS;
		do {
			vars[1] = (int16)(vars[1] + 3);
			vars[3] = (int16)(vars[3] + vars[1]);
			vars[3] = (int16)((uint16)vars[3] >> 1);
			benchmark::DoNotOptimize(vars);
		} while (--vars[2] != 0);
	}
	state.counters["instr_per_s"] =
	    benchmark::Counter((double)ROUNDS * INSTR_PER_ROUND, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_NativeLoop);

} // namespace

// SPDX-License-Identifier: MIT
// Mixing cost per output sample with four looping channels at music-note
// rates, next to memcpy of the same number of bytes in the same run.
//
// Read "sec_per_sample" (shown in ns) of the two benchmarks as a ratio, and
// "core_share" as the fraction of one core that mixing 44100 samples a second
// takes (0.001 is 0.1 %).
#include <benchmark/benchmark.h>

#include "headlessstub.h"
#include "mixer.h"

#include <string.h>
#include <vector>

namespace {

enum { BLOCK = 2048, RATE = 44100 };

void addCounters(benchmark::State &state) {
	state.SetItemsProcessed(state.iterations() * BLOCK);
	state.counters["sec_per_sample"] =
	    benchmark::Counter(BLOCK, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
	state.counters["core_share"] = benchmark::Counter(
	    (double)BLOCK / RATE, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A looping instrument of 4000 samples on four channels. Argument 0 plays it
// at C-2, E-2, G-2 and C-3 (periods 428, 339, 285, 214: increments 48 to 97,
// below one source sample per output sample); argument 1 at periods 80, 71,
// 60 and 45, above the output rate, where the mixer steps over source samples.
void BM_MixFourLoopingChannels(benchmark::State &state) {
	static const uint16 kPeriods[2][4] = {{428, 339, 285, 214}, {80, 71, 60, 45}};
	const uint16 *periods = kPeriods[state.range(0)];
	HeadlessStub stub;
	Mixer mixer(&stub);
	mixer.init();
	std::vector<uint8> data(4000);
	for (size_t i = 0; i < data.size(); ++i) {
		data[i] = (uint8)((i * 37) ^ (i >> 3));
	}
	MixerChunk mc = {data.data(), 1000, 1000, 3000};
	for (uint8 ch = 0; ch < 4; ++ch) {
		mixer.playChannel(ch, &mc, (uint16)(7159092 / (2 * periods[ch])), 48);
	}
	int8 buf[BLOCK];
	for (auto _ : state) {
		mixer.mix(buf, BLOCK);
		benchmark::DoNotOptimize(buf);
		benchmark::ClobberMemory();
	}
	addCounters(state);
	mixer.free();
}
BENCHMARK(BM_MixFourLoopingChannels)->Arg(0)->Arg(1);

void BM_MemcpySameBytes(benchmark::State &state) {
	std::vector<uint8> src(BLOCK, 3), dst(BLOCK);
	for (auto _ : state) {
		memcpy(dst.data(), src.data(), BLOCK);
		benchmark::DoNotOptimize(dst.data());
		benchmark::ClobberMemory();
	}
	addCounters(state);
}
BENCHMARK(BM_MemcpySameBytes);

} // namespace

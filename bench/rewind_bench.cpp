// SPDX-License-Identifier: MIT
// Rewind recording: pushing a frame's state into the ring, shaped like the
// game's (6.5 KB of fields, the 600 KB memory block, four 32000-byte pages).
// A frame rewrites one page whole and changes a few stretches of it (two
// edges of a moving shape on 40 rows) and some fields; the block and the
// other pages are vouched for, as the rewinder does while their write counts
// stand. "vs_memcmp" compares the push's rate with memcmp of the bytes it
// must look at (the fields and the page), measured in this run just before,
// so 1.0 means no dearer than comparing them once.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "rewind_ring.h"

namespace {

enum { FIELDS = 6464, BLOCK = 614400, PAGE = 32000, STATE = FIELDS + BLOCK + 4 * PAGE, PAGE_AT = FIELDS + BLOCK };

struct Frames {
	std::vector<uint8> state;
	uint32 frame;
	Frames() : state(STATE), frame(0) {
		uint32 seed = 5;
		for (uint8 &b : state) {
			seed = seed * 1103515245u + 12345u;
			b = (uint8)(seed >> 24);
		}
	}
	// The next frame: a shape's edges two bytes further on 40 rows of page
	// 1, and the fields' clocks and positions.
	void step() {
		++frame;
		uint8 *page = &state[PAGE_AT + PAGE];
		for (uint32 row = 60; row < 100; ++row) {
			const uint32 at = row * 160 + 20 + (frame % 50) * 2;
			page[at] ^= 0x5A;
			page[at + 60] ^= 0xA5;
		}
		for (uint32 k = 0; k < 12; ++k) {
			state[(frame * 37 + k * 523) % FIELDS] ^= (uint8)(k + 1);
		}
	}
	void pieces(RewindRing::Piece *p) const {
		p[0] = {state.data(), FIELDS};
		p[1] = {nullptr, BLOCK};
		for (int i = 0; i < 4; ++i) {
			p[2 + i] = {i == 1 ? state.data() + PAGE_AT + PAGE : nullptr, PAGE};
		}
	}
};

// Bytes per second of memcmp over the fields and one page of two equal
// states, timed for about 50 ms.
double memcmpRate(const std::vector<uint8> &a, const std::vector<uint8> &b) {
	using clock = std::chrono::steady_clock;
	long reps = 0;
	int sink = 0;
	const auto t0 = clock::now();
	auto t = t0;
	do {
		for (int i = 0; i < 64; ++i) {
			sink += memcmp(a.data(), b.data(), FIELDS);
			sink += memcmp(a.data() + PAGE_AT + PAGE, b.data() + PAGE_AT + PAGE, PAGE);
			benchmark::DoNotOptimize(sink);
		}
		reps += 64;
		t = clock::now();
	} while (t - t0 < std::chrono::milliseconds(50));
	return (double)reps * (FIELDS + PAGE) / std::chrono::duration<double>(t - t0).count();
}

void BM_RewindPushFrame(benchmark::State &state) {
	Frames f;
	RewindRing ring(STATE, 32 << 20, 3000);
	ring.push(f.state.data());
	const std::vector<uint8> copy = f.state;
	const double baseline = memcmpRate(f.state, copy);
	RewindRing::Piece p[6];
	const auto t0 = std::chrono::steady_clock::now();
	for (auto _ : state) {
		f.step();
		f.pieces(p);
		ring.push(p, 6);
		benchmark::ClobberMemory();
	}
	const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
	state.SetBytesProcessed(state.iterations() * (FIELDS + PAGE));
	state.counters["vs_memcmp"] = (double)state.iterations() * (FIELDS + PAGE) / secs / baseline;
	state.counters["stored_per_frame"] = (double)ring.storedBytes() / (ring.count() > 1 ? ring.count() - 1 : 1);
}
BENCHMARK(BM_RewindPushFrame);

// Stepping back through the frames pushed: a difference applied a step.
void BM_RewindStepBack(benchmark::State &state) {
	Frames f;
	RewindRing ring(STATE, 32 << 20, 3000);
	ring.push(f.state.data());
	RewindRing::Piece p[6];
	for (auto _ : state) {
		state.PauseTiming();
		if (ring.count() <= 1) {
			for (int i = 0; i < 1000; ++i) {
				f.step();
				f.pieces(p);
				ring.push(p, 6);
			}
		}
		state.ResumeTiming();
		ring.stepBack();
		benchmark::ClobberMemory();
	}
}
BENCHMARK(BM_RewindStepBack);

} // namespace

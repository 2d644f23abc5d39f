// SPDX-License-Identifier: MIT
// Display conversion: a page shown in the SDL window (dummy video driver),
// with every row changed, eight rows changed and nothing changed, against
// memcpy of the screen's bytes (320 x 240 16-bit pixels) in the same run.
//
// Every benchmark counts the screen's 153600 bytes per iteration, so their
// "bytes_per_second" read directly as a ratio to the memcpy.
#include <benchmark/benchmark.h>

#include "sdlstub.h"

#include <stdlib.h>
#include <string.h>
#include <vector>

namespace {

enum { PAGE_BYTES = 160 * 200, SCREEN_BYTES = SDLStub::SCREEN_W * SDLStub::SCREEN_H * 2 };

std::vector<uint8> noise(uint32 seed, size_t n) {
	std::vector<uint8> v(n);
	for (auto &b : v) {
		seed = seed * 1103515245u + 12345u;
		b = (uint8)(seed >> 16);
	}
	return v;
}

struct Window {
	SDLStub stub;
	Window() {
		setenv("SDL_VIDEODRIVER", "dummy", 0);
		setenv("SDL_AUDIODRIVER", "dummy", 0);
		stub.init("display_bench");
		const std::vector<uint8> pal = noise(7, 48);
		uint8 six[48];
		for (int i = 0; i < 48; ++i) {
			six[i] = pal[i] & 0x3F;
		}
		stub.setPalette(0, 16, six);
	}
	~Window() {
		stub.destroy();
	}
};

void BM_DisplayEveryRowChanged(benchmark::State &state) {
	Window w;
	const std::vector<uint8> pages[2] = {noise(1, PAGE_BYTES), noise(2, PAGE_BYTES)};
	int i = 0;
	for (auto _ : state) {
		w.stub.displayRect(0, 0, 320, 200, pages[i ^= 1].data(), 160);
		benchmark::ClobberMemory();
	}
	state.SetBytesProcessed(state.iterations() * SCREEN_BYTES);
}
BENCHMARK(BM_DisplayEveryRowChanged);

// About what a frame of the demo changes: 8 of the 200 rows, spread out.
void BM_DisplayEightRowsChanged(benchmark::State &state) {
	Window w;
	std::vector<uint8> page = noise(3, PAGE_BYTES);
	for (auto _ : state) {
		for (int r = 0; r < 8; ++r) {
			page[(r * 25 + 3) * 160 + 40] ^= 0x5A;
		}
		w.stub.displayRect(0, 0, 320, 200, page.data(), 160);
		benchmark::ClobberMemory();
	}
	state.SetBytesProcessed(state.iterations() * SCREEN_BYTES);
}
BENCHMARK(BM_DisplayEightRowsChanged);

void BM_DisplayUnchanged(benchmark::State &state) {
	Window w;
	const std::vector<uint8> page = noise(4, PAGE_BYTES);
	w.stub.displayRect(0, 0, 320, 200, page.data(), 160);
	for (auto _ : state) {
		w.stub.displayRect(0, 0, 320, 200, page.data(), 160);
		benchmark::ClobberMemory();
	}
	state.SetBytesProcessed(state.iterations() * SCREEN_BYTES);
}
BENCHMARK(BM_DisplayUnchanged);

void BM_MemcpyScreenBytes(benchmark::State &state) {
	std::vector<uint8> src = noise(5, SCREEN_BYTES), dst(SCREEN_BYTES);
	for (auto _ : state) {
		memcpy(dst.data(), src.data(), SCREEN_BYTES);
		benchmark::DoNotOptimize(dst.data());
		benchmark::ClobberMemory();
	}
	state.SetBytesProcessed(state.iterations() * SCREEN_BYTES);
}
BENCHMARK(BM_MemcpyScreenBytes);

} // namespace

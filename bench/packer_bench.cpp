// SPDX-License-Identifier: MIT
// Packing speed (MB/s of input) and packed size as a ratio to zlib's raw
// deflate stream at level 9, on the same corpus. Entries that cannot be
// packed in place are stored plainly: their ratio is that of the plain size.
#include "packer.h"
#include "resources_corpus.h"

#include <benchmark/benchmark.h>

namespace {

void BM_Pack(benchmark::State &state, const corpus::Item *item) {
	const std::vector<uint8_t> data = item->make();
	std::vector<uint8_t> stream;
	std::string err;
	bool packed = false;
	for (auto _ : state) {
		packed = orvkit::packData(data, stream, err);
		benchmark::DoNotOptimize(stream.data());
	}
	const size_t stored = packed ? stream.size() : data.size();
	const size_t deflated = corpus::rawDeflateSize(data);
	state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)data.size());
	state.counters["input_bytes"] = (double)data.size();
	state.counters["stored_bytes"] = (double)stored;
	state.counters["deflate9_bytes"] = (double)deflated;
	state.counters["size_vs_deflate9"] = (double)stored / (double)deflated;
	state.counters["packed"] = packed ? 1 : 0;
}

struct Registrar {
	Registrar() {
		for (const corpus::Item &item : corpus::kItems) {
			benchmark::RegisterBenchmark((std::string("BM_Pack/") + item.name).c_str(), BM_Pack, &item)
			    ->Unit(benchmark::kMillisecond);
		}
	}
} registrar;

} // namespace

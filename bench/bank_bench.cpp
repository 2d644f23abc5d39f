// SPDX-License-Identifier: MIT
// Unpacking speed of the engine's bank unpacker against zlib's uncompress on
// the same data (compressed at level 9), both in MB/s of output. Both sides
// copy their packed stream into a work buffer every round (the unpacker
// works in place, so it needs to), so the copy weighs on both alike.
#include "bank.h"
#include "packer.h"
#include "resources_corpus.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>

namespace {

void BM_Unpack(benchmark::State &state, const corpus::Item *item) {
	const std::vector<uint8_t> data = item->make();
	std::vector<uint8_t> stream;
	std::string err;
	if (!orvkit::packData(data, stream, err)) {
		state.SkipWithError(("does not pack: " + err).c_str());
		return;
	}
	std::vector<uint8_t> buf(data.size());
	for (auto _ : state) {
		// The unpacker works in place, so every round starts from the stream.
		memcpy(buf.data(), stream.data(), stream.size());
		Bank bk(0);
		const bool ok = bk.unpackStream(buf.data(), (uint32)stream.size(), (uint32)data.size(), (uint32)buf.size());
		benchmark::DoNotOptimize(ok);
		benchmark::DoNotOptimize(buf.data());
	}
	if (buf != data) {
		state.SkipWithError("unpacked data differs");
	}
	state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)data.size());
}

void BM_ZlibUncompress(benchmark::State &state, const corpus::Item *item) {
	const std::vector<uint8_t> data = item->make();
	uLongf packedSize = compressBound(data.size());
	std::vector<uint8_t> packed(packedSize);
	compress2(packed.data(), &packedSize, data.data(), data.size(), 9);
	std::vector<uint8_t> buf(data.size());
	std::vector<uint8_t> input(packedSize);
	for (auto _ : state) {
		memcpy(input.data(), packed.data(), packedSize);
		uLongf n = buf.size();
		const int rc = uncompress(buf.data(), &n, input.data(), packedSize);
		benchmark::DoNotOptimize(rc);
		benchmark::DoNotOptimize(buf.data());
	}
	if (buf != data) {
		state.SkipWithError("uncompressed data differs");
	}
	state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)data.size());
}

struct Registrar {
	Registrar() {
		for (const corpus::Item &item : corpus::kItems) {
			benchmark::RegisterBenchmark((std::string("BM_Unpack/") + item.name).c_str(), BM_Unpack, &item);
			benchmark::RegisterBenchmark((std::string("BM_ZlibUncompress/") + item.name).c_str(), BM_ZlibUncompress,
			                             &item);
		}
	}
} registrar;

} // namespace

// SPDX-License-Identifier: MIT
#include "bank.h"
#include "packer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string.h>

namespace {

// The fewest bits any parse needs for `data`, found independently of the
// packer: a forward shortest path over the data in decoding order (from its
// last byte), trying every offset of every copy form, without the in-place
// rule.
uint32_t referenceBits(const std::vector<uint8_t> &data) {
	const std::vector<uint8_t> r(data.rbegin(), data.rend());
	const size_t n = r.size();
	std::vector<uint32_t> best(n + 1, UINT32_MAX);
	best[0] = 0;
	for (size_t i = 0; i < n; ++i) {
		if (best[i] == UINT32_MAX) {
			continue;
		}
		auto relax = [&](size_t len, uint32_t cost) {
			if (i + len <= n && best[i] + cost < best[i + len]) {
				best[i + len] = best[i] + cost;
			}
		};
		for (size_t len = 1; len <= 264; ++len) {
			relax(len, (len <= 8 ? 5 : 11) + 8 * (uint32_t)len);
		}
		for (size_t d = 1; d <= std::min<size_t>(i, 4095); ++d) {
			size_t len = 0;
			while (len < 256 && i + len < n && r[i + len] == r[i + len - d]) {
				++len;
			}
			if (len >= 2 && d < 256)
				relax(2, 10);
			if (len >= 3 && d < 512)
				relax(3, 12);
			if (len >= 4 && d < 1024)
				relax(4, 13);
			for (size_t l = 1; l <= len; ++l) {
				relax(l, 23);
			}
		}
	}
	return best[n];
}

std::vector<uint8_t> mixture(std::mt19937 &rng, size_t size) {
	std::vector<uint8_t> v;
	while (v.size() < size) {
		const unsigned kind = rng() % 4;
		const size_t len = 1 + rng() % 60;
		if (kind == 0 && !v.empty()) {
			// A repeat from somewhere earlier, possibly overlapping.
			const size_t d = 1 + rng() % std::min<size_t>(v.size(), 5000);
			for (size_t k = 0; k < len; ++k) {
				v.push_back(v[v.size() - d]);
			}
		} else if (kind == 1) {
			v.insert(v.end(), len, (uint8_t)rng());
		} else {
			for (size_t k = 0; k < len; ++k) {
				v.push_back((uint8_t)(rng() % (kind == 2 ? 4 : 256)));
			}
		}
	}
	v.resize(size);
	return v;
}

// Decodes with the engine's unpacker in a buffer of exactly the unpacked size.
bool decodesInPlace(const std::vector<uint8_t> &stream, const std::vector<uint8_t> &data) {
	std::vector<uint8_t> buf(data.size());
	if (stream.size() > buf.size()) {
		return false;
	}
	memcpy(buf.data(), stream.data(), stream.size());
	Bank bk(0);
	return bk.unpackStream(buf.data(), (uint32)stream.size(), (uint32)data.size(), (uint32)buf.size()) && buf == data;
}

} // namespace

// Where the in-place rule does not bind, the packer's stream has exactly the
// size of the cheapest parse.
TEST(Packer, ParseIsOptimal) {
	std::mt19937 rng(11);
	int compared = 0;
	for (int round = 0; round < 16; ++round) {
		std::vector<uint8_t> data(3000 + rng() % 3000, 0);
		std::vector<uint8_t> body = mixture(rng, data.size() - 600);
		std::copy(body.begin(), body.end(), data.begin() + 600);
		std::vector<uint8_t> stream;
		std::string err;
		if (!orvkit::packData(data, stream, err)) {
			continue;
		}
		++compared;
		const uint32_t bits = referenceBits(data);
		EXPECT_EQ(stream.size(), 12 + 4 * (bits / 32)) << "round " << round;
	}
	EXPECT_GE(compared, 12);

	// Runs of one value of many lengths, where the match search skips the
	// inside of runs.
	for (int round = 0; round < 6; ++round) {
		std::vector<uint8_t> data;
		while (data.size() < 1500) {
			data.insert(data.end(), 1 + rng() % (round < 3 ? 12 : 300), (uint8_t)(rng() % 3));
		}
		std::vector<uint8_t> stream;
		std::string err;
		ASSERT_TRUE(orvkit::packData(data, stream, err)) << err;
		EXPECT_EQ(stream.size(), 12 + 4 * (referenceBits(data) / 32)) << "runs, round " << round;
	}
}

TEST(Packer, EveryStreamItWritesDecodesInPlace) {
	std::mt19937 rng(5);
	int packed = 0, refused = 0;
	for (int round = 0; round < 300; ++round) {
		// Poorly packing starts of varying length make the in-place rule bind.
		const size_t size = 20 + rng() % 4000;
		std::vector<uint8_t> data = mixture(rng, size);
		const size_t noisy = rng() % (size / 2 + 1);
		for (size_t k = 0; k < noisy; ++k) {
			data[k] = (uint8_t)rng();
		}
		std::vector<uint8_t> stream;
		std::string err;
		if (!orvkit::packData(data, stream, err)) {
			++refused;
			continue;
		}
		++packed;
		EXPECT_LT(stream.size(), data.size()) << "round " << round;
		EXPECT_EQ(stream.size() % 4, 0u);
		EXPECT_TRUE(decodesInPlace(stream, data)) << "round " << round << ", " << size << " bytes";
	}
	EXPECT_GT(packed, 100);
	EXPECT_GT(refused, 10);
}

// Near the smallest sizes that pack, the stream is never exactly as long as
// the data (a reader would take it as plain).
TEST(Packer, StreamNeverAsLongAsTheData) {
	for (size_t n = 1; n <= 64; ++n) {
		const std::vector<uint8_t> data(n, 0x11);
		std::vector<uint8_t> stream;
		std::string err;
		if (orvkit::packData(data, stream, err)) {
			EXPECT_LT(stream.size(), n);
			EXPECT_TRUE(decodesInPlace(stream, data)) << n;
		} else {
			EXPECT_LE(n, 16u) << err;
		}
	}
}

TEST(Packer, UnpackRejectsMalformedStreams) {
	std::vector<uint8_t> data(5000);
	for (size_t i = 0; i < data.size(); ++i) {
		data[i] = (uint8_t)(i % 97);
	}
	std::vector<uint8_t> stream, out;
	std::string err;
	ASSERT_TRUE(orvkit::packData(data, stream, err));
	std::vector<uint8_t> flipped = stream;
	flipped[flipped.size() - 8] ^= 1;
	EXPECT_FALSE(orvkit::unpackData(flipped, out, err));
	EXPECT_EQ(err, "check word mismatch");
	std::vector<uint8_t> huge = stream;
	huge[huge.size() - 4] = 1;
	EXPECT_FALSE(orvkit::unpackData(huge, out, err));
	EXPECT_NE(err.find("more than 65535"), std::string::npos) << err;
	EXPECT_FALSE(orvkit::unpackData(std::vector<uint8_t>(11, 0), out, err));
}

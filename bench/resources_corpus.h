// SPDX-License-Identifier: MIT
// The data the resource benchmarks pack and unpack: four kinds of game data,
// generated the same way in every run.
#ifndef ORV_BENCH_RESOURCES_CORPUS_H
#define ORV_BENCH_RESOURCES_CORPUS_H

#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace corpus {

inline std::vector<uint8_t> text() {
	static const char *words[] = {"the",   "cavern", "door",  "opens", "slowly",  "and",  "a",     "light", "falls",
	                              "on",    "stone",  "walls", "where", "water",   "runs", "under", "old",   "bridge",
	                              "guard", "sees",   "you",   "run",   "towards", "gate", "of",    "city"};
	std::mt19937 rng(1);
	std::string s;
	while (s.size() < 40000) {
		const int n = 4 + rng() % 10;
		for (int i = 0; i < n; ++i) {
			s += words[rng() % 26];
			s += (i + 1 < n) ? " " : ".\n";
		}
	}
	s.resize(40000);
	return std::vector<uint8_t>(s.begin(), s.end());
}

// A 320x200 picture in 16 colours (sky gradient, hills, a few rectangles),
// stored as four bit planes of 8000 bytes as picture entries are.
inline std::vector<uint8_t> planarPicture() {
	std::vector<uint8_t> pix(320 * 200);
	std::mt19937 rng(2);
	for (int y = 0; y < 200; ++y) {
		for (int x = 0; x < 320; ++x) {
			int c = y / 25;
			const double hill = 120 + 30 * std::sin(x / 40.0) + 10 * std::sin(x / 7.0);
			if (y > hill) {
				c = 8 + ((x / 16 + y / 16) & 1) + ((rng() % 23) == 0 ? 2 : 0);
			}
			pix[y * 320 + x] = (uint8_t)c;
		}
	}
	for (int r = 0; r < 12; ++r) {
		const int x0 = rng() % 280, y0 = rng() % 160, w = 10 + rng() % 40, h = 10 + rng() % 40, c = rng() % 16;
		for (int y = y0; y < y0 + h && y < 200; ++y) {
			for (int x = x0; x < x0 + w && x < 320; ++x) {
				pix[y * 320 + x] = (uint8_t)c;
			}
		}
	}
	std::vector<uint8_t> out(32000, 0);
	for (int i = 0; i < 320 * 200; ++i) {
		for (int p = 0; p < 4; ++p) {
			if (pix[i] & (1 << p)) {
				out[p * 8000 + i / 8] |= (uint8_t)(0x80 >> (i % 8));
			}
		}
	}
	return out;
}

// Instructions of a few shapes: an opcode byte, then variable numbers and
// 16-bit big-endian jump targets and constants.
inline std::vector<uint8_t> bytecode() {
	std::mt19937 rng(3);
	std::vector<uint8_t> v;
	while (v.size() < 30000) {
		const int op = rng() % 12;
		v.push_back((uint8_t)op);
		switch (op) {
			case 0: // variable = constant
				v.push_back((uint8_t)(rng() % 40));
				v.push_back(0);
				v.push_back((uint8_t)(rng() % 8));
				break;
			case 1:
			case 2: // variable op variable
				v.push_back((uint8_t)(rng() % 40));
				v.push_back((uint8_t)(rng() % 40));
				break;
			case 4:
			case 7: { // jump / call
				const uint16_t t = (uint16_t)(v.size() + (rng() % 400) - 200);
				v.push_back((uint8_t)(t >> 8));
				v.push_back((uint8_t)t);
				break;
			}
			case 10: // conditional jump
				v.push_back((uint8_t)(0x80 | (rng() % 6)));
				v.push_back((uint8_t)(rng() % 40));
				v.push_back((uint8_t)(rng() % 20));
				v.push_back(0x10);
				v.push_back((uint8_t)rng());
				break;
			case 11: // draw shape: offset, x, y
				v.push_back((uint8_t)(0x80 | (rng() % 16)));
				v.push_back((uint8_t)rng());
				v.push_back((uint8_t)(rng() % 200));
				v.push_back((uint8_t)(rng() % 200));
				break;
			default:
				v.push_back((uint8_t)(rng() % 40));
				break;
		}
	}
	v.resize(30000);
	return v;
}

// 8-bit signed sound: a decaying tone with harmonics and a little noise,
// after a silent lead-in, as instrument samples often are.
inline std::vector<uint8_t> sample() {
	std::mt19937 rng(4);
	std::vector<uint8_t> v(2000, 0);
	for (int i = 0; i < 18000; ++i) {
		const double env = std::exp(-i / 6000.0);
		const double s = env * (80 * std::sin(i * 0.07) + 30 * std::sin(i * 0.21)) + (int)(rng() % 5) - 2;
		v.push_back((uint8_t)(int8_t)std::lround(s));
	}
	return v;
}

struct Item {
	const char *name;
	std::vector<uint8_t> (*make)();
};

const Item kItems[] = {
    {"text", text},
    {"picture", planarPicture},
    {"bytecode", bytecode},
    {"sample", sample},
};

// Size of the raw deflate stream (no zlib header or trailer) at level 9.
inline size_t rawDeflateSize(const std::vector<uint8_t> &in) {
	z_stream z = {};
	deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
	std::vector<uint8_t> out(deflateBound(&z, in.size()));
	z.next_in = const_cast<uint8_t *>(in.data());
	z.avail_in = (uInt)in.size();
	z.next_out = out.data();
	z.avail_out = (uInt)out.size();
	deflate(&z, Z_FINISH);
	const size_t n = z.total_out;
	deflateEnd(&z);
	return n;
}

} // namespace corpus

#endif

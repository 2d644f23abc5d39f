// SPDX-License-Identifier: MIT
// The packer works on the data reversed, since the unpacker produces the last
// byte first: position i of the reversed data is produced after i bytes.
// A copy at reversed position i with offset d repeats the byte d positions
// earlier in that order (d >= 1, overlapping allowed, so d = 1 repeats a byte).
//
// Decisions and their costs in bits:
//   00 nnn + n+1 literals            1..8 bytes      5 + 8L
//   01 dddddddd                      2 bytes, d<256  10
//   1 00 d{9}                        3 bytes, d<512  12
//   1 01 d{10}                       4 bytes, d<1024 13
//   1 10 n{8} d{12}                  n+1 bytes, d<4096 23
//   1 11 n{8} + n+9 literals         9..264 bytes    11 + 8L
//
// The parse is a shortest path computed from the end of the reversed data
// (the start of the original), because the in-place rule depends only on the
// bits still to be read when a byte is written: with every word after the
// first one full, the words not yet loaded are floor(remaining / 32), and they
// lie in the lowest 4 bytes each of the buffer. A byte written at data index o
// must not reach them: 4 * floor(remaining / 32) <= o. A cheaper remainder
// never makes that harder, so the cheapest feasible suffix is the right one to
// build on, and the result is the cheapest stream that decodes in place.
#include "packer.h"

#include "bank.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace orvkit {

namespace {

enum { MAX_PACK_INPUT = 0xFFFF, WINDOW = 4095, MAX_COPY = 256, MAX_LIT_SHORT = 8, MAX_LIT_LONG = 264 };

const uint32_t INF = std::numeric_limits<uint32_t>::max();

enum StepKind : uint8_t { LIT_SHORT, LIT_LONG, COPY2, COPY3, COPY4, COPY_LONG };

struct Step {
	uint8_t kind;
	uint16_t len;
	uint16_t dist;
};

// Match facts at one reversed position: the nearest offsets giving at least
// 2, 3 and 4 matching bytes within the reach of the short copies, and the
// longest match (and its offset) within the 12-bit reach.
struct MatchInfo {
	uint16_t d2, d3, d4; // 0: none
	uint16_t longLen, longDist;
};

void findMatches(const std::vector<uint8_t> &r, std::vector<MatchInfo> &mi) {
	const size_t n = r.size();
	mi.assign(n, MatchInfo{0, 0, 0, 0, 0});
	if (n < 2) {
		return;
	}
	// Chains of earlier positions with the same two-byte key, nearest first.
	std::vector<int32_t> head(65536, -1);
	std::vector<int32_t> prev(n, -1);
	// Runs of one byte value: the length of the run from each position on,
	// and where the run holding each position starts.
	std::vector<uint32_t> runLen(n), runStart(n);
	runLen[n - 1] = 1;
	for (size_t p = n - 1; p-- > 0;) {
		runLen[p] = r[p] == r[p + 1] ? runLen[p + 1] + 1 : 1;
	}
	for (size_t p = 0; p < n; ++p) {
		runStart[p] = (p > 0 && r[p] == r[p - 1]) ? runStart[p - 1] : uint32_t(p);
	}
	for (size_t i = 0; i + 1 < n; ++i) {
		const unsigned key = (unsigned(r[i]) << 8) | r[i + 1];
		MatchInfo &m = mi[i];
		const size_t cap = std::min<size_t>(MAX_COPY, n - i);
		size_t best = 0;
		// Inside a run longer than the one at i, every candidate matches
		// exactly as far as i's run reaches (the next byte differs), so the
		// nearest of them stands for all: the rest of that run is skipped.
		// This keeps long runs of one value from costing the whole window
		// at every position.
		auto nextCandidate = [&](int32_t c) {
			if (runLen[c] > runLen[i]) {
				return prev[runStart[c]];
			}
			return prev[c];
		};
		for (int32_t c = head[key]; c >= 0; c = nextCandidate(c)) {
			const size_t d = i - size_t(c);
			if (d > WINDOW) {
				break;
			}
			const bool wantShort = (!m.d3 && d < 512) || (!m.d4 && d < 1024);
			if (!wantShort) {
				if (best >= cap) {
					break;
				}
				// A candidate that differs at the current best length cannot beat it.
				if (r[c + best] != r[i + best]) {
					continue;
				}
			}
			size_t len = 2;
			while (len < cap && r[c + len] == r[i + len]) {
				++len;
			}
			if (!m.d2 && d < 256)
				m.d2 = uint16_t(d);
			if (!m.d3 && len >= 3 && d < 512)
				m.d3 = uint16_t(d);
			if (!m.d4 && len >= 4 && d < 1024)
				m.d4 = uint16_t(d);
			if (len > best) {
				best = len;
				m.longLen = uint16_t(len);
				m.longDist = uint16_t(d);
			}
		}
		prev[i] = head[key];
		head[key] = int32_t(i);
	}
}

// Bits are handed out in the order the unpacker takes them: word by word, each
// word from bit 0 upward. Numbers go most significant bit first.
struct BitWriter {
	std::vector<uint8_t> bits; // one entry per bit, in taking order

	void put(uint32_t value, int count) {
		for (int b = count - 1; b >= 0; --b) {
			bits.push_back(uint8_t((value >> b) & 1));
		}
	}
};

} // namespace

// The cheapest parse of the reversed data `r` that the unpacker can restore
// in place: choice[i] is the step taken at reversed position i, and the
// returned number is the stream's length in bits (INF when no parse keeps
// every write behind the words still to be loaded).
static uint32_t chooseSteps(const std::vector<uint8_t> &r, std::vector<Step> &choice) {
	const size_t n = r.size();
	std::vector<MatchInfo> mi;
	findMatches(r, mi);

	// f[i]: fewest bits that produce r[i..n) within the in-place rule.
	std::vector<uint32_t> f(n + 1, INF);
	choice.assign(n + 1, Step{LIT_SHORT, 1, 0});
	f[n] = 0;
	auto lowestFree = [n](size_t p) { return uint64_t(n - 1 - p); }; // data index of reversed position p
	auto unloadedBytes = [](uint64_t remainingBits) { return 4 * (remainingBits / 32); };
	for (size_t i = n; i-- > 0;) {
		uint32_t best = INF;
		Step bestStep{LIT_SHORT, 1, 0};
		auto tryCopy = [&](uint8_t kind, size_t len, uint16_t dist, uint32_t cost) {
			const uint32_t rest = f[i + len];
			if (rest == INF || rest + cost >= best) {
				return;
			}
			// Every byte of a copy is written after its bits are read.
			if (unloadedBytes(rest) > lowestFree(i + len - 1)) {
				return;
			}
			best = rest + cost;
			bestStep = Step{kind, uint16_t(len), dist};
		};
		const size_t maxLit = std::min<size_t>(MAX_LIT_LONG, n - i);
		for (size_t len = 1; len <= maxLit; ++len) {
			const uint32_t rest = f[i + len];
			if (rest == INF) {
				continue;
			}
			const uint32_t cost = (len <= MAX_LIT_SHORT ? 5 : 11) + 8 * uint32_t(len);
			if (rest + cost >= best) {
				continue;
			}
			// The byte at reversed position p is written with 8 * (i+len-1-p)
			// literal bits still unread; the margin repeats every 4 bytes,
			// so the last four bytes of the run decide.
			bool ok = true;
			for (size_t k = 0; k < 4 && k < len && ok; ++k) {
				const size_t p = i + len - 1 - k;
				ok = unloadedBytes(uint64_t(rest) + 8 * k) <= lowestFree(p);
			}
			if (ok) {
				best = rest + cost;
				bestStep = Step{uint8_t(len <= MAX_LIT_SHORT ? LIT_SHORT : LIT_LONG), uint16_t(len), 0};
			}
		}
		const MatchInfo &m = mi[i];
		if (m.d2)
			tryCopy(COPY2, 2, m.d2, 10);
		if (m.d3)
			tryCopy(COPY3, 3, m.d3, 12);
		if (m.d4)
			tryCopy(COPY4, 4, m.d4, 13);
		for (size_t len = 2; len <= m.longLen; ++len) {
			tryCopy(COPY_LONG, len, m.longDist, 23);
		}
		f[i] = best;
		choice[i] = bestStep;
	}
	return f[0];
}

// The bits of the chosen steps, in the order the unpacker takes them.
static void writeSteps(const std::vector<uint8_t> &r, const std::vector<Step> &choice, BitWriter &bw) {
	const size_t n = r.size();
	for (size_t i = 0; i < n;) {
		const Step &s = choice[i];
		// Decision bits as the unpacker takes them: one or two selector bits,
		// then for the "1" forms a two-bit number; written here as one number.
		switch (s.kind) {
			case LIT_SHORT:
				bw.put(0x0, 2);
				bw.put(s.len - 1, 3);
				break;
			case COPY2:
				bw.put(0x1, 2);
				bw.put(s.dist, 8);
				break;
			case COPY3:
				bw.put(0x4, 3);
				bw.put(s.dist, 9);
				break;
			case COPY4:
				bw.put(0x5, 3);
				bw.put(s.dist, 10);
				break;
			case COPY_LONG:
				bw.put(0x6, 3);
				bw.put(s.len - 1, 8);
				bw.put(s.dist, 12);
				break;
			case LIT_LONG:
				bw.put(0x7, 3);
				bw.put(s.len - 9, 8);
				break;
		}
		if (s.kind == LIT_SHORT || s.kind == LIT_LONG) {
			for (size_t k = 0; k < s.len; ++k) {
				bw.put(r[i + k], 8);
			}
		}
		i += s.len;
	}
}

// Lays the bits out as the stream's words (the last words of the stream are
// taken first), then the first word, the check word and the unpacked size.
static bool layOutStream(const std::vector<uint8_t> &bits, size_t n, std::vector<uint8_t> &out, std::string &err) {
	const size_t totalBits = bits.size();
	// The first word holds the leftover bits below its marker, so that every
	// later word is full (the in-place rule of the parse counts on that).
	const size_t b0 = totalBits % 32;
	const size_t k = totalBits / 32;
	const size_t streamSize = 12 + 4 * k;
	if (streamSize >= n) {
		err = "the packed stream (" + std::to_string(streamSize) + " bytes) would not be shorter than the data (" +
		      std::to_string(n) + " bytes)";
		return false;
	}
	out.assign(streamSize, 0);
	uint32_t w0 = uint32_t(1) << b0;
	for (size_t b = 0; b < b0; ++b) {
		w0 |= uint32_t(bits[b]) << b;
	}
	uint32_t check = w0;
	for (size_t j = 1; j <= k; ++j) {
		uint32_t w = 0;
		const size_t base = b0 + 32 * (j - 1);
		for (size_t b = 0; b < 32; ++b) {
			w |= uint32_t(bits[base + b]) << b;
		}
		check ^= w;
		WRITE_BE_UINT32(&out[streamSize - 12 - 4 * j], w);
	}
	WRITE_BE_UINT32(&out[streamSize - 12], w0);
	WRITE_BE_UINT32(&out[streamSize - 8], check);
	WRITE_BE_UINT32(&out[streamSize - 4], uint32_t(n));
	return true;
}

static bool packImpl(const std::vector<uint8_t> &in, std::vector<uint8_t> &out, std::string &err) {
	const size_t n = in.size();
	if (n == 0) {
		err = "empty data cannot be packed";
		return false;
	}
	if (n > MAX_PACK_INPUT) {
		err = "data of " + std::to_string(n) + " bytes is larger than 65535";
		return false;
	}
	std::vector<uint8_t> r(in.rbegin(), in.rend());
	std::vector<Step> choice;
	const uint32_t totalBits = chooseSteps(r, choice);
	if (totalBits == INF) {
		err = "the data cannot be restored in place (it does not shrink enough towards its start)";
		return false;
	}
	BitWriter bw;
	bw.bits.reserve(totalBits);
	writeSteps(r, choice, bw);
	if (bw.bits.size() != totalBits) {
		err = "internal error: stream length differs from the parse";
		return false;
	}
	return layOutStream(bw.bits, n, out, err);
}

bool packData(const std::vector<uint8_t> &in, std::vector<uint8_t> &out, std::string &err) {
	std::vector<uint8_t> tmp;
	if (!packImpl(in, tmp, err)) {
		return false;
	}
	out.swap(tmp);
	return true;
}

bool unpackData(const std::vector<uint8_t> &in, std::vector<uint8_t> &out, std::string &err) {
	if (in.size() < 12) {
		err = "a packed stream holds at least 12 bytes, this one " + std::to_string(in.size());
		return false;
	}
	if (in.size() > MAX_PACK_INPUT) {
		err = "a packed stream holds at most 65535 bytes, this one " + std::to_string(in.size());
		return false;
	}
	const uint32_t unpacked = READ_BE_UINT32(&in[in.size() - 4]);
	if (unpacked > MAX_PACK_INPUT) {
		err = "the stream gives an unpacked size of " + std::to_string(unpacked) + " bytes, more than 65535";
		return false;
	}
	// The same in-place decoding as the engine: the stream at the start of a
	// buffer that holds the larger of the two.
	std::vector<uint8_t> buf(std::max<size_t>(in.size(), unpacked));
	std::memcpy(buf.data(), in.data(), in.size());
	Bank bank(0);
	if (!bank.unpackStream(buf.data(), uint32_t(in.size()), unpacked, uint32_t(buf.size()))) {
		err = bank._failure ? bank._failure : "malformed stream";
		return false;
	}
	buf.resize(unpacked);
	out.swap(buf);
	return true;
}

} // namespace orvkit

// SPDX-License-Identifier: MIT
#include "mixer.h"

#include "cpu_os.h"
#include "mixer_neon.h"
#include "systemstub.h"
#include "util.h"

#include <string.h>

// x86-64 CPUs all have SSE2; elsewhere the portable loop is the only one.
#if defined(__SSE2__)
#include <emmintrin.h>
#include <tmmintrin.h>
#define ORV_MIX_SSE2 1
#else
#define ORV_MIX_SSE2 0
#endif
// 32-bit ARM from v6 on has two 16-bit lanes in a register (ACLE's SIMD32).
#if defined(__ARM_FEATURE_SIMD32) && !defined(__ARM_BIG_ENDIAN)
#include <arm_acle.h>
#define ORV_MIX_SIMD32 1
#else
#define ORV_MIX_SIMD32 0
#endif

void makeSampleChunk(MixerChunk *mc, const uint8 *res, uint32 resSize) {
	memset(mc, 0, sizeof(*mc));
	if (!res || resSize < Mixer::SAMPLE_HEADER_SIZE) {
		return;
	}
	uint16 len = (uint16)(READ_BE_UINT16(res) * 2);
	uint16 loopLen = (uint16)(READ_BE_UINT16(res + 2) * 2);
	// Word counts that run past the resource are cut to the samples it holds:
	// the once-played part first, then the loop.
	const uint32 avail = resSize - Mixer::SAMPLE_HEADER_SIZE;
	if (len > avail) {
		len = (uint16)avail;
	}
	if (loopLen > avail - len) {
		loopLen = (uint16)(avail - len);
	}
	mc->data = res + Mixer::SAMPLE_HEADER_SIZE;
	mc->len = len;
	mc->loopLen = loopLen;
	mc->loopPos = loopLen ? len : 0;
}

Mixer::Mixer(SystemStub *stub) : _mutex(0), _system(stub), _mixPath(bestMixPath()) {
	memset(_channels, 0, sizeof(_channels));
	memset(_scaled, 0, sizeof(_scaled));
	for (int i = 0; i < NUM_CHANNELS; ++i) {
		_scaledVolume[i] = -1;
	}
}

void Mixer::init() {
	memset(_channels, 0, sizeof(_channels));
	_mutex = _system->createMutex();
	_system->startAudio(Mixer::mixCallback, this);
}

void Mixer::free() {
	stopAll();
	_system->stopAudio();
	_system->destroyMutex(_mutex);
	_mutex = 0;
}

void Mixer::playChannel(uint8 channel, const MixerChunk *mc, uint16 freq, uint8 volume) {
	debug(DEBUG_SOUND, "Mixer::playChannel(%d, %d, %d)", channel, freq, volume);
	ORV_ASSERT(channel < NUM_CHANNELS);
	// A platform that reports no output rate gets a still channel rather than
	// a division by zero.
	const uint32 rate = _system->getAudioRate();
	uint32 inc = rate ? ((uint32)freq << 8) / rate : 0;
	if (inc > MAX_CHUNK_INC) {
		inc = MAX_CHUNK_INC;
	}
	MutexStack lock(_system, _mutex);
	MixerChannel *ch = &_channels[channel];
	ch->active = 1;
	ch->volume = volume;
	ch->chunk = *mc;
	ch->chunkPos = 0;
	ch->chunkInc = inc;
}

void Mixer::stopChannel(uint8 channel) {
	debug(DEBUG_SOUND, "Mixer::stopChannel(%d)", channel);
	ORV_ASSERT(channel < NUM_CHANNELS);
	MutexStack lock(_system, _mutex);
	_channels[channel].active = 0;
}

void Mixer::setChannelVolume(uint8 channel, uint8 volume) {
	debug(DEBUG_SOUND, "Mixer::setChannelVolume(%d, %d)", channel, volume);
	ORV_ASSERT(channel < NUM_CHANNELS);
	MutexStack lock(_system, _mutex);
	_channels[channel].volume = volume;
}

void Mixer::stopAll() {
	debug(DEBUG_SOUND, "Mixer::stopAll()");
	MutexStack lock(_system, _mutex);
	for (uint8 i = 0; i < NUM_CHANNELS; ++i) {
		_channels[i].active = 0;
	}
}

namespace {

// A sample added to the buffer, clamped to 8 bits, by looking the sum up:
// CLAMP.v[sum + CLAMP_BIAS]. A channel adds at most 127 * 255 / 64 in
// either direction to a buffer sample of -128..127, so the sum stays within
// +-CLAMP_BIAS.
enum { CLAMP_BIAS = 640 };
struct ClampTable {
	int8 v[2 * CLAMP_BIAS];
	constexpr ClampTable() : v() {
		for (int i = 0; i < 2 * CLAMP_BIAS; ++i) {
			const int sum = i - CLAMP_BIAS;
			v[i] = (int8)(sum < -128 ? -128 : (sum > 127 ? 127 : sum));
		}
	}
};
constexpr ClampTable CLAMP;

// One output sample of a channel added to what the buffer holds: the two
// samples around the position weighted by 255 - frac and frac, divided by
// 256 rounding down (the sum plus 0x8000 is never negative, so the shift
// is a plain one and gives the quotient plus 128), scaled by the volume
// through the channel's table and clamped.
inline int8 mixSample(int8 acc, int a, int b, uint32 frac, const int16 *scaled) {
	const int x = (255 - (int)frac) * a + (int)frac * b;
	return CLAMP.v[(uint32)(acc + scaled[(uint32)(x + 0x8000) >> 8] + CLAMP_BIAS)];
}

#if ORV_MIX_SIMD32
// The weights of a fraction for a sample pair in two 16-bit lanes: 255 - frac
// in the low one, frac in the high one.
struct PairWeights {
	uint32 w[256];
	constexpr PairWeights() : w() {
		for (uint32 f = 0; f < 256; ++f) {
			w[f] = (255 - f) | f << 16;
		}
	}
};
constexpr PairWeights WEIGHTS;

// The run's samples one at a time with two lanes: a 16-bit load takes the
// sample and the next (the first in the low byte), the bytes are spread and
// sign extended into two lanes, one dual multiply-add interpolates them, and
// the add to the buffer saturates to 8 bits in one instruction. The product
// rounds down by an arithmetic shift, as the volume table expects.
// byValue is the volume table from its middle, indexed by the rounded-down
// value itself. Kept out of line, so that both tables stay plain pointers
// the loads index by a shifted register.
__attribute__((noinline)) void mixSamplesSimd32(int8 *out, int8 *end, const int8 *data, uint32 lo, uint32 inc,
                                                const int16 *byValue, const uint32 *weights) {
	for (; out != end; ++out) {
		uint16 h;
		memcpy(&h, data + (lo >> 8), 2);
		const int32 x = __smuad(__sxtb16((uint32)h | (uint32)h << 8), weights[lo & 0xFF]);
		*out = (int8)__ssat(*out + byValue[x >> 8], 8);
		lo += inc;
	}
}

uint32 mixRunSimd32(int8 *out, uint32 n, const int8 *data, uint32 lo, uint32 inc, const int16 *scaled) {
	mixSamplesSimd32(out, out + n, data, lo, inc, scaled + 128, WEIGHTS.w);
	return n;
}
#endif

#if ORV_MIX_SSE2
// The run's samples eight at a time, as many whole groups of eight as it
// holds; returns how many it mixed. The sample pairs are gathered one by one
// (a 16-bit load takes a sample and the next, the first in the low byte on
// this little-endian CPU) and the fractions computed, then the arithmetic runs on
// eight 16-bit lanes: no product or sum leaves 16 bits (at most 128 * 255
// in size), the arithmetic shift rounds down, the division by 64 rounds
// towards zero as C's does, and the signed pack clamps to 8 bits.
uint32 mixRunSse2(int8 *out, uint32 n, const int8 *data, uint32 lo, uint32 inc, int volume) {
	const __m128i c255 = _mm_set1_epi16(255);
	const __m128i c63 = _mm_set1_epi16(63);
	const __m128i vol = _mm_set1_epi16((int16)volume);
	const __m128i lowByte = _mm_set1_epi16(0xFF);
	// The fractions of eight positions in a row: the low bytes of
	// lo + i * inc, worked out in 16 bits, which keep every low byte exact.
	const __m128i steps = _mm_mullo_epi16(_mm_set1_epi16((int16)inc), _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7));
	alignas(16) int16 pairs[8];
	uint32 k = 0;
	for (; k + 8 <= n; k += 8) {
		const __m128i f = _mm_and_si128(_mm_add_epi16(_mm_set1_epi16((int16)lo), steps), lowByte);
#pragma GCC unroll 8
		for (int i = 0; i < 8; ++i) {
			uint16 w;
			memcpy(&w, data + (lo >> 8), 2);
			pairs[i] = (int16)w;
			lo += inc;
		}
		const __m128i w = _mm_load_si128((const __m128i *)pairs);
		const __m128i a = _mm_srai_epi16(_mm_slli_epi16(w, 8), 8);
		const __m128i b = _mm_srai_epi16(w, 8);
		const __m128i x = _mm_add_epi16(_mm_mullo_epi16(a, _mm_sub_epi16(c255, f)), _mm_mullo_epi16(b, f));
		const __m128i t = _mm_mullo_epi16(_mm_srai_epi16(x, 8), vol);
		const __m128i v = _mm_srai_epi16(_mm_add_epi16(t, _mm_and_si128(_mm_srai_epi16(t, 15), c63)), 6);
		const __m128i accBytes = _mm_loadl_epi64((const __m128i *)(out + k));
		const __m128i acc = _mm_srai_epi16(_mm_unpacklo_epi8(accBytes, accBytes), 8);
		const __m128i sum = _mm_add_epi16(acc, v);
		_mm_storel_epi64((__m128i *)(out + k), _mm_packs_epi16(sum, sum));
	}
	return k;
}

// The same eight at a time with SSSE3's byte shuffle, for increments of up
// to two source samples per output sample: the sixteen source bytes that
// eight positions in a row can reach are loaded at once (copied first when
// they would run past the last index, so that nothing beyond it is read).
// Each position is a 16-bit lane, the index within the loaded bytes above
// its fraction; one shuffle turns it into the pair of byte numbers to take,
// another places that sample pair in its lane, the first in the low byte.
// The pair times the weights 255 - frac (low byte) and frac (high byte) is one
// multiply-add of unsigned by signed bytes, which cannot saturate here (at
// most 255 * 128 in size). The division by 64 towards zero is the quotient of
// the magnitude given the product's sign. `last` is the index of the last
// sample that may be read.
enum { SSSE3_MAX_INC = 512, SSSE3_MAX_INC16 = 238 };

struct Ssse3Mix {
	__m128i highBytes, lowBytes, nextByte, notLow, vol;

	__attribute__((target("ssse3"))) explicit Ssse3Mix(int volume)
	    : highBytes(_mm_setr_epi8(1, 1, 3, 3, 5, 5, 7, 7, 9, 9, 11, 11, 13, 13, 15, 15)),
	      lowBytes(_mm_setr_epi8(0, 0, 2, 2, 4, 4, 6, 6, 8, 8, 10, 10, 12, 12, 14, 14)),
	      nextByte(_mm_set1_epi16(0x0100)), notLow(_mm_set1_epi16(0x00FF)), vol(_mm_set1_epi16((int16)volume)) {}

	// Eight samples of the channel, at positions p within src, in 16 bits.
	__attribute__((target("ssse3"))) __m128i samples(__m128i src, __m128i p) const {
		const __m128i pairs = _mm_shuffle_epi8(src, _mm_add_epi8(_mm_shuffle_epi8(p, highBytes), nextByte));
		const __m128i weights = _mm_xor_si128(_mm_shuffle_epi8(p, lowBytes), notLow);
		const __m128i x = _mm_maddubs_epi16(weights, pairs);
		const __m128i t = _mm_mullo_epi16(_mm_srai_epi16(x, 8), vol);
		return _mm_sign_epi16(_mm_srli_epi16(_mm_abs_epi16(t), 6), t);
	}
};

// The sixteen bytes from data + base, none read past the last index.
__attribute__((target("ssse3"))) inline __m128i loadSource(const int8 *data, uint32 base, uint32 last, int8 *tail) {
	if (base + 16 <= last + 1) {
		return _mm_loadu_si128((const __m128i *)(data + base));
	}
	memset(tail, 0, 16);
	memcpy(tail, data + base, last + 1 - base);
	return _mm_load_si128((const __m128i *)tail);
}

// Bytes as 16-bit lanes, sign extended.
__attribute__((target("ssse3"))) inline __m128i widenLow(__m128i b) {
	return _mm_srai_epi16(_mm_unpacklo_epi8(b, b), 8);
}
__attribute__((target("ssse3"))) inline __m128i widenHigh(__m128i b) {
	return _mm_srai_epi16(_mm_unpackhi_epi8(b, b), 8);
}

__attribute__((target("ssse3"))) uint32 mixRunSsse3(int8 *out, uint32 n, const int8 *data, uint32 lo, uint32 inc,
                                                    int volume, uint32 last) {
	if (inc > SSSE3_MAX_INC) {
		return 0;
	}
	const Ssse3Mix mix(volume);
	const __m128i steps = _mm_mullo_epi16(_mm_set1_epi16((int16)inc), _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7));
	const __m128i steps8 = _mm_set1_epi16((int16)(8 * inc));
	alignas(16) int8 tail[16];
	uint32 k = 0;
	// Sixteen at a time from one load while sixteen positions stay within
	// its bytes, then eight.
	if (inc <= SSSE3_MAX_INC16) {
		for (; k + 16 <= n; k += 16) {
			const __m128i src = loadSource(data, lo >> 8, last, tail);
			const __m128i p0 = _mm_add_epi16(_mm_set1_epi16((int16)(lo & 0xFF)), steps);
			const __m128i p1 = _mm_add_epi16(p0, steps8);
			const __m128i acc = _mm_loadu_si128((const __m128i *)(out + k));
			const __m128i sum0 = _mm_add_epi16(widenLow(acc), mix.samples(src, p0));
			const __m128i sum1 = _mm_add_epi16(widenHigh(acc), mix.samples(src, p1));
			_mm_storeu_si128((__m128i *)(out + k), _mm_packs_epi16(sum0, sum1));
			lo += 16 * inc;
		}
	}
	for (; k + 8 <= n; k += 8) {
		const __m128i src = loadSource(data, lo >> 8, last, tail);
		const __m128i p = _mm_add_epi16(_mm_set1_epi16((int16)(lo & 0xFF)), steps);
		const __m128i acc = _mm_loadl_epi64((const __m128i *)(out + k));
		const __m128i sum = _mm_add_epi16(widenLow(acc), mix.samples(src, p));
		_mm_storel_epi64((__m128i *)(out + k), _mm_packs_epi16(sum, sum));
		lo += 8 * inc;
	}
	return k;
}

bool haveSsse3() {
	return __builtin_cpu_supports("ssse3");
}
#endif

// The mixer's steps, inlined into Mixer::mix so that the split into steps
// costs nothing per sample.
#define ORV_MIX_INLINE inline __attribute__((always_inline))

// The index of the last sample a channel may read, in `last`. A loop that
// would end beyond the 16-bit index range ends at its top. False, with the
// channel stopped, when it has nothing to play: a non-looping chunk of no
// samples, or no data.
ORV_MIX_INLINE bool lastIndex(MixerChannel *ch, uint8 i, uint32 &last) {
	if (ch->chunk.loopLen != 0) {
		last = ch->chunk.loopPos + ch->chunk.loopLen - 1;
		if (last > 0xFFFF) {
			last = 0xFFFF;
		}
	} else if (ch->chunk.len == 0) {
		debug(DEBUG_SOUND, "Stopping sample on channel %d", i);
		ch->active = 0;
		return false;
	} else {
		last = ch->chunk.len - 1;
	}
	if (!ch->chunk.data) {
		ch->active = 0;
		return false;
	}
	return true;
}

// The volume applied to every value an interpolated sample can take (index
// value + 128), made again only when the volume changes.
ORV_MIX_INLINE void scaleForVolume(int16 *scaled, int16 &scaledVolume, uint8 volume) {
	if (scaledVolume != volume) {
		for (int v = 0; v < 256; ++v) {
			scaled[v] = (int16)((v - 128) * volume / 64);
		}
		scaledVolume = volume;
	}
}

// n samples of a run whose index lies before the last, added to out; the
// position's low 24 bits after them.
ORV_MIX_INLINE uint32 mixRun(int8 *out, uint32 n, const int8 *data, uint32 lo, uint32 inc, uint8 volume, uint32 last,
                             const int16 *scaled, Mixer::MixPath path) {
	uint32 k = 0;
	if (volume == 0) {
		// A silent channel adds 0 to every sample: only its position moves.
		return lo + n * inc;
	}
#if ORV_MIX_SSE2
	if (path == Mixer::MIX_SSSE3) {
		k = mixRunSsse3(out, n, data, lo, inc, volume, last);
	}
	if (path != Mixer::MIX_PORTABLE && k == 0) {
		k = mixRunSse2(out, n, data, lo, inc, volume);
	}
	lo += k * inc;
#endif
#if ORV_MIX_NEON
	if (path == Mixer::MIX_NEON) {
		k = mixRunNeon(out, n, data, lo, inc, volume, last);
		lo += k * inc;
	}
#endif
#if ORV_MIX_SIMD32
	// The two-lane loop also takes what the NEON groups leave.
	if (path == Mixer::MIX_SIMD32 || path == Mixer::MIX_NEON) {
		const uint32 m = mixRunSimd32(out + k, n - k, data, lo, inc, scaled);
		lo += m * inc;
		k += m;
	}
#endif
	(void)path;
	(void)last;
	for (; k < n; ++k) {
		const int8 *d = data + (lo >> 8);
		out[k] = mixSample(out[k], d[0], d[1], lo & 0xFF, scaled);
		lo += inc;
	}
	return lo;
}

// A channel's samples added to the len of buf, up to its end or through its
// loop, and its position moved on.
ORV_MIX_INLINE void mixChannel(MixerChannel *ch, uint8 i, uint32 last, int8 *buf, int len, const int16 *scaled,
                               Mixer::MixPath path) {
	const int8 *data = (const int8 *)ch->chunk.data;
	const uint32 loopPos = ch->chunk.loopPos;
	const bool looping = ch->chunk.loopLen != 0;
	// A restored state may carry any increment; playChannel never sets
	// one above the cap.
	const uint32 inc = ch->chunkInc < (uint32)Mixer::MAX_CHUNK_INC ? ch->chunkInc : (uint32)Mixer::MAX_CHUNK_INC;
	uint32 pos = ch->chunkPos;
	int j = 0;
	while (j < len) {
		if (((pos >> 8) & 0xFFFF) >= last) {
			// At the last index a chunk ends, or plays its last sample
			// towards the loop's first and starts the loop over.
			if (!looping) {
				debug(DEBUG_SOUND, "Stopping sample on channel %d", i);
				ch->active = 0;
				pos += inc;
				break;
			}
			debug(DEBUG_SOUND, "Looping sample on channel %d", i);
			buf[j] = mixSample(buf[j], data[last], data[loopPos], pos & 0xFF, scaled);
			pos = loopPos << 8;
			++j;
			continue;
		}
		// A run of samples whose index lies before the last: as many as
		// it takes the position to reach the last index, or the rest of
		// the buffer. The index is bits 8-23; bits above it (a restored
		// state may have them) are kept aside and cannot be carried into,
		// as the run stops at an index of at most 0xFFFF.
		const uint32 high = pos & 0xFF000000u;
		uint32 lo = pos & 0x00FFFFFFu;
		uint32 n = (uint32)(len - j);
		if (inc != 0) {
			const uint32 steps = ((last << 8) - lo + inc - 1) / inc;
			if (steps < n) {
				n = steps;
			}
		}
		lo = mixRun(buf + j, n, data, lo, inc, ch->volume, last, scaled, path);
		j += (int)n;
		// An increment above one sample can step over the last index
		// without landing on it (near the top of the 16-bit range it
		// would even wrap round). The position then rests on the last
		// index, so the chunk ends or loops as if it had landed there and
		// nothing past the last index is read.
		if ((lo >> 8) > last) {
			pos = last << 8 | (lo & 0xFF);
		} else {
			pos = high | lo;
		}
	}
	ch->chunkPos = pos;
}

} // namespace

Mixer::MixPath Mixer::bestMixPath() {
#if ORV_MIX_NEON
	if (osCpuHasNeon()) {
		return MIX_NEON;
	}
#endif
#if ORV_MIX_SSE2
	return haveSsse3() ? MIX_SSSE3 : MIX_SSE2;
#elif ORV_MIX_SIMD32
	return MIX_SIMD32;
#else
	return MIX_PORTABLE;
#endif
}

bool Mixer::setMixPath(MixPath path) {
	bool ok = path == MIX_PORTABLE;
#if ORV_MIX_SSE2
	ok = ok || path == MIX_SSE2 || (path == MIX_SSSE3 && haveSsse3());
#endif
#if ORV_MIX_SIMD32
	ok = ok || path == MIX_SIMD32;
#endif
#if ORV_MIX_NEON
	ok = ok || (path == MIX_NEON && osCpuHasNeon());
#endif
	if (!ok) {
		return false;
	}
	_mixPath = path;
	return true;
}

void Mixer::mix(int8 *buf, int len) {
	if (len <= 0) {
		return;
	}
	MutexStack lock(_system, _mutex);
	memset(buf, 0, len);
	for (uint8 i = 0; i < NUM_CHANNELS; ++i) {
		MixerChannel *ch = &_channels[i];
		uint32 last;
		if (!ch->active || !lastIndex(ch, i, last)) {
			continue;
		}
		scaleForVolume(_scaled[i], _scaledVolume[i], ch->volume);
		mixChannel(ch, i, last, buf, len, _scaled[i], _mixPath);
	}
}

void Mixer::mixCallback(void *param, uint8 *buf, int len) {
	((Mixer *)param)->mix((int8 *)buf, len);
}

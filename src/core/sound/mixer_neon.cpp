// SPDX-License-Identifier: MIT
#include "mixer_neon.h"

#if ORV_MIX_NEON
#include <arm_neon.h>
#include <string.h>

namespace {

// The sixteen bytes from data + base as a two-register table, none read past
// the last index (copied first when they would run past it).
inline uint8x8x2_t loadSource(const int8_t *data, uint32_t base, uint32_t last, uint8_t *tail) {
	const uint8_t *p = (const uint8_t *)data + base;
	if (base + 16 > last + 1) {
		memset(tail, 0, 16);
		memcpy(tail, p, last + 1 - base);
		p = tail;
	}
	uint8x8x2_t t;
	t.val[0] = vld1_u8(p);
	t.val[1] = vld1_u8(p + 8);
	return t;
}

} // namespace

// Eight positions in a row are 16-bit lanes, the index within the loaded
// sixteen bytes above the fraction (at most 14 for an increment of up to two
// samples, so the next sample is the fifteenth at most). Two table look-ups
// take each position's sample and the next; the interpolation
// (255 - frac) a + frac b is worked as 255 a + frac (b - a), whose product
// may wrap in 16 bits while the sum, at most 128 * 255 in size, is exact.
// The arithmetic shift rounds down as the volume table expects, the division
// by 64 rounds towards zero as C's does (63 added to negative values first),
// and the saturating narrow clamps the sum with the buffer to 8 bits.
uint32_t mixRunNeon(int8_t *out, uint32_t n, const int8_t *data, uint32_t lo, uint32_t inc, int volume, uint32_t last) {
	if (inc > MIX_NEON_MAX_INC) {
		return 0;
	}
	static const uint16_t LANES[8] = {0, 1, 2, 3, 4, 5, 6, 7};
	const uint16x8_t steps = vmulq_n_u16(vld1q_u16(LANES), (uint16_t)inc);
	const uint16x8_t lowByte = vdupq_n_u16(0xFF);
	const int16x8_t vol = vdupq_n_s16((int16_t)volume);
	const uint8x8_t one = vdup_n_u8(1);
	uint8_t tail[16];
	uint32_t k = 0;
	for (; k + 8 <= n; k += 8) {
		const uint8x8x2_t src = loadSource(data, lo >> 8, last, tail);
		const uint16x8_t p = vaddq_u16(vdupq_n_u16((uint16_t)(lo & 0xFF)), steps);
		const uint8x8_t index = vshrn_n_u16(p, 8);
		const int8x8_t a = vreinterpret_s8_u8(vtbl2_u8(src, index));
		const int8x8_t b = vreinterpret_s8_u8(vtbl2_u8(src, vadd_u8(index, one)));
		const int16x8_t frac = vreinterpretq_s16_u16(vandq_u16(p, lowByte));
		const int16x8_t a255 = vsubw_s8(vshll_n_s8(a, 8), a);
		const int16x8_t x = vmlaq_s16(a255, vsubl_s8(b, a), frac);
		const int16x8_t t = vmulq_s16(vshrq_n_s16(x, 8), vol);
		const uint16x8_t negative = vreinterpretq_u16_s16(vshrq_n_s16(t, 15));
		const int16x8_t v = vshrq_n_s16(vreinterpretq_s16_u16(vsraq_n_u16(vreinterpretq_u16_s16(t), negative, 10)), 6);
		vst1_s8(out + k, vqmovn_s16(vaddw_s8(v, vld1_s8(out + k))));
		lo += 8 * inc;
	}
	return k;
}
#endif

// SPDX-License-Identifier: MIT
#include "pagepixels_neon.h"

#if ORV_PIXELS_NEON
#include <arm_neon.h>

// Each page byte holds the left pixel's index in its high nibble and the
// right one's in its low nibble. The two look-ups of each nibble in each
// table give the four bytes the byte becomes on the screen (left pixel's low
// and high byte, then the right one's), and the four-way interleaving store
// writes them in that order for eight bytes at once. The last eight bytes
// are converted as one group too, overlapping the one before: the same
// bytes give the same pixels.
uint32_t convertRow16Neon(uint8_t *dst, const uint8_t *src, uint32_t n, const uint8_t *lowBytes,
                          const uint8_t *highBytes) {
	if (n < 8) {
		return 0;
	}
	uint8x8x2_t low, high;
	low.val[0] = vld1_u8(lowBytes);
	low.val[1] = vld1_u8(lowBytes + 8);
	high.val[0] = vld1_u8(highBytes);
	high.val[1] = vld1_u8(highBytes + 8);
	const uint8x8_t nibble = vdup_n_u8(0x0F);
	for (uint32_t i = 0; i < n; i += 8) {
		if (i + 8 > n) {
			i = n - 8;
		}
		const uint8x8_t b = vld1_u8(src + i);
		const uint8x8_t left = vshr_n_u8(b, 4);
		const uint8x8_t right = vand_u8(b, nibble);
		uint8x8x4_t px;
		px.val[0] = vtbl2_u8(low, left);
		px.val[1] = vtbl2_u8(high, left);
		px.val[2] = vtbl2_u8(low, right);
		px.val[3] = vtbl2_u8(high, right);
		vst4_u8(dst + 4 * i, px);
	}
	return n;
}

// The differences of each block are gathered by or-ing their exclusive ors,
// and one test of the gathered lanes per block tells whether any differed.
namespace {

inline uint8x16_t difference(const uint8_t *a, const uint8_t *b) {
	return veorq_u8(vld1q_u8(a), vld1q_u8(b));
}

inline bool anyLane(uint8x16_t d) {
	const uint32x2_t half = vorr_u32(vget_low_u32(vreinterpretq_u32_u8(d)), vget_high_u32(vreinterpretq_u32_u8(d)));
	return (vget_lane_u32(half, 0) | vget_lane_u32(half, 1)) != 0;
}

} // namespace

bool sameBytesNeon(const uint8_t *a, const uint8_t *b, uint32_t n) {
	uint32_t i = 0;
	// Sixty-four bytes a side in one four-register load (its spreading of
	// the bytes over the lanes is the same on both sides).
	for (; i + 64 <= n; i += 64) {
		const uint8x16x4_t x = vld4q_u8(a + i), y = vld4q_u8(b + i);
		const uint8x16_t d01 = vorrq_u8(veorq_u8(x.val[0], y.val[0]), veorq_u8(x.val[1], y.val[1]));
		const uint8x16_t d23 = vorrq_u8(veorq_u8(x.val[2], y.val[2]), veorq_u8(x.val[3], y.val[3]));
		if (anyLane(vorrq_u8(d01, d23))) {
			return false;
		}
	}
	for (; i + 16 <= n; i += 16) {
		if (anyLane(difference(a + i, b + i))) {
			return false;
		}
	}
	for (; i < n; ++i) {
		if (a[i] != b[i]) {
			return false;
		}
	}
	return true;
}

uint32_t firstDifferenceNeon(const uint8_t *a, const uint8_t *b, uint32_t pos, uint32_t limit) {
	// Sixty-four bytes a step while they are the same; the block that
	// differs is then found sixteen bytes a step, its first differing byte
	// from the lowest nonzero byte of the exclusive or.
	for (; pos + 64 <= limit; pos += 64) {
		const uint8x16x4_t x = vld4q_u8(a + pos), y = vld4q_u8(b + pos);
		const uint8x16_t d01 = vorrq_u8(veorq_u8(x.val[0], y.val[0]), veorq_u8(x.val[1], y.val[1]));
		const uint8x16_t d23 = vorrq_u8(veorq_u8(x.val[2], y.val[2]), veorq_u8(x.val[3], y.val[3]));
		if (anyLane(vorrq_u8(d01, d23))) {
			break;
		}
	}
	for (; pos + 16 <= limit; pos += 16) {
		const uint64x2_t d = vreinterpretq_u64_u8(difference(a + pos, b + pos));
		const uint64_t low = vgetq_lane_u64(d, 0), high = vgetq_lane_u64(d, 1);
		if (low != 0) {
			return pos + ((uint32_t)__builtin_ctzll(low) >> 3);
		}
		if (high != 0) {
			return pos + 8 + ((uint32_t)__builtin_ctzll(high) >> 3);
		}
	}
	while (pos < limit && a[pos] == b[pos]) {
		++pos;
	}
	return pos;
}
#endif

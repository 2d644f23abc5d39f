// SPDX-License-Identifier: MIT
// Fixed-width integer types and big-endian access helpers shared by every unit.
#ifndef ORV_INTERN_H
#define ORV_INTERN_H

#include <stdint.h>
#include <stddef.h>

typedef uint8_t uint8;
typedef int8_t int8;
typedef uint16_t uint16;
typedef int16_t int16;
typedef uint32_t uint32;
typedef int32_t int32;

// Game data, bytecode and state files are big-endian whatever the host is, so
// multi-byte values are always assembled byte by byte, never by casting memory.
inline uint16 READ_BE_UINT16(const void *ptr) {
	const uint8 *b = (const uint8 *)ptr;
	return (uint16)((b[0] << 8) | b[1]);
}

inline uint32 READ_BE_UINT32(const void *ptr) {
	const uint8 *b = (const uint8 *)ptr;
	return ((uint32)b[0] << 24) | ((uint32)b[1] << 16) | ((uint32)b[2] << 8) | b[3];
}

inline void WRITE_BE_UINT16(void *ptr, uint16 v) {
	uint8 *b = (uint8 *)ptr;
	b[0] = (uint8)(v >> 8);
	b[1] = (uint8)v;
}

inline void WRITE_BE_UINT32(void *ptr, uint32 v) {
	uint8 *b = (uint8 *)ptr;
	b[0] = (uint8)(v >> 24);
	b[1] = (uint8)(v >> 16);
	b[2] = (uint8)(v >> 8);
	b[3] = (uint8)v;
}

template <typename T> inline void SWAP(T &a, T &b) {
	T tmp = a;
	a = b;
	b = tmp;
}

#define ARRAYSIZE(a) (sizeof(a) / sizeof((a)[0]))

// A screen position; shape coordinates are signed and may lie off the page.
struct Point {
	int16 x, y;

	Point() : x(0), y(0) {}
	Point(int16 xx, int16 yy) : x(xx), y(yy) {}
};

#endif

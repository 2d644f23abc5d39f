// What every platform does with the palette the engine shows: turn its 6-bit
// components into 8 bits.
#ifndef ORV_PAGEPIXELS_H
#define ORV_PAGEPIXELS_H

#include "intern.h"

// The low bits repeated, so that 63 becomes 255.
inline uint8 paletteComponent8(uint8 c6) {
	return (uint8)(((c6 << 2) | (c6 & 3)) & 0xFF);
}

#endif

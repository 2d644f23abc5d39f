// SPDX-License-Identifier: MIT
// Feeds arbitrary bytes to the shape decoder as a shape segment: the first
// bytes choose the offset, zoom, colour and position, the rest is the segment.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "fuzz_engine.h"
#include "headlessstub.h"
#include "resource.h"
#include "util.h"
#include "video.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 10) {
		return 0;
	}
	static HeadlessStub stub;
	static Resource res(0, "/nonexistent");
	static Video vid(&res, &stub);
	static bool ready = false;
	if (!ready) {
		fuzzengine::quiet();
		vid.init();
		ready = true;
	}
	// Mostly offsets inside the segment, so that decoding gets going; the
	// top bit lets some fall outside.
	const uint16 rawOffset = READ_BE_UINT16(data);
	const uint16 zoom = READ_BE_UINT16(data + 2);
	const uint8 colour = data[4];
	const Point pos((int16)READ_BE_UINT16(data + 5), (int16)READ_BE_UINT16(data + 7));
	// An exactly sized copy, so that a read past the segment is caught.
	std::vector<uint8> seg(data + 9, data + size);
	const uint16 offset = (rawOffset & 0x8000) ? rawOffset : (uint16)((rawOffset % seg.size()) & ~1u);
	vid.changePagePtr1(data[4] & 3);
	vid.setShapeSource(seg.data(), offset, (uint32)seg.size());
	vid.drawShape(colour, zoom, pos);
	return 0;
}

// SPDX-License-Identifier: MIT
// Parses arbitrary bytes as a game directory's text table (texts.txt). An
// accepted table ends with its end row and keeps every text within the limits
// the text instruction relies on.
#include "texts.h"

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > TextStore::MAX_FILE_SIZE) {
		return 0;
	}
	static TextStore store;
	// An exactly sized copy, so that a read past the end is caught.
	std::vector<char> bytes(data, data + size);
	char err[128];
	if (!store.parse(bytes.data(), (uint32)size, err, sizeof(err))) {
		if (store._numRows != 0 || memchr(err, 0, sizeof(err)) == nullptr) {
			__builtin_trap();
		}
		return 0;
	}
	if (store._numRows > TextStore::MAX_ROWS || store._rows[store._numRows].id != TEXT_END_ID) {
		__builtin_trap();
	}
	for (uint32 i = 0; i < store._numRows; ++i) {
		const char *s = store._rows[i].str;
		if (!isValidText(s, (uint32)strlen(s))) {
			__builtin_trap();
		}
	}
	return 0;
}

// SPDX-License-Identifier: MIT
// The text table that the script's text instruction draws from.
#ifndef ORV_TEXTS_H
#define ORV_TEXTS_H

#include "intern.h"

struct TextEntry {
	uint16 id;
	const char *str;
};

enum {
	TEXT_END_ID = 0xFFFF,
	// Limits every text of a table keeps, built in or loaded.
	TEXT_MAX_LENGTH = 174,
	TEXT_MAX_LINE_FEEDS = 14,
	TEXT_MAX_LINE_LENGTH = 40
};

// The built-in table: 140 rows in a fixed id order, then the row with id
// TEXT_END_ID and an empty text.
extern const TextEntry textTable[];
extern const int textTableRows;

// Whether a text keeps the limits above: 1..TEXT_MAX_LENGTH characters of
// 0x20..0x7E and line feeds, at most TEXT_MAX_LINE_FEEDS line feeds, no line
// longer than TEXT_MAX_LINE_LENGTH. `len` is the number of characters.
bool isValidText(const char *s, uint32 len);

// A text table read from a game directory, held in fixed storage.
struct TextStore {
	enum { MAX_ROWS = 512, MAX_CHARS = 48 * 1024, MAX_FILE_SIZE = 128 * 1024 };

	TextEntry _rows[MAX_ROWS + 1];
	char _chars[MAX_CHARS];
	uint32 _numRows;

	TextStore() : _numRows(0) {}

	// Parses a text-table file's bytes. On success the rows are ready in
	// `_rows` (ended by the TEXT_END_ID row) and true is returned; otherwise
	// `err` holds a short reason naming the line, and the store is empty.
	bool parse(const char *data, uint32 size, char *err, uint32 errSize);
	// One row of parse's: false with `err` set when the line is not one.
	bool parseRow(const char *q, const char *lineEnd, uint32 lineNo, uint32 &used, char *err, uint32 errSize);
};

#endif

// SPDX-License-Identifier: MIT
#include "texts.h"
#include "numbers.h"

#include <stdio.h>
#include <string.h>

// The built-in texts, looked up by id from the top; for an id listed twice
// the first row is the one found. '}' draws the C-in-a-circle glyph.
// clang-format off
const TextEntry textTable[] = {
	{ 0x001, "EMBER AND THE HOLLOW HILL" },
	{ 0x002, "PRESS RETURN" },
	{ 0x003, "A small game for the Orv interpreter" },
	{ 0x004, "pictures, music, code: the Orv team" },
	{ 0x005, "DOWN: enter a code" },
	{ 0x006, "QUIT" },
	{ 0x007, "PAUSED" },
	{ 0x008, "GAME OVER" },
	{ 0x00A, "Walk right. RETURN raises the lamp." },
	{ 0x00B, "The hall of the four lamps" },
	{ 0x00C, "Two lamps fall asleep..." },
	{ 0x00D, "...and wake up again." },
	{ 0x00E, "Two lamps go out for good." },
	{ 0x00F, "The door is locked." },
	{ 0x010, "The tally machine counts to ten." },
	{ 0x011, "     =     !=    >     >=    <     <=" },
	{ 0x012, "Old pictures of the valley." },
	{ 0x013, "The pictures change as you look." },
	{ 0x014, "The music box plays for Ember." },
	{ 0x015, "Faster, faster!" },
	{ 0x016, "It stops, but the hum goes on." },
	{ 0x017, "Silence." },
	{ 0x018, "...and it plays once more." },
	{ 0x019, "Up the cleft, to the top." },
	{ 0x01A, "THE END" },
	{ 0x01B, "The hill is lit; the valley can see." },
	{ 0x01C, "Thank you for playing." },
	{ 0x021, "You found a key." },
	{ 0x022, "You found a lamp." },
	{ 0x023, "The lamp is out of oil." },
	{ 0x024, "Nothing happens." },
	{ 0x025, "It is too dark to see." },
	{ 0x026, "You cannot carry more." },
	{ 0x027, "The lever will not move." },
	{ 0x028, "The lever moves with a groan." },
	{ 0x029, "Something is behind you." },
	{ 0x02A, "You are safe here." },
	{ 0x02B, "Rest a while." },
	{ 0x02C, "The way is blocked." },
	{ 0x031, "ENTER A CODE" },
	{ 0x032, "CODE ACCEPTED" },
	{ 0x033, "WRONG CODE" },
	{ 0x034, "4 letters, BACKSPACE erases" },
	{ 0x035, "Press SPACE to enter a code." },
	{ 0x036, "RETURN: back to the title" },
	{ 0x037, "SPACE works in every scene" },
	{ 0x038, "but the title. Each code" },
	{ 0x039, "leads to one scene." },
	{ 0x03C, "LEFT and RIGHT walk." },
	{ 0x03D, "UP jumps, DOWN crouches." },
	{ 0x03E, "ACTION uses what is at hand." },
	{ 0x03F, "Hold ACTION to run." },
	{ 0x040, "S saves, L loads." },
	{ 0x041, "+ and - change the save slot." },
	{ 0x042, "T toggles fast mode." },
	{ 0x043, "P pauses the game." },
	{ 0x044, "C goes to the code screen." },
	{ 0x045, "Saved." },
	{ 0x046, "Loaded." },
	{ 0x047, "No saved game in this slot." },
	{ 0x048, "Slot" },
	{ 0x049, "Fast mode on" },
	{ 0x04A, "Fast mode off" },
	{ 0x04B, "Level complete" },
	{ 0x04C, "Well done!" },
	{ 0x12C, "Checkpoint code: MIST" },
	{ 0x12D, "Checkpoint code: HALL" },
	{ 0x12E, "Checkpoint code: SUMS" },
	{ 0x12F, "Checkpoint code: TINT" },
	{ 0x130, "Checkpoint code: SING" },
	{ 0x131, "Checkpoint code: HIGH" },
	{ 0x132, "Checkpoint code: HILL" },
	{ 0x133, "Ember lights the way: stand under the" },
	{ 0x134, "cave lamp and press RETURN. Mind drips!" },
	{ 0x135, "The lamp burns: the way out is open." },
	{ 0x136, "A drip struck Ember. Again!" },
	{ 0x137, "A hidden star! Ember keeps it." },
	{ 0x138, "Too dark to go on: light the lamp." },
	{ 0x139, "The lamps burn down fast. Go to each:" },
	{ 0x13A, "RETURN lights it. All four at once!" },
	{ 0x13B, "The dark came in. Again!" },
	{ 0x13C, "All four burn: the hall door opens." },
	{ 0x13D, "The lock: UP and DOWN set it, RETURN" },
	{ 0x13E, "tries it. The lights compare it with" },
	{ 0x13F, "Sparks! Wrong number. Again!" },
	{ 0x140, "Click. The lock opens." },
	{ 0x141, "the secret number:" },
	{ 0x142, "Ember's lamp wakes the old pictures:" },
	{ 0x143, "RETURN as the valley shows; only then!" },
	{ 0x144, "The wrong picture! It fell. Again!" },
	{ 0x15E, "Chapter one\nThe valley" },
	{ 0x15F, "The valley glows: a door behind it." },
	{ 0x160, "Strike the box on its beats: RETURN" },
	{ 0x161, "as the note flashes. Four in a row." },
	{ 0x162, "Off the beat! The box jams. Again!" },
	{ 0x163, "The box sings and opens the way up." },
	{ 0x164, "Climb: UP and DOWN. LEFT and RIGHT" },
	{ 0x165, "change ropes. Mind the falling rocks!" },
	{ 0x166, "A rock! Ember falls. Again!" },
	{ 0x167, "Walk against the wind to the great lamp" },
	{ 0x168, "and hold RETURN by it until it burns." },
	{ 0x169, "The wind threw Ember off. Again!" },
	{ 0x16A, "Ember lit the great lamp!" },
	{ 0x16B, "The valley wakes, house by house." },
	{ 0x16C, "TIME" },
	{ 0x16D, "RETRIES" },
	{ 0x16E, "SECRET STAR: FOUND" },
	{ 0x16F, "SECRET STAR: NOT FOUND" },
	{ 0x170, "Take the right passage." },
	{ 0x171, "The path splits here." },
	{ 0x172, "Who goes there?" },
	{ 0x173, "Friend." },
	{ 0x174, "Then pass." },
	{ 0x181, "UP" },
	{ 0x182, "DOWN" },
	{ 0x183, "LEFT" },
	{ 0x184, "RIGHT" },
	{ 0x185, "ACTION" },
	{ 0x186, "BACK" },
	{ 0x187, "NEXT" },
	{ 0x188, "DONE" },
	{ 0x18B, "YES" },
	{ 0x18C, "NO" },
	{ 0x18D, "OK" },
	{ 0x18E, "CANCEL" },
	{ 0x258, "And so the valley\nslept again." },
	{ 0x259, "The lamps were lit\nonce more." },
	{ 0x25A, "Nobody remembers\nthe tower now." },
	{ 0x25B, "But the river\nremembers." },
	{ 0x25C, "It carries the story\nto the sea." },
	{ 0x25D, "THE END" },
	{ 0x263, "Press ACTION\nto play again" },
	{ 0x264, "Thank you\nfor playing" },
	{ 0x265, "Goodbye" },
	{ 0x190, "LOADING" },
	{ 0x191, "PLEASE WAIT" },
	{ 0x192, "READY" },
	{ 0x193, "INSERT DISK 2" },
	{ 0x194, "DISK ERROR" },
	{ 0x193, "DISK ERROR (second row, never found)" },
	{ TEXT_END_ID, "" }
};
// clang-format on

const int textTableRows = ARRAYSIZE(textTable) - 1;

// Checks a decoded text of len characters, so a line feed here is the real character and no
// terminating zero is needed or counted. Line feeds count towards the total length but not towards
// a line's length, and empty lines pass: a lone line feed is valid if the limits allow it.
bool isValidText(const char *s, uint32 len) {
	if (len < 1 || len > TEXT_MAX_LENGTH) {
		return false;
	}
	int lineFeeds = 0;
	uint32 lineLen = 0;
	for (uint32 i = 0; i < len; ++i) {
		// Compared as unsigned, so a byte such as 0xE9 is 233 and fails the 0x7E bound whether or
		// not plain char is signed.
		const uint8 c = (uint8)s[i];
		if (c == '\n') {
			if (++lineFeeds > TEXT_MAX_LINE_FEEDS) {
				return false;
			}
			// The line limit starts afresh after each feed: "UP\nDOWN" is measured as 2 and then
			// 4, never as 6.
			lineLen = 0;
		} else if (c < 0x20 || c > 0x7E) {
			return false;
		} else if (++lineLen > TEXT_MAX_LINE_LENGTH) {
			return false;
		}
	}
	return true;
}

static bool isBlank(char c) {
	return c == ' ' || c == '\t';
}

// One row of the table from the line q..lineEnd (neither empty nor a
// comment): its id, a blank and its text with the escapes read, stored after
// the `used` characters already taken.
bool TextStore::parseRow(const char *q, const char *lineEnd, uint32 lineNo, uint32 &used, char *err, uint32 errSize) {
	// The id is the first word (docs/numbers.md); TEXT_END_ID ends the table.
	const char *idEnd = q;
	// A line without a blank leaves idEnd at lineEnd, which the check after the number relies on.
	while (idEnd < lineEnd && !isBlank(*idEnd)) {
		++idEnd;
	}
	int64_t id = 0;
	// TEXT_END_ID itself is outside the range because a row with that id would look like the end
	// of the table. The same bound lets the id be narrowed to 16 bits below without loss.
	if (parseNumber(q, (size_t)(idEnd - q), 0, TEXT_END_ID - 1, id) != NUMBER_OK) {
		snprintf(err, errSize, "line %u: expected a text id 0..0xFFFE", lineNo);
		return false;
	}
	q = idEnd;
	// Catches "12" alone. "12" followed by one blank gets past this and fails later, as a text of
	// length 0.
	if (q == lineEnd) {
		snprintf(err, errSize, "line %u: expected a blank and a text after the id", lineNo);
		return false;
	}
	// Just one blank is the separator. Further spaces belong to the text, so a row can be
	// indented; a further tab would too, and is then refused as a character below 0x20.
	++q;
	// parse writes the end row after the last text, at index MAX_ROWS when the table is full, so
	// _rows needs one element more than MAX_ROWS.
	if (_numRows >= MAX_ROWS) {
		snprintf(err, errSize, "line %u: more than %d texts", lineNo, (int)MAX_ROWS);
		return false;
	}
	// The text is decoded straight into its final place. `used` moves on only once the row is
	// accepted, so a refused row claims no space.
	char *text = _chars + used;
	uint32 len = 0;
	for (; q < lineEnd; ++q) {
		char c = *q;
		// The line was split at its line feed, so the escape is the only way to get one into a
		// text. A backslash that ends the line has no partner and is an error.
		if (c == '\\') {
			if (q + 1 < lineEnd && q[1] == 'n') {
				c = '\n';
			} else if (q + 1 < lineEnd && q[1] == '\\') {
				c = '\\';
			} else {
				snprintf(err, errSize, "line %u: unknown escape, only \\n and \\\\ exist", lineNo);
				return false;
			}
			// Steps onto the escape's second character; the loop's own increment then passes it.
			++q;
		}
		// One byte stays free for the terminating zero.
		if (used + len + 1 >= MAX_CHARS) {
			snprintf(err, errSize, "line %u: the texts exceed %d characters", lineNo, (int)MAX_CHARS);
			return false;
		}
		text[len++] = c;
	}
	// The limits apply to the text after decoding: an escaped line feed takes two characters in
	// the file but counts as one here. An overlong text that fills the buffer first is reported by
	// the check inside the loop instead.
	if (!isValidText(text, len)) {
		snprintf(err, errSize,
		         "line %u: text breaks the limits (1..%d characters 0x20..0x7E, "
		         "at most %d line feeds, lines of at most %d)",
		         lineNo, (int)TEXT_MAX_LENGTH, (int)TEXT_MAX_LINE_FEEDS, (int)TEXT_MAX_LINE_LENGTH);
		return false;
	}
	text[len] = '\0';
	// The terminating zero is counted too: "UP" stored at offset 0 takes 3 characters, and the
	// next text starts at 3.
	used += len + 1;
	_rows[_numRows].id = (uint16)id;
	// Points into _chars, not into the caller's data, so it outlives that data but is overwritten
	// by the next parse.
	_rows[_numRows].str = text;
	++_numRows;
	return true;
}

// Replaces the whole table with the rows in data, which needs no terminating zero. On failure it
// returns false with the reason in err and the store holds no rows; the earlier texts are not
// kept. An id listed twice is not refused: both rows are stored, in file order.
bool TextStore::parse(const char *data, uint32 size, char *err, uint32 errSize) {
	_numRows = 0;
	uint32 used = 0;
	uint32 lineNo = 0;
	const char *p = data;
	const char *end = data + size;
	while (p < end) {
		// Comments and empty lines count as well, so that the number in a message matches the
		// file.
		++lineNo;
		const char *eol = (const char *)memchr(p, '\n', end - p);
		// The last line may lack a line feed; it then runs to the end of the data.
		if (!eol) {
			eol = end;
		}
		const char *next = eol < end ? eol + 1 : end;
		const char *lineEnd = eol;
		// Drops the carriage return of a CR LF ending. The first test keeps an empty line from
		// looking at the byte before its start.
		if (lineEnd > p && lineEnd[-1] == '\r') {
			--lineEnd;
		}
		const char *q = p;
		// Moved on before the skip below, which would otherwise meet the same line forever.
		p = next;
		// A # starts a comment only in the first column; later in a line it is ordinary text. A
		// line of blanks alone is not empty and goes to parseRow.
		if (q == lineEnd || *q == '#') {
			continue;
		}
		if (!parseRow(q, lineEnd, lineNo, used, err, errSize)) {
			// Rows accepted before the bad line are dropped too, so a table is never half loaded.
			_numRows = 0;
			return false;
		}
	}
	if (_numRows == 0) {
		snprintf(err, errSize, "holds no texts");
		return false;
	}
	// Closes the table the way textTable ends. This row is not counted in _numRows, just as
	// textTableRows leaves out its own.
	_rows[_numRows].id = TEXT_END_ID;
	_rows[_numRows].str = "";
	return true;
}

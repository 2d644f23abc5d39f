// SPDX-License-Identifier: MIT
#include "module_text.h"
#include "lineerror.h"
#include "numbers.h"

#include "intern.h"
#include "sfxplayer.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <sstream>

namespace orvkit {

namespace {

// The module layout is the player's.
enum {
	HEADER_SIZE = SfxPlayer::MODULE_HEADER_SIZE,
	PATTERN_SIZE = SfxPlayer::PATTERN_SIZE,
	// Derived from the player's sizes, so the text format follows its layout. The assertion below
	// stops the build if the result is no longer 64 rows of four, which the messages in this
	// parser spell out.
	CHANNELS = SfxPlayer::ROW_SIZE / SfxPlayer::CELL_SIZE,
	ROWS = PATTERN_SIZE / SfxPlayer::ROW_SIZE,
	MAX_ORDERS = SfxPlayer::ORDER_TABLE_SIZE,
	MAX_PATTERNS = 63, // 0xC0 + 63 * 1024 bytes is the most an entry can hold
	NUM_SLOTS = SfxPlayer::NUM_INSTRUMENTS,
	MIN_PERIOD = SfxPlayer::MIN_PERIOD,
	MAX_PERIOD = SfxPlayer::MAX_PERIOD,
	NOTE_MARK = SfxPlayer::CELL_MARK,
	NOTE_STOP = SfxPlayer::CELL_STOP
};
static_assert(ROWS == 64 && CHANNELS == 4, "a pattern is 64 rows of four cells");

// Periods of the twelve notes of each octave, C first.
const int OCTAVE1[12] = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453};
// C halves from table to table (1712, 856, 428, 214, 107), but odd values are not rounded one way:
// D goes from 381 to 190, G# from 269 to 135. The octaves are therefore listed and cannot be had
// by shifting one table.
const int OCTAVE0[12] = {1712, 1616, 1524, 1440, 1356, 1280, 1208, 1140, 1076, 1016, 960, 906};
const int OCTAVE2[12] = {428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226};
const int OCTAVE3[12] = {214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};
const int OCTAVE4[12] = {107, 101, 95, 90, 85, 80, 75, 71, 67, 63, 60, 56};

std::string lower(std::string s) {
	// The lambda takes an unsigned char because tolower is undefined for negative values other
	// than EOF, which a plain char could pass.
	std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return (char)std::tolower(c); });
	return s;
}

// Cuts a comment off a line. A comment starts with '#' at the start of the
// line or after a blank; a '#' inside a word is part of it, so sharp note
// names such as "C#2" stay whole.
void stripComment(std::string &line) {
	for (size_t i = 0; i < line.size(); ++i) {
		if (line[i] == '#' && (i == 0 || std::isspace((unsigned char)line[i - 1]))) {
			line.erase(i);
			return;
		}
	}
}

std::vector<std::string> words(const std::string &s) {
	std::istringstream in(s);
	std::vector<std::string> w;
	std::string t;
	while (in >> t) {
		w.push_back(t);
	}
	return w;
}

// The two words of a cell as they are stored. Both at zero is an empty cell, which is what a cell
// left out of the text becomes.
struct Cell {
	uint16_t note1 = 0, note2 = 0;
};

struct Pattern {
	// Cells lie row by row, so channel ch of a row is at row * CHANNELS + ch. The seen flags catch
	// a row given twice, and rows never given stay empty.
	std::array<Cell, ROWS * CHANNELS> cells;
	std::array<bool, ROWS> seen{};
};

struct Instrument {
	long resNum = 0, volume = 0;
	// Tells a slot set by the text from an unused one. Unused slots are written as zeros, and
	// check refuses them only when a cell uses them.
	bool defined = false;
};

} // namespace

// Returns the period of a note such as "C-2", or -1 if the name is not one. It takes exactly a
// letter in either case, '-' or '#', and an octave from 0 to 4.
int notePeriod(const std::string &name) {
	if (name.size() != 3 || (name[1] != '-' && name[1] != '#') || name[2] < '0' || name[2] > '4') {
		return -1;
	}
	int semitone;
	// Each letter maps to its distance in semitones from C, the column in the octave tables. E to
	// F and B to C are single steps.
	switch (std::toupper((unsigned char)name[0])) {
		case 'C':
			semitone = 0;
			break;
		case 'D':
			semitone = 2;
			break;
		case 'E':
			semitone = 4;
			break;
		case 'F':
			semitone = 5;
			break;
		case 'G':
			semitone = 7;
			break;
		case 'A':
			semitone = 9;
			break;
		case 'B':
			semitone = 11;
			break;
		default:
			return -1;
	}
	if (name[1] == '#') {
		// E# and B# are not notes of the table.
		if (semitone == 4 || semitone == 11) {
			return -1;
		}
		++semitone;
	}
	// The octave digit picks the table and the semitone the column: "C#2" gives column 1 of
	// OCTAVE2, 404.
	const int *tables[] = {OCTAVE0, OCTAVE1, OCTAVE2, OCTAVE3, OCTAVE4};
	return tables[name[2] - '0'][semitone];
}

namespace {

// Reads a module's text line by line into its parts (tempo, instruments,
// orders, patterns), then checks and writes them. Every failure names the
// line that caused it.
class ModuleParser {
  public:
	ModuleParser(const std::string &name, const std::map<std::string, long> &symbols, std::string &err)
	    : _name(name), _symbols(symbols), _err(err) {}

	bool parse(const std::string &text) {
		std::istringstream in(text);
		std::string line;
		while (std::getline(in, line)) {
			++_lineNo;
			stripComment(line);
			if (!parseLine(line)) {
				return false;
			}
		}
		return true;
	}

	// Runs after the whole text is read, so instruments and patterns may be defined below the
	// lines that use them.
	bool check() {
		for (const auto &u : _usedSlots) {
			if (!_slots[u.first - 1].defined) {
				// The line counter is set back to the place of use, because fail reports whatever
				// _lineNo holds.
				_lineNo = u.second;
				return fail("instrument " + std::to_string(u.first) + " is not defined");
			}
		}
		for (const auto &o : _orders) {
			if (!_patterns.count(o.pattern)) {
				_lineNo = o.line;
				return fail("pattern " + std::to_string(o.pattern) + " is in the order list but not defined");
			}
		}
		// What is missing altogether belongs to no line.
		_lineNo = 0;
		if (_tempo < 0) {
			return fail("no tempo (give 'tempo' or 'row_ms')");
		}
		if (_orders.empty()) {
			return fail("no order list");
		}
		return true;
	}

	void write(std::vector<uint8_t> &out) const {
		// Needs a successful check: a non-empty order list whose patterns all exist means the map
		// is not empty, so rbegin is valid. The highest number sets the size, and gaps stay zero:
		// patterns 0 and 5 alone still take six patterns, 192 + 6 * 1024 = 6336 bytes.
		const int numPatterns = _patterns.rbegin()->first + 1;
		out.assign(HEADER_SIZE + numPatterns * PATTERN_SIZE, 0);
		WRITE_BE_UINT16(&out[0], (uint16_t)_tempo);
		for (int i = 0; i < NUM_SLOTS; ++i) {
			// The four-byte instrument records follow the tempo word: slot 1 is at offset 2, slot
			// 2 at offset 6.
			uint8_t *r = &out[2 + i * 4];
			WRITE_BE_UINT16(r, (uint16_t)_slots[i].resNum);
			WRITE_BE_UINT16(r + 2, (uint16_t)_slots[i].volume);
		}
		out[SfxPlayer::MODULE_NUM_ORDERS] = (uint8_t)_orders.size();
		for (size_t i = 0; i < _orders.size(); ++i) {
			out[SfxPlayer::MODULE_ORDER_TABLE + i] = (uint8_t)_orders[i].pattern;
		}
		for (const auto &p : _patterns) {
			// Patterns are placed by number, not by their order in the text. Within one, cell i
			// starts at i * 4, so row 2, channel 1 is cell 9 at byte 36.
			uint8_t *base = &out[HEADER_SIZE + p.first * PATTERN_SIZE];
			for (size_t i = 0; i < p.second.cells.size(); ++i) {
				const Cell &c = p.second.cells[i];
				WRITE_BE_UINT16(base + i * 4, c.note1);
				WRITE_BE_UINT16(base + i * 4 + 2, c.note2);
			}
		}
	}

  private:
	struct Order {
		int pattern;
		int line; // where the order list names it
	};

	// These are references, so the name, the symbols and the error string must outlive the parser.
	const std::string &_name;
	const std::map<std::string, long> &_symbols;
	std::string &_err;
	int _lineNo = 0;
	// Negative means no tempo yet. parseTempo uses this to refuse a second one and check to notice
	// a missing one.
	long _tempo = -1;
	Instrument _slots[NUM_SLOTS];
	std::vector<Order> _orders;
	// The map matters in two ways: its order gives write the highest pattern number, and adding a
	// pattern does not move the others, so _current stays valid.
	std::map<int, Pattern> _patterns;
	// The pattern that row lines belong to, null until the first pattern statement.
	Pattern *_current = nullptr;
	// Instrument numbers used by cells, with the line of first use.
	std::map<int, int> _usedSlots;

	bool fail(const std::string &msg) {
		_err = lineError(_name, _lineNo, msg);
		return false;
	}

	bool parseLine(const std::string &line) {
		const std::vector<std::string> w = words(line);
		if (w.empty()) {
			return true;
		}
		const size_t colon = line.find(':');
		const std::string first = lower(w[0]);
		// A line is a row when it holds a colon and starts with a digit. Statements start with a
		// letter, so the two cannot be mixed up.
		if (colon != std::string::npos && std::isdigit((unsigned char)first[0])) {
			return parseRow(line, colon);
		}
		if (first == "tempo" || first == "row_ms") {
			return parseTempo(first, w);
		}
		if (first == "instrument") {
			return parseInstrument(w);
		}
		if (first == "order") {
			return parseOrder(w);
		}
		if (first == "pattern") {
			return parsePattern(w);
		}
		return fail("unknown statement '" + w[0] + "'");
	}

	// "ROW: CELL | CELL | CELL | CELL" inside a pattern.
	bool parseRow(const std::string &line, size_t colon) {
		long row;
		// Splitting into words allows blanks around the number, while "1 2:" gives two words and
		// is refused.
		const std::vector<std::string> rowWords = words(line.substr(0, colon));
		if (rowWords.size() != 1 || !parseNumberIn(rowWords[0], 0, ROWS - 1, row)) {
			return fail("row number '" + line.substr(0, colon) + "' is not 0..63");
		}
		if (!_current) {
			return fail("row outside a pattern (no 'pattern' statement above)");
		}
		if (_current->seen[row]) {
			return fail("row " + std::to_string(row) + " given twice");
		}
		_current->seen[row] = true;
		const std::string rest = line.substr(colon + 1);
		std::vector<std::string> cells;
		size_t start = 0;
		// Splits at each bar and keeps blank pieces, so "0: C-2 1 | | E-2 2" leaves channel 1
		// empty and puts E-2 in channel 2. A bar after the fourth cell makes a fifth piece and is
		// refused; channels not given stay empty.
		for (;;) {
			const size_t bar = rest.find('|', start);
			cells.push_back(rest.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
			if (bar == std::string::npos) {
				break;
			}
			start = bar + 1;
		}
		if (cells.size() > CHANNELS) {
			return fail("more than four cells in a row");
		}
		for (size_t ch = 0; ch < cells.size(); ++ch) {
			if (!parseCell(cells[ch], _current->cells[row * CHANNELS + ch])) {
				return false;
			}
		}
		return true;
	}

	// The cell's first word: a note, a period, a rest, a stop, a mark or two
	// raw words. Sets isNote for the forms that need an instrument; true
	// when the cell is complete with it (mark and raw take nothing more).
	bool parseCellHead(const std::vector<std::string> &w, Cell &cell, bool &isNote, bool &complete) {
		const std::string head = lower(w[0]);
		isNote = false;
		complete = false;
		if (head == "." || head == "---") {
			// A rest or a stop does not complete the cell: parseCell may still add an instrument
			// and an effect, but requires neither.
			cell.note1 = 0;
		} else if (head == "off") {
			cell.note1 = NOTE_STOP;
		} else if (head == "mark" || head == "raw") {
			const size_t need = head == "mark" ? 2 : 3;
			long a = 0, b = 0;
			if (w.size() != need || !parseNumberIn(w[1], 0, 0xFFFFFFFF, a) ||
			    (need == 3 && !parseNumberIn(w[2], 0, 0xFFFFFFFF, b))) {
				return fail(head == "mark" ? "expected 'mark VALUE'" : "expected 'raw WORD WORD'");
			}
			if (need == 2) {
				// The single value belongs in the second word, with the mark in the first: "mark
				// 5" stores NOTE_MARK and 5.
				b = a;
				a = NOTE_MARK;
			}
			// The parse above accepts more than 16 bits so that a value such as 0x10000 gets this
			// clearer message.
			if (a > 0xFFFF || b > 0xFFFF) {
				return fail("a cell word is 0..0xFFFF");
			}
			cell.note1 = (uint16_t)a;
			cell.note2 = (uint16_t)b;
			complete = true;
		} else if (head.size() > 1 && head[0] == 'p') {
			long period;
			// No note letter is P, so a leading p can only mean a period: "p428" stores 428, the
			// same as "C-2".
			if (!parseNumberIn(head.substr(1), MIN_PERIOD, MAX_PERIOD, period)) {
				return fail("period '" + w[0] + "' is not a number 0x37..0xFFF");
			}
			cell.note1 = (uint16_t)period;
			isNote = true;
		} else {
			const int period = notePeriod(w[0]);
			if (period < 0) {
				return fail("'" + w[0] + "' is not a note (C-0 .. B-4), a period (p428), '.', 'off', 'mark' or 'raw'");
			}
			cell.note1 = (uint16_t)period;
			isNote = true;
		}
		return true;
	}

	bool parseCell(const std::string &src, Cell &cell) {
		const std::vector<std::string> w = words(src);
		if (w.empty()) {
			return true;
		}
		bool isNote, complete;
		if (!parseCellHead(w, cell, isNote, complete)) {
			return false;
		}
		if (complete) {
			return true;
		}
		size_t next = 1;
		long slot = 0, effect = 0, arg = 0;
		// The second word is the instrument unless it looks like an effect, that is, a v with more
		// behind it. A lone "v" is therefore reported as a bad instrument.
		if (next < w.size() && !(w[next].size() > 1 && (w[next][0] == 'v' || w[next][0] == 'V'))) {
			if (!parseNumberIn(w[next], 1, NUM_SLOTS, slot)) {
				return fail("instrument '" + w[next] + "' is not 1..15");
			}
			++next;
		}
		if (next < w.size()) {
			const std::string e = lower(w[next]);
			if (e.size() < 3 || e[0] != 'v' || (e[1] != '+' && e[1] != '-') ||
			    !parseNumberIn(e.substr(2), 0, 255, arg)) {
				return fail("effect '" + w[next] + "' is not v+N or v-N with N 0..255");
			}
			effect = e[1] == '+' ? SfxPlayer::EFFECT_VOLUME_UP : SfxPlayer::EFFECT_VOLUME_DOWN;
			++next;
			// An effect without an instrument, as in ". v+10", is refused here; a note without one
			// is caught further down.
			if (slot == 0) {
				return fail("an effect needs an instrument");
			}
		}
		if (next < w.size()) {
			return fail("unexpected '" + w[next] + "' in cell");
		}
		if (isNote && slot == 0) {
			return fail("a note needs an instrument");
		}
		if (slot) {
			// emplace keeps an existing entry, so the line stored is that of the first use.
			_usedSlots.emplace((int)slot, _lineNo);
		}
		// The slot takes the top four bits, the effect the next four and its argument the low
		// byte. Slot 2 without an effect gives 0x2000, and the highest slot, 15, still fits with
		// 0xF000.
		cell.note2 = (uint16_t)(slot << 12 | effect << 8 | arg);
		return true;
	}

	bool parseTempo(const std::string &first, const std::vector<std::string> &w) {
		long v;
		// Both statements set the same field, so 'tempo' followed by 'row_ms' also counts as given
		// twice.
		if (_tempo >= 0) {
			return fail("the tempo is given twice");
		}
		if (w.size() != 2 || !parseNumberIn(w[1], 0, 0xFFFFFFFF, v)) {
			return fail("expected '" + first + " NUMBER'");
		}
		if (first == "tempo") {
			if (v < 1 || v > 0xFFFF) {
				return fail("tempo is 1..65535");
			}
			_tempo = v;
		} else {
			// 557 is the last value whose tempo fits 16 bits: it gives 65448, while 558 would give
			// 65565. Adding 59 before the division by 60 rounds up, so row_ms 1 becomes 118, as
			// 117 * 60 / 7050 would come out as 0.
			if (v < 1 || v > 557) {
				return fail("row_ms is 1..557");
			}
			// The smallest tempo t with t * 60 / 7050 = v.
			_tempo = (v * 7050 + 59) / 60;
		}
		return true;
	}

	bool parseInstrument(const std::vector<std::string> &w) {
		long slot, resNum, volume;
		if (w.size() != 4) {
			return fail("expected 'instrument N SAMPLE VOLUME'");
		}
		if (!parseNumberIn(w[1], 1, NUM_SLOTS, slot)) {
			return fail("instrument number '" + w[1] + "' is not 1..15");
		}
		if (_slots[slot - 1].defined) {
			return fail("instrument " + w[1] + " defined twice");
		}
		// A sample is given by number or by symbol. The number is tried first, and both kinds then
		// pass the same range check, which also refuses index 0.
		if (!parseNumberIn(w[2], 0, 0xFFFFFFFF, resNum)) {
			const auto it = _symbols.find(w[2]);
			if (it == _symbols.end()) {
				return fail("unknown sample '" + w[2] + "'");
			}
			resNum = it->second;
		}
		if (resNum < 1 || resNum > 0xFFFF) {
			return fail("sample '" + w[2] + "' is catalogue index " + std::to_string(resNum) + ", not 1..65535");
		}
		if (!parseNumberIn(w[3], 0, 255, volume)) {
			return fail("volume '" + w[3] + "' is not 0..255");
		}
		_slots[slot - 1].resNum = resNum;
		_slots[slot - 1].volume = volume;
		_slots[slot - 1].defined = true;
		return true;
	}

	bool parseOrder(const std::vector<std::string> &w) {
		if (w.size() < 2) {
			return fail("expected 'order PATTERN ...'");
		}
		// Each order statement adds to the list, so a long list may span several lines. Every item
		// keeps its own line for the message in check.
		for (size_t i = 1; i < w.size(); ++i) {
			long p;
			if (!parseNumberIn(w[i], 0, MAX_PATTERNS - 1, p)) {
				return fail("pattern number '" + w[i] + "' is not 0..62");
			}
			if (_orders.size() == MAX_ORDERS) {
				return fail("more than 128 orders");
			}
			_orders.push_back(Order{(int)p, _lineNo});
		}
		return true;
	}

	bool parsePattern(const std::vector<std::string> &w) {
		long p;
		if (w.size() != 2 || !parseNumberIn(w[1], 0, MAX_PATTERNS - 1, p)) {
			return fail("expected 'pattern N' with N 0..62");
		}
		if (_patterns.count((int)p)) {
			return fail("pattern " + w[1] + " defined twice");
		}
		// The lookup creates the pattern, so one without any rows counts as defined and is written
		// empty. It receives all rows up to the next pattern statement, even with other statements
		// in between.
		_current = &_patterns[(int)p];
		return true;
	}
};

} // namespace

bool compileModuleText(const std::string &text, const std::string &name, const std::map<std::string, long> &symbols,
                       std::vector<uint8_t> &out, std::string &err) {
	ModuleParser parser(name, symbols, err);
	// check runs only on text that parsed, and write only after both succeeded, so out is left
	// alone on failure.
	if (!parser.parse(text) || !parser.check()) {
		return false;
	}
	parser.write(out);
	return true;
}

} // namespace orvkit

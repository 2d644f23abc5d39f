// SPDX-License-Identifier: MIT
#include "inputscript.h"
#include "lineerror.h"
#include "numbers.h"
#include "systemstub.h"

#include <algorithm>
#include <stdio.h>

namespace {

// Reads one whitespace-separated word; returns false at the end of the line.
bool nextWord(const std::string &line, size_t &pos, std::string &word) {
	// A carriage return counts as space, so lines ending in CR LF read like those ending in LF. At
	// the end of the line `word` keeps what it held.
	while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t' || line[pos] == '\r')) {
		++pos;
	}
	if (pos >= line.size()) {
		return false;
	}
	size_t start = pos;
	while (pos < line.size() && line[pos] != ' ' && line[pos] != '\t' && line[pos] != '\r') {
		++pos;
	}
	word.assign(line, start, pos - start);
	return true;
}

struct NamedValue {
	const char *name;
	int value;
};

// The order must be that of InputScript::Key: format uses an event's key as the index into this
// table, while parseLine searches it by name.
const NamedValue kKeys[] = {
    {"left", InputScript::KEY_LEFT}, {"right", InputScript::KEY_RIGHT},   {"up", InputScript::KEY_UP},
    {"down", InputScript::KEY_DOWN}, {"action", InputScript::KEY_ACTION}, {"rewind", InputScript::KEY_REWIND},
    {"fast", InputScript::KEY_FAST},
};

// Characters that a single letter cannot spell in a whitespace-separated script.
const NamedValue kCharNames[] = {
    {"space", 32},
    {"backspace", 8},
    {"return", 13},
};

// Actions that take no argument.
const NamedValue kPlainActions[] = {
    {"save", InputScript::EV_SAVE},   {"load", InputScript::EV_LOAD}, {"turbo", InputScript::EV_TURBO},
    {"pause", InputScript::EV_PAUSE}, {"code", InputScript::EV_CODE}, {"quit", InputScript::EV_QUIT},
    {"poll", InputScript::EV_POLL},
};

// `value` is written only on a match, so a failed lookup leaves the caller's value alone. N comes
// from the table itself, so a row can be added without changing a count.
template <size_t N> bool lookup(const NamedValue (&table)[N], const std::string &name, int &value) {
	for (const NamedValue &nv : table) {
		if (name == nv.name) {
			value = nv.value;
			return true;
		}
	}
	return false;
}

// Parses one line that holds an event; returns the reason when it is bad.
std::string parseLine(const std::string &line, std::vector<InputScript::Event> &events) {
	// Splits off up to four words first; the fourth serves only to refuse a line that is too long.
	// Each flag needs the one before it, so hasExtra implies hasArg and hasArg implies hasAction.
	// An event is pushed only after its whole line has passed, and an empty result means success.
	size_t pos = 0;
	std::string frameWord, action, arg, extra;
	nextWord(line, pos, frameWord);
	const bool hasAction = nextWord(line, pos, action);
	const bool hasArg = hasAction && nextWord(line, pos, arg);
	const bool hasExtra = hasArg && nextWord(line, pos, extra);
	int64_t frame = 0;
	InputScript::Event ev;
	ev.arg = 0;
	int value = 0;
	// The last frame number must leave room for the release of a press.
	if (parseNumber(frameWord, 0, 0xFFFFFFFE, frame) != NUMBER_OK) {
		return "bad frame number '" + frameWord + "'";
	}
	ev.frame = (uint32)frame;
	if (!hasAction) {
		return "missing action";
	}
	if (hasExtra) {
		return "unexpected '" + extra + "' after the action";
	}
	if (action == "down" || action == "up" || action == "press") {
		if (!hasArg || !lookup(kKeys, arg, value)) {
			return "'" + action + "' needs a key: left, right, up, down or action";
		}
		ev.kind = (action == "up") ? InputScript::EV_UP : InputScript::EV_DOWN;
		ev.arg = value;
		events.push_back(ev);
		if (action == "press") {
			// A press becomes two events: "10 press left" gives a down at 10 and an up at 11. The
			// up may land before events of earlier lines, which is one reason parse sorts
			// afterwards.
			ev.frame = (uint32)frame + 1;
			ev.kind = InputScript::EV_UP;
			events.push_back(ev);
		}
	} else if (action == "char") {
		if (!hasArg) {
			return "'char' needs a character";
		}
		if (arg.size() == 1) {
			// Through uint8, a byte above 127 gives 128 to 255 and not a negative number where
			// char is signed. A character of several bytes is longer than one and falls to the
			// name lookup.
			value = (uint8)arg[0];
		} else if (!lookup(kCharNames, arg, value)) {
			return "'char' takes one character or space, backspace, return, not '" + arg + "'";
		}
		ev.kind = InputScript::EV_CHAR;
		ev.arg = value;
		events.push_back(ev);
	} else if (action == "slot") {
		// The sign is part of the form: a step up or down.
		int64_t n = 0;
		// hasArg is tested first because arg is empty without it. An unsigned "3" is refused here,
		// before parseNumber sees it.
		if (!hasArg || (arg[0] != '+' && arg[0] != '-') || parseNumber(arg, -127, 127, n) != NUMBER_OK) {
			return "'slot' needs +N or -N with N below 128";
		}
		ev.kind = InputScript::EV_SLOT;
		ev.arg = (int)n;
		events.push_back(ev);
	} else if (lookup(kPlainActions, action, value)) {
		if (hasArg) {
			return "'" + action + "' takes no argument";
		}
		ev.kind = (InputScript::EventKind)value;
		events.push_back(ev);
	} else {
		return "unknown action '" + action + "'";
	}
	return std::string();
}

} // namespace

// A stable merge sort by frame, bottom-up: the library's stable_sort costs
// the browser's download about 3 KB more.
static void sortByFrame(std::vector<InputScript::Event> &v) {
	const size_t n = v.size();
	std::vector<InputScript::Event> tmp(n);
	// Each pass merges neighbouring sorted runs of `width` events into tmp, then swaps, so v holds
	// the latest result whenever the loop ends. Frames 5, 3, 4 become 3, 5, 4 at width 1 and 3, 4,
	// 5 at width 2. Lists of no or one event skip the loop.
	for (size_t width = 1; width < n; width *= 2) {
		for (size_t lo = 0; lo < n; lo += 2 * width) {
			// Both ends are cut to n, so a last run without a partner has an empty right half and
			// is copied as it is.
			const size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
			size_t i = lo, j = mid, k = lo;
			// From the right run only when strictly earlier: equal frames keep their order.
			while (i < mid && j < hi) {
				tmp[k++] = v[j].frame < v[i].frame ? v[j++] : v[i++];
			}
			while (i < mid) {
				tmp[k++] = v[i++];
			}
			while (j < hi) {
				tmp[k++] = v[j++];
			}
		}
		v.swap(tmp);
	}
}

bool InputScript::parse(const std::string &all, const char *name, std::vector<Event> &events, std::string *error) {
	events.clear();
	size_t lineStart = 0;
	// The `<=` lets an empty text, or one ending in a newline, give one last empty line, which is
	// skipped as blank. After the last line lineStart is size + 1, which ends the loop.
	for (int lineNo = 1; lineStart <= all.size(); ++lineNo) {
		size_t lineEnd = all.find('\n', lineStart);
		if (lineEnd == std::string::npos) {
			lineEnd = all.size();
		}
		std::string line = all.substr(lineStart, lineEnd - lineStart);
		lineStart = lineEnd + 1;
		// A script is text: a NUL byte would end it early for a reader that
		// stops there, so it is refused wherever it is, comments included.
		if (line.find('\0') != std::string::npos) {
			if (error) {
				*error = lineError(name, lineNo, "a NUL byte");
			}
			events.clear();
			return false;
		}
		// The comment is cut before the words are split, so '#' can't be given as an argument: "5
		// char #" fails for want of a character.
		const size_t hashPos = line.find('#');
		if (hashPos != std::string::npos) {
			line.erase(hashPos);
		}
		if (line.find_first_not_of(" \t\r") == std::string::npos) {
			continue; // blank or comment-only line
		}
		// Only lines with at least one word get here, which is why parseLine need not check its
		// first nextWord. Events of earlier lines are already in the list, so a failure clears it
		// all.
		const std::string why = parseLine(line, events);
		if (!why.empty()) {
			if (error) {
				*error = lineError(name, lineNo, why);
			}
			events.clear();
			return false;
		}
	}
	// Lines may come in any frame order; within one frame the script order holds.
	sortByFrame(events);
	return true;
}

bool InputScript::format(const Event &ev, char *buf, size_t size) {
	const char *action = 0;
	char arg[16] = "";
	switch (ev.kind) {
		case EV_DOWN:
		case EV_UP:
			// The range check guards the index into kKeys below.
			if (ev.arg < 0 || ev.arg > KEY_FAST) {
				return false;
			}
			action = ev.kind == EV_DOWN ? "down" : "up";
			snprintf(arg, sizeof(arg), " %s", kKeys[ev.arg].name);
			break;
		case EV_CHAR: {
			action = "char";
			const char *named = 0;
			// Names are tried before the plain form because space, backspace and return would be
			// lost as separators or control characters if written as themselves.
			for (const NamedValue &nv : kCharNames) {
				if (nv.value == ev.arg) {
					named = nv.name;
				}
			}
			if (named) {
				snprintf(arg, sizeof(arg), " %s", named);
			} else if (ev.arg > 32 && ev.arg < 127 && ev.arg != '#') {
				snprintf(arg, sizeof(arg), " %c", (char)ev.arg);
			} else {
				return false;
			}
			break;
		}
		case EV_SLOT:
			if (ev.arg < -127 || ev.arg > 127 || ev.arg == 0) {
				return false;
			}
			action = "slot";
			// The plus flag writes the sign that parseLine demands: 3 becomes "+3".
			snprintf(arg, sizeof(arg), " %+d", ev.arg);
			break;
		default:
			// The remaining kinds take no argument; one that isn't in the table leaves `action`
			// null and is refused.
			for (const NamedValue &nv : kPlainActions) {
				if (nv.value == ev.kind) {
					action = nv.name;
				}
			}
			if (!action) {
				return false;
			}
			break;
	}
	// `arg` brings its own leading space, so an action without one leaves no trailing space: "12
	// down left" or "12 save".
	const int n = snprintf(buf, size, "%u %s%s\n", (unsigned)ev.frame, action, arg);
	// snprintf returns the length without the terminating NUL, so a result equal to `size` is
	// already cut. "12 down left" with its newline is 13 characters and needs a size of 14. The
	// buffer is then emptied so that no partial line is left.
	if (n < 0 || (size_t)n >= size) {
		if (size > 0) {
			buf[0] = 0;
		}
		return false;
	}
	return true;
}

bool InputReplay::load(const std::string &text, const char *name, std::string *error) {
	next = 0;
	// Makes the next poll count as a first one even if its display count equals the one remembered
	// from the previous script; _lastDisplays therefore needs no reset.
	_polled = false;
	return InputScript::parse(text, name, events, error);
}

void applyInputEvent(PlayerInput &input, const InputScript::Event &ev) {
	switch (ev.kind) {
		case InputScript::EV_DOWN:
		case InputScript::EV_UP:
			// The keys that aren't directions are picked out first, since only the four direction
			// bits belong in `directions`.
			if (ev.arg == InputScript::KEY_ACTION) {
				input.action = (ev.kind == InputScript::EV_DOWN);
			} else if (ev.arg == InputScript::KEY_REWIND) {
				input.rewind = (ev.kind == InputScript::EV_DOWN);
			} else if (ev.arg == InputScript::KEY_FAST) {
				input.fastForward = (ev.kind == InputScript::EV_DOWN);
			} else if (ev.kind == InputScript::EV_DOWN) {
				input.directions |= InputScript::keyBit((InputScript::Key)ev.arg);
			} else {
				// The complement is computed as an int, so it is cut back to a byte before the
				// AND.
				input.directions &= (uint8)~InputScript::keyBit((InputScript::Key)ev.arg);
			}
			break;
		case InputScript::EV_CHAR:
			// There is room for one character: of several char events applied to the same input,
			// the last one stays.
			input.typedChar = (uint8)ev.arg;
			break;
		case InputScript::EV_SAVE:
			// The requests are only ever set here; unlike the held keys, no event takes them back.
			input.saveRequest = true;
			break;
		case InputScript::EV_LOAD:
			input.loadRequest = true;
			break;
		case InputScript::EV_TURBO:
			input.turboToggle = true;
			break;
		case InputScript::EV_PAUSE:
			input.pause = true;
			break;
		case InputScript::EV_CODE:
			input.codeEntry = true;
			break;
		case InputScript::EV_QUIT:
			input.quit = true;
			break;
		case InputScript::EV_SLOT: {
			// The sum is formed as an int and clamped before it is narrowed: 100 and then +50
			// gives 127, where a plain int8 would wrap to -106.
			const int sum = std::max(-128, std::min(127, input.slotDelta + ev.arg));
			input.slotDelta = (int8)sum;
			break;
		}
		// InputReplay::poll consumes these itself as group marks and doesn't pass them on.
		case InputScript::EV_POLL:
			break;
	}
}

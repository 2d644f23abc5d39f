// SPDX-License-Identifier: MIT
// Input scripts: the keys a headless run is fed, as text. One event per line,
// "FRAME ACTION [ARG]", '#' starts a comment (docs/input-script.md has the
// whole format). The parser only turns text into a plain list of events; the
// headless platform applies them.
#ifndef ORV_INPUTSCRIPT_H
#define ORV_INPUTSCRIPT_H

#include "intern.h"
#include "systemstub.h"

#include <string>
#include <vector>

struct InputScript {
	enum EventKind { EV_DOWN, EV_UP, EV_CHAR, EV_SAVE, EV_LOAD, EV_TURBO, EV_PAUSE, EV_CODE, EV_QUIT, EV_SLOT };
	// The game's keys, then the frontend's held keys: rewind steps back
	// through the last frames, fast runs the game at most four times as fast.
	enum Key { KEY_LEFT, KEY_RIGHT, KEY_UP, KEY_DOWN, KEY_ACTION, KEY_REWIND, KEY_FAST };
	// A key's bit in a set of held keys (the recorder keeps one): bit n is
	// Key n, and for the four directions that is PlayerInput's DIR_* bit,
	// so held directions and held keys are one encoding.
	static constexpr uint8 keyBit(Key k) {
		return (uint8)(1u << k);
	}
	struct Event {
		uint32 frame;
		EventKind kind;
		int arg; // Key for down/up, the character for char, the delta for slot
	};

	// Parses `text` into `events`, sorted by frame (script order within one
	// frame; `press` gives a down and, one frame later, an up). On a bad line
	// returns false, leaves `events` empty and, if `error` is given, sets it to
	// "NAME:LINE: message".
	// A NUL byte anywhere is an error of its line.
	static bool parse(const std::string &text, const char *name, std::vector<Event> &events, std::string *error);

	// Writes `ev` as one line "FRAME ACTION [ARG]" (with its newline) that
	// parse reads back as the same event. False, and nothing written, for
	// a character the format cannot spell ('#', control characters other
	// than backspace and return, bytes above 126) or when `size` is short.
	static bool format(const Event &ev, char *buf, size_t size);
};

static_assert(InputScript::keyBit(InputScript::KEY_LEFT) == PlayerInput::DIR_LEFT &&
                  InputScript::keyBit(InputScript::KEY_RIGHT) == PlayerInput::DIR_RIGHT &&
                  InputScript::keyBit(InputScript::KEY_UP) == PlayerInput::DIR_UP &&
                  InputScript::keyBit(InputScript::KEY_DOWN) == PlayerInput::DIR_DOWN,
              "a held key's bit is its direction's bit");

// A parsed script played back poll by poll, as a platform's pollEvents takes
// it: the events of frame F by the first poll after the F-th display, and in
// a pause wait (no page is displayed, so frame numbers stand still) the next
// group of one frame number per poll.
struct InputReplay {
	std::vector<InputScript::Event> events;
	size_t next;

	InputReplay() : next(0) {}

	// Replaces the events with those of `text` (see InputScript::parse).
	bool load(const std::string &text, const char *name, std::string *error);
	// The events due at a poll after `displays` pages, each given to
	// apply(event). Returns false when a pause wait found the script at its
	// end: nothing more could end that wait.
	template <class Apply> bool poll(uint32 displays, bool pauseWait, Apply apply) {
		const size_t before = next;
		while (next < events.size() && events[next].frame <= displays) {
			apply(events[next++]);
		}
		if (!pauseWait || next != before) {
			return true;
		}
		if (next >= events.size()) {
			return false;
		}
		const uint32 group = events[next].frame;
		while (next < events.size() && events[next].frame == group) {
			apply(events[next++]);
		}
		return true;
	}
	bool finished() const {
		return next >= events.size();
	}
};

// What one event does to the engine's input: held keys, the typed
// character and the one-shot requests (several slot events add up).
void applyInputEvent(PlayerInput &input, const InputScript::Event &ev);

#endif

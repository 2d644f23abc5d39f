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
	// EV_POLL changes no input: it starts the events of a later poll at its
	// frame (see InputReplay).
	enum EventKind {
		EV_DOWN,
		EV_UP,
		EV_CHAR,
		EV_SAVE,
		EV_LOAD,
		EV_TURBO,
		EV_PAUSE,
		EV_CODE,
		EV_QUIT,
		EV_SLOT,
		EV_POLL
	};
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
//
// A `poll` event (EV_POLL) at frame F parts the events of F: those after it,
// up to the next one or the next frame, belong to a later poll at F, one
// group per poll after the first (a poll of a pause wait, or of a frame that
// displayed no page). A later poll at F takes the next such group before
// anything else; the first poll after F applies the groups no poll took.
struct InputReplay {
	std::vector<InputScript::Event> events;
	size_t next;

	InputReplay() : next(0), _polled(false), _lastDisplays(0) {}

	// Replaces the events with those of `text` (see InputScript::parse).
	bool load(const std::string &text, const char *name, std::string *error);
	// The events due at a poll after `displays` pages, each given to
	// apply(event). `pauseWait`: the poll is one of a pause wait's after its
	// first. Returns false when a pause wait found the script at its end:
	// nothing more could end that wait.
	template <class Apply> bool poll(uint32 displays, bool pauseWait, Apply apply) {
		const bool again = _polled && displays == _lastDisplays;
		_polled = true;
		_lastDisplays = displays;
		if (again && next < events.size() && events[next].kind == InputScript::EV_POLL &&
		    events[next].frame == displays) {
			++next;
			applyGroup(displays, apply);
			return true;
		}
		const size_t before = next;
		while (next < events.size() && events[next].frame <= displays) {
			if (events[next].kind == InputScript::EV_POLL) {
				if (events[next].frame == displays) {
					break; // for a later poll at this frame
				}
				++next; // its frame is over: its events apply now
				continue;
			}
			apply(events[next++]);
		}
		if (!pauseWait || next != before) {
			return true;
		}
		if (next >= events.size()) {
			return false;
		}
		// The next group whatever its frame; a `poll` event that starts it
		// is passed (each wait poll takes at least one event).
		const uint32 group = events[next].frame;
		if (events[next].kind == InputScript::EV_POLL) {
			++next;
		}
		applyGroup(group, apply);
		return true;
	}
	bool finished() const {
		return next >= events.size();
	}

  private:
	// The events of `frame` from `next` on, up to a `poll` event.
	template <class Apply> void applyGroup(uint32 frame, Apply apply) {
		while (next < events.size() && events[next].frame == frame && events[next].kind != InputScript::EV_POLL) {
			apply(events[next++]);
		}
	}

	bool _polled;         // a poll came since the load
	uint32 _lastDisplays; // the displays at the last poll
};

// What one event does to the engine's input: held keys, the typed
// character and the one-shot requests (several slot events add up).
void applyInputEvent(PlayerInput &input, const InputScript::Event &ev);

#endif

// SPDX-License-Identifier: MIT
// Rewind: while the rewind key is held, the game steps back through the
// states of its last frames, one state a frame, and plays on from the state
// shown when the key is let go. The states are engine snapshots kept in a
// RewindRing; one is taken before every frame that runs the scripts.
//
// A step back loads the state before the one shown, shows its picture and
// waits a frame's time, with music and sound stopped, then looks at the keys.
// Under the blocking frame loop the step sleeps that time; under a stepping
// host (Logic::_stepping, the browser's animation frames) it only notes when
// the time is up and holds the frames (holding()) until then, so that the
// host is never kept waiting: both take the same steps at the same times.
// Letting go loads the
// state shown once more, with sound, so that its clocks (the frame wait,
// the music's next row) count from that moment: the frames that follow are
// those that followed the state the first time, given the same input.
#ifndef ORV_REWIND_H
#define ORV_REWIND_H

#include "game.h"
#include "rewind_ring.h"

#include <vector>

class Rewinder : public FrameHook {
  public:
	enum {
		// 32 MiB of differences. A frame of the demo takes about 1 KiB (its
		// playthrough: 1.4 MB for 1500 frames); one that redraws its whole
		// picture about 33 KiB, so even such frames fill 40 seconds.
		DEFAULT_STORE_BYTES = 32 << 20,
		// Two minutes at the demo's 25 frames a second.
		DEFAULT_MAX_STATES = 25 * 120,
		// A step's wait when the state names none (its frame delay is 0).
		MIN_STEP_MS = 20
	};

	Rewinder(Game *game, uint32 storeBytes = DEFAULT_STORE_BYTES, uint32 maxStates = DEFAULT_MAX_STATES);

	bool beforeFrame() override;
	bool holding() override;

	bool rewinding() const {
		return _rewinding;
	}
	const RewindRing &ring() const {
		return _ring;
	}
	RewindRing &ring() {
		return _ring;
	}
	// The game's state was replaced from outside (a recording's starting
	// state loaded): a rewind under way ends there, without loading the
	// state it showed back over it, and the next state kept is copied
	// whole.
	void stateReplaced();
	// Steps taken back since the key went down.
	uint32 steps() const {
		return _steps;
	}

  private:
	Game *_game;
	RewindRing _ring;
	// The fixed fields of the state being pushed (the block and the pages
	// are pushed from where they lie).
	std::vector<uint8> _state;
	bool _rewinding;
	uint32 _steps;
	// A step shown under a stepping host whose time is not up yet: the keys
	// are looked at when _dueMs comes.
	bool _waiting;
	uint32 _dueMs;
	// The write counts of the memory block and the pages when they were
	// last pushed; while a count stands, its part is not compared.
	bool _haveParts;
	uint32 _writes[5];
};

#endif

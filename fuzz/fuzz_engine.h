// SPDX-License-Identifier: MIT
// What the fuzzers that run the engine share: silence, and runs of the game
// on the headless platform that a fatal error ends without ending the process.
#ifndef ORV_FUZZ_ENGINE_H
#define ORV_FUZZ_ENGINE_H

#include "file.h"
#include "game.h"
#include "headlessstub.h"
#include "util.h"

#include <memory>
#include <vector>

namespace fuzzengine {

// Turns off the engine's warnings and trace lines: a fuzzer runs millions of
// inputs and must not print for each. Returns true, to initialise a static.
inline bool quiet() {
	g_showWarnings = false;
	g_debugMask = 0;
	return true;
}

// What leaves a run at a fatal error: thrown from the error handler, it
// unwinds the engine's frames so that their destructors close files and
// release locks as they go.
struct FatalError {};

inline void leaveRun(const char *) {
	throw FatalError();
}

// The headless platform with a bound on a whole run's work, so that no input
// takes long: the script machine's work units (about one simple instruction
// each, Logic::_frameWork) of every frame, plus the cost of each display and
// of the sound mixed while the game waits, in the same units. Past
// `maxWork` it quits: at the next poll or display, or within a frame at the
// machine's next look for a quit. A run does at most about maxWork plus one
// frame's budget (Logic::_frameWorkBudget, which the harness lowers).
class BoundedStub : public HeadlessStub {
  public:
	enum {
		// An instrumented build takes about as long for one display (the
		// page copied, hashed and checked) as for 2,048 simple instructions,
		// and for one ms of sound mixed as for 6.
		DISPLAY_WORK = 2048,
		SLEEP_WORK_PER_MS = 6
	};

	const Logic *logic;
	uint64_t work; // of the frames before the current one, displays and waits
	uint64_t maxWork;

	explicit BoundedStub(uint64_t max) : logic(0), work(0), maxWork(max) {}

	void displayRect(uint16 x, uint16 y, uint16 w, uint16 h, const uint8 *buf, uint32 pitch) override {
		// The machine starts the next frame's work from 0 after a display.
		work += frameWork() + DISPLAY_WORK;
		HeadlessStub::displayRect(x, y, w, h, buf, pitch);
		checkBound(0);
	}
	void pollEvents() override {
		HeadlessStub::pollEvents();
		checkBound(0);
	}
	// After each pass over the threads: its work since its start or its
	// last display.
	void passDone() {
		work += frameWork();
		checkBound(0);
	}
	void pollQuit() override {
		HeadlessStub::pollQuit();
		checkBound(frameWork());
	}
	void sleep(uint32 duration) override {
		work += (uint64_t)duration * SLEEP_WORK_PER_MS;
		HeadlessStub::sleep(duration);
	}

  private:
	uint32 frameWork() const {
		return logic ? logic->_frameWork : 0;
	}
	void checkBound(uint32 current) {
		if (work + current > maxWork) {
			_input.quit = true;
		}
	}
};

// Runs the game as Game::run does (set-up, the first part, the frame loop
// until the stub quits, shut-down). A fatal error of the engine ends the run
// where it happens and the game is shut down as far as it was set up; false
// is returned then. With `bound`, the stub that `game` runs on, each pass's
// work is counted against its bound.
inline bool run(Game &game, HeadlessStub &stub, BoundedStub *bound = 0) {
	g_errorHandler = leaveRun;
	bool ok = true;
	try {
		game.start();
		while (!stub._input.quit) {
			game.runFrame();
			if (bound) {
				bound->passDone();
			}
		}
	} catch (const FatalError &) {
		ok = false;
	}
	game.stop();
	g_errorHandler = 0;
	return ok;
}

// The work one frame of a fuzzed game may do by default (see
// Logic::FRAME_WORK_BUDGET): 2^17 units, nearly twice the demo's busiest
// frame. A frame past it ends the run with the budget's error, as a fatal
// error ends any run here. The coverage instrumentation makes a unit about 25
// times as slow as in a release build, so a target that runs many frames
// gives each less (bytecode_fuzz: 200 frames of 2^14), keeping every input
// under a second.
enum { FUZZ_FRAME_WORK_BUDGET = 1 << 17 };

// What one run of runInMemory may do, in the machine's work units: with the
// instrumented build's 200 to 400 ns for each, under half a second. A frame
// budget alone would still let the idle polls, the displays and the sound of
// the waits add up.
enum { RUN_WORK = 1 << 19 };

// Runs the game (as run() does) on the given files, held in memory as the
// game directory, for up to `frames` displayed frames and RUN_WORK units of
// work (BoundedStub); a run that shows no page for `idlePolls` polls in a row
// ends too; each frame may do `frameWork` units of work.
inline bool runInMemory(const std::vector<MemoryFile> &files, uint32 frames, uint32 idlePolls,
                        uint32 frameWork = FUZZ_FRAME_WORK_BUDGET) {
	static const char *const dir = "/fuzz-game";
	File::setMemoryDirectory(dir, files.data(), (uint32)files.size());
	BoundedStub stub(RUN_WORK);
	stub.setFrameLimit(frames);
	stub.setIdleLimit(idlePolls);
	// The game holds the text table's storage: too large for the stack.
	std::unique_ptr<Game> game(new Game(&stub, dir, dir));
	stub.logic = &game->_logic;
	game->_logic._frameWorkBudget = frameWork;
	const bool ok = run(*game, stub, &stub);
	File::setMemoryDirectory(0, 0, 0);
	return ok;
}

} // namespace fuzzengine

#endif

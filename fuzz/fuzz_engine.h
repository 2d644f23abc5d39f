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

// Runs the game as Game::run does (set-up, the first part, the frame loop
// until the stub quits, shut-down). A fatal error of the engine ends the run
// where it happens and the game is shut down as far as it was set up; false
// is returned then.
inline bool run(Game &game, HeadlessStub &stub) {
	g_errorHandler = leaveRun;
	bool ok = true;
	try {
		game.start();
		while (!stub._input.quit) {
			game.runFrame();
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

// Runs the game (as run() does) on the given files, held in memory as the
// game directory, for up to `frames` displayed frames; a run that shows no
// page for `idlePolls` polls in a row ends too; each frame may do
// `frameWork` units of work.
inline bool runInMemory(const std::vector<MemoryFile> &files, uint32 frames, uint32 idlePolls,
                        uint32 frameWork = FUZZ_FRAME_WORK_BUDGET) {
	static const char *const dir = "/fuzz-game";
	File::setMemoryDirectory(dir, files.data(), (uint32)files.size());
	HeadlessStub stub;
	stub.setFrameLimit(frames);
	stub.setIdleLimit(idlePolls);
	// The game holds the text table's storage: too large for the stack.
	std::unique_ptr<Game> game(new Game(&stub, dir, dir));
	game->_logic._frameWorkBudget = frameWork;
	const bool ok = run(*game, stub);
	File::setMemoryDirectory(0, 0, 0);
	return ok;
}

} // namespace fuzzengine

#endif

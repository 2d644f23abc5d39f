// SPDX-License-Identifier: MIT
// orvkit play: the interpreter on the headless platform.
#include "commands.h"

#include "game.h"
#include "headlessstub.h"
#include "rewind.h"
#include "util.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace orvkit {

namespace {

const char kPlayUsage[] = "Usage: orvkit play DIR [OPTIONS]\n"
                          "Run the game in DIR headless: virtual clock, scripted input, no window.\n"
                          "\n"
                          "  --frames N       stop after N displayed frames (default: run until quit;\n"
                          "                   a script without a quit ends 500 frames after its last event)\n"
                          "  --input FILE     input script (see docs/input-script.md)\n"
                          "  --savepath DIR   directory of the state files (default '.')\n"
                          "  --state FILE     start from this state file (a recording's starting state)\n"
                          "  --png-dir DIR    write every displayed frame as DIR/frame-NNNNNN.png\n"
                          "  --wav FILE       write the mixed sound as 8-bit mono 44100 Hz WAV\n"
                          "  --debug MASK     debug channels to print (default 0x20, the state slots)\n"
                          "  --idle-limit N   stop with status 1 after N frames in a row that show no page\n"
                          "                   (default 1000000; 0: no limit)\n"
                          "  --seed N         start value of the time-seed variable 0x3C, 0 to 65535\n"
                          "                   (default 0; the interpreter takes the wall clock)\n"
                          "  --help           show this text\n"
                          "\n"
                          "At the end it prints 'frames N hash H': the number of frames shown and a\n"
                          "64-bit FNV-1a hash (hexadecimal) of every displayed page and its palette.\n";

int usageError(const char *fmt, const char *arg) {
	std::fprintf(stderr, "orvkit play: ");
	std::fprintf(stderr, fmt, arg);
	std::fprintf(stderr, "\n%s", kPlayUsage);
	return 2;
}

// The progress line's step: 250 frames, 10 s of a game at 25 frames a second.
const uint32 PROGRESS_FRAMES = 250;

// A file the run will write: its directory must exist and be writable, and
// the path must not be a directory.
bool checkOutputFile(const char *path, std::string &err) {
	struct stat st;
	if (stat(path, &st) == 0 && S_ISDIR(st.st_mode)) {
		err = std::string("cannot write '") + path + "': it is a directory";
		return false;
	}
	// The file is written only as a regular file of its own: a link, a FIFO
	// or a device there is refused before the run rather than written
	// through or waited on.
	if (lstat(path, &st) == 0 && !S_ISREG(st.st_mode)) {
		err = std::string("cannot write '") + path + "': it is a link, FIFO or device, not a regular file";
		return false;
	}
	std::string dir(path);
	const size_t slash = dir.find_last_of('/');
	dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : dir.substr(0, slash));
	if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
		err = std::string("cannot write '") + path + "': no directory '" + dir + "'";
		return false;
	}
	if (access(dir.c_str(), W_OK) != 0) {
		err = std::string("cannot write '") + path + "': " + std::strerror(errno);
		return false;
	}
	return true;
}

// What the command line asks for.
struct PlayOptions {
	const char *dataDir = 0;
	const char *savePath = ".";
	const char *inputPath = 0;
	const char *pngDir = 0;
	const char *wavPath = 0;
	const char *statePath = 0;
	unsigned long frames = 0;
	unsigned long mask = DEBUG_SLOTS;
	unsigned long idleLimit = DEFAULT_IDLE_LIMIT;
	unsigned long seed = 0;
};

// The options that take a value, checked for being known before their value
// is looked for, so that a misspelt option is named as unknown.
const char *const kValueOptions[] = {"--frames",   "--debug",   "--idle-limit", "--seed", "--input",
                                     "--savepath", "--png-dir", "--wav",        "--state"};

bool isValueOption(const char *arg) {
	for (const char *name : kValueOptions) {
		if (std::strcmp(arg, name) == 0) {
			return true;
		}
	}
	return false;
}

// Sets the option `arg` from `value`; an exit status (2) for a bad value,
// -1 when it was taken.
int setOption(PlayOptions &o, const char *arg, const char *value) {
	if (std::strcmp(arg, "--frames") == 0) {
		if (!parseCount(value, 0xFFFFFFFFUL, o.frames) || o.frames == 0) {
			return usageError("--frames needs a positive number, not '%s'", value);
		}
	} else if (std::strcmp(arg, "--debug") == 0) {
		if (!parseCount(value, 0xFFFF, o.mask)) {
			return usageError("--debug needs a mask from 0 to 0xFFFF, not '%s'", value);
		}
	} else if (std::strcmp(arg, "--idle-limit") == 0) {
		if (!parseCount(value, 0xFFFFFFFFUL, o.idleLimit)) {
			return usageError("--idle-limit needs a number, not '%s'", value);
		}
	} else if (std::strcmp(arg, "--seed") == 0) {
		if (!parseCount(value, 0xFFFF, o.seed)) {
			return usageError("--seed needs a number from 0 to 65535, not '%s'", value);
		}
	} else if (std::strcmp(arg, "--input") == 0) {
		o.inputPath = value;
	} else if (std::strcmp(arg, "--savepath") == 0) {
		o.savePath = value;
	} else if (std::strcmp(arg, "--png-dir") == 0) {
		o.pngDir = value;
	} else if (std::strcmp(arg, "--wav") == 0) {
		o.wavPath = value;
	} else if (std::strcmp(arg, "--state") == 0) {
		o.statePath = value;
	}
	return -1;
}

// Reads the command line into `o`: -1 to go on, or the exit status (0 for
// --help, 2 for bad usage).
int parseOptions(int argc, char **argv, PlayOptions &o) {
	for (int i = 0; i < argc; ++i) {
		const char *arg = argv[i];
		if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
			std::fputs(kPlayUsage, stdout);
			return 0;
		}
		if (arg[0] == '-' && arg[1] != '\0') {
			if (!isValueOption(arg)) {
				return usageError("unknown option '%s'", arg);
			}
			if (i + 1 >= argc) {
				return usageError("option '%s' needs a value", arg);
			}
			const int status = setOption(o, arg, argv[++i]);
			if (status >= 0) {
				return status;
			}
		} else if (!o.dataDir) {
			o.dataDir = arg;
		} else {
			return usageError("unexpected argument '%s'", arg);
		}
	}
	if (!o.dataDir) {
		return usageError("%s", "missing game directory");
	}
	return -1;
}

// A script without a quit (a recording that did not end cleanly) would
// leave the run going for ever: without --frames it ends
// REPLAY_TAIL_FRAMES displays after the script's last event. 0: no limit.
enum { REPLAY_TAIL_FRAMES = 500 };
uint32 replayEnd(const PlayOptions &o, const HeadlessStub &stub) {
	if (!o.inputPath) {
		return 0;
	}
	uint32 last = 0;
	for (const InputScript::Event &ev : stub.events()) {
		if (ev.kind == InputScript::EV_QUIT) {
			return 0;
		}
		last = std::max(last, ev.frame);
	}
	return last > 0xFFFFFFFFu - REPLAY_TAIL_FRAMES ? 0xFFFFFFFFu : last + REPLAY_TAIL_FRAMES;
}

// Gives the platform its input, captures and limits; false after saying
// what failed. Output paths are checked before the run, so that a long run
// does not end in a failure to write its result.
bool prepareStub(const PlayOptions &o, HeadlessStub &stub) {
	std::string err;
	if (!checkDirectory(o.dataDir, err)) {
		std::fprintf(stderr, "orvkit play: %s\n", err.c_str());
		return false;
	}
	if (o.inputPath && !loadInputScript(stub, o.inputPath, err)) {
		std::fprintf(stderr, "orvkit play: %s\n", err.c_str());
		return false;
	}
	if (o.wavPath && !checkOutputFile(o.wavPath, err)) {
		std::fprintf(stderr, "orvkit play: %s\n", err.c_str());
		return false;
	}
	if (o.pngDir) {
		if (mkdir(o.pngDir, 0777) != 0 && errno != EEXIST) {
			std::fprintf(stderr, "orvkit play: unable to create '%s': %s\n", o.pngDir, std::strerror(errno));
			return false;
		}
		if (!checkDirectory(o.pngDir, err)) {
			std::fprintf(stderr, "orvkit play: %s\n", err.c_str());
			return false;
		}
		stub.setPngDir(o.pngDir);
	}
	if (o.wavPath) {
		stub.setWavPath(o.wavPath);
	}
	stub.setFrameLimit(o.frames != 0 ? (uint32)o.frames : replayEnd(o, stub));
	stub.setIdleLimit((uint32)o.idleLimit);
	stub.setTimeSeed((uint32)o.seed);
	stub.setPrintMessages(true);
	return true;
}

// The closing line and the run's own failures: the exit status.
int reportRun(const PlayOptions &o, const HeadlessStub &stub) {
	std::printf("frames %u hash %016llx\n", (unsigned)stub.frameCount(), (unsigned long long)stub.frameHash());
	std::fflush(stdout);
	if (stub.outputFailed()) {
		std::fprintf(stderr, "orvkit play: writing the frames or the sound failed\n");
		return 1;
	}
	if (stub.idleLimitHit()) {
		std::fprintf(stderr, "orvkit play: stopped after %lu frames in a row without a page shown\n", o.idleLimit);
		return 1;
	}
	return 0;
}

} // namespace

bool loadInputScript(HeadlessStub &stub, const char *path, std::string &err) {
	std::vector<uint8_t> bytes;
	if (!readInputFile(path, bytes, err)) {
		return false;
	}
	const std::string text(bytes.begin(), bytes.end());
	return stub.setInputScript(text, &err, path);
}

int cmdPlay(int argc, char **argv) {
	PlayOptions o;
	const int status = parseOptions(argc, argv, o);
	if (status >= 0) {
		return status;
	}
	HeadlessStub stub;
	if (!prepareStub(o, stub)) {
		return 1;
	}
	// A run without an end of its own says now and then how far it is, when
	// someone is watching.
	const bool progress = o.frames == 0 && isatty(STDERR_FILENO);
	if (progress) {
		stub.setProgressEvery(PROGRESS_FRAMES);
	}

	g_debugMask = (uint16)o.mask;
	// Same life as the interpreter's: the Game runs start-up, the frame loop and
	// shutdown, including the platform's init and destroy.
	Game *game = new Game(&stub, o.dataDir, o.savePath);
	// The rewind ring costs a snapshot a frame: it is kept only for a script
	// that rewinds.
	Rewinder *rewinder = 0;
	for (const InputScript::Event &ev : stub.events()) {
		if (ev.kind == InputScript::EV_DOWN && ev.arg == InputScript::KEY_REWIND && !rewinder) {
			rewinder = new Rewinder(game);
			game->_frameHook = rewinder;
		}
	}
	// As Game::run, with the state file loaded before the first frame.
	game->start();
	bool started = true;
	if (o.statePath) {
		const std::string path = o.statePath;
		const size_t slash = path.rfind('/');
		const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
		const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
		started = game->loadStateFile(dir.c_str(), name.c_str());
	}
	while (started && !stub._input.quit) {
		game->runFrame();
	}
	game->stop();
	delete rewinder;
	delete game;
	if (!started) {
		std::fprintf(stderr, "orvkit play: unable to start from the state '%s'\n", o.statePath);
		return 1;
	}

	if (progress && stub.frameCount() >= PROGRESS_FRAMES) {
		std::fputc('\n', stderr);
	}
	return reportRun(o, stub);
}

} // namespace orvkit

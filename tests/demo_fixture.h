// The demo game as a test fixture: built from demo/ into a temporary game
// directory, and played on the headless platform frame by frame.
#ifndef ORV_TESTS_DEMO_FIXTURE_H
#define ORV_TESTS_DEMO_FIXTURE_H

#include "build.h"
#include "game.h"
#include "headlessstub.h"
#include "logic.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace demo {

inline std::string sourceDir() {
	return std::string(ORV_SOURCE_DIR) + "/demo";
}

inline std::string readFile(const std::string &path) {
	std::ifstream f(path, std::ios::binary);
	std::stringstream ss;
	ss << f.rdbuf();
	return ss.str();
}

inline std::string makeTempDir(const char *prefix) {
	std::string tmpl = std::string("/tmp/") + prefix + "XXXXXX";
	std::vector<char> buf(tmpl.begin(), tmpl.end());
	buf.push_back('\0');
	const char *d = mkdtemp(buf.data());
	return d ? std::string(d) : std::string();
}

// Builds the demo into a fresh directory. Returns the directory, or "" with
// a failure recorded.
inline std::string buildDemo() {
	const std::string dir = makeTempDir("orvdemo");
	if (dir.empty()) {
		ADD_FAILURE() << "mkdtemp failed";
		return "";
	}
	std::vector<std::string> notes;
	std::string err;
	if (!orvkit::buildGame(sourceDir() + "/manifest.txt", dir, notes, err)) {
		ADD_FAILURE() << "building the demo failed: " << err;
		return "";
	}
	return dir;
}

// One displayed frame of a run, as the callback found it right after the
// frame: the variables are those at the end of the frame's slices.
struct FrameInfo {
	uint16 part;                // the game part that displayed it
	uint64_t timeMs;            // the virtual clock when it was shown
	std::vector<uint8> page;    // the page shown, packed 4-bit pixels
	std::vector<uint8> palette; // 16 RGB triples, components 0..63
	std::vector<int16> vars;    // the 256 script variables
	uint8 channelsActive;       // bit i: mixer channel i is playing
	int shownPage;              // index 0..3 of the page on screen

	int pixel(int x, int y) const {
		const uint8 b = page[y * 160 + x / 2];
		return (x & 1) ? (b & 0x0F) : (b >> 4);
	}
};

// Plays the demo on a HeadlessStub and records every displayed frame, as it
// stands when the frame's threads have all run (frame numbers count from 1,
// as the PNG captures do). The callback sees each frame at that moment and
// may inspect the stub and the game.
struct DemoRun {
	HeadlessStub stub;
	std::unique_ptr<Game> game;
	std::vector<FrameInfo> frames;
	std::string saveDir;

	DemoRun(const std::string &dataDir, const std::string &script, const std::string &wavPath = "") {
		saveDir = makeTempDir("orvdemosave");
		std::string err;
		EXPECT_TRUE(stub.setInputScript(script.c_str(), &err)) << err;
		if (!wavPath.empty()) {
			stub.setWavPath(wavPath.c_str());
		}
		game.reset(new Game(&stub, dataDir.c_str(), saveDir.c_str()));
	}

	~DemoRun() {
		std::filesystem::remove_all(saveDir);
	}

	// Runs until `maxFrames` frames have been shown or the input quits.
	void run(uint32 maxFrames, const std::function<void(uint32)> &onFrame = nullptr) {
		g_lastFrameTime = 0;
		stub.init("Quenthar");
		game->setup();
		game->_logic.startPart(16000);
		uint32 seen = 0;
		while (!stub._input.quit && seen < maxFrames) {
			game->runFrame();
			// Every scene of the demo shows one page per frame; the capture
			// below relies on that.
			if (stub.frameCount() > seen + 1) {
				ADD_FAILURE() << "frame " << seen + 1 << ": " << stub.frameCount() - seen
				              << " pages shown in one frame";
			}
			while (seen < stub.frameCount()) {
				++seen;
				frames.push_back(capture());
				if (onFrame) {
					onFrame(seen);
				}
			}
		}
		game->finish();
		stub.destroy();
	}

	FrameInfo capture() const {
		FrameInfo f;
		f.part = game->_resource._currentPartId;
		f.timeMs = stub.nowMs();
		f.page.assign(stub.lastPage(), stub.lastPage() + HeadlessStub::PAGE_SIZE);
		f.palette.assign(stub.palette(), stub.palette() + HeadlessStub::PALETTE_SIZE);
		f.vars.assign(game->_logic._scriptVars, game->_logic._scriptVars + 256);
		f.channelsActive = 0;
		for (int i = 0; i < 4; ++i) {
			if (game->_mixer._channels[i].active) {
				f.channelsActive |= 1 << i;
			}
		}
		f.shownPage = -1;
		for (int i = 0; i < 4; ++i) {
			if (game->_video._pagePtr2 == game->_video._pages[i]) {
				f.shownPage = i;
			}
		}
		return f;
	}

	// The first frame shown by a part, 0 if it never showed one.
	uint32 firstFrameOf(uint16 part, uint32 from = 1) const {
		for (uint32 i = from; i <= frames.size(); ++i) {
			if (frames[i - 1].part == part) {
				return i;
			}
		}
		return 0;
	}

	// Frame n (counted from 1).
	const FrameInfo &frame(uint32 n) const {
		return frames.at(n - 1);
	}
};

} // namespace demo

#endif

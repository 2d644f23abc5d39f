// SPDX-License-Identifier: MIT
// The demo game as a test fixture: built from demo/ into a game directory
// kept in the build tree, and played on the headless platform frame by frame.
#ifndef ORV_TESTS_DEMO_FIXTURE_H
#define ORV_TESTS_DEMO_FIXTURE_H

#include "build.h"
#include "game.h"
#include "headlessstub.h"
#include "logic.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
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

// A key for the demo as this test program would build it: the demo sources
// (names and bytes) and the test program itself, which holds the toolkit.
inline std::string demoBuildKey() {
	uint64_t h = 1469598103934665603ull; // 64-bit FNV-1a
	auto mix = [&h](const std::string &bytes) {
		for (unsigned char c : bytes) {
			h = (h ^ c) * 1099511628211ull;
		}
		h = (h ^ 0xFF) * 1099511628211ull; // ends each field
	};
	std::vector<std::string> files;
	for (const auto &e : std::filesystem::recursive_directory_iterator(sourceDir())) {
		if (e.is_regular_file()) {
			files.push_back(e.path().lexically_relative(sourceDir()).string());
		}
	}
	std::sort(files.begin(), files.end());
	for (const std::string &f : files) {
		mix(f);
		mix(readFile(sourceDir() + "/" + f));
	}
	std::error_code ec;
	const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
	if (!ec) {
		mix(self.string());
		mix(std::to_string(std::filesystem::file_size(self, ec)));
		mix(std::to_string(std::filesystem::last_write_time(self, ec).time_since_epoch().count()));
	}
	char hex[17];
	snprintf(hex, sizeof(hex), "%016llx", (unsigned long long)h);
	return hex;
}

// The demo built from demo/, shared read-only by every test of this program:
// the build is kept in the build tree under a key of the sources and the
// program, so that the many test processes of one run (each test is its own
// process) build it once. Concurrent processes each build into a private
// directory and the first rename wins. Returns the directory, or "" with a
// failure recorded.
inline std::string buildDemo() {
	// Each test program keeps its builds apart: one drops the builds that
	// are not its own, which must not be another program's, in use.
	std::error_code exeError;
	const std::string program = std::filesystem::read_symlink("/proc/self/exe", exeError).filename().string();
	const std::string root = std::string(ORV_BINARY_DIR) + "/demo-fixture/" + (exeError ? "tests" : program);
	const std::string dir = root + "/" + demoBuildKey();
	std::error_code ec;
	if (std::filesystem::exists(dir + "/memlist.bin", ec)) {
		return dir;
	}
	std::filesystem::create_directories(root, ec);
	std::string tmpl = root + "/new-XXXXXX";
	std::vector<char> buf(tmpl.begin(), tmpl.end());
	buf.push_back('\0');
	if (!mkdtemp(buf.data())) {
		ADD_FAILURE() << "mkdtemp failed in " << root;
		return "";
	}
	const std::string fresh(buf.data());
	std::vector<std::string> notes;
	std::string err;
	if (!orvkit::buildGame(sourceDir() + "/manifest.txt", fresh, notes, err)) {
		std::filesystem::remove_all(fresh, ec);
		ADD_FAILURE() << "building the demo failed: " << err;
		return "";
	}
	if (rename(fresh.c_str(), dir.c_str()) != 0) {
		// Another process got there first with the same build.
		std::filesystem::remove_all(fresh, ec);
		if (!std::filesystem::exists(dir + "/memlist.bin", ec)) {
			ADD_FAILURE() << "cannot keep the demo build in " << dir;
			return "";
		}
		return dir;
	}
	// Builds of older sources are of no more use.
	for (const auto &e : std::filesystem::directory_iterator(root, ec)) {
		const std::string name = e.path().filename().string();
		// Builds in progress, here or in another test process, are kept: their
		// own new- directories and the build's staging directories (".").
		if (e.path() != dir && name.compare(0, 4, "new-") != 0 && name[0] != '.') {
			std::filesystem::remove_all(e.path(), ec);
		}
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
		saveDir = testsupport::makeTempDir("orvdemosave");
		std::string err;
		EXPECT_TRUE(stub.setInputScript(script.c_str(), &err)) << err;
		if (!wavPath.empty()) {
			stub.setWavPath(wavPath.c_str());
		}
		game.reset(new Game(&stub, dataDir.c_str(), saveDir.c_str()));
	}

	~DemoRun() {
		testsupport::removeTree(saveDir);
	}

	// Runs until `maxFrames` frames have been shown or the input quits.
	void run(uint32 maxFrames, const std::function<void(uint32)> &onFrame = nullptr) {
		g_lastFrameTime = 0;
		game->start();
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
		game->stop();
	}

	FrameInfo capture() const {
		FrameInfo f;
		f.part = game->_resource._currentPartId;
		f.timeMs = stub.nowMs();
		f.page.assign(stub.lastPage(), stub.lastPage() + HeadlessStub::PAGE_BYTES);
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

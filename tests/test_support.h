// SPDX-License-Identifier: MIT
// What every test program shares: temporary directories and capturing what
// the code under test prints. Golden images are in golden.h (it needs the
// toolkit's PNG code, which not every test links).
// Harnesses without GoogleTest (the fuzzers) define ORV_TEST_SUPPORT_NO_GTEST
// and get the temporary directories only.
#ifndef ORV_TESTS_TEST_SUPPORT_H
#define ORV_TESTS_TEST_SUPPORT_H

#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#ifndef ORV_TEST_SUPPORT_NO_GTEST
#include <gtest/gtest.h>
#endif

namespace testsupport {

// Where temporary directories go: $TMPDIR when it is set, else a tmp
// directory in the build tree (ORV_BINARY_DIR), else the working directory.
inline std::string tempRoot() {
	const char *env = getenv("TMPDIR");
	if (env && *env) {
		return env;
	}
#ifdef ORV_BINARY_DIR
	const std::string root = std::string(ORV_BINARY_DIR) + "/tmp";
	std::error_code ec;
	std::filesystem::create_directories(root, ec);
	return root;
#else
	return ".";
#endif
}

// A fresh directory named after prefix, or an empty string (and the reason
// on standard error) if it cannot be made. Callers check for the empty
// string before using it.
inline std::string makeTempDir(const char *prefix) {
	std::string tmpl = tempRoot() + "/" + prefix + "-XXXXXX";
	std::vector<char> buf(tmpl.begin(), tmpl.end());
	buf.push_back('\0');
	if (!mkdtemp(buf.data())) {
		fprintf(stderr, "cannot make a temporary directory from %s: %s\n", tmpl.c_str(), strerror(errno));
		return std::string();
	}
	return buf.data();
}

// Removes a directory and everything in it; true when nothing is left.
inline bool removeTree(const std::string &dir) {
	std::error_code ec;
	std::filesystem::remove_all(dir, ec);
	return !ec && !std::filesystem::exists(dir, ec);
}

// A fresh directory for one test, removed with everything in it when the
// object goes.
struct TempDir {
	std::string path;
	explicit TempDir(const char *prefix = "orv-test") : path(makeTempDir(prefix)) {}
	~TempDir() {
		if (!path.empty()) {
			removeTree(path);
		}
	}
	bool ok() const {
		return !path.empty();
	}
	std::string file(const std::string &name) const {
		return path + "/" + name;
	}
	TempDir(const TempDir &) = delete;
	TempDir &operator=(const TempDir &) = delete;
};

#ifndef ORV_TEST_SUPPORT_NO_GTEST

// The one way tests capture standard error: captureStderr() starts,
// capturedStderr() returns what was written since and ends the capture. A
// capture that a failed assertion left running is ended by the next start
// instead of aborting the test program.
inline bool &stderrCaptureRunning() {
	static bool running = false;
	return running;
}

inline void captureStderr() {
	if (stderrCaptureRunning()) {
		::testing::internal::GetCapturedStderr();
	}
	::testing::internal::CaptureStderr();
	stderrCaptureRunning() = true;
}

inline std::string capturedStderr() {
	if (!stderrCaptureRunning()) {
		return std::string();
	}
	stderrCaptureRunning() = false;
	return ::testing::internal::GetCapturedStderr();
}

#endif // ORV_TEST_SUPPORT_NO_GTEST

} // namespace testsupport

#endif

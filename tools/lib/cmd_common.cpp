// SPDX-License-Identifier: MIT
#include "commands.h"

#include "gamedir.h"
#include "numbers.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <sys/stat.h>

namespace orvkit {

// Gives the subcommands their shared argument scanning, input file checks and exception barrier.
// The path helpers return false with the reason in err. Here every occurrence of flag is dropped
// and the rest keep their order: a --x b --x with flag --x gives a b and true. The kept pointers
// are argv's own, not copies.
bool takeFlag(int argc, char **argv, const char *flag, std::vector<char *> &args) {
	bool found = false;
	args.clear();
	for (int i = 0; i < argc; ++i) {
		if (std::strcmp(argv[i], flag) == 0) {
			found = true;
		} else {
			args.push_back(argv[i]);
		}
	}
	return found;
}

bool wantsHelp(int argc, char **argv) {
	for (int i = 0; i < argc; ++i) {
		if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
			return true;
		}
	}
	return false;
}

// max is converted to a signed 64-bit value, so it must not exceed INT64_MAX.
bool parseCount(const char *text, unsigned long max, unsigned long &out) {
	return parseNumberIn(std::string(text), 0, (int64_t)max, out);
}

namespace {

// stat() of the path, with err set when it fails.
bool statPath(const char *path, struct stat &st, std::string &err) {
	// stat follows symbolic links, so the checks below judge a link by its target.
	if (::stat(path, &st) != 0) {
		err = "cannot open '" + std::string(path) + "': " + std::strerror(errno);
		return false;
	}
	return true;
}

} // namespace

bool checkDirectory(const char *path, std::string &err) {
	struct stat st;
	if (!statPath(path, st, err)) {
		return false;
	}
	if (!S_ISDIR(st.st_mode)) {
		err = "'" + std::string(path) + "' is not a directory";
		return false;
	}
	return true;
}

bool checkRegularFile(const char *path, std::string &err) {
	struct stat st;
	if (!statPath(path, st, err)) {
		return false;
	}
	if (S_ISDIR(st.st_mode)) {
		err = "'" + std::string(path) + "' is a directory, not a file";
		return false;
	}
	// A FIFO or device is refused here because reading one could block or never end.
	if (!S_ISREG(st.st_mode)) {
		err = "'" + std::string(path) + "' is not a regular file";
		return false;
	}
	return true;
}

bool readInputFile(const char *path, std::vector<uint8_t> &out, std::string &err) {
	return checkRegularFile(path, err) && readFileBytes(path, out, err);
}

int runSubcommand(const char *name, int (*run)(int argc, char **argv), int argc, char **argv) {
	try {
		return run(argc, argv);
	} catch (const std::exception &e) {
		// Flushing first puts output the command had already buffered ahead of the error message
		// when both streams share a terminal.
		std::fflush(stdout);
		std::fprintf(stderr, "orvkit %s: %s\n", name, e.what());
	} catch (...) {
		std::fflush(stdout);
		std::fprintf(stderr, "orvkit %s: unexpected failure\n", name);
	}
	return 1;
}

} // namespace orvkit

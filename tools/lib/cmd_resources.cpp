#include "commands.h"

#include <cstdio>

namespace orvkit {

// Placeholder until this subcommand lands.
int cmdList(int argc, char **argv) {
	std::fprintf(stderr, "orvkit: this subcommand is not available yet\n");
	return 1;
}

// Placeholder until this subcommand lands.
int cmdCheck(int argc, char **argv) {
	std::fprintf(stderr, "orvkit: this subcommand is not available yet\n");
	return 1;
}

// Placeholder until this subcommand lands.
int cmdExtract(int argc, char **argv) {
	std::fprintf(stderr, "orvkit: this subcommand is not available yet\n");
	return 1;
}

// Placeholder until this subcommand lands.
int cmdPack(int argc, char **argv) {
	std::fprintf(stderr, "orvkit: this subcommand is not available yet\n");
	return 1;
}

// Placeholder until this subcommand lands.
int cmdUnpack(int argc, char **argv) {
	std::fprintf(stderr, "orvkit: this subcommand is not available yet\n");
	return 1;
}

// Placeholder until this subcommand lands.
int cmdBuild(int argc, char **argv) {
	std::fprintf(stderr, "orvkit: this subcommand is not available yet\n");
	return 1;
}

} // namespace orvkit

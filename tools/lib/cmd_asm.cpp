#include "commands.h"

#include <cstdio>

namespace orvkit {

// Placeholder until this subcommand lands.
int cmdAsm(int argc, char **argv) {
	std::fprintf(stderr, "orvkit: this subcommand is not available yet\n");
	return 1;
}

// Placeholder until this subcommand lands.
int cmdDisasm(int argc, char **argv) {
	std::fprintf(stderr, "orvkit: this subcommand is not available yet\n");
	return 1;
}

} // namespace orvkit

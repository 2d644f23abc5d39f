#include "commands.h"

#include <cstdio>

namespace orvkit {

// Placeholder until this subcommand lands.
int cmdPlay(int argc, char **argv) {
	std::fprintf(stderr, "orvkit: this subcommand is not available yet\n");
	return 1;
}

} // namespace orvkit

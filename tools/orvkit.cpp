// SPDX-License-Identifier: MIT
// orvkit: packs, inspects, assembles, builds and plays game directories.
#include "commands.h"

#include <cstdio>
#include <cstring>

namespace {

// One row drives both dispatch and help: main matches argv[1] against name, and usage prints
// synopsis as it stands.
struct Subcommand {
	const char *name;
	int (*run)(int argc, char **argv);
	// Repeats the name by hand, so renaming a subcommand means changing both strings. Padding
	// inside the string lines up the descriptions.
	const char *synopsis;
};

// Rows are listed in the help in this order.
const Subcommand kSubcommands[] = {
    {"new", orvkit::cmdNew, "new DIR                   start a game project of your own"},
    {"list", orvkit::cmdList, "list DIR                  show the catalogue of a game directory"},
    {"check", orvkit::cmdCheck, "check DIR                 unpack every entry and verify it"},
    {"extract", orvkit::cmdExtract, "extract DIR INDEX OUT     write one entry's unpacked bytes"},
    {"pack", orvkit::cmdPack, "pack IN OUT               pack a file into one bank stream"},
    {"unpack", orvkit::cmdUnpack, "unpack IN OUT             unpack one bank stream"},
    {"asm", orvkit::cmdAsm, "asm SRC OUT               assemble bytecode"},
    {"disasm", orvkit::cmdDisasm, "disasm IN                 disassemble bytecode"},
    {"build", orvkit::cmdBuild, "build MANIFEST OUTDIR     build a game directory from sources"},
    {"play", orvkit::cmdPlay, "play DIR [options]        run a game headless"},
    {"debug", orvkit::cmdDebug, "debug DIR [options]       run a game headless under debugger commands"},
    {"export-web", orvkit::cmdExportWeb, "export-web DIR OUTDIR     write a web page that plays the game"},
};

// The caller picks the stream: stdout when help was asked for, stderr after a usage error.
void usage(FILE *out) {
	std::fprintf(out, "Usage: orvkit SUBCOMMAND [ARGS]...\n\nSubcommands:\n");
	for (const Subcommand &s : kSubcommands) {
		std::fprintf(out, "  %s\n", s.synopsis);
	}
	std::fprintf(out, "\nRun 'orvkit SUBCOMMAND --help' for the options of one subcommand.\n");
}

} // namespace

int main(int argc, char **argv) {
	// Must come first, since the tests below read argv[1].
	if (argc < 2) {
		usage(stderr);
		return 2;
	}
	// Tested before the table, so a row named "help" would never be reached.
	if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "help") == 0) {
		usage(stdout);
		return 0;
	}
	for (const Subcommand &s : kSubcommands) {
		if (std::strcmp(argv[1], s.name) == 0) {
			// Drops the program and subcommand names: "orvkit pack a b" has argc 4 and passes on 2
			// arguments, starting at "a". The result becomes the exit status.
			return orvkit::runSubcommand(s.name, s.run, argc - 2, argv + 2);
		}
	}
	std::fprintf(stderr, "orvkit: unknown subcommand '%s'\n", argv[1]);
	usage(stderr);
	return 2;
}

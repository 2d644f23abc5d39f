// SPDX-License-Identifier: MIT
#include "commands.h"

#include "build.h"
#include "gamedir.h"
#include "manifest.h"
#include "packer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace orvkit {

namespace {

// Handles --help and the argument count shared by every subcommand here:
// returns -1 to go on, or the exit status to return.
int checkArgs(int argc, char **argv, int wanted, const char *usage, const char *what) {
	// Help is tested before the count, so "list --help" prints the text and returns 0 even though
	// DIR is missing.
	if (wantsHelp(argc, argv)) {
		std::printf("Usage: orvkit %s\n\n%s\n", usage, what);
		return 0;
	}
	if (argc != wanted) {
		std::fprintf(stderr, "Usage: orvkit %s\n", usage);
		return 2;
	}
	return -1;
}

// Returns 1 so that a caller can report and leave in one statement, "return fail(err)".
int fail(const std::string &msg) {
	std::fprintf(stderr, "orvkit: %s\n", msg.c_str());
	return 1;
}

// Reads IN, turns it into OUT's bytes with `step` and writes OUT: the common
// body of pack and unpack. Returns the exit status.
int transformFile(const char *inPath, const char *outPath,
                  bool (*step)(const std::vector<uint8_t> &, std::vector<uint8_t> &, std::string &), const char *verb,
                  std::vector<uint8_t> &in, std::vector<uint8_t> &out) {
	std::string err;
	// OUT is written last, so an IN that cannot be read or a failing step leaves it untouched.
	// Both buffers belong to the caller, which can still look at their sizes afterwards.
	if (!readInputFile(inPath, in, err)) {
		return fail(err);
	}
	if (!step(in, out, err)) {
		return fail(std::string("cannot ") + verb + " '" + inPath + "': " + err);
	}
	if (!writeFileBytes(outPath, out, err)) {
		return fail(err);
	}
	return 0;
}

// The catalogue of a game directory; a path that is no directory is named as such.
bool loadCatalogue(const char *dir, std::vector<CatalogueRecord> &recs, std::string &err) {
	// checkDirectory goes first and stops the && on failure, so err keeps its message about the
	// path.
	return checkDirectory(dir, err) && readCatalogue(dir, recs, err);
}

} // namespace

// Takes the flag out, checks that DIR alone is left, then loads the catalogue and prints one row
// per record. Sizes and the packed state come from the records; no entry is unpacked.
int cmdList(int argc, char **argv) {
	// --all (anywhere among the arguments) also shows the empty rows: indices
	// that hold nothing and are stored in no bank.
	std::vector<char *> args;
	const bool all = takeFlag(argc, argv, "--all", args);
	const int r = checkArgs(static_cast<int>(args.size()), args.data(), 1, "list DIR [--all]",
	                        "Prints the catalogue of the game directory DIR: index, type (number and name),\n"
	                        "priority, bank, offset in the bank file, stored and unpacked size, packed or\n"
	                        "plain. Empty entries (no bank, no bytes) are left out unless --all is given.");
	if (r >= 0) {
		return r;
	}
	std::vector<CatalogueRecord> recs;
	std::string err;
	if (!loadCatalogue(args[0], recs, err)) {
		return fail(err);
	}
	std::printf("index type name     prio bank   offset stored unpacked storage\n");
	for (size_t i = 0; i < recs.size(); ++i) {
		const CatalogueRecord &c = recs[i];
		// A row is empty when its bank and both sizes are 0; one with bank 0 and a size is still
		// shown. The index printed is the record's place in the catalogue, the INDEX that extract
		// takes, so skipped rows leave gaps: with row 1 empty the list goes 0, 2.
		if (!all && c.bank == 0 && c.storedSize == 0 && c.unpackedSize == 0) {
			continue;
		}
		// The name can be null for a type number without one; a dash then fills the column, as %s
		// must not get a null.
		const char *name = entryTypeName(c.type);
		std::printf("%5zu %4u %-8s %4u %4u %8u %6u %8u %s\n", i, c.type, name ? name : "-", c.priority, c.bank,
		            c.bankOffset, c.storedSize, c.unpackedSize, c.isPacked() ? "packed" : "plain");
	}
	return 0;
}

// Works in three passes that go on after a fault: unpacking the stored entries, testing the game
// parts and reading the text tables. Faults go to stderr as they are found and decide the exit
// status at the end.
int cmdCheck(int argc, char **argv) {
	std::vector<char *> args;
	const bool catalogueOnly = takeFlag(argc, argv, "--catalogue-only", args);
	const int r = checkArgs(static_cast<int>(args.size()), args.data(), 1, "check DIR [--catalogue-only]",
	                        "Reads and unpacks every entry of DIR stored in a bank (bank not 0), verifying\n"
	                        "check words and sizes. Every bad entry is reported by index. Then the game as a\n"
	                        "whole: each game part's palettes, bytecode and shapes must be there with the\n"
	                        "right types (not with --catalogue-only), and a text table texts.txt must read\n"
	                        "as the interpreter reads it. The exit status is 1 if anything is wrong.");
	// From here argv holds the arguments without the flag, so argv[0] is DIR even for "check
	// --catalogue-only DIR". With no arguments left it may be null, but checkArgs has then already
	// given a status to return.
	argv = args.data();
	if (r >= 0) {
		return r;
	}
	std::vector<CatalogueRecord> recs;
	std::string err;
	if (!loadCatalogue(argv[0], recs, err)) {
		return fail(err);
	}
	int bad = 0, checked = 0;
	for (size_t i = 0; i < recs.size(); ++i) {
		if (recs[i].bank == 0) {
			continue;
		}
		++checked;
		std::vector<uint8_t> data;
		// The next failure overwrites err, so it is printed at once, and the loop goes on to the
		// next entry.
		if (!readEntryData(argv[0], recs[i], data, err)) {
			std::fprintf(stderr, "entry %zu: %s\n", i, err.c_str());
			++bad;
		}
	}
	// The game as a whole: can it start, and does its text table read?
	std::map<unsigned, GamePartEntry> parts;
	for (size_t i = 0; i < recs.size(); ++i) {
		const CatalogueRecord &c = recs[i];
		// The same test for emptiness as in cmdList, so empty rows are missing from the map. The
		// second field is true for an entry with a bank and at least one unpacked byte; one with
		// sizes but bank 0 is listed with false.
		if (c.bank != 0 || c.storedSize != 0 || c.unpackedSize != 0) {
			parts[static_cast<unsigned>(i)] =
			    GamePartEntry{c.type, c.bank != 0 && c.unpackedSize != 0, "entry " + std::to_string(i)};
		}
	}
	int gameFaults = 0;
	// With --catalogue-only the loop runs over an empty list, so no part is judged.
	for (const std::string &f : catalogueOnly ? std::vector<std::string>() : gamePartFaults(parts)) {
		std::fprintf(stderr, "%s\n", f.c_str());
		++gameFaults;
	}
	std::error_code ec;
	for (const std::filesystem::directory_entry &e : std::filesystem::directory_iterator(argv[0], ec)) {
		// The text tables are read with --catalogue-only too. The name is tested first, so other
		// files in DIR are not read as tables.
		if (isTextTableName(e.path().filename().string()) && !checkTextTableFile(e.path().string(), err)) {
			std::fprintf(stderr, "%s\n", err.c_str());
			++gameFaults;
		}
	}
	std::printf("%d entries checked, %d bad\n", checked, bad);
	// Game faults are not in the printed count but do set the status: "0 bad" can go with exit
	// status 1.
	return bad || gameFaults ? 1 : 0;
}

int cmdExtract(int argc, char **argv) {
	const int r = checkArgs(argc, argv, 3, "extract DIR INDEX OUT",
	                        "Writes the unpacked bytes of catalogue entry INDEX of DIR to the file OUT.");
	if (r >= 0) {
		return r;
	}
	unsigned long index = 0;
	// An INDEX above 65535 is refused here with status 2; one that parses but lies past the end
	// gives status 1 below. With 100 records, 99 is the last valid INDEX, 100 gives 1 and 70000
	// gives 2.
	if (!parseCount(argv[1], 0xFFFF, index)) {
		std::fprintf(stderr, "orvkit extract: INDEX '%s' is not a number\n", argv[1]);
		return 2;
	}
	std::vector<CatalogueRecord> recs;
	std::string err;
	if (!loadCatalogue(argv[0], recs, err)) {
		return fail(err);
	}
	if (index >= recs.size()) {
		return fail("entry " + std::string(argv[1]) + " is not in the catalogue (" + std::to_string(recs.size()) +
		            " entries)");
	}
	std::vector<uint8_t> data;
	if (!readEntryData(argv[0], recs[index], data, err)) {
		return fail("entry " + std::to_string(index) + ": " + err);
	}
	if (!writeFileBytes(argv[2], data, err)) {
		return fail(err);
	}
	return 0;
}

int cmdPack(int argc, char **argv) {
	const int r = checkArgs(argc, argv, 2, "pack IN OUT",
	                        "Packs the file IN into one stream, exactly the bytes a bank file stores for a\n"
	                        "packed entry. Data that the engine could not unpack in place (random-looking\n"
	                        "data, data whose start does not shrink, tiny or empty files) is refused with\n"
	                        "exit status 1; such entries are stored plainly.");
	if (r >= 0) {
		return r;
	}
	std::vector<uint8_t> in, out;
	const int status = transformFile(argv[0], argv[1], packData, "pack", in, out);
	// Both buffers are declared here because their sizes are printed, once OUT has been written.
	if (status == 0) {
		std::printf("%zu -> %zu bytes\n", in.size(), out.size());
	}
	return status;
}

int cmdUnpack(int argc, char **argv) {
	const int r = checkArgs(argc, argv, 2, "unpack IN OUT",
	                        "Unpacks one packed stream (the bytes a bank file stores for a packed entry)\n"
	                        "from IN into OUT, in place as the engine does. A malformed stream or a check\n"
	                        "word mismatch gives exit status 1.");
	if (r >= 0) {
		return r;
	}
	std::vector<uint8_t> in, out;
	return transformFile(argv[0], argv[1], unpackData, "unpack", in, out);
}

int cmdBuild(int argc, char **argv) {
	// --catalogue-only (anywhere among the arguments) builds data that is not
	// a game of its own, without the game-part checks.
	BuildOptions options;
	std::vector<char *> args;
	// The flag switches the check off, hence the negation: without it checkGameParts is true.
	options.checkGameParts = !takeFlag(argc, argv, "--catalogue-only", args);
	const int r = checkArgs(static_cast<int>(args.size()), args.data(), 2, "build MANIFEST OUTDIR [--catalogue-only]",
	                        "Builds a game directory (memlist.bin and the bank files) in OUTDIR from the\n"
	                        "sources named by MANIFEST; the format is described in docs/manifest.md.\n"
	                        "A game that cannot start is refused: game part 16000's palettes, bytecode and\n"
	                        "shapes, and those of every other part the manifest gives an entry of, must be\n"
	                        "there with the right types. --catalogue-only leaves that check out, for data\n"
	                        "that is not a game of its own.");
	if (r >= 0) {
		return r;
	}
	std::vector<std::string> notes;
	std::string err;
	if (!checkRegularFile(args[0], err)) {
		return fail(err);
	}
	const bool ok = buildGame(args[0], args[1], notes, err, options);
	// The notes are printed before the result is looked at, so those gathered up to a failure are
	// shown as well.
	for (const std::string &n : notes) {
		std::printf("%s\n", n.c_str());
	}
	if (!ok) {
		return fail(err);
	}
	return 0;
}

} // namespace orvkit

// SPDX-License-Identifier: MIT
// The orvkit subcommands. Each takes the arguments after its own name, prints
// its usage on --help, and returns 0 on success, 1 on a reported failure and
// 2 on bad usage.
#ifndef ORVKIT_COMMANDS_H
#define ORVKIT_COMMANDS_H

#include <cstdint>
#include <string>
#include <vector>

class HeadlessStub;

namespace orvkit {

int cmdList(int argc, char **argv);
int cmdCheck(int argc, char **argv);
int cmdExtract(int argc, char **argv);
int cmdPack(int argc, char **argv);
int cmdUnpack(int argc, char **argv);
int cmdBuild(int argc, char **argv);
int cmdAsm(int argc, char **argv);
int cmdDisasm(int argc, char **argv);
int cmdPlay(int argc, char **argv);
int cmdNew(int argc, char **argv);
int cmdDebug(int argc, char **argv);
int cmdExportWeb(int argc, char **argv);

// Helpers shared by the subcommands (cmd_common.cpp).

// True when any argument asks for the usage text (--help or -h).
bool wantsHelp(int argc, char **argv);

// A command-line count: a number without sign (docs/numbers.md), up to max.
bool parseCount(const char *text, unsigned long max, unsigned long &out);

// Reads a whole input file. A missing path, a directory or anything else that
// is not a readable regular file is refused with a message naming the path.
bool readInputFile(const char *path, std::vector<uint8_t> &out, std::string &err);

// Takes the option `flag` out of the arguments wherever it stands: args gets
// the others (pointers into argv), and the result says whether it was there.
bool takeFlag(int argc, char **argv, const char *flag, std::vector<char *> &args);

// Frames of the loop in a row without a page shown before a headless run
// counts as hung: far more than any game spends computing between two pictures.
const unsigned long DEFAULT_IDLE_LIMIT = 1000000;

// Reads the input script at path into the headless player; a fault of the
// file or of a line is told in err ("FILE:LINE: why").
bool loadInputScript(HeadlessStub &stub, const char *path, std::string &err);

// True when path is an existing directory; else err says what it is instead.
bool checkDirectory(const char *path, std::string &err);
// True when path is an existing regular file; else err says what it is instead.
bool checkRegularFile(const char *path, std::string &err);

// Runs one subcommand, turning anything it throws (a read error of the
// standard library, memory exhausted) into a reported failure with status 1.
int runSubcommand(const char *name, int (*run)(int argc, char **argv), int argc, char **argv);

} // namespace orvkit

#endif

// The orvkit subcommands. Each takes the arguments after its own name, prints
// its usage on --help, and returns 0 on success, 1 on a reported failure and
// 2 on bad usage.
#ifndef ORVKIT_COMMANDS_H
#define ORVKIT_COMMANDS_H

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

} // namespace orvkit

#endif

#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Command line of orv: a bad argument prints the usage text byte for byte on
# standard output, exits 0 and examines no later argument; nothing starts.
# A good command line gets as far as the catalogue, whose absence is fatal.
# Usage: main_test.sh ORV ORVKIT BUILD_DIR
set -u
ORV=$(realpath "$1")
# shellcheck source=shell_check.sh
. "$(dirname "$(realpath "$0")")/shell_check.sh"

printf '%s\n' \
	"Orv - Quenthar Interpreter" \
	"Usage: orv [OPTIONS]..." \
	"  --datapath=PATH   Path to where the game is installed (default '.')" \
	"  --savepath=PATH   Path to where the save files are stored (default '.')" >usage.txt

# Each row: arguments of one run. Later arguments that would be fatal
# (a missing data path) or fine show that nothing after the bad one is looked at.
bad_args=(
	"-"
	"x"
	"-x"
	"--word"
	"--datapath"
	"--savepath"
	"--datapathx=."
	"--Datapath=."
	"- --datapath=/nonexistent"
	"x --savepath=."
	"--datapath=/nonexistent - --savepath=."
	"--savepath=. --datapath"
)
for args in "${bad_args[@]}"; do
	# shellcheck disable=SC2086
	"$ORV" $args >out.txt 2>err.txt </dev/null
	rc=$?
	check "'$args' exits 0 (got $rc)" test "$rc" -eq 0
	check "'$args' prints the usage text byte for byte" cmp -s usage.txt out.txt
	check "'$args' writes nothing on stderr (nothing started)" test ! -s err.txt
done

# An empty argument is shorter than two characters.
"$ORV" "" >out.txt 2>err.txt </dev/null
check "empty argument exits 0" test $? -eq 0
check "empty argument prints the usage text" cmp -s usage.txt out.txt

# Good options: the start-up line, then the missing catalogue ends the run
# with status 255. This also covers '--datapath=' (the empty path) and paths
# far longer than any file name buffer.
long=$(head -c 3000 /dev/zero | tr '\0' 'a')
printf 'main : 62\nERROR: Resource::readEntries() unable to open '"'"'memlist.bin'"'"' file\n!\n' >fatal.txt
good_args=(
	"--datapath=/nonexistent"
	"--datapath="
	"--datapath=/nonexistent --savepath=/nonexistent"
	"--datapath=/$long"
	"--savepath=/$long --datapath=/$long"
	"--datapath=. --datapath=/nonexistent"
)
for args in "${good_args[@]}"; do
	# shellcheck disable=SC2086
	"$ORV" $args >out.txt 2>err.txt </dev/null
	rc=$?
	check "'${args:0:60}' exits 255 (got $rc)" test "$rc" -eq 255
	check "'${args:0:60}' prints the start-up line and the catalogue error" cmp -s fatal.txt err.txt
	check "'${args:0:60}' prints nothing on stdout" test ! -s out.txt
done

finish_checks

#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every orvkit subcommand, given a directory, a missing file, an empty file or
# garbage where it expects its input, ends with a message and status 1 (or 2
# for bad usage), never by a crash; play may also end with the game's own
# fatal status 255. --help prints the usage with status 0; no arguments is
# bad usage.
# Usage: orvkit_bad_input_test.sh ORV ORVKIT BUILD_DIR
set -u
ORVKIT=$(realpath "$2")
# shellcheck source=shell_check.sh
. "$(dirname "$(realpath "$0")")/shell_check.sh"

mkdir dir
: >empty
head -c 3000 /dev/urandom >garbage
# Game directories broken in different ways.
mkdir -p game-memlist-dir/memlist.bin game-empty game-garbage game-bank-dir/bank01
: >game-empty/memlist.bin
cp garbage game-garbage/memlist.bin
cp garbage game-garbage/bank01
# One catalogue record (16 plain bytes at offset 0 of bank 1), then the end
# record (state 0xFF).
printf '\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x10\x00\x00\x00\x10' >game-bank-dir/memlist.bin
printf '\xff%.0s' $(seq 20) >>game-bank-dir/memlist.bin

# run LIMIT ARGS...: runs orvkit with the arguments; checks the status is at
# most LIMIT, that a failure says something on stderr, and that nothing crashed.
run() {
	local limit=$1
	shift
	timeout 60 "$ORVKIT" "$@" >out.txt 2>err.txt </dev/null
	local rc=$?
	check "'$*' exits with at most $limit (got $rc: $(head -c 200 err.txt))" test "$rc" -le "$limit"
	if [ "$rc" -ne 0 ]; then
		check "'$*' says why it failed" test -s err.txt
	fi
	check "'$*' does not die on an exception" bash -c '! grep -q "terminate called" err.txt'
}

for input in dir missing empty garbage game-memlist-dir game-empty game-garbage game-bank-dir; do
	run 2 list "$input"
	run 2 check "$input"
	run 2 extract "$input" 0 out.bin
	run 2 pack "$input" out.bin
	run 2 unpack "$input" out.bin
	run 2 asm "$input" out.bin
	run 2 disasm "$input"
	run 2 build "$input" built
	run 255 play "$input" --frames 3
	run 255 play game-garbage --input "$input" --frames 3
done

# An output that cannot be written: a directory in its place.
for sub in "extract game-garbage 0" "pack garbage" "unpack garbage" "asm empty"; do
	# shellcheck disable=SC2086
	run 2 $sub dir
done

# The directory, the missing file and garbage must fail; these report status 1.
for sub in "list dir" "list missing" "list empty" "pack dir out.bin" "unpack dir out.bin" "asm dir out.bin" \
	"disasm dir" "disasm missing" "build dir built" "play missing" "play empty" "extract game-bank-dir 0 out.bin" \
	"check game-bank-dir" "list game-memlist-dir"; do
	# shellcheck disable=SC2086
	"$ORVKIT" $sub >out.txt 2>err.txt </dev/null
	rc=$?
	check "'$sub' reports a failure with status 1 (got $rc)" test "$rc" -eq 1
done

# Faults a new author meets, each with the message that names it; play
# checks its output paths before it runs the game.
printf '1 snd sample 0 1 raw garbage plain\n' >nogame.txt
while IFS='|' read -r args message; do
	# shellcheck disable=SC2086
	"$ORVKIT" $args >out.txt 2>err.txt </dev/null
	rc=$?
	check "'$args' fails with status 1 (got $rc)" test "$rc" -eq 1
	check "'$args' says \"$message\" (got: $(head -c 200 err.txt))" grep -qF "$message" err.txt
done <<'TABLE'
play game-bank-dir --wav /no/such/dir/x.wav|cannot write '/no/such/dir/x.wav': no directory '/no/such/dir'
play game-bank-dir --wav dir|cannot write 'dir': it is a directory
build nogame.txt built-nogame|game part 16000 needs its palettes at index 20
check game-bank-dir|game part 16000 needs its palettes at index 20
new game-bank-dir|'game-bank-dir' exists and is not empty
TABLE
check "a refused build leaves no game directory" test ! -e built-nogame

for sub in list check extract pack unpack asm disasm build play new; do
	"$ORVKIT" "$sub" --help >out.txt 2>err.txt
	check "'$sub --help' exits 0" test $? -eq 0
	check "'$sub --help' prints its usage on stdout" grep -q "^Usage: orvkit $sub" out.txt
	"$ORVKIT" "$sub" >out.txt 2>err.txt
	check "'$sub' without arguments is bad usage" test $? -eq 2
done
# Bad usage of play names what is wrong: an option it does not know (even
# as the last word, where a value would be missing), one without its value.
while IFS='|' read -r args message; do
	# shellcheck disable=SC2086
	"$ORVKIT" $args >out.txt 2>err.txt </dev/null
	rc=$?
	check "'$args' is bad usage (got $rc)" test "$rc" -eq 2
	check "'$args' says \"$message\" (got: $(head -c 200 err.txt))" grep -qF -- "$message" err.txt
done <<'TABLE'
play game-bank-dir --bogus|unknown option '--bogus'
play game-bank-dir --bogus 3|unknown option '--bogus'
play game-bank-dir -x|unknown option '-x'
play game-bank-dir --frames|option '--frames' needs a value
play game-bank-dir --frames 0|--frames needs a positive number, not '0'
play game-bank-dir other|unexpected argument 'other'
TABLE

"$ORVKIT" >out.txt 2>err.txt
check "no subcommand is bad usage" test $? -eq 2
"$ORVKIT" nosuch >out.txt 2>err.txt
check "an unknown subcommand is bad usage" test $? -eq 2
"$ORVKIT" --help >out.txt 2>err.txt
check "--help exits 0" test $? -eq 0
check "--help lists the subcommands" grep -q "disasm IN" out.txt

finish_checks

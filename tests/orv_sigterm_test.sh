#!/usr/bin/env bash
# orv runs a game under SDL's dummy drivers until SIGTERM, which SDL turns into
# a quit event: the frame loop ends, the game shuts down and the status is 0.
# ORV_QUIT_AFTER_FRAMES=N queues that quit event after N displayed pages;
# ORV_INPUT_SCRIPT=FILE plays an input script into the window.
# The game directory is built here from raw sources with orvkit. A later
# --datapath overrides an earlier one, and an overlong --savepath is harmless.
# Usage: orv_sigterm_test.sh ORV ORVKIT BUILD_DIR
set -u
ORV=$(realpath "$1")
ORVKIT=$(realpath "$2")
# shellcheck source=shell_check.sh
. "$(dirname "$(realpath "$0")")/shell_check.sh"

# Game part 16000: palette 20, bytecode 21, shapes 22. The script fills page 0,
# shows it and yields, once every 20 ms.
mkdir src
head -c 1024 /dev/zero >src/palette.bin
printf '\x00\xff\x00\x01\x0b\x00\x00\x0e\x00\x01\x10\x00\x06\x07\x00\x07' >src/code.bin
head -c 16 /dev/zero >src/shapes.bin
cat >src/manifest.txt <<'MANIFEST'
20 pal palette 0 1 raw palette.bin plain
21 code bytecode 0 1 raw code.bin plain
22 shapes shapes 0 1 raw shapes.bin plain
MANIFEST
if ! "$ORVKIT" build src/manifest.txt game >build.log 2>&1; then
	cat build.log
	echo "FAIL: could not build the test game"
	exit 1
fi
mkdir saves

run_until_term() { # seconds, then orv's arguments
	local secs=$1
	shift
	timeout --preserve-status -s TERM "$secs" "$ORV" "$@" >out.txt 2>err.txt </dev/null
}

start=$(date +%s%N)
run_until_term 2 --datapath=game --savepath=saves
rc=$?
elapsed_ms=$((($(date +%s%N) - start) / 1000000))
check "orv was still running when the signal came (${elapsed_ms} ms)" test "$elapsed_ms" -ge 1900
check "SIGTERM ends the run with status 0 (got $rc)" test "$rc" -eq 0
check "only the start-up line on stderr" test "$(cat err.txt)" = "main : 62"
check "nothing on stdout" test ! -s out.txt

run_until_term 1 --datapath=/nonexistent --datapath=game
rc=$?
check "a later --datapath overrides an earlier one (got $rc)" test "$rc" -eq 0

# A script that never yields: it shows a page and jumps back, for ever. The
# signal still ends the run at the next display (the kill after 10 s more is
# only there so that a hang fails instead of holding the test).
mkdir src-loop
cp src/palette.bin src/shapes.bin src-loop/
printf '\x00\xff\x00\x01\x0e\x00\x01\x10\xff\x07\x00\x04' >src-loop/code.bin
cp src/manifest.txt src-loop/
if ! "$ORVKIT" build src-loop/manifest.txt game-loop >build.log 2>&1; then
	cat build.log
	echo "FAIL: could not build the looping game"
	exit 1
fi
timeout --preserve-status -k 10 -s TERM 1 "$ORV" --datapath=game-loop --savepath=saves >out.txt 2>err.txt </dev/null
rc=$?
check "SIGTERM ends a script that never yields, with status 0 (got $rc)" test "$rc" -eq 0
check "only the start-up line on stderr for the looping game" test "$(cat err.txt)" = "main : 62"

long=$(head -c 3000 /dev/zero | tr '\0' 'a')
run_until_term 1 --datapath=game --savepath="/$long"
rc=$?
check "an overlong --savepath is harmless (got $rc)" test "$rc" -eq 0

# The measuring hook: after N displayed pages orv queues the same quit event
# by itself. The game shows a page every 20 ms, so 10 pages end well before
# the guard's signal would.
ORV_QUIT_AFTER_FRAMES=10 timeout -s KILL 20 "$ORV" --datapath=game --savepath=saves >out.txt 2>err.txt </dev/null
rc=$?
check "ORV_QUIT_AFTER_FRAMES ends the run by itself with status 0 (got $rc)" test "$rc" -eq 0
check "and prints only the start-up line" test "$(cat err.txt)" = "main : 62"

# ORV_INPUT_SCRIPT plays an input script into the window frame for frame as
# orvkit play feeds it: a slot change, a save and a quit at the same frames
# leave the same state file, and the scripted quit ends the run.
mkdir saves-script saves-play
printf '3 slot +2\n4 save\n8 quit\n' >script.txt
ORV_INPUT_SCRIPT=script.txt timeout -s KILL 20 "$ORV" --datapath=game --savepath=saves-script >out.txt 2>err.txt </dev/null
rc=$?
check "a scripted quit ends the run with status 0 (got $rc)" test "$rc" -eq 0
"$ORVKIT" play game --input script.txt --savepath saves-play >play.txt 2>&1
check "the scripted save is the one orvkit play writes at that frame" cmp -s saves-script/orv.s02 saves-play/orv.s02

printf '3 slot 2\n' >bad-script.txt
ORV_INPUT_SCRIPT=bad-script.txt timeout -s KILL 20 "$ORV" --datapath=game --savepath=saves >out.txt 2>err.txt </dev/null
rc=$?
check "a bad input script ends orv with status 255 (got $rc)" test "$rc" -eq 255
check "naming the line and the fault" grep -qx "ERROR: bad-script.txt:1: 'slot' needs +N or -N with N below 128!" err.txt
ORV_INPUT_SCRIPT=missing.txt timeout -s KILL 20 "$ORV" --datapath=game --savepath=saves >out.txt 2>err.txt </dev/null
rc=$?
check "a missing input script ends orv with status 255 (got $rc)" test "$rc" -eq 255
check "and says so" grep -qx "ERROR: Unable to read the input script 'missing.txt'!" err.txt

finish_checks

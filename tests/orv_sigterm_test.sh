#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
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

# A long frame time: the display's wait looks for the quit between pieces of
# 100 ms, so SIGTERM after 1 s ends the run long before the frame's 30 s (or
# 655 s) are over; the kill 5 s later only keeps a hang from holding the test.
for delay in 1500 32767; do
	mkdir -p "src-delay$delay"
	cp src/palette.bin src/shapes.bin "src-delay$delay/"
	printf 'seti VAR_DISPLAY_DELAY, %s\nloop: fillpage 0, 1\ndisplay 0\nyield\njmp loop\n' "$delay" \
		>"src-delay$delay/code.asm"
	sed 's/raw code.bin/asm code.asm/' src/manifest.txt >"src-delay$delay/manifest.txt"
	"$ORVKIT" build "src-delay$delay/manifest.txt" "game-delay$delay" >build.log 2>&1 || cat build.log
	timeout --preserve-status -k 5 -s TERM 1 "$ORV" --datapath="game-delay$delay" --savepath=saves \
		>out.txt 2>err.txt </dev/null
	rc=$?
	check "SIGTERM ends the wait of a frame time of $delay x 20 ms, with status 0 (got $rc)" test "$rc" -eq 0
done

# 64 threads, each drawing 16,000 times a group of 4,081 polygons that cover
# the page, within the budget of its slice: the frame's work budget ends the
# run with its error (at once, long before the signal would).
mkdir -p src-busy
cp src/palette.bin src-busy/
{
	echo 'polygon full 5'
	echo '0,0 81,0 81,51 0,51'
	echo 'end'
	echo 'group g254 0,0'
	for _ in $(seq 254); do echo 'full 0,0'; done
	echo 'end'
	echo 'group big 0,0'
	for _ in $(seq 16); do echo 'g254 0,0'; done
	echo 'end'
} >src-busy/shapes.txt
{
	for t in $(seq 63); do echo "setthread $t, loop"; done
	echo 'yield'
	echo 'loop: seti v2, 16000'
	echo 'round: draw shapes.big, 160, 100, 255'
	echo 'djnz v2, round'
	echo 'yield'
	echo 'jmp loop'
} >src-busy/code.asm
cat >src-busy/manifest.txt <<'MANIFEST'
20 pal palette 0 1 raw palette.bin plain
22 shapes shapes 0 1 shapes shapes.txt plain
21 code bytecode 0 1 asm code.asm plain
MANIFEST
"$ORVKIT" build src-busy/manifest.txt game-busy >build.log 2>&1 || cat build.log
timeout --preserve-status -k 5 -s TERM 10 "$ORV" --datapath=game-busy --savepath=saves >out.txt 2>err.txt </dev/null
rc=$?
check "the busy frame ends the run with status 255 (got $rc)" test "$rc" -eq 255
check "with the frame budget's error" grep -q 'ERROR: Logic::executeScript() ec=0xFFB the frame ran past its work budget of 33554432 units (all threads together) without a display, in thread ' err.txt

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

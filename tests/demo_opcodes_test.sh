#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every instruction of the script machine is used by the demo: a run through
# the whole game with the script and video traces on must show each of the 27
# table instructions and both drawing forms at least once.
# Usage: demo_opcodes_test.sh ORV ORVKIT BUILD_DIR
set -u
ORVKIT=$(realpath "$2")
SRC=$(dirname "$(realpath "$0")")/..
# shellcheck source=shell_check.sh
. "$(dirname "$(realpath "$0")")/shell_check.sh"

"$ORVKIT" build "$SRC/demo/manifest.txt" game >/dev/null || { echo "FAIL: the demo does not build"; exit 1; }
# The run quits a few seconds after the playthrough's last key.
last=$(grep -oE '^[0-9]+' "$SRC/tests/demo/playthrough.txt" | sort -n | tail -1)
quit=$((last + 160))
{
	cat "$SRC/tests/demo/playthrough.txt"
	echo "$quit quit"
} >script.txt

# Trace channels: 1 the script (one line per table instruction), 4 video (one
# line per drawing form, and many per polygon, so the trace is counted as it
# streams instead of being kept).
"$ORVKIT" play game --input script.txt --debug 5 | grep -oE '^(Logic::op_[A-Za-z]+|vid_opcd_0x[48]0)' | sort | uniq -c >seen.txt
status=${PIPESTATUS[0]}
check "the traced run ends with status 0 (got $status)" test "$status" -eq 0

for op in movConst mov add addConst call ret break jmp setScriptSlot jnz condJmp changePalette \
	resetScript selectPage fillPage copyPage updateDisplay halt drawString sub and or shl shr \
	playSound updateMemList playMusic; do
	check "op_$op is executed" grep -qE " Logic::op_$op\$" seen.txt
done
check "drawing form A (opcode 0x80 and up) is executed" grep -qE ' vid_opcd_0x80$' seen.txt
check "drawing form B (opcodes 0x40..0x7F) is executed" grep -qE ' vid_opcd_0x40$' seen.txt
check "no other instruction names appear" test "$(wc -l <seen.txt)" -eq 29
finish_checks

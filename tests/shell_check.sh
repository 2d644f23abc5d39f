# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced by the shell tests: a scratch directory to work in, the dummy SDL
# drivers, and check NAME COMMAND... which counts and reports each condition.
# finish_checks prints the closing line and gives the status.
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK" || exit 1
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
fails=0
passes=0

check() {
	local name=$1
	shift
	if "$@"; then
		passes=$((passes + 1))
	else
		echo "FAIL: $name"
		fails=$((fails + 1))
	fi
}

finish_checks() {
	echo "$passes passed, $fails failed"
	test "$fails" -eq 0
}

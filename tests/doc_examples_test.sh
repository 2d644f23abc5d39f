#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The documents' examples work as they are written: for each page below, every
# fenced block whose info string names a file (```asm file=PATH) is written to
# PATH and every ```sh block is run, in the page's order, in a fresh
# directory. A command that fails fails the page. `orvkit` and `orv` are this
# build's programs; `orv` runs for two seconds under the dummy drivers and
# must then end on SIGTERM with status 0.
# Usage: doc_examples_test.sh ORV ORVKIT BUILD_DIR
set -u
ORV=$(realpath "$1")
ORVKIT=$(realpath "$2")
SRC=$(dirname "$(realpath "$0")")/..
# shellcheck source=shell_check.sh
. "$(dirname "$(realpath "$0")")/shell_check.sh"

# Turns a markdown page into a bash script: file blocks become here-documents
# (the block's text exactly), sh blocks are copied as they are.
page_script() {
	awk '
		/^```/ {
			if (inblock) {
				if (kind == "file") print "ORV_DOC_EOF"
				inblock = 0
				next
			}
			inblock = 1
			kind = ""
			if (match($0, /file=[^ ]+/)) {
				path = substr($0, RSTART + 5, RLENGTH - 5)
				kind = "file"
				print "mkdir -p \"$(dirname \"" path "\")\""
				print "cat >\"" path "\" <<\x27ORV_DOC_EOF\x27"
			} else if ($0 ~ /^```sh[ \t]*$/) {
				kind = "sh"
			}
			next
		}
		inblock && kind != "" { print }
	' "$1"
}

mkdir bin
ln -s "$ORVKIT" bin/orvkit
cat >bin/orv <<WRAPPER
#!/usr/bin/env bash
if [ ! -x "$ORV" ]; then
	echo "orv is not built here (no SDL): skipped" >&2
	exit 0
fi
timeout --preserve-status -s TERM 2 "$ORV" "\$@" </dev/null
WRAPPER
chmod +x bin/orv

run_page() { # PAGE, then checks of its own after it ran
	local page=$1 dir
	dir=$WORK/$(basename "$page" .md)
	mkdir -p "$dir"
	page_script "$SRC/docs/$page" >"$dir.sh"
	check "docs/$page has an example that runs orvkit" grep -q '^orvkit ' "$dir.sh"
	(cd "$dir" && PATH="$WORK/bin:$PATH" bash -e -o pipefail "$dir.sh") >"$dir.log" 2>&1
	local rc=$?
	check "docs/$page runs as written (status $rc: $(tail -n 3 "$dir.log"))" test "$rc" -eq 0
}

run_page tutorial.md
check "the tutorial's game passes orvkit check" "$ORVKIT" check tutorial/mygame/out
check "the tutorial's headless run ends on frame 120" grep -qE '^frames 120 hash [0-9a-f]{16}$' tutorial.log
# The walk really leaves part 16000: part 16001's bytecode (entry 24) is loaded.
(cd tutorial && "$ORVKIT" play mygame/out --frames 120 --input walk.txt --debug 2) >walk-debug.txt 2>&1
check "walking right reaches the second part" grep -q "Resource::readBank(24)" walk-debug.txt

run_page manifest.md
run_page assembly.md

run_page debugger.md
# The session it shows is the one the debugger gives, line for line.
awk '/^prints$/ { p = 1; next } p && /^```text$/ { f = 1; next } f && /^```$/ { exit } f' \
	"$SRC/docs/debugger.md" >debugger-expected.txt
(cd debugger && "$ORVKIT" debug mygame/out --input keys.txt <session.txt) >debugger-got.txt 2>&1
check "docs/debugger.md shows the session as it runs ($(diff debugger-expected.txt debugger-got.txt | head -n 3))" \
	cmp -s debugger-expected.txt debugger-got.txt
check "and its page is written" test -s debugger/lamp.png
finish_checks

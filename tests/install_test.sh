#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The install: `cmake --install` into a temporary prefix puts orv, orvkit and
# the launcher orv-demo into bin/ (or the build's ORV_INSTALL_BINDIR), the
# demo into share/orv/demo/ (ORV_INSTALL_DATADIR), the documents into
# share/doc/orv/, the manual pages into share/man/man1/ and the desktop
# entry, icons and metainfo into share/; the installed programs run on the
# installed demo, and the launcher plays it with the saves in
# $XDG_DATA_HOME/orv, made if missing.
# Usage: install_test.sh ORV ORVKIT BUILD_DIR
set -u
BUILD=$(realpath "$3")
# shellcheck source=shell_check.sh
. "$(dirname "$(realpath "$0")")/shell_check.sh"

# In a cross build the installed programs run through the emulator, and the
# demo is built natively elsewhere.
read -r -a EMU <<<"${ORV_EMULATOR:-}"
if [ ! -f "$BUILD/demo/memlist.bin" ]; then
	echo "SKIP: this build has no demo to install (ORV_BUILD_DEMO=OFF)"
	exit 77
fi

# The layout this build installs: the defaults, or the games layout of a
# distribution's build.
cached() {
	sed -n "s/^$1:[A-Z]*=//p" "$BUILD/CMakeCache.txt"
}
BIN=$(cached ORV_INSTALL_BINDIR)
DATA=$(cached ORV_INSTALL_DATADIR)
check "the build names where the programs go (got '$BIN')" test -n "$BIN"
check "the build names where the demo goes (got '$DATA')" test -n "$DATA"

cmake --install "$BUILD" --prefix "$WORK/prefix" >install.txt 2>&1
rc=$?
check "cmake --install exits 0 (got $rc: $(tail -n 3 install.txt))" test "$rc" -eq 0
P=$WORK/prefix
DEMO=$P/$DATA/demo
check "orvkit is installed in $BIN" test -x "$P/$BIN/orvkit"
check "the demo is installed in $DATA/demo" test -f "$DEMO/memlist.bin"
check "without the build's debug information" test ! -e "$DEMO/debug.txt"
check "the documents are installed" test -f "$P/share/doc/orv/manifest.md"
check "the README is installed" test -f "$P/share/doc/orv/README.md"
pages=(orvkit)
if [ -x "$BUILD/orv" ]; then
	pages+=(orv orv-demo)
fi
for page in "${pages[@]}"; do
	check "the manual page $page.1 is installed" test -s "$P/share/man/man1/$page.1"
	check "$page.1 reads as a manual page" grep -q '^\.TH' "$P/share/man/man1/$page.1"
done

"${EMU[@]}" "$P/$BIN/orvkit" check "$DEMO" >check.txt 2>&1
check "the installed orvkit checks the installed demo" grep -qE '^[0-9]+ entries checked, 0 bad$' check.txt
"${EMU[@]}" "$P/$BIN/orvkit" play "$DEMO" --frames 60 >play.txt 2>&1
check "the installed orvkit plays the installed demo ($(tail -n 1 play.txt))" grep -qE '^frames 60 hash [0-9a-f]{16}$' play.txt

if [ -x "$BUILD/orv" ]; then
	check "orv is installed" test -x "$P/$BIN/orv"
	timeout --preserve-status -s TERM 3 "${EMU[@]}" "$P/$BIN/orv" --datapath="$DEMO" --savepath="$WORK" >orv.txt 2>&1
	rc=$?
	check "the installed orv runs the installed demo until SIGTERM (status $rc)" test "$rc" -eq 0

	check "the desktop entry is installed" test -f "$P/share/applications/org.orvdev.orv.desktop"
	check "the metainfo is installed" test -f "$P/share/metainfo/org.orvdev.orv.metainfo.xml"
	for size in 64x64 128x128; do
		check "the $size icon is installed" test -s "$P/share/icons/hicolor/$size/apps/org.orvdev.orv.png"
	done
	check "the desktop entry starts the launcher" grep -qx 'Exec=orv-demo' "$P/share/applications/org.orvdev.orv.desktop"
	check "the launcher is installed" test -x "$P/$BIN/orv-demo"
	# The launcher runs orv through the emulator too in a cross build: it is
	# given a stand-in orv beside it that does so.
	launcher=$P/$BIN/orv-demo
	if [ ${#EMU[@]} -gt 0 ]; then
		mv "$P/$BIN/orv" "$P/$BIN/orv.target"
		printf '#!/bin/sh\nexec %s "%s" "$@"\n' "${EMU[*]}" "$P/$BIN/orv.target" >"$P/$BIN/orv"
		chmod +x "$P/$BIN/orv"
	fi
	# Started from elsewhere, through a symbolic link, without XDG_DATA_HOME:
	# the saves go to ~/.local/share/orv. A game directory that orv cannot
	# read ends it at once with status 255, so running until SIGTERM means it
	# found the installed demo.
	mkdir home elsewhere
	ln -s "$launcher" elsewhere/orv-demo
	(cd / && env -u XDG_DATA_HOME HOME="$WORK/home" timeout --preserve-status -s TERM 3 "$WORK/elsewhere/orv-demo" >"$WORK/launch.txt" 2>&1)
	rc=$?
	check "the launcher plays the installed demo until SIGTERM (status $rc: $(tail -n 2 launch.txt))" test "$rc" -eq 0
	check "the launcher made ~/.local/share/orv" test -d home/.local/share/orv
	HOME="$WORK/home" XDG_DATA_HOME="$WORK/xdg" timeout --preserve-status -s TERM 3 "$launcher" >launch.txt 2>&1
	rc=$?
	check "the launcher runs with XDG_DATA_HOME set (status $rc)" test "$rc" -eq 0
	check "the launcher made \$XDG_DATA_HOME/orv" test -d xdg/orv
	HOME="$WORK/home" XDG_DATA_HOME="$WORK/xdg" "$launcher" --bogus >launch.txt 2>&1
	check "the launcher hands other arguments on to orv" grep -q '^Usage: orv' launch.txt
fi

finish_checks

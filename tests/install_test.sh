#!/usr/bin/env bash
# The install: `cmake --install` into a temporary prefix puts orv and orvkit
# into bin/, the demo into share/orv/demo/, the documents into share/doc/orv/
# and both manual pages into share/man/man1/; the installed programs run on
# the installed demo. `cpack -G DEB` makes a package holding the same files.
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

cmake --install "$BUILD" --prefix "$WORK/prefix" >install.txt 2>&1
rc=$?
check "cmake --install exits 0 (got $rc: $(tail -n 3 install.txt))" test "$rc" -eq 0
P=$WORK/prefix
check "orvkit is installed" test -x "$P/bin/orvkit"
check "the demo is installed" test -f "$P/share/orv/demo/memlist.bin"
check "the documents are installed" test -f "$P/share/doc/orv/manifest.md"
check "the README is installed" test -f "$P/share/doc/orv/README.md"
for page in orv orvkit; do
	check "the manual page $page.1 is installed" test -s "$P/share/man/man1/$page.1"
	check "$page.1 reads as a manual page" grep -q '^\.TH' "$P/share/man/man1/$page.1"
done

"${EMU[@]}" "$P/bin/orvkit" check "$P/share/orv/demo" >check.txt 2>&1
check "the installed orvkit checks the installed demo" grep -qE '^[0-9]+ entries checked, 0 bad$' check.txt
"${EMU[@]}" "$P/bin/orvkit" play "$P/share/orv/demo" --frames 60 >play.txt 2>&1
check "the installed orvkit plays the installed demo ($(tail -n 1 play.txt))" grep -qE '^frames 60 hash [0-9a-f]{16}$' play.txt

if [ -x "$BUILD/orv" ]; then
	check "orv is installed" test -x "$P/bin/orv"
	timeout --preserve-status -s TERM 3 "${EMU[@]}" "$P/bin/orv" --datapath="$P/share/orv/demo" --savepath="$WORK" >orv.txt 2>&1
	rc=$?
	check "the installed orv runs the installed demo until SIGTERM (status $rc)" test "$rc" -eq 0
fi

# dpkg-shlibdeps reads the host's libraries only, so packages are made for
# native builds.
if [ -n "${ORV_EMULATOR:-}" ]; then
	echo "SKIP: no package in a cross build"
elif command -v cpack >/dev/null && command -v dpkg-deb >/dev/null && command -v dpkg-shlibdeps >/dev/null; then
	(cd "$BUILD" && cpack -G DEB -B "$WORK/package") >cpack.txt 2>&1
	rc=$?
	check "cpack -G DEB exits 0 (got $rc: $(tail -n 3 cpack.txt))" test "$rc" -eq 0
	deb=$(find "$WORK/package" -maxdepth 1 -name 'orv_*.deb' | head -n 1)
	check "cpack made a .deb" test -n "$deb"
	if [ -n "$deb" ]; then
		dpkg-deb -c "$deb" >contents.txt
		for f in ./usr/bin/orvkit ./usr/share/orv/demo/memlist.bin ./usr/share/man/man1/orvkit.1; do
			check "the package holds $f" grep -q " $f\$" contents.txt
		done
		check "the package names its library dependencies" sh -c "dpkg-deb -f '$deb' Depends | grep -q libpng"
	fi
fi
finish_checks

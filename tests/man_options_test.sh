#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The manual pages document every option: each option that a program's usage
# text lists (its Usage: line and the lines that start with an option) must
# be defined, in bold, in the man page's section for it. orv's options go in
# OPTIONS of man/orv.1.md; every orvkit subcommand that `orvkit --help` lists
# has a section of its own in man/orvkit.1.md (### NAME), which must define
# each option of `orvkit NAME --help`. The launcher's page exists.
# Usage: man_options_test.sh ORV ORVKIT BUILD_DIR
set -u
ORV=$(realpath -e "$1" 2>/dev/null || echo "$1")
ORVKIT=$(realpath "$2")
MAN=$(dirname "$(realpath "$0")")/../man
# shellcheck source=shell_check.sh
. "$(dirname "$(realpath "$0")")/shell_check.sh"

# The options of a usage text on standard input, one a line.
options_of() {
	grep -E '^(Usage:|[[:space:]]+--)' | grep -oE -- '--[a-z][a-z-]*' | sort -u
}
# The lines of the section named $2 of the markdown page $1: from its
# heading up to the next heading of the same or a higher level.
section_of() {
	awk -v want="$2" '
		/^#+ / {
			level = index($0, " ") - 1
			if (inside && level <= depth) { inside = 0 }
			if (substr($0, level + 2) == want) { inside = 1; depth = level; next }
		}
		inside' "$1"
}
# check_documented PAGE SECTION OPTION...
check_documented() {
	local page=$1 name=$2 opt
	shift 2
	section_of "$page" "$name" >section.txt
	check "$(basename "$page") has a section '$name'" test -s section.txt
	for opt in "$@"; do
		check "$(basename "$page") section '$name' defines $opt" grep -qF -- "**$opt" section.txt
	done
}

if [ -x "$ORV" ]; then
	# Any argument that is no option prints the usage text.
	mapfile -t opts < <("$ORV" --usage </dev/null 2>/dev/null | options_of)
	check "orv's usage lists options (got ${#opts[@]})" test "${#opts[@]}" -ge 2
	check_documented "$MAN/orv.1.md" OPTIONS "${opts[@]}"
else
	echo "SKIP: orv is not built here; its page is not checked"
fi

mapfile -t subs < <("$ORVKIT" --help | awk '/^Subcommands:/ { on = 1; next } on && /^  [a-z]/ { print $1 }')
check "orvkit --help lists its subcommands (got ${#subs[@]})" test "${#subs[@]}" -ge 10
for sub in "${subs[@]}"; do
	mapfile -t opts < <("$ORVKIT" "$sub" --help </dev/null 2>/dev/null | options_of | grep -vx -- --help)
	check_documented "$MAN/orvkit.1.md" "$sub" ${opts[@]+"${opts[@]}"}
done

check "the launcher has a manual page" test -s "$MAN/orv-demo.1.md"
finish_checks

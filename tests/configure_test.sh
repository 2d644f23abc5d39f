#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Configuring without the test libraries: with ORV_BUILD_TESTS and
# ORV_BUILD_BENCH left at AUTO a machine without GoogleTest and Google
# Benchmark configures (and then builds only the programs), while asking for
# them with ON still fails at configure time, naming what is missing, as
# scripts/test asks for them. The libraries are hidden from CMake here,
# whether or not this machine has them.
# Usage: configure_test.sh ORV ORVKIT BUILD_DIR
set -u
SRC=$(dirname "$(realpath "$0")")/..
# shellcheck source=shell_check.sh
. "$(dirname "$(realpath "$0")")/shell_check.sh"

hidden=(-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON -DORV_BUILD_DEMO=OFF)
cmake -S "$SRC" -B auto "${hidden[@]}" >auto.txt 2>&1
rc=$?
check "the default configure without the test libraries succeeds (status $rc: $(grep -m 1 -A 3 'Error' auto.txt))" test "$rc" -eq 0
check "it says the tests are not built" grep -q 'GTest not found: ORV_BUILD_TESTS is AUTO' auto.txt
check "it says the benchmarks are not built" grep -q 'benchmark not found: ORV_BUILD_BENCH is AUTO' auto.txt
check "the build has no test programs" sh -c '! grep -q "util_tests" auto/Makefile'

cmake -S "$SRC" -B off -DORV_BUILD_TESTS=OFF -DORV_BUILD_BENCH=OFF "${hidden[@]}" >off.txt 2>&1
check "OFF configures without the test libraries" test $? -eq 0

for option in ORV_BUILD_TESTS ORV_BUILD_BENCH; do
	cmake -S "$SRC" -B "on-$option" "-D$option=ON" "${hidden[@]}" >on.txt 2>&1
	rc=$?
	check "$option=ON without its library fails at configure (status $rc)" test "$rc" -ne 0
done
finish_checks

#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors, and runs every test suite through CTest:
# the Linux program first, then the unit suites under the sanitizers, each fuzz target for a
# bounded number of inputs, and the Windows program under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake --preset ci
cmake --build --preset ci -j2
ctest --preset ci -j2 "$@"
# The unit suites again, built with the address, leak and undefined-behaviour sanitizers.
cmake --preset asan
cmake --build --preset asan -j2
ctest --preset asan -j2 -L unit
# Every fuzz target for a bounded number of inputs (BRISVANE_FUZZ_RUNS).
cmake --preset fuzz
cmake --build --preset fuzz -j2
ctest --preset fuzz -j2
# The Windows program, cross-built and run under Wine.
cmake --preset windows
cmake --build --preset windows -j2
ctest --preset windows -j2 "$@"

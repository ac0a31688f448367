#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors, and runs every test suite through CTest:
# the Linux program first, then the Windows program under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake --preset ci
cmake --build --preset ci -j2
ctest --preset ci -j2 "$@"
# The Windows program, cross-built and run under Wine.
cmake --preset windows
cmake --build --preset windows -j2
ctest --preset windows -j2 "$@"

#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors, and runs every test suite through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake --preset ci
cmake --build --preset ci -j2
ctest --preset ci -j2 "$@"

#!/usr/bin/env bash
# Builds the program and runs it on the URL given, or on the bundled local puzzle site. Without a
# screen, the demo runs on a virtual display, solves the puzzle and saves screenshots of it.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -eq 0 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  tools/install-deps.sh --demo
  cmake --preset dev >/dev/null
  cmake --build --preset dev -j2 --target brisvane
  exec node tools/demo.mjs --program build/dev/bin/brisvane --out build/demo
fi
tools/install-deps.sh --run-only
cmake --preset dev >/dev/null
cmake --build --preset dev -j2 --target brisvane
if [ $# -gt 0 ]; then
  exec build/dev/bin/brisvane "$1"
fi
# The demo: the local puzzle site, reached under the loopback name the dev build treats as the
# puzzle site.
node tests/fixtures/server.mjs --port 0 >/tmp/brisvane-demo-url.$$ &
server=$!
trap 'kill $server 2>/dev/null' EXIT
for _ in $(seq 50); do [ -s /tmp/brisvane-demo-url.$$ ] && break; sleep 0.1; done
url=$(head -1 /tmp/brisvane-demo-url.$$); rm -f /tmp/brisvane-demo-url.$$
build/dev/bin/brisvane "$url"

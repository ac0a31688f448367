#!/usr/bin/env bash
# Builds the program and runs it on the URL given, or on the bundled local puzzle site. Without a
# screen, the demo runs on a virtual display, solves the puzzle and saves screenshots of it.
# The program is built without the test suites (the `run` preset), so running needs none of
# what testing needs.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/steps.sh

build() {
  step "Configuring the build" cmake --preset run
  step "Building the program" cmake --build --preset run -j2 --target brisvane
}

if [ $# -eq 0 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  tools/install-deps.sh --demo
  build
  exec node tools/demo.mjs --program build/run/bin/brisvane --out build/demo
fi
tools/install-deps.sh --run-only
build
if [ $# -gt 0 ]; then
  exec build/run/bin/brisvane "$1"
fi
# The demo: the local puzzle site, reached under the loopback name this build treats as the
# puzzle site.
node tests/fixtures/server.mjs --port 0 >/tmp/brisvane-demo-url.$$ &
server=$!
trap 'kill $server 2>/dev/null' EXIT
for _ in $(seq 50); do [ -s /tmp/brisvane-demo-url.$$ ] && break; sleep 0.1; done
url=$(head -1 /tmp/brisvane-demo-url.$$); rm -f /tmp/brisvane-demo-url.$$
build/run/bin/brisvane "$url"

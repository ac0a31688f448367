#!/bin/sh
# run-on-display.sh XVFB_RUN PROGRAM [ARG...]: runs a Windows test program that makes windows under
# Wine, on an Xvfb display of its own and in a Wine prefix of its own, removed afterwards. Wine picks
# its display driver when a prefix's session starts: in the console suites' shared prefix, started
# without a display, window creation fails.
set -eu
xvfb_run=$1
shift
work=$(mktemp -d "${TMPDIR:-/tmp}/brisvane-wine-XXXXXX")
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
"$xvfb_run" -a -s "-screen 0 1280x1024x24" sh -c 'wineboot --init && wine "$@"' run-on-display "$@"

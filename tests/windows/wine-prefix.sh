#!/bin/sh
# wine-prefix.sh create|remove DIR: a fresh Wine prefix for one test run, and its removal.
set -eu
action=$1
export WINEPREFIX=$2 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
case "$action" in
  create)
    rm -rf "$WINEPREFIX"
    # No display: the console test programs need none, and Wine must not wait for one.
    DISPLAY= wineboot --init
    ;;
  remove)
    wineserver -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
    ;;
esac

#!/bin/sh
# Writes the package's changelog.gz, in Debian's format, from CHANGELOG.md: an entry per released
# version, newest first, its sections and items as the file words them, two spaces in.
#
#   debian-changelog.sh CHANGELOG.md PACKAGE "Name <address>" OUTPUT.gz
set -eu
[ $# -eq 4 ] || { echo "usage: $0 CHANGELOG.md PACKAGE MAINTAINER OUTPUT.gz" >&2; exit 2; }
text=$(LC_ALL=C awk -v package="$2" -v maintainer="$3" '
  function fail(why) { print FILENAME ":" FNR ": " why > "/dev/stderr"; failed = 1; exit 1 }
  function close_entry() {
    if (version == "") return
    if (!items) fail("version " version " lists no changes")
    cmd = "date -u -R -d " date " 2>/dev/null"
    stamp = ""
    cmd | getline stamp
    close(cmd)
    if (stamp == "") fail("no date in the heading of " version)
    print ""
    print " -- " maintainer "  " stamp
    version = ""
  }
  /^## \[Unreleased\]/ { close_entry(); skipping = 1; next }
  /^## / {
    close_entry()
    skipping = 0
    if (!match($0, /^## \[[0-9][^]]*\] - [0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$/))
      fail("a version heading reads \"## [VERSION] - YYYY-MM-DD\"")
    version = substr($0, 5, index($0, "]") - 5)
    date = substr($0, length($0) - 9)
    if (entries++) print ""
    print package " (" version ") unstable; urgency=medium"
    print ""
    items = 0
    next
  }
  skipping || version == "" { next }
  /^### / { if (items) print ""; print "  " substr($0, 5) ":"; next }
  /^- / { print "  * " substr($0, 3); items++; next }
  /^  [^ ]/ { print "  " $0; next }
  /^$/ { next }
  { fail("not a section heading or an item: " $0) }
  END {
    if (failed) exit 1
    close_entry()
    if (!entries) fail("no released version")
  }
' "$1")
# Debian reads a changelog line of more than 80 characters as a fault.
long=$(printf '%s\n' "$text" | LC_ALL=C.UTF-8 awk 'length > 80' | head -n 1)
[ -z "$long" ] || { echo "$1: a line longer than 80 characters once indented: $long" >&2; exit 1; }
printf '%s\n' "$text" | gzip -9n >"$4.tmp"
mv "$4.tmp" "$4"

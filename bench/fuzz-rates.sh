#!/usr/bin/env bash
# Inputs per second of each fuzz target, two builds side by side: each target from its seed
# corpus, -max_len=4096, one thread, the builds taking turns, ROUNDS times each (seeds 1..ROUNDS,
# the same for both). A rate is the inputs run over the CPU time the run took (user and system),
# which other work on the machine moves less than the wall clock; the rate by the wall clock is
# printed beside it. Both count the start (reading the seeds) too. Medians of the rounds; new
# inputs go to a temporary folder, removed afterwards.
#
#   bench/fuzz-rates.sh BEFORE_BIN AFTER_BIN [RUNS [ROUNDS]]     # e.g. /tmp/before build/fuzz/bin
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: bench/fuzz-rates.sh BEFORE_BIN AFTER_BIN [RUNS [ROUNDS]]" >&2; exit 2; }
before=$1 after=$2 runs=${3:-20000} rounds=${4:-3}
corpora=$(cd "$(dirname "$0")/../tests/fuzz/corpus" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
TIMEFORMAT='%U %S %R'

# One run: prints its inputs per CPU second and per second of wall clock.
rate() {
  local program=$1 target=$2 seed=$3 times
  rm -rf "$work/corpus" && mkdir "$work/corpus"
  times=$( { time "$program" -runs="$runs" -seed="$seed" -max_len=4096 \
               "$work/corpus" "$corpora/$target" >/dev/null 2>&1; } 2>&1 )
  awk -v runs="$runs" -v t="$times" 'BEGIN { split(t, v, " "); printf "%.0f %.0f\n", runs / (v[1] + v[2]), runs / v[3] }'
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-22s %12s %12s %7s %14s %14s\n' target before after ratio "before (wall)" "after (wall)"
for target in fuzz_page_message fuzz_environment fuzz_utf fuzz_route_caption fuzz_route_names fuzz_script_resource; do
  : >"$work/before" && : >"$work/after"
  for seed in $(seq 1 "$rounds"); do
    rate "$before/$target" "$target" "$seed" >>"$work/before"
    rate "$after/$target" "$target" "$seed" >>"$work/after"
  done
  b=$(cut -d' ' -f1 "$work/before" | median) a=$(cut -d' ' -f1 "$work/after" | median)
  bw=$(cut -d' ' -f2 "$work/before" | median) aw=$(cut -d' ' -f2 "$work/after" | median)
  printf '%-22s %12s %12s %7.2f %14s %14s\n' "$target" "$b" "$a" "$(awk -v a="$a" -v b="$b" 'BEGIN { print a / b }')" "$bw" "$aw"
done
echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"

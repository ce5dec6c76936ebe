#!/usr/bin/env bash
# `cat` of every workload through a real pty into a headless terminal and into a null reader, on two
# processors, and the ratio of their median times (1.0: the terminal costs the pty nothing).
#
#   bench/pty-two-cores.sh [REPETITIONS]     (default 15)
#
# Two cores are imitated with taskset on processors 0 and 1. The kernel's pty worker runs on the
# unbound workqueue, which taskset does not confine: as root the script confines it to the same two
# processors for the run (and puts the mask back), otherwise it says that the figures flatter the
# terminal, whose parse then competes with cat alone.
set -euo pipefail
cd "$(dirname "$0")/.."

repetitions=${1:-15}
bench=build/release/bench/tessaline_bench
[[ -x $bench ]] || { echo "build first: scripts/test.sh (or cmake --build --preset release)" >&2; exit 1; }

mask=/sys/devices/virtual/workqueue/cpumask
saved=""
if [[ -w $mask ]]; then
    saved=$(cat "$mask")
    trap 'echo "$saved" > "$mask"' EXIT
    echo 3 > "$mask"
else
    echo "note: cannot confine the pty worker to processors 0 and 1 (needs root); the figures flatter the terminal" >&2
fi

taskset -c 0,1 "$bench" --benchmark_filter='BM_PtyCat/(tessaline|nullreader)/' \
    --benchmark_repetitions="$repetitions" --benchmark_enable_random_interleaving=true \
    --benchmark_min_time=0.3 --benchmark_format=csv 2>/dev/null |
    python3 -c '
import csv, sys
medians = {}
for row in csv.reader(sys.stdin):
    if not row or "_median" not in row[0]:
        continue
    parts = row[0].strip("\"").split("/")
    medians[(parts[1], parts[2])] = (float(row[2]), float(row[3]))
print("%-10s %12s %13s %15s %6s" % ("workload", "terminal ms", "its parse ms", "null reader ms", "ratio"))
for kind in ["ascii", "sgr", "scroll", "cursor", "wide", "combining", "longlines", "shell"]:
    t, n = medians[("tessaline", kind)], medians[("nullreader", kind)]
    print(f"{kind:10s} {t[0]:12.0f} {t[1]:13.0f} {n[0]:15.0f} {n[0] / t[0]:6.2f}")
'

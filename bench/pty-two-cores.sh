#!/usr/bin/env bash
# `cat` of every workload through a real pty into a headless terminal and into a null reader, on two
# processors, and the ratio of their median times (1.0: the terminal costs the pty nothing) with the
# range that holds it in 90% of resamplings of the repetitions (how far the machine's noise moves it).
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
import csv, random, statistics, sys
times = {}
for row in csv.reader(sys.stdin):
    if not row or not row[0].startswith("BM_"):
        continue
    name = row[0]
    if name.endswith(("_mean", "_median", "_stddev", "_cv")):
        continue
    parts = name.split("/")
    times.setdefault((parts[1], parts[2]), []).append((float(row[2]), float(row[3])))
# The ratio of medians, and the range that holds it in 90% of resamplings of the repetitions: one
# repetition can take twice as long as the next on a busy machine, and a dip inside the range is that.
rng = random.Random(1)
def ratio(n, t):
    return statistics.median(n) / statistics.median(t)
print("%-10s %12s %13s %15s %6s %12s" % ("workload", "terminal ms", "its parse ms", "null reader ms", "ratio", "90% range"))
for kind in ["ascii", "sgr", "scroll", "cursor", "wide", "combining", "longlines", "shell"]:
    t = [real for real, _ in times[("tessaline", kind)]]
    n = [real for real, _ in times[("nullreader", kind)]]
    parse = statistics.median(cpu for _, cpu in times[("tessaline", kind)])
    resampled = sorted(ratio(rng.choices(n, k=len(n)), rng.choices(t, k=len(t))) for _ in range(2000))
    low, high = resampled[100], resampled[1899]
    print(f"{kind:10s} {statistics.median(t):12.0f} {parse:13.0f} {statistics.median(n):15.0f} {ratio(n, t):6.2f}   {low:.2f}-{high:.2f}")
'

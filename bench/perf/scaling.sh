#!/usr/bin/env bash
# How the time per object of a conversion changes with the file's size:
#
#   bench/perf/scaling.sh [SIZE_MB ...]        (default: 10 40 160)
#
# Runs run.sh for each size (RUNS runs each, default 3; the other settings of run.sh apply) and
# prints the time per object of kolvari and of the floor for each size, and how far the slowest
# size's time per object lies above the fastest one's. Add 640 or 1000 for the large end.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(10 40 160)
runs=${RUNS:-3}

results=()
for size in "${sizes[@]}"; do
    echo "== $size MB" >&2
    out=$("$here/run.sh" "$size" "$runs")
    echo "$out" | grep -v '^RESULT' >&2
    results+=("$(echo "$out" | grep '^RESULT')")
done

printf '%s\n' "${results[@]}" | awk '
    {
        for (i = 2; i <= NF; i++) { split($i, kv, "="); v[kv[1]] = kv[2] }
        n++
        size[n] = v["size_mb"]; objects[n] = v["objects"]; k[n] = v["kolvari_s"]
        upo[n] = v["us_per_object"]; fupo[n] = v["floor_us_per_object"]; ratio[n] = v["ratio"]
        rss[n] = v["rss_kib"]
        if (n == 1 || upo[n] < lo) lo = upo[n]
        if (n == 1 || upo[n] > hi) hi = upo[n]
    }
    END {
        printf "\n%8s %10s %10s %12s %12s %8s %10s\n", "size MB", "objects", "kolvari s", "us/object", "floor us/obj", "ratio", "RSS MiB"
        for (i = 1; i <= n; i++)
            printf "%8s %10d %10.3f %12.4f %12.4f %8.3f %10.1f\n", size[i], objects[i], k[i], upo[i], fupo[i], ratio[i], rss[i] / 1024
        printf "time per object: slowest size %.1f%% above the fastest\n", (hi / lo - 1) * 100
    }'

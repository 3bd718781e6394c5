#!/usr/bin/env bash
# Whole-process benchmark of a conversion against the floor (the storage alone):
#
#   bench/perf/run.sh SIZE_MB [RUNS]
#
# Generates the transfer file of SIZE_MB once, checks that the floor stores what the conversion
# stores, then runs the floor and kolvari in turn RUNS times (default 5) after one warm-up each,
# and prints the medians, their ratio, the peak resident memory of the conversion against its
# budget, and objects per second. Builds nothing: it expects a release build folder.
#
# Settings (environment):
#   BUILD_DIR   build folder with src/app/kolvari and bench/perf (default: build-bench)
#   PERF_BIN    folder of kv_perf_generate, kv_perf_floor, kv_perf_compare
#               (default: BUILD_DIR/bench/perf)
#   WORK_DIR    folder for the file and the databases (default: a new folder in TMPDIR, removed
#               at the end); an existing bench.itf of the same size there is used again
#   KEEP=1      keep WORK_DIR
#   COMPARE     full (default: every row), counts (row counts only) or none
set -euo pipefail

usage() {
    echo "usage: $0 SIZE_MB [RUNS]" >&2
    exit 64
}
[ $# -ge 1 ] && [ $# -le 2 ] || usage
size=$1
runs=${2:-5}
[[ $size =~ ^[0-9]+([.][0-9]+)?$ ]] || usage
[[ $runs =~ ^[0-9]+$ ]] && [ "$runs" -ge 1 ] || usage

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-build-bench}
case $build in /*) ;; *) build=$root/$build ;; esac
bin=${PERF_BIN:-$build/bench/perf}
kolvari=$build/src/app/kolvari
for f in "$kolvari" "$bin/kv_perf_generate" "$bin/kv_perf_floor" "$bin/kv_perf_compare"; do
    if [ ! -x "$f" ]; then
        echo "$0: $f is missing; build first: scripts/build.sh ${BUILD_DIR:-build-bench}" >&2
        exit 1
    fi
done

# GNU time gives the peak resident memory of each run.
"$root/scripts/need-packages.sh" time >&2

if [ -n "${WORK_DIR:-}" ]; then
    work=$WORK_DIR
    mkdir -p "$work"
else
    work=$(mktemp -d "${TMPDIR:-/tmp}/kv-perf.XXXXXX")
    [ "${KEEP:-0}" = 1 ] || trap 'rm -rf "$work"' EXIT
fi
itf=$work/bench.itf
floor_db=$work/floor.sqlite
conv_db=$work/kolvari.sqlite

param() { sed -n "s/^$1=//p" "$work/bench.params"; }

if [ -f "$itf" ] && [ -f "$work/bench.params" ] && [ "$(param size_mb)" = "$size" ]; then
    echo "using the file of $size MB in $work" >&2
else
    echo "generating $size MB into $work ..." >&2
    "$bin/kv_perf_generate" "$work" "$size" >/dev/null
fi
bytes=$(param bytes)
objects=$(param objects)
segments=$(param segment_rows)

# One timed run: wall seconds (bash's clock) and peak resident KiB (GNU time) to stdout.
timed() {
    local status start end
    start=$EPOCHREALTIME
    set +e
    /usr/bin/time -f '%M' -o "$work/time.out" "$@" >"$work/run.out" 2>&1
    status=$?
    set -e
    end=$EPOCHREALTIME
    if [ "$status" -ne 0 ]; then
        echo "warning: $(basename "$1") exited with status $status:" >&2
        tail -5 "$work/run.out" >&2
    fi
    echo "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }') $(tail -1 "$work/time.out")"
}
# Each run starts from a missing target: replacing tables in an existing file is another cost.
run_floor() { rm -f "$floor_db" "$floor_db-journal"; timed "$bin/kv_perf_floor" "$itf" "$floor_db"; }
run_kolvari() { rm -f "$conv_db" "$conv_db-journal"; timed "$kolvari" --yes "$itf" "$conv_db"; }

echo "warm-up and check ..." >&2
run_floor >/dev/null
run_kolvari >/dev/null
if grep -q . "$work/bench.log" && ! grep -q 'INTERLIS Transfer beendet' "$work/bench.log"; then
    echo "warning: the conversion did not finish; see $work/bench.log" >&2
fi
case ${COMPARE:-full} in
    full) "$bin/kv_perf_compare" "$conv_db" "$floor_db" >"$work/compare.out" || true ;;
    counts) "$bin/kv_perf_compare" --counts "$conv_db" "$floor_db" >"$work/compare.out" || true ;;
    none) echo "not compared" >"$work/compare.out" ;;
esac
check=$(tail -1 "$work/compare.out")
case $check in
    *DIFFERENT*) cat "$work/compare.out" >&2; echo "warning: the floor does not store what kolvari stores" >&2 ;;
esac
# The map layers: the file converted once into a GeoPackage, its AREA and SURFACE polygons held
# against the exact areas the generator wrote (LAYERS=0 leaves this out).
if [ "${LAYERS:-1}" = 1 ]; then
    gpkg_db=$work/kolvari.gpkg
    rm -f "$gpkg_db" "$gpkg_db-journal"
    read -r gpkg_t gpkg_m < <(timed "$kolvari" --yes "$itf" "$gpkg_db")
    echo "gpkg            one run $gpkg_t s, peak RSS $((gpkg_m / 1024)) MiB" >&2
    /usr/bin/python3 "$(dirname "$0")/check_layers.py" "$gpkg_db" "$work/bench.areas" | tail -1 >&2 ||
        echo "warning: the layers' polygons do not have their exact areas" >&2
    rm -f "$gpkg_db"
fi

floor_times=() conv_times=() conv_rss=() floor_rss=()
for ((i = 1; i <= runs; i++)); do
    echo "run $i of $runs ..." >&2
    read -r t m < <(run_floor)
    floor_times+=("$t") floor_rss+=("$m")
    read -r t m < <(run_kolvari)
    conv_times+=("$t") conv_rss+=("$m")
done

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
minimum() { printf '%s\n' "$@" | sort -g | head -1; }
maximum() { printf '%s\n' "$@" | sort -g | tail -1; }
pair_ratios() {
    for ((i = 0; i < runs; i++)); do
        awk -v k="${conv_times[i]}" -v f="${floor_times[i]}" 'BEGIN { printf "%.3f\n", k / f }'
    done
}

mf=$(median "${floor_times[@]}")
mk=$(median "${conv_times[@]}")
mapfile -t ratios < <(pair_ratios)
rss_kib=$(maximum "${conv_rss[@]}")
floor_rss_kib=$(maximum "${floor_rss[@]}")

awk -v size="$size" -v bytes="$bytes" -v objects="$objects" -v segments="$segments" \
    -v runs="$runs" -v mf="$mf" -v mk="$mk" \
    -v fmin="$(minimum "${floor_times[@]}")" -v fmax="$(maximum "${floor_times[@]}")" \
    -v kmin="$(minimum "${conv_times[@]}")" -v kmax="$(maximum "${conv_times[@]}")" \
    -v pr="$(median "${ratios[@]}")" -v prmin="$(minimum "${ratios[@]}")" \
    -v prmax="$(maximum "${ratios[@]}")" -v rss="$rss_kib" -v frss="$floor_rss_kib" \
    -v check="$check" 'BEGIN {
    budget = 64 * 1024 * 1024 + 48 * objects
    printf "size            %s MB (%.1f MB written)\n", size, bytes / 1e6
    printf "objects         %d (OBJE lines, line tables included)\n", objects
    printf "segment rows    %d\n", segments
    printf "check           %s\n", check
    printf "runs            %d of each, alternating, after one warm-up each\n", runs
    printf "floor           median %.3f s  (min %.3f, max %.3f)\n", mf, fmin, fmax
    printf "kolvari         median %.3f s  (min %.3f, max %.3f)\n", mk, kmin, kmax
    printf "ratio           %.3f  (kolvari / floor of the medians; pair by pair median %.3f, min %.3f, max %.3f)\n", mk / mf, pr, prmin, prmax
    printf "peak RSS        %.1f MiB (largest run; budget 64 MiB + 48 B/object = %.1f MiB: %s); floor %.1f MiB\n", rss / 1024, budget / 1048576, rss * 1024 <= budget ? "within" : "OVER", frss / 1024
    printf "objects/s       %.0f  (%.3f us per object; floor %.3f us)\n", objects / mk, mk * 1e6 / objects, mf * 1e6 / objects
    printf "RESULT size_mb=%s objects=%d segments=%d floor_s=%.3f kolvari_s=%.3f ratio=%.3f rss_kib=%d us_per_object=%.4f floor_us_per_object=%.4f\n", size, objects, segments, mf, mk, mk / mf, rss, mk * 1e6 / objects, mf * 1e6 / objects
}'

#!/usr/bin/env bash
# Benchmark of the playlist list: makes playlists of 10,000 and 1,000,000 records (and a keyed
# 100,000-record one with its primary index), then prints, per list action, the time, the records
# the engine handed over or stepped across, bytes read and allocations: natively, then under
# Wine when a Windows build is given (with the Russian code page, as the Cyrillic titles need).
# Usage: bench/list/run.sh NATIVE_BUILD [WINDOWS_BUILD]   (Release builds; wine environment of
#        tests/e2e/winetest-env.sh for the second). LIST_BENCH_INDEXED_1M=1 also makes a keyed
#        1,000,000-record table with its primary index.
set -euo pipefail
native=${1:?native build dir}
windows=${2:-}
work=${LIST_BENCH_DIR:-/tmp/list-bench-run}
mk=$native/bench/tables/benchtable
[ -x "$mk" ] || { echo "no $mk (build the benchtable target)"; exit 1; }
names="10k 1m 100k-indexed"
[ "${LIST_BENCH_INDEXED_1M:-0}" = 1 ] && names="$names 1m-indexed"
for spec in 10k:10000: 1m:1000000: 100k-indexed:100000:--index 1m-indexed:1000000:--index; do
    IFS=: read -r name n opt <<<"$spec"
    [[ " $names " == *" $name "* ]] || continue
    mkdir -p "$work/$name"
    [ -f "$work/$name/PL.DB" ] || "$mk" "$work/$name/PL.DB" "$n" $opt
done
for name in $names; do
    echo "== native, $name"
    "$native/bench/list/listbench" "$work/$name"
done
if [ -n "$windows" ]; then
    exe=$windows/bench/list/listbench.exe
    cp "$(dirname "$(find "$windows" -name dbengine.dll | head -1)")/dbengine.dll" "$(dirname "$exe")/"
    for name in $names; do
        echo "== wine, $name (bytes and the engine's own allocations are not counted there)"
        LC_ALL=ru_RU.UTF-8 wine "$exe" "Z:${work//\//\\}\\$name" </dev/null 2>/dev/null | tr -d '\r'
    done
fi

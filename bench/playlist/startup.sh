#!/usr/bin/env bash
# Start-up benchmark: Player.exe under Wine with a 10-record and a 1,000,000-record PL.DB.
# Prints, from one run: time from process start to the main window shown (median of RUNS
# alternating runs), the ratio large/small (target <= 1.05), the peak memory of both (target:
# the large one at most 2 MiB above the small one), and the bytes read while the table opens
# (natively, the same class library and engine).
# Usage: bench/playlist/startup.sh [WIN_BUILD_DIR] [NATIVE_BUILD_DIR] [RUNS]
#   defaults: build/win32 (build/win64 where the kernel runs no 32-bit programs), build/native,
#   7; both trees must be built (scripts/test.sh builds them).
# Uses the wine environment in force (DISPLAY, WINEPREFIX), else starts one of its own.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=../../tests/e2e/winetest-env.sh
source "$root/tests/e2e/winetest-env.sh"
if [ -n "${1:-}" ]; then win=$1
elif wt_wine64_only; then win=$root/build/win64
else win=$root/build/win32
fi
native=${2:-$root/build/native}
runs=${3:-7}
plstart=$win/bench/playlist/plstart.exe
benchtable=$native/bench/tables/benchtable
openreads=$native/bench/playlist/plbench_openreads
for f in "$win/app/Player.exe" "$win/app/dbengine.dll" "$plstart" "$benchtable" "$openreads"; do
  [ -e "$f" ] || { echo "startup.sh: missing $f (build both trees first)" >&2; exit 2; }
done
own_wine=
if [ -z "${WINEPREFIX:-}" ] || [ -z "${DISPLAY:-}" ]; then
  wt_up >/dev/null 2>&1
  own_wine=1
fi
work=$(mktemp -d /tmp/playlist-bench.XXXXXX)
trap 'rm -rf "$work"; [ -n "$own_wine" ] && wt_down' EXIT
cp "$win/app/Player.exe" "$win/app/dbengine.dll" "$work/"
mkdir -p "$work/small" "$work/large"
"$benchtable" "$work/small/PL.DB" 10 --index --seconds --block-kib 4
"$benchtable" "$work/large/PL.DB" 1000000 --index --seconds --block-kib 4
winexe=$(winepath -w "$work/Player.exe" 2>/dev/null || echo "Z:${work//\//\\}\\Player.exe")

run() {  # SIZE -> "startup_ms peak_ws_kib peak_private_kib"
  (cd "$work/$1" && LC_ALL=ru_RU.UTF-8 wine "$plstart" "$winexe" 2>/dev/null) | tr -d '\r' |
    sed -E 's/.*startup_ms=([0-9.]+) peak_working_set_kib=([0-9]+) peak_private_kib=([0-9]+).*/\1 \2 \3/'
}
median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }

run small >/dev/null  # warm the wine server and the file cache
: >"$work/small.txt"; : >"$work/large.txt"
for _ in $(seq "$runs"); do
  run small >>"$work/small.txt"
  run large >>"$work/large.txt"
done
s_ms=$(cut -d' ' -f1 "$work/small.txt" | median); l_ms=$(cut -d' ' -f1 "$work/large.txt" | median)
s_min=$(cut -d' ' -f1 "$work/small.txt" | sort -n | head -1)
l_min=$(cut -d' ' -f1 "$work/large.txt" | sort -n | head -1)
s_ws=$(cut -d' ' -f2 "$work/small.txt" | sort -n | tail -1); l_ws=$(cut -d' ' -f2 "$work/large.txt" | sort -n | tail -1)
s_pv=$(cut -d' ' -f3 "$work/small.txt" | sort -n | tail -1); l_pv=$(cut -d' ' -f3 "$work/large.txt" | sort -n | tail -1)
s_rd=$("$openreads" "$work/small" | sed -E 's/.*bytes_read=([0-9]+).*/\1/')
l_rd=$("$openreads" "$work/large" | sed -E 's/.*bytes_read=([0-9]+).*/\1/')

echo "Start-up to main window shown, Player.exe under Wine, $runs runs each (median, fastest):"
printf '  PL.DB with        10 records (%9d bytes): %8.1f ms %8.1f ms\n' \
  "$(stat -c %s "$work/small/PL.DB")" "$s_ms" "$s_min"
printf '  PL.DB with 1,000,000 records (%9d bytes): %8.1f ms %8.1f ms\n' \
  "$(stat -c %s "$work/large/PL.DB")" "$l_ms" "$l_min"
awk -v a="$l_ms" -v b="$s_ms" -v c="$l_min" -v d="$s_min" \
  'BEGIN {printf "  ratio large/small: %.3f median, %.3f fastest (target <= 1.05)\n", a / b, c / d}'
echo "Peak memory (highest of the runs):"
printf '  10 records: working set %6d KiB, private %6d KiB\n' "$s_ws" "$s_pv"
printf '  1M records: working set %6d KiB, private %6d KiB\n' "$l_ws" "$l_pv"
printf '  difference: working set %+6d KiB, private %+6d KiB (target <= +2048 KiB)\n' \
  $((l_ws - s_ws)) $((l_pv - s_pv))
echo "Bytes read while the table opens (native, 34 rows):"
printf '  10 records: %d bytes; 1M records: %d bytes\n' "$s_rd" "$l_rd"

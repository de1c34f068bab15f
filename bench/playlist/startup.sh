#!/usr/bin/env bash
# Start-up benchmark under Wine: time from process start to the painted main window (nothing
# left to paint in it or in its controls), median and fastest of RUNS alternating runs, of the
# programs stripped as a release ships them:
#  - a bare Win32 window program (bench/playlist/barewin.cpp, same toolchain and flags) beside
#    Player.exe on the sample PL.DB, and their ratio (target <= 1.15);
#  - Player.exe with a 10-record and a 1,000,000-record PL.DB, and their ratio (target <= 1.05);
#  each with one core kept busy, the runs that the targets are read on, and again idle;
# the peak memory of each (target: the large table at most 2 MiB above the small one), and the
# bytes read while the table opens (natively, the same class library and engine).
# Usage: bench/playlist/startup.sh [WIN_BUILD_DIR] [NATIVE_BUILD_DIR] [RUNS]
#   defaults: build/win32 (build/win64 where the kernel runs no 32-bit programs), build/native,
#   11; both trees must be built (scripts/test.sh builds them).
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
win=$(realpath "$win"); native=$(realpath "$native")  # the runs change directory
runs=${3:-11}
plstart=$win/bench/playlist/plstart.exe
barewin=$win/bench/playlist/barewin.exe
benchtable=$native/bench/tables/benchtable
openreads=$native/bench/playlist/plbench_openreads
for f in "$win/app/Player.exe" "$win/app/dbengine.dll" "$plstart" "$barewin" "$benchtable" "$openreads"; do
  [ -e "$f" ] || { echo "startup.sh: missing $f (build both trees first)" >&2; exit 2; }
done
# The prefix runs the tree's kind of programs, whatever this kernel would pick by itself.
if [ -z "${WT_ARCH:-}" ]; then
  WT_ARCH=win64
  i686-w64-mingw32-objdump -f "$win/app/Player.exe" 2>/dev/null | grep -q 'file format pei-i386' && WT_ARCH=win32
  export WT_ARCH
fi
own_wine=
if [ -z "${WINEPREFIX:-}" ] || [ -z "${DISPLAY:-}" ]; then
  wt_up >/dev/null 2>&1
  own_wine=1
fi
work=$(mktemp -d /tmp/playlist-bench.XXXXXX)
busy=
trap '[ -n "$busy" ] && kill "$busy"; rm -rf "$work"; [ -n "$own_wine" ] && wt_down' EXIT
cp "$win/app/Player.exe" "$win/app/dbengine.dll" "$barewin" "$work/"
# Stripped as a release ships them (the bare program too): the loader reads less of each file.
strip=$(sed -n 's/^CMAKE_STRIP:FILEPATH=//p' "$win/CMakeCache.txt")
"${strip:-strip}" --strip-all "$work/Player.exe" "$work/dbengine.dll" "$work/barewin.exe"
mkdir -p "$work/sample" "$work/small" "$work/large"
cp "$root/samples/PL.DB" "$root/samples/PL.PX" "$work/sample/"
"$benchtable" "$work/small/PL.DB" 10 --index --seconds --block-kib 4
"$benchtable" "$work/large/PL.DB" 1000000 --index --seconds --block-kib 4
windir() { winepath -w "$1" 2>/dev/null || echo "Z:${1//\//\\}"; }
winwork=$(windir "$work")

run() {  # SUBJECT -> "startup_ms peak_ws_kib peak_private_kib"; SUBJECT: bare or a table folder
  local exe=Player.exe title=Form1 dir=$1
  [ "$1" = bare ] && exe=barewin.exe title=BareWindow dir=sample
  (cd "$work/$dir" && LC_ALL=ru_RU.UTF-8 wine "$plstart" "$winwork\\$exe" "$title" 2>/dev/null) |
    tr -d '\r' | sed -E 's/.*startup_ms=([0-9.]+) .*peak_working_set_kib=([0-9]+) peak_private_kib=([0-9]+).*/\1 \2 \3/'
}
median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }
fastest() { sort -n | head -1; }
highest() { sort -n | tail -1; }
col() { cut -d' ' -f"$2" "$work/$1.txt"; }
# Median over neighbouring runs of A OP B (OP: / or -), A's run next to the B run just before it.
pairs() { paste -d' ' <(col "$1" 1) <(col "$3" 1) | awk "{print \$1 $2 \$2}" | median; }

subjects=(bare sample small large)
run bare >/dev/null; run small >/dev/null  # warm the wine server and the file cache
for s in "${subjects[@]}"; do : >"$work/$s.txt"; done
for _ in $(seq "$runs"); do
  for s in "${subjects[@]}"; do run "$s" >>"$work/$s.txt"; done
done
# The same runs again with one core kept busy. On a virtual machine an idle CPU is slow to wake,
# and start-up, a chain of short waits on the wine server and the X server, pays that at every
# wait: idle runs are slower, spread wider and weigh each window operation more. A busy core
# keeps the CPUs awake and shows what the programs themselves cost, run to run within a millisecond or two.
bash -c 'while :; do :; done' &
busy=$!
for s in "${subjects[@]}"; do : >"$work/busy-$s.txt"; done
for _ in $(seq "$runs"); do
  for s in "${subjects[@]}"; do run "$s" >>"$work/busy-$s.txt"; done
done
kill "$busy"
busy=
b_ws=$(col bare 2 | highest); p_ws=$(col sample 2 | highest)
b_pv=$(col bare 3 | highest); p_pv=$(col sample 3 | highest)
s_ws=$(col small 2 | highest); l_ws=$(col large 2 | highest)
s_pv=$(col small 3 | highest); l_pv=$(col large 3 | highest)
s_rd=$("$openreads" "$work/small" | sed -E 's/.*bytes_read=([0-9]+).*/\1/')
l_rd=$("$openreads" "$work/large" | sed -E 's/.*bytes_read=([0-9]+).*/\1/')

size() { printf '%9d bytes' "$(stat -c %s "$work/$1/PL.DB")"; }
line() { printf '  %-58s %8.1f ms %8.1f ms\n' "$1" "$2" "$3"; }
ratio() {  # WHAT A_MEDIAN B_MEDIAN A_FASTEST B_FASTEST TARGET
  awk -v w="$1" -v a="$2" -v b="$3" -v c="$4" -v d="$5" -v t="$6" \
    'BEGIN {printf "  ratio %s: %.3f median, %.3f fastest (target <= %s)\n", w, a / b, c / d, t}'
}
# times PREFIX SIZES: the start-up figures of the runs in PREFIX*.txt ("busy-" or none), with the
# tables' sizes when SIZES is 1
times() {
  local k=$1 sized=$2 sample="" small="" large=""
  if [ "$sized" = 1 ]; then sample=" ($(size sample))" small=" ($(size small))" large=" ($(size large))"; fi
  line "bare Win32 window program" "$(col "${k}bare" 1 | median)" "$(col "${k}bare" 1 | fastest)"
  line "Player.exe, sample PL.DB$sample" "$(col "${k}sample" 1 | median)" "$(col "${k}sample" 1 | fastest)"
  ratio Player/bare "$(col "${k}sample" 1 | median)" "$(col "${k}bare" 1 | median)" \
    "$(col "${k}sample" 1 | fastest)" "$(col "${k}bare" 1 | fastest)" 1.15
  # Each Player run next to the bare run just before it: the machine's load moves both alike.
  printf '  ratio Player/bare of each pair of neighbouring runs: %.3f median\n' "$(pairs "${k}sample" / "${k}bare")"
  # The same pairs as a difference: what Player adds to a bare window in milliseconds, which
  # moves less than the ratio between machines whose bare start-up differs.
  printf '  Player - bare of each pair of neighbouring runs: %+.1f ms median\n' "$(pairs "${k}sample" - "${k}bare")"
  line "Player.exe, PL.DB with        10 records$small" "$(col "${k}small" 1 | median)" "$(col "${k}small" 1 | fastest)"
  line "Player.exe, PL.DB with 1,000,000 records$large" "$(col "${k}large" 1 | median)" "$(col "${k}large" 1 | fastest)"
  ratio large/small "$(col "${k}large" 1 | median)" "$(col "${k}small" 1 | median)" \
    "$(col "${k}large" 1 | fastest)" "$(col "${k}small" 1 | fastest)" 1.05
}
echo "Start-up to the painted window under Wine, $runs runs each (median, fastest)."
# The targets are read on the runs with one core busy (why: where the core is made busy, above).
echo "With one core kept busy (the measure for the targets):"
times busy- 1
echo "Idle (for reference; bound by CPU wake-ups where idle CPUs are slow to wake, as on virtual machines):"
times "" 0
echo "Peak memory (highest of the runs):"
printf '  bare program: working set %6d KiB, private %6d KiB\n' "$b_ws" "$b_pv"
printf '  sample PL.DB: working set %6d KiB, private %6d KiB\n' "$p_ws" "$p_pv"
printf '  10 records:   working set %6d KiB, private %6d KiB\n' "$s_ws" "$s_pv"
printf '  1M records:   working set %6d KiB, private %6d KiB\n' "$l_ws" "$l_pv"
printf '  1M - 10:      working set %+6d KiB, private %+6d KiB (target <= +2048 KiB)\n' \
  $((l_ws - s_ws)) $((l_pv - s_pv))
echo "Bytes read while the table opens (native, 34 rows):"
printf '  10 records: %d bytes; 1M records: %d bytes\n' "$s_rd" "$l_rd"

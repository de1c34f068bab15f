#!/usr/bin/env bash
# Builds everything (native with sanitizers, and the Windows tree) and runs every test.
# Usage: scripts/test.sh [ctest -R regex]
# On a kernel that runs no 32-bit programs the Windows tree is a 64-bit build under wine64, and the
# shipped 32-bit files run the 32-bit set under emulated 32-bit wine (scripts/test32.sh).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" || exit 1
filter=${1:-}
jobs=$(nproc)
build=$root/build
log=$build/test-logs
mkdir -p "$log"

set -e
cmake -S "$root" -B "$build/native" -DCMAKE_BUILD_TYPE=Debug -DPLAYER_SANITIZE=ON >"$log/native-configure.log"
cmake --build "$build/native" -j "$jobs"
# A kernel that runs no 32-bit programs starts 32-bit wine only under emulation, several times
# slower: there the Windows tests run a 64-bit build, and the 32-bit set the shipped files.
# shellcheck source=../tests/e2e/winetest-env.sh
source "$root/tests/e2e/winetest-env.sh"
wintree=$build/win32 toolchain=$root/cmake/mingw-i686.cmake set32=0
if wt_wine64_only; then
  echo "test: this kernel runs no 32-bit programs; the Windows tests run a 64-bit build under wine64," \
       "the 32-bit set the shipped 32-bit files under emulation"
  wintree=$build/win64 toolchain=$root/cmake/mingw-x86_64.cmake set32=1
fi
cmake -S "$root" -B "$wintree" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$toolchain" >"$log/win-configure.log"
cmake --build "$wintree" -j "$jobs"
[ "$set32" = 1 ] && "$root/scripts/test32.sh" --build-only
set +e

# The 32-bit files: PE32 for i386, importing only system DLLs.
product_failed=0
for f in "$build/win32/app/Player.exe" "$build/win32/app/dbengine.dll"; do
  if i686-w64-mingw32-objdump -f "$f" 2>/dev/null | grep -q 'file format pei-i386' &&
     bash "$root/tests/e2e/player_imports.sh" "$f" >"$log/imports-$(basename "$f").log" 2>&1; then
    echo "product: ok $(basename "$f") (32-bit, system imports only)"
  else
    echo "product: FAILED $(basename "$f")"; cat "$log/imports-$(basename "$f").log" 2>/dev/null
    product_failed=$((product_failed + 1))
  fi
done

ctest_args=(--output-on-failure --timeout 600)
[ -n "$filter" ] && ctest_args+=(-R "$filter")

ctest --test-dir "$build/native" "${ctest_args[@]}" 2>&1 | tee "$log/native.log"

# Wine tests need a display, a sound server and a prefix of their own.
wt_up >"$log/wine-up.log" 2>&1 || cat "$log/wine-up.log"
trap wt_down EXIT
ctest --test-dir "$wintree" "${ctest_args[@]}" 2>&1 | tee "$log/win.log"
wt_down
trap - EXIT

logs=("$log/native.log" "$log/win.log")
if [ "$set32" = 1 ]; then
  "$root/scripts/test32.sh" "$filter"
  logs+=("$log/win32-set.log")
fi

if [ -z "$filter" ] && [ -x "$root/tests/fuzz/run.sh" ]; then
  "$root/tests/fuzz/run.sh" 2>&1 | tee "$log/fuzz.log"
fi

# counts LOG: "TOTAL FAILED" from ctest's summary line, nothing when there is none
counts() {
  local line
  line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$1" 2>/dev/null | tail -1)
  [ -n "$line" ] && sed -E 's/.*, ([0-9]+) tests failed out of ([0-9]+).*/\2 \1/' <<<"$line"
}
passed=$((2 - product_failed)); failed=$product_failed
for f in "${logs[@]}"; do
  read -r total bad <<<"$(counts "$f")"
  [ -n "$total" ] || { failed=$((failed + 1)); continue; }
  passed=$((passed + total - bad)); failed=$((failed + bad))
done
fuzz_failed=0
if [ -f "$log/fuzz.log" ] && grep -q '^fuzz: FAILED' "$log/fuzz.log"; then fuzz_failed=1; failed=$((failed + 1)); fi
echo
summary="$passed passed, $failed failed"
if [ "$set32" = 1 ]; then
  read -r total bad <<<"$(counts "$log/win32-set.log")"
  if [ -n "$total" ]; then
    summary="$summary (of them on the shipped 32-bit files under emulation: $((total - bad)) passed, $bad failed)"
  else
    summary="$summary (the 32-bit set on the shipped files did not run)"
  fi
fi
echo "$summary"
[ "$failed" -eq 0 ]

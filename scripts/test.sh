#!/usr/bin/env bash
# Builds everything (native with sanitizers, and the Windows tree) and runs every test.
# Usage: scripts/test.sh [ctest -R regex]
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
# A kernel that runs no 32-bit programs cannot start 32-bit wine: build the Windows tests 64-bit.
# shellcheck source=../tests/e2e/winetest-env.sh
source "$root/tests/e2e/winetest-env.sh"
wintree=$build/win32 toolchain=$root/cmake/mingw-i686.cmake
if wt_wine64_only; then
  echo "test: this kernel runs no 32-bit programs; the Windows tests run a 64-bit build under wine64"
  wintree=$build/win64 toolchain=$root/cmake/mingw-x86_64.cmake
fi
cmake -S "$root" -B "$wintree" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$toolchain" >"$log/win32-configure.log"
cmake --build "$wintree" -j "$jobs"
if [ "$wintree" != "$build/win32" ]; then
  # The shipped 32-bit program is still built, and checked on the file.
  cmake -S "$root" -B "$build/win32" -DCMAKE_BUILD_TYPE=Release -DPLAYER_TESTS=OFF \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" >"$log/win32-product-configure.log"
  cmake --build "$build/win32" -j "$jobs" --target Player dbengine_dll
fi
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
wt_up >"$log/wine-up.log" 2>&1
trap wt_down EXIT
ctest --test-dir "$wintree" "${ctest_args[@]}" 2>&1 | tee "$log/win32.log"

if [ -z "$filter" ] && [ -x "$root/tests/fuzz/run.sh" ]; then
  "$root/tests/fuzz/run.sh" 2>&1 | tee "$log/fuzz.log"
fi

passed=$((2 - product_failed)); failed=$product_failed
for f in "$log/native.log" "$log/win32.log"; do
  line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$f" | tail -1)
  [ -n "$line" ] || { failed=$((failed + 1)); continue; }
  total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$line")
  bad=$(sed -E 's/.*, ([0-9]+) tests failed.*/\1/' <<<"$line")
  passed=$((passed + total - bad)); failed=$((failed + bad))
done
fuzz_failed=0
if [ -f "$log/fuzz.log" ] && grep -q '^fuzz: FAILED' "$log/fuzz.log"; then fuzz_failed=1; failed=$((failed + 1)); fi
echo
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]

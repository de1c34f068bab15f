#!/usr/bin/env bash
# Builds and runs the tests: the native tree (with sanitizers), the Windows tree under wine and,
# where the kernel runs no 32-bit programs, the 32-bit set on the shipped files (scripts/test32.sh).
# Usage: scripts/test.sh [-L LABEL] [REGEX]
#   REGEX     only the tests whose names match (a ctest -R regex)
#   -L LABEL  only the tests with a matching label (a ctest -L regex): unit (native unit tests),
#             engine, win (Windows suites under wine), e2e (end-to-end runs: scenarios under
#             wine, the tools natively), sound, fuzz (corpus replays), style (clang-format, columns)
# With a filter only the trees that hold a selected test are built, and wine is started only for
# selected Windows tests. Without one everything runs, the fuzzers too (for a bounded time).
# On a kernel that runs no 32-bit programs the Windows tree is a 64-bit build under wine64, and the
# shipped 32-bit files run the 32-bit set under emulated 32-bit wine.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
filter="" label=""
while [ $# -gt 0 ]; do
  case $1 in
    -L) label=${2:?-L needs a label}; shift 2 ;;
    -h|--help) sed -n '2,12p' "$0"; exit 0 ;;
    -*) echo "test: unknown option $1 (see scripts/test.sh --help)" >&2; exit 2 ;;
    *) filter=$1; shift ;;
  esac
done
"$root/scripts/setup.sh" || exit 1
jobs=$(nproc)
build=$root/build
log=$build/test-logs
mkdir -p "$log"
rm -f "$log/native.log" "$log/win.log" "$log/win32-set.log" "$log/fuzz.log"
select=()
[ -n "$filter" ] && select+=(-R "$filter")
[ -n "$label" ] && select+=(-L "$label")

# shellcheck source=../tests/e2e/winetest-env.sh
source "$root/tests/e2e/winetest-env.sh"
# A kernel that runs no 32-bit programs starts 32-bit wine only under emulation, several times
# slower: there the Windows tests run a 64-bit build, and the 32-bit set the shipped files.
wintree=win32 set32=0
if wt_wine64_only; then
  echo "test: this kernel runs no 32-bit programs; the Windows tests run a 64-bit build under wine64," \
       "the 32-bit set the shipped 32-bit files under emulation"
  wintree=win64 set32=1
fi

# configure PRESET: the tree configured once a run (cheap when it was already), the output logged
configured=" "
configure() {
  [[ $configured == *" $1 "* ]] && return 0
  (cd "$root" && cmake --preset "$1") >"$log/$1-configure.log" 2>&1 ||
    { cat "$log/$1-configure.log"; echo "test: configuring $1 failed"; exit 1; }
  configured+="$1 "
}
# listed TREE [CTEST_ARGS...]: the names of the tests the filter selects there, one a line
listed() { ctest --test-dir "$build/$1" -N "${@:2}" 2>/dev/null | sed -n 's/^ *Test *#[0-9]*: //p'; }

run_native=1 run_win=1 names32=""
[ "$set32" = 1 ] && names32=all
if [ ${#select[@]} -gt 0 ]; then
  # Which trees hold a selected test. The Windows tree lists all its tests once configured; the
  # native tree lists its GoogleTest cases as of its last build. A filter that selects nothing
  # in the Windows tree is for native tests (cases not built yet among them).
  configure native
  configure "$wintree"
  native_names=$(listed native "${select[@]}")
  win_names=$(listed "$wintree" "${select[@]}")
  run_native=0 run_win=0
  [ -n "$win_names" ] && run_win=1
  if [ -n "$native_names" ] || [ -z "$win_names" ]; then
    run_native=1
  elif listed native | grep -q '_NOT_BUILT$'; then
    echo "test: the native tree is not built, so its GoogleTest cases are not known and none is run" \
         "(build it first: cmake --build --preset native)"
  fi
  names32=""
  [ "$set32" = 1 ] && names32=$(grep -xF -f <("$root/scripts/test32.sh" --list) <<<"$win_names")
fi

set -e
if [ "$run_native" = 1 ]; then
  configure native
  cmake --build --preset native -j "$jobs"
fi
if [ "$run_win" = 1 ]; then
  configure "$wintree"
  cmake --build --preset "$wintree" -j "$jobs"
fi
[ -n "$names32" ] && "$root/scripts/test32.sh" --build-only
set +e

# The 32-bit files, when this run built them: PE32 for i386, importing only system DLLs.
product_passed=0 product_failed=0
if [ -n "$names32" ] || { [ "$run_win" = 1 ] && [ "$wintree" = win32 ]; }; then
  for f in "$build/win32/app/Player.exe" "$build/win32/app/dbengine.dll"; do
    if i686-w64-mingw32-objdump -f "$f" 2>/dev/null | grep -q 'file format pei-i386' &&
       bash "$root/tests/e2e/player_imports.sh" "$f" >"$log/imports-$(basename "$f").log" 2>&1; then
      echo "product: ok $(basename "$f") (32-bit, system imports only)"
      product_passed=$((product_passed + 1))
    else
      echo "product: FAILED $(basename "$f")"; cat "$log/imports-$(basename "$f").log" 2>/dev/null
      product_failed=$((product_failed + 1))
    fi
  done
fi

logs=()
if [ "$run_native" = 1 ]; then
  (cd "$root" && ctest --preset native "${select[@]}") 2>&1 | tee "$log/native.log"
  logs+=("$log/native.log")
fi

if [ "$run_win" = 1 ]; then
  # Wine tests need a display, a sound server and a prefix of their own.
  wt_up >"$log/wine-up.log" 2>&1 || cat "$log/wine-up.log"
  trap wt_down EXIT
  (cd "$root" && ctest --preset "$wintree" "${select[@]}") 2>&1 | tee "$log/win.log"
  wt_down
  trap - EXIT
  logs+=("$log/win.log")
fi

if [ -n "$names32" ]; then
  if [ "$names32" = all ]; then
    "$root/scripts/test32.sh"
  else
    "$root/scripts/test32.sh" "^($(paste -sd'|' <<<"$names32"))\$"
  fi
  logs+=("$log/win32-set.log")
fi

if [ ${#select[@]} -eq 0 ] && [ -x "$root/tests/fuzz/run.sh" ]; then
  "$root/tests/fuzz/run.sh" 2>&1 | tee "$log/fuzz.log"
fi

# counts LOG: "TOTAL FAILED" from ctest's summary, "0 0" when it found no test, nothing when the
# run broke off before its summary
counts() {
  local line
  line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$1" 2>/dev/null | tail -1)
  if [ -n "$line" ]; then
    sed -E 's/.*, ([0-9]+) tests failed out of ([0-9]+).*/\2 \1/' <<<"$line"
  elif grep -q '^No tests were found' "$1" 2>/dev/null; then
    echo "0 0"
  fi
}
passed=$product_passed failed=$product_failed
for f in "${logs[@]}"; do
  read -r total bad <<<"$(counts "$f")"
  [ -n "$total" ] || { echo "test: no summary in $f"; failed=$((failed + 1)); continue; }
  passed=$((passed + total - bad)); failed=$((failed + bad))
done
if [ -f "$log/fuzz.log" ] && grep -q '^fuzz: FAILED' "$log/fuzz.log"; then failed=$((failed + 1)); fi
echo
ran=$((passed + failed))
# a filter that runs nothing is a mistake, not a success
[ "$ran" -gt 0 ] || echo "test: no test matches${filter:+ '$filter'}${label:+ (label $label)}"
summary="$passed passed, $failed failed"
if [ -n "$names32" ]; then
  read -r total bad <<<"$(counts "$log/win32-set.log")"
  if [ -n "$total" ]; then
    summary="$summary (of them on the shipped 32-bit files under emulation: $((total - bad)) passed, $bad failed)"
  else
    summary="$summary (the 32-bit set on the shipped files did not run)"
  fi
fi
echo "$summary"
[ "$failed" -eq 0 ] && [ "$ran" -gt 0 ]

#!/usr/bin/env bash
# Runs the 32-bit set: the tests that cover what the bitness of the shipped files can break, on the
# 32-bit Release build under 32-bit wine. Where this kernel runs no 32-bit programs, wine runs
# under qemu-i386 (tests/e2e/i386-userns.sh), several times slower.
# Usage: scripts/test32.sh [--files DIR] [-L LABEL] [REGEX]
#        scripts/test32.sh --build-only | --list
#   --files DIR  Player.exe and dbengine.dll under test come from DIR (default: build/win32/app,
#                the files a release packs); stripped files will do, raise addresses are mapped
#                with the build's own files. Test programs always come from build/win32.
#   -L LABEL     only the tests of the set with a matching label (a ctest -L regex)
#   REGEX        only the tests of the set whose names match (a ctest regex)
#   --list       the names of the set, one a line (nothing is built)
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

# What bitness can break: start-up to the window and back (exit code 0);
# start-up errors with their texts and raise addresses; the engine DLL loaded at run time and a
# missing one; a password-protected table; a sound heard at its pitch; an exception from a
# handler in the loop's error box; Cyrillic text through the code pages; the release archive
# unpacked and run as a user would; the Win32 suites.
set32=(playlist_startup e2e_shell_startup_error e2e_shell_error_box e2e_player_play
       e2e_list_cyrillic release_archive e2e_release_unpacked
       shell_win_tests player_win_tests list_control_tests playlist_win_tests engine_dll_tests)

files="" filter="" label="" build_only=0
while [ $# -gt 0 ]; do
  case $1 in
    --files) files=$(cd "${2:?--files needs a folder}" && pwd) || exit 2; shift 2 ;;
    --build-only) build_only=1; shift ;;
    --list) printf '%s\n' "${set32[@]}"; exit 0 ;;
    -L) label=${2:?-L needs a label}; shift 2 ;;
    -h|--help) sed -n '2,12p' "$0"; exit 0 ;;
    *) filter=$1; shift ;;
  esac
done
build=$root/build/win32
log=$root/build/test-logs
mkdir -p "$log"
[ "$build_only" = 1 ] || rm -f "$log/win32-set.log"
"$root/scripts/setup.sh" || exit 1

# shellcheck source=../tests/e2e/winetest-env.sh
source "$root/tests/e2e/winetest-env.sh"
factor=1
wt_i386_native || factor=8
(cd "$root" && cmake --preset win32 -DPLAYER_WINE_TIME_FACTOR=$factor) >"$log/win32-configure.log" ||
  { cat "$log/win32-configure.log"; exit 1; }

names=()
if [ "$build_only" = 0 ]; then
  # the labels are known once the tree is configured: the set's tests are plain ctest tests there
  labelled=""
  [ -n "$label" ] && labelled=$(ctest --test-dir "$build" -N -L "$label" | sed -n 's/^ *Test *#[0-9]*: //p')
  for t in "${set32[@]}"; do
    [ -z "$filter" ] || [[ $t =~ $filter ]] || continue
    [ -z "$label" ] || grep -qxF "$t" <<<"$labelled" || continue
    names+=("$t")
  done
  if [ ${#names[@]} -eq 0 ]; then
    echo "test32: no test of the 32-bit set matches${filter:+ '$filter'}${label:+ (label $label)}"
    echo "0 tests passed, 0 tests failed out of 0" >"$log/win32-set.log"
    exit 0
  fi
fi
cmake --build --preset win32 -j "$(nproc)" || exit 1
[ "$build_only" = 1 ] && exit 0

start=$(date +%s)
export WT_ARCH=win32
if ! wt_up >"$log/wine32-up.log" 2>&1; then
  cat "$log/wine32-up.log"
  wt_down
  echo "test32: no 32-bit wine environment"
  exit 1
fi
trap wt_down EXIT
wt_hold_desktop "$build/tests/e2e/wintool.exe"
grep '^wt_up:' "$log/wine32-up.log"
echo "test32: 32-bit wine ready after $(($(date +%s) - start)) s"
files_failed=0
if [ -n "$files" ]; then
  # the files themselves (scripts/test.sh checks the build's own): PE32 for i386, system imports only
  export PLAYER_FILES=$files
  for f in "$files/Player.exe" "$files/dbengine.dll"; do
    if i686-w64-mingw32-objdump -f "$f" 2>/dev/null | grep -q 'file format pei-i386' &&
       bash "$root/tests/e2e/player_imports.sh" "$f" >/dev/null 2>&1; then
      echo "test32: ok $f (32-bit, system imports only)"
    else
      echo "test32: FAILED $f (not a 32-bit file importing system DLLs only)"
      files_failed=$((files_failed + 1))
    fi
  done
fi
regex="^($(IFS='|'; echo "${names[*]}"))\$"
(cd "$root" && ctest --preset win32 -R "$regex" --timeout $((600 * factor))) 2>&1 | tee "$log/win32-set.log"
echo "test32: $(($(date +%s) - start)) s in all"
[ "$files_failed" -eq 0 ] && grep -qE '^100% tests passed' "$log/win32-set.log"

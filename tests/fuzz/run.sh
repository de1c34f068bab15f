#!/usr/bin/env bash
# Fuzzes table open + full scan, then the audio tag readers, then the maker's list readers, each
# for a bounded time, when clang's libFuzzer is available.
# Prints "fuzz: skipped", "fuzz: ok ..." or "fuzz: FAILED ..." (the first word counts).
# Usage: tests/fuzz/run.sh [seconds] [tag seconds] [list seconds]   (default 60, 30 and 20)
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-60}
tag_seconds=${2:-30}
list_seconds=${3:-20}
out=$root/build/fuzz
mkdir -p "$out"

if ! command -v clang++ >/dev/null 2>&1 ||
   ! echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long){return 0;}' |
     clang++ -x c++ -fsanitize=fuzzer -o "$out/probe" - >/dev/null 2>&1; then
  echo "fuzz: skipped (no clang++ with -fsanitize=fuzzer)"
  exit 0
fi

# fuzz NAME SECONDS MAX_LEN INCLUDE_DIR SOURCES...: builds the target, fuzzes it on a copy of
# tests/corpus/NAME (new inputs stay out of the repository); sets $runs; exits on a failure.
fuzz() {
  local name=$1 time=$2 max_len=$3 include=$4
  shift 4
  if ! clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
       -I"$root/dbengine/include" -I"$root/textconv/include" -I"$root/tableformat/include" \
       -I"$root/tools/common" -I"$include" -I"$out/generated" "$@" -o "$out/fuzz_$name" >"$out/build-$name.log" 2>&1; then
    echo "fuzz: FAILED to build the $name target (see $out/build-$name.log)"
    exit 1
  fi
  local work=$out/corpus-$name
  mkdir -p "$work"
  cp -n "$root"/tests/corpus/"$name"/* "$work"/ 2>/dev/null || true
  "$out/fuzz_$name" "$work" -max_total_time="$time" -max_len="$max_len" -rss_limit_mb=1024 \
    -timeout=10 -artifact_prefix="$out/$name-" >"$out/fuzz-$name.log" 2>&1
  local rc=$?
  # libFuzzer's closing "Done N runs in S second(s)"; else its last status line ("#N ...") -
  # not any "#N" of the log, which the targets' own output and the inputs' bytes can hold
  runs=$(sed -n 's/^Done \([0-9]*\) runs in .*/\1/p' "$out/fuzz-$name.log" | tail -1)
  [ -n "$runs" ] || runs=$(grep -Eo '^#[0-9]+' "$out/fuzz-$name.log" | tail -1 | tr -d '#')
  if [ $rc -ne 0 ]; then
    echo "fuzz: FAILED in the $name target (exit $rc, see $out/fuzz-$name.log; crash input in $out/)"
    tail -30 "$out/fuzz-$name.log"
    exit 1
  fi
}

src=$root/dbengine/src
# the engine's source takes the project version from the generated header
mkdir -p "$out/generated/player"
sed -e 's/@PROJECT_VERSION_MAJOR@/0/; s/@PROJECT_VERSION_MINOR@/0/; s/@PROJECT_VERSION_PATCH@/0/' \
    -e 's/@PROJECT_VERSION@/0.0.0/' "$root/cmake/version.h.in" >"$out/generated/player/version.h"
# both targets convert text through textconv, its POSIX half here
textconv=("$root/textconv/src/TextConv.cpp" "$root/textconv/src/TextConv_posix.cpp")
# the engine's sources but its Windows ones (Foo_win.cpp beside Foo_posix.cpp)
engine=()
for f in "$src"/*.cpp; do [[ $f == *_win.cpp ]] || engine+=("$f"); done
sources=("$root/tests/fuzz/FuzzTable.cpp" "${engine[@]}" "${textconv[@]}")
fuzz table "$seconds" 20000 "$src" "${sources[@]}"
table_runs=${runs:-?}

tools=$root/tools/mkplaylist
fuzz tags "$tag_seconds" 70000 "$tools" "$root/tests/fuzz/FuzzTags.cpp" "$tools/Tags.cpp" "$tools/Text.cpp" \
  "$tools/CodePage.cpp" "${textconv[@]}"
tag_runs=${runs:-?}

fuzz lists "$list_seconds" 20000 "$tools" "$root/tests/fuzz/FuzzLists.cpp" "$tools/Lists.cpp" "$tools/Xml.cpp" \
  "$tools/Sources.cpp" "$tools/CsvDialect.cpp" "$tools/Junk.cpp" "$tools/Text.cpp" "$tools/Platform_posix.cpp" \
  "$tools/CodePage.cpp" "$tools/Tags.cpp" "$root/tools/common/OutsidePath.cpp" "${textconv[@]}"
echo "fuzz: ok, table ${table_runs} runs in ${seconds}s, tags ${tag_runs} runs in ${tag_seconds}s," \
  "lists ${runs:-?} runs in ${list_seconds}s"

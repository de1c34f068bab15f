#!/usr/bin/env bash
# Fuzzes table open + full scan for a bounded time when clang's libFuzzer is available.
# Prints "fuzz: skipped", "fuzz: ok ..." or "fuzz: FAILED ..." (the first word counts).
# Usage: tests/fuzz/run.sh [seconds]   (default 60)
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-60}
out=$root/build/fuzz
mkdir -p "$out"

if ! command -v clang++ >/dev/null 2>&1 ||
   ! echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long){return 0;}' |
     clang++ -x c++ -fsanitize=fuzzer -o "$out/probe" - >/dev/null 2>&1; then
  echo "fuzz: skipped (no clang++ with -fsanitize=fuzzer)"
  exit 0
fi

src=$root/dbengine/src
sources=("$root/tests/fuzz/FuzzTable.cpp" "$src"/*.cpp)
# the engine's source takes the project version from the generated header
mkdir -p "$out/generated/player"
sed -e 's/@PROJECT_VERSION_MAJOR@/0/; s/@PROJECT_VERSION_MINOR@/0/; s/@PROJECT_VERSION_PATCH@/0/' \
    -e 's/@PROJECT_VERSION@/0.0.0/' "$root/cmake/version.h.in" >"$out/generated/player/version.h"
if ! clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
     -I"$root/dbengine/include" -I"$src" -I"$out/generated" "${sources[@]}" -o "$out/fuzz_table" >"$out/build.log" 2>&1; then
  echo "fuzz: FAILED to build (see $out/build.log)"
  exit 1
fi

# Work on a copy of the seeds: new inputs stay out of the repository.
work=$out/corpus
mkdir -p "$work"
cp -n "$root"/tests/corpus/table/* "$work"/ 2>/dev/null || true
"$out/fuzz_table" "$work" -max_total_time="$seconds" -max_len=20000 -rss_limit_mb=1024 \
  -timeout=10 -artifact_prefix="$out/" >"$out/fuzz.log" 2>&1
rc=$?
runs=$(grep -Eo '#[0-9]+' "$out/fuzz.log" | tail -1)
if [ $rc -ne 0 ]; then
  echo "fuzz: FAILED (exit $rc, see $out/fuzz.log; crash input in $out/)"
  tail -30 "$out/fuzz.log"
  exit 1
fi
echo "fuzz: ok ${runs:-?} runs in ${seconds}s"

#!/usr/bin/env bash
# Fuzzes table open + full scan, then the audio tag readers, each for a bounded time, when
# clang's libFuzzer is available.
# Prints "fuzz: skipped", "fuzz: ok ..." or "fuzz: FAILED ..." (the first word counts).
# Usage: tests/fuzz/run.sh [seconds] [tag seconds]   (default 60 and 30)
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-60}
tag_seconds=${2:-30}
out=$root/build/fuzz
mkdir -p "$out"

if ! command -v clang++ >/dev/null 2>&1 ||
   ! echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long){return 0;}' |
     clang++ -x c++ -fsanitize=fuzzer -o "$out/probe" - >/dev/null 2>&1; then
  echo "fuzz: skipped (no clang++ with -fsanitize=fuzzer)"
  exit 0
fi

src=$root/dbengine/src
sources=("$root/tests/fuzz/FuzzTable.cpp")
for f in Api CodePage Crypt Cursor Errors FieldDecode File File_posix MemoFile PrimaryIndex Table; do
  sources+=("$src/$f.cpp")
done
if ! clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
     -I"$root/dbengine/include" -I"$src" "${sources[@]}" -o "$out/fuzz_table" >"$out/build.log" 2>&1; then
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
table_runs=${runs:-?}

tools=$root/tools/mkplaylist
if ! clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
     -I"$tools" "$root/tests/fuzz/FuzzTags.cpp" "$tools/Tags.cpp" "$tools/Text.cpp" \
     -o "$out/fuzz_tags" >"$out/build-tags.log" 2>&1; then
  echo "fuzz: FAILED to build the tag target (see $out/build-tags.log)"
  exit 1
fi
tags_work=$out/corpus-tags
mkdir -p "$tags_work"
cp -n "$root"/tests/corpus/tags/* "$tags_work"/ 2>/dev/null || true
"$out/fuzz_tags" "$tags_work" -max_total_time="$tag_seconds" -max_len=70000 -rss_limit_mb=1024 \
  -timeout=10 -artifact_prefix="$out/tags-" >"$out/fuzz-tags.log" 2>&1
rc=$?
runs=$(grep -Eo '#[0-9]+' "$out/fuzz-tags.log" | tail -1)
if [ $rc -ne 0 ]; then
  echo "fuzz: FAILED in the tag readers (exit $rc, see $out/fuzz-tags.log; crash input in $out/)"
  tail -30 "$out/fuzz-tags.log"
  exit 1
fi
echo "fuzz: ok, table ${table_runs} runs in ${seconds}s, tags ${runs:-?} runs in ${tag_seconds}s"

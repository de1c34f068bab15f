#!/usr/bin/env bash
# Checks the layout of the C++ sources: each .cpp/.h/.c file as clang-format lays it out (the
# repository's .clang-format; the engine's public header and the byte tables switch it off for
# their hand-made layout), and no line of them or of a resource script over 120 columns
# (.editorconfig). Files in the git index and new ones not ignored are checked.
# Usage: scripts/check-format.sh [--fix]
#   --fix  apply clang-format to the files that differ, and wrap the long lines: clang-format
#          with the 120-column limit on those lines alone (lines it cannot wrap stay to be done
#          by hand, and are then named)
# Run by the test command as the test `format` (label style).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root" || exit 1
fix=0
case ${1:-} in
  --fix) fix=1 ;;
  "") ;;
  *) sed -n '2,10p' "$0"; exit 2 ;;
esac
limit=120
clang_format=$(command -v clang-format || command -v clang-format-14)
if [ -z "$clang_format" ]; then
  echo "format: FAILED: no clang-format (scripts/setup.sh installs it)"
  exit 1
fi

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  list() { git ls-files --cached --others --exclude-standard -- "$@"; }
else
  list() {
    local names=() n
    for n; do names+=(-o -name "$n"); done
    find . -path ./build -prune -o -type f \( "${names[@]:1}" \) -print | sed 's|^\./||'
  }
fi
mapfile -t sources < <(list '*.cpp' '*.h' '*.c' | while read -r f; do [ -f "$f" ] && echo "$f"; done | sort -u)
mapfile -t scripts < <(list '*.rc' | while read -r f; do [ -f "$f" ] && echo "$f"; done)
[ ${#sources[@]} -gt 0 ] || { echo "format: FAILED: no C++ sources found under $root"; exit 1; }

# unformatted: the files clang-format would change (it names each once per place that differs)
# long: "FILE:LINE:TEXT" of each line over the limit; columns are characters, not bytes (Cyrillic
# text takes two bytes a character)
scan() {
  mapfile -t unformatted < <("$clang_format" --dry-run "${sources[@]}" 2>&1 |
    sed -n 's/^\(.*\):[0-9]*:[0-9]*: \(warning\|error\): code should be clang-formatted.*/\1/p' | sort -u)
  long=$(LC_ALL=C.UTF-8 grep -nHE ".{$((limit + 1)),}" "${sources[@]}" "${scripts[@]}")
}
scan
if [ "$fix" = 1 ]; then
  [ ${#unformatted[@]} -eq 0 ] || "$clang_format" -i "${unformatted[@]}"
  # the same style with the column limit, applied to the long lines only, then the style itself
  wrap=$(mktemp)
  trap 'rm -f "$wrap"' EXIT
  sed "s/^ColumnLimit:.*/ColumnLimit: $limit/" .clang-format >"$wrap"
  for file in $(cut -d: -f1 <<<"$long" | grep -E '\.(cpp|h|c)$' | sort -u); do
    mapfile -t lines < <(grep -E "^$file:" <<<"$long" | cut -d: -f2 | sed 's/.*/--lines=&:&/')
    "$clang_format" -i --style="file:$wrap" "${lines[@]}" "$file" && "$clang_format" -i "$file"
  done
  printf 'format: formatted %s\n' $( (printf '%s\n' "${unformatted[@]}"; cut -d: -f1 <<<"$long") | sort -u)
  scan
fi
long=$(export LC_ALL=C.UTF-8
  [ -z "$long" ] || while IFS=: read -r file line text; do
    echo "    $file:$line (${#text} columns)"
  done <<<"$long")

if [ ${#unformatted[@]} -eq 0 ] && [ -z "$long" ]; then
  echo "format: ok (${#sources[@]} C++ files as clang-format lays them out, no line over $limit columns)"
  exit 0
fi
echo "format: FAILED"
if [ ${#unformatted[@]} -gt 0 ]; then
  echo "  not laid out as clang-format ($("$clang_format" --version | sed 's/.*version //')) lays them out;" \
       "fix: scripts/check-format.sh --fix (or clang-format -i FILE):"
  printf '    %s\n' "${unformatted[@]}"
fi
if [ -n "$long" ]; then
  if [ "$fix" = 1 ]; then
    echo "  lines over $limit columns that clang-format cannot wrap; wrap them by hand:"
  else
    echo "  lines over $limit columns (fix: scripts/check-format.sh --fix wraps what clang-format can):"
  fi
  echo "$long"
fi
exit 1

#!/usr/bin/env bash
# Regenerates samples/PL.DB and its index PL.PX, the sample playlist that scripts/run.sh shows:
# 40 records, a long key "Nom" and the Cyrillic test titles (tests/support/playlist-titles.txt,
# title (n - 1) % 8 and the record number n) in code page 1251, made by the playlist maker.
# Usage: samples/make-sample.sh MKPLAYLIST   (e.g. build/native/bin/mkplaylist)
set -euo pipefail
maker=${1:?path to mkplaylist}
here=$(cd "$(dirname "$0")" && pwd)
mapfile -t bases <"$here/../tests/support/playlist-titles.txt"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for n in $(seq 40); do printf '%s %d\n' "${bases[$(((n - 1) % 8))]}" "$n"; done >"$work/titles.tsv"
"$maker" --codepage 1251 --force --output "$here/PL.DB" "$work/titles.tsv"

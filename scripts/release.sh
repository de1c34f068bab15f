#!/usr/bin/env bash
# Builds the release archive dist/Player-<version>-win32.zip: the stripped 32-bit Player.exe and
# dbengine.dll, the console tools, the sample PL.DB, README.txt, LICENSE.txt and THIRD-PARTY.txt.
# Usage: scripts/release.sh [BUILD_DIR]   (default build/release; as root on Debian 12)
# The same commit gives the same bytes, whatever the checkout's or the build tree's path.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build=$(mkdir -p "${1:-$root/build/release}" && cd "${1:-$root/build/release}" && pwd)

# Dates inside the archive: the commit's time.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct 2>/dev/null || echo 315532800)
fi
export SOURCE_DATE_EPOCH
if [ -n "$(git -C "$root" status --porcelain --untracked-files=no 2>/dev/null)" ]; then
  echo "release: warning: uncommitted changes; this archive is not that of a commit" >&2
fi

(cd "$root" && cmake --preset release -B "$build") >/dev/null
zip=$(sed -n 's/^PLAYER_RELEASE_ZIP:INTERNAL=//p' "$build/CMakeCache.txt")
[ -n "$zip" ] || { echo "release: the build tree names no archive (is Python 3 there?)" >&2; exit 1; }
rm -f "$zip"  # packed afresh, with this run's dates
cmake --build "$build" -j "$(nproc)" --target release_zip
mkdir -p "$root/dist"
cp "$zip" "$root/dist/"
echo "release: dist/$(basename "$zip")"

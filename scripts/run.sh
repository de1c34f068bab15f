#!/usr/bin/env bash
# Builds Player.exe and runs it under wine on the sample playlist.
# Without a display it starts its own X server, saves a screenshot and closes the program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build=$root/build/run
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPLAYER_TESTS=OFF \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" >/dev/null
cmake --build "$build" -j "$(nproc)" --target Player
exec "$root/scripts/run-player.sh" "$build"

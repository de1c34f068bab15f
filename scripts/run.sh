#!/usr/bin/env bash
# Builds Player.exe and runs it under wine on the sample playlist.
# Without a display it starts its own X server, saves a screenshot and closes the program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build=$root/build/run
cd "$root"
cmake --preset run >/dev/null
cmake --build --preset run -j "$(nproc)"
exec "$root/scripts/run-player.sh" "$build"

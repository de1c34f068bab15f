#!/usr/bin/env bash
# Runs the built Player.exe under wine, next to the sample playlist samples/PL.DB.
# Usage: scripts/run-player.sh BUILD_DIR   (scripts/run.sh calls it after building)
# With a display the program runs until it is closed. Without one, a private X server, sound
# server and wine prefix are set up, a screenshot of the window is saved (the path is printed)
# and the program is closed again.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?usage: run-player.sh BUILD_DIR}" && pwd)
exe=$build/app/Player.exe
[ -f "$exe" ] || { echo "run-player: $exe not built" >&2; exit 1; }

# shellcheck source=../tests/e2e/winetest-env.sh
source "$root/tests/e2e/winetest-env.sh"
# Player.exe is a 32-bit program. A kernel that runs no 32-bit programs starts 32-bit wine only
# under emulation (slower); without that, the same sources are built for 64-bit Windows and run.
arch=win32
if wt_i386_native; then
    :
elif wt_i386_emulated; then
    echo "run-player: this machine cannot run 32-bit programs; running Player.exe under emulation (slow to start)" >&2
elif [ -x /usr/lib/wine/wine64 ]; then
    echo "run-player: this machine cannot run 32-bit programs; running a 64-bit build of the same sources" >&2
    build64=$build-x64
    (cd "$root" && cmake --preset run-x64 -B "$build64") >/dev/null || exit 1
    cmake --build "$build64" -j "$(nproc)" --target Player >/dev/null || exit 1
    exe=$build64/app/Player.exe
    arch=win64
fi
export WT_ARCH=$arch

# The program finds its table by its bare name in the working directory.
run=$build/run-dir
mkdir -p "$run"
cp "$exe" "$run/Player.exe"
cp "$(dirname "$exe")"/*.dll "$run/" 2>/dev/null
if [ -f "$root/samples/PL.DB" ]; then
    cp "$root"/samples/PL.* "$run/"
else
    echo "run-player: no samples/PL.DB yet; starting without a playlist" >&2
fi
cd "$run" || exit 1

# The sample playlist and the button caption are Cyrillic: show them in a Russian locale (code page
# 1251) unless the caller chose a locale of their own.
player_locale=${LC_ALL:-ru_RU.UTF-8}

if [ -n "${DISPLAY:-}" ]; then
    # our own prefix unless the caller has one; made again when it is incomplete
    export WT_DIR=$build/wine-$arch
    wt_wine || exit 1
    if [ -z "${WINEPREFIX:-}" ]; then
        export WINEPREFIX=$build/wineprefix-$arch
        if [ ! -d "$WINEPREFIX" ] || [ -n "$(wt_prefix_missing)" ]; then
            rm -rf "$WINEPREFIX"
            wt_prefix || exit 1
        fi
    fi
    LC_ALL=$player_locale wine Player.exe
    exit $?
fi

# No display: a private environment, a screenshot, then close the program.
WT_DIR=$(mktemp -d /tmp/run-player.XXXXXX)
export WT_DIR
wt_up >"$build/run-player-wine.log" 2>&1 || { cat "$build/run-player-wine.log" >&2; wt_down; exit 1; }
trap wt_down EXIT
LC_ALL=$player_locale timeout $((300 * WT_TIME_FACTOR)) wine Player.exe >"$build/run-player.log" 2>&1 &
pid=$!
win=""
for _ in $(seq $((200 * WT_TIME_FACTOR))); do
    win=$(xdotool search --name '^Form1$' 2>/dev/null | head -1)
    [ -n "$win" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
shot=$build/player-screenshot.png
if [ -n "$win" ]; then
    # painted once two looks at the screen, a moment apart, agree (bounded)
    last=""
    for _ in $(seq $((20 * WT_TIME_FACTOR))); do
        sleep 0.25
        import -window root "$shot" 2>/dev/null
        now=$(md5sum <"$shot" 2>/dev/null)
        [ -n "$last" ] && [ "$now" = "$last" ] && break
        last=$now
    done
    eval "$(xdotool getwindowgeometry --shell "$win" 2>/dev/null)"
    # crop to the window with its frame (wine draws the frame inside an unmanaged X window)
    [ -n "${WIDTH:-}" ] && convert "$shot" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$shot" 2>/dev/null
    echo "run-player: screenshot of the window saved to $shot"
    xdotool key --clearmodifiers alt+F4
else
    import -window root "$shot" 2>/dev/null
    echo "run-player: the window did not appear (screenshot of the screen: $shot); program output:" >&2
    tr -d '\r' <"$build/run-player.log" | tail -20 >&2
fi
for _ in $(seq $((100 * WT_TIME_FACTOR))); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && kill "$pid"
wait "$pid"
rc=$?
echo "run-player: Player.exe exited with code $rc"
[ -n "$win" ] && exit 0 || exit 1

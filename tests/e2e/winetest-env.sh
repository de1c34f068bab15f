# Source it, then wt_up ... tests ... wt_down: a private Xvfb, PulseAudio null sink and wine prefix.
#
# WT_ARCH chooses which Windows files the prefix runs:
#   win32  32-bit wine; on a kernel that runs no 32-bit code, under qemu-i386 in a private
#          namespace (i386-userns.sh)
#   win64  wine64 (a 64-bit build of the same sources)
# Unset: win32 where 32-bit programs run natively, else win64. Either way scripts call plain
# wine, wineboot and wineserver (shims in $WT_DIR/bin where needed).
# WT_BOOT_TIMEOUT: seconds one attempt at making the prefix may take (default 300, emulated 600).
WT_HOME=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

wt_i386_native() { /usr/lib/wine/wine --version >/dev/null 2>&1; }
wt_wine64_only() { ! wt_i386_native && [ -x /usr/lib/wine/wine64 ]; }
# qemu-user 7 cannot start the 32-bit wine loader (it spins in its address-space set-up)
wt_i386_emulated() {
    local v
    v=$("${WT_QEMU_I386:-/usr/bin/qemu-i386}" --version 2>/dev/null | sed -n 's/.*version \([0-9]*\)\..*/\1/p')
    ! wt_i386_native && [ "${v:-0}" -ge 8 ] &&
        "$WT_HOME/i386-userns.sh" /usr/lib/wine/wine --version >/dev/null 2>&1
}

wt_say() { echo "wt_up: $*" >&2; }

# Shims that run the chosen wine under the name "wine" (plus wineboot and wineserver).
wt_shims() {  # wt_shims LOADER SERVER [WRAPPER]
    local bin=$WT_DIR/bin loader=$1 server=$2 wrap=${3:+"$3 "}
    mkdir -p "$bin"
    printf '#!/bin/sh\nexport WINELOADER=%s\nexec %s%s "$@"\n' "$loader" "$wrap" "$loader" >"$bin/wine"
    printf '#!/bin/sh\nexec "%s/wine" wineboot "$@"\n' "$bin" >"$bin/wineboot"
    printf '#!/bin/sh\nexec %s%s "$@"\n' "$wrap" "$server" >"$bin/wineserver"
    chmod +x "$bin"/*
    case ":$PATH:" in *":$bin:"*) ;; *) export PATH=$bin:$PATH ;; esac
}

# What a usable prefix lacks, one item per line (nothing when complete). Reads its files only, so
# the registry must have been saved (wineserver -k) first.
wt_prefix_missing() {
    local p=$WINEPREFIX f
    [ -f "$p/.update-timestamp" ] || echo "the end of wineboot (.update-timestamp)"
    [ -f "$p/drive_c/windows/system32/kernel32.dll" ] || echo "system32/kernel32.dll"
    # the devices MCI picks by a file's extension, and their drivers
    awk '/^\[/ { s = "" }
         /^\[Software\\\\Microsoft\\\\Windows NT\\\\CurrentVersion\\\\MCI Extensions\]/ { s = "ext" }
         /^\[Software\\\\Microsoft\\\\Windows NT\\\\CurrentVersion\\\\MCI32\]/ { s = "drv" }
         s == "ext" && tolower($0) ~ /^"wav"="waveaudio"/ { ok["wav"] = 1 }
         s == "ext" && tolower($0) ~ /^"mp3"="mpegvideo"/ { ok["mp3"] = 1 }
         s == "drv" && tolower($0) ~ /^"waveaudio"="mciwave.dll"/ { ok["WaveAudio"] = 1 }
         s == "drv" && tolower($0) ~ /^"mpegvideo"="mciqtz32.dll"/ { ok["MPEGVideo"] = 1 }
         END { if (!ok["wav"]) print "MCI Extensions wav"; if (!ok["mp3"]) print "MCI Extensions mp3"
               if (!ok["WaveAudio"]) print "MCI32 WaveAudio"; if (!ok["MPEGVideo"]) print "MCI32 MPEGVideo" }' \
        "$p/system.reg" 2>/dev/null
    grep -q '^"Managed"="N"' "$p/user.reg" 2>/dev/null || echo 'X11 Driver "Managed"="N"'
    grep -q '^"ShowCrashDialog"=dword:00000000' "$p/user.reg" 2>/dev/null || echo "WineDbg ShowCrashDialog=0"
    for f in /usr/share/wine/fonts/*; do
        [ -f "$p/drive_c/windows/Fonts/${f##*/}" ] || { echo "fonts"; break; }
    done
}

# One attempt at a configured prefix; the server is stopped afterwards (the registry saved).
wt_make_prefix() {  # wt_make_prefix SECONDS
    local limit=$1
    timeout -k 10 "$limit" wineboot -i >"$WT_DIR/wineboot.log" 2>&1
    local rc=$?
    if [ "$rc" != 0 ]; then
        [ "$rc" = 124 ] || [ "$rc" = 137 ] && wt_say "wineboot did not finish within $limit s" ||
            wt_say "wineboot failed (exit code $rc, see $WT_DIR/wineboot.log)"
        wineserver -k 2>/dev/null
        return 1
    fi
    # no crash dialog (it would hang the run); unmanaged windows (no 2 s stall per closed window)
    printf '%s\r\n' 'REGEDIT4' '' '[HKEY_CURRENT_USER\Software\Wine\WineDbg]' \
        '"ShowCrashDialog"=dword:00000000' '' '[HKEY_CURRENT_USER\Software\Wine\X11 Driver]' \
        '"Managed"="N"' >"$WT_DIR/setup.reg"
    timeout -k 10 "$limit" wine regedit /S "Z:${WT_DIR//\//\\}\\setup.reg"
    cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
    wineserver -k 2>/dev/null
    timeout 120 wineserver -w
}

# The wine for WT_ARCH (see the top), reached as plain wine/wineboot/wineserver; exports WT_ARCH,
# WINEARCH, WT_TIME_FACTOR (time limits of tests are multiplied by it: emulated wine is slow) and
# WT_EMULATED (1 under qemu-i386).
wt_wine() {
    local arch=${WT_ARCH:-}
    if [ -z "$arch" ]; then
        arch=win32
        wt_wine64_only && arch=win64
    fi
    export WT_TIME_FACTOR=1 WT_EMULATED=0
    case $arch in
        win64)
            [ -x /usr/lib/wine/wine64 ] || { wt_say "no wine64 installed"; return 1; }
            wt_shims /usr/lib/wine/wine64 /usr/lib/wine/wineserver64 ;;
        win32)
            if ! wt_i386_native; then
                wt_i386_emulated || {
                    wt_say "this kernel runs no 32-bit programs and they cannot be emulated" \
                           "(needs qemu-user 8 or later, user namespaces, Linux 6.7 or later)"
                    return 1
                }
                wt_say "32-bit wine runs under qemu-i386 (this kernel runs no 32-bit programs)"
                wt_shims /usr/lib/wine/wine /usr/lib/wine/wineserver64 "$WT_HOME/i386-userns.sh"
                WT_TIME_FACTOR=8
                export WT_EMULATED=1
            fi ;;
        *) wt_say "WT_ARCH must be win32 or win64, not $arch"; return 1 ;;
    esac
    export WT_ARCH=$arch WINEARCH=$arch WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
}

# A complete, configured prefix at $WINEPREFIX (server stopped afterwards). Under load a first
# wineboot has run for more than ten minutes and has left a prefix without parts of its
# registry: each attempt is bounded, the result checked, and a broken prefix made once more.
wt_prefix() {
    local limit=${WT_BOOT_TIMEOUT:-300} attempt missing=""
    [ -z "${WT_BOOT_TIMEOUT:-}" ] && [ "${WT_TIME_FACTOR:-1}" != 1 ] && limit=600
    for attempt in 1 2; do
        wt_make_prefix "$limit"
        missing=$(wt_prefix_missing)
        [ -z "$missing" ] && return 0
        wt_say "the prefix is incomplete (missing: $(paste -sd, <<<"$missing"))"
        wineserver -k 2>/dev/null
        [ "$attempt" = 1 ] && wt_say "making the prefix again" && rm -rf "$WINEPREFIX"
    done
    wt_say "giving up: no usable prefix at $WINEPREFIX"
    return 1
}

wt_up() {
    export WT_DIR=${WT_DIR:-$(mktemp -d /tmp/wt.XXXXXX)}
    mkdir -p "$WT_DIR"
    wt_wine || return 1

    export XDG_RUNTIME_DIR=$WT_DIR/xdg
    mkdir -p -m 700 "$XDG_RUNTIME_DIR"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$WT_DIR/display" 2>"$WT_DIR/xvfb.log" &
    echo $! >"$WT_DIR/xvfb.pid"
    for _ in $(seq 600); do [ -s "$WT_DIR/display" ] && break; sleep 0.05; done
    [ -s "$WT_DIR/display" ] || { wt_say "Xvfb did not start within 30 s (see $WT_DIR/xvfb.log)"; return 1; }
    export DISPLAY=:$(head -1 "$WT_DIR/display")
    # norewinds and a short capture latency keep recordings of the null sink complete
    pulseaudio -D --exit-idle-time=-1 --disallow-exit -n --log-target=file:"$WT_DIR/pulse.log" \
        --load="module-null-sink sink_name=nul norewinds=1" --load=module-native-protocol-unix
    for _ in $(seq 300); do pactl info >/dev/null 2>&1 && break; sleep 0.05; done
    pactl info >/dev/null 2>&1 || { wt_say "PulseAudio did not start within 15 s (see $WT_DIR/pulse.log)"; return 1; }

    export WINEPREFIX=$WT_DIR/prefix
    wt_prefix || return 1
    # one warm server and its service processes for every test of the session; the services are
    # started here, on no terminal, because they keep the standard error of the program that
    # starts them, and a test runner would wait on that pipe until they end
    wineserver -p
    timeout -k 10 $((120 * WT_TIME_FACTOR)) wine cmd.exe /c exit </dev/null >/dev/null 2>&1
}

# wt_hold_desktop WINTOOL_EXE: keeps the desktop and its process up between programs (the
# desktop closes a second after its last program; starting it again takes seconds when emulated).
# Ended by wt_down.
wt_hold_desktop() {
    wine "$1" hold >/dev/null 2>&1 &
}

wt_down() {
    wineserver -k 2>/dev/null
    timeout 60 wineserver -w 2>/dev/null
    [ -f "$XDG_RUNTIME_DIR/pulse/pid" ] && kill "$(cat "$XDG_RUNTIME_DIR/pulse/pid")" 2>/dev/null
    [ -f "$WT_DIR/xvfb.pid" ] && kill "$(cat "$WT_DIR/xvfb.pid")" 2>/dev/null
    wait 2>/dev/null
    PATH=$(sed -E "s#(^|:)$WT_DIR/bin(:|\$)#\\1#" <<<"$PATH")
    rm -rf "$WT_DIR"
    unset WT_DIR WT_ARCH WT_TIME_FACTOR WINEARCH WINEPREFIX DISPLAY XDG_RUNTIME_DIR
}

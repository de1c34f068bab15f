# Source it, then wt_up ... tests ... wt_down: a private Xvfb, PulseAudio null sink and 32-bit wine prefix.
# A kernel without 32-bit support cannot start the 32-bit wine loader at all; then wine64 runs
# (64-bit builds of) the tests, through shims so that scripts keep calling plain "wine".
wt_wine64_only() { ! /usr/lib/wine/wine --version >/dev/null 2>&1 && [ -x /usr/lib/wine/wine64 ]; }
wt_up() {
  export WT_DIR=${WT_DIR:-$(mktemp -d /tmp/wt.XXXXXX)}
  local arch=win32
  if wt_wine64_only; then
    arch=win64
    mkdir -p "$WT_DIR/bin"
    printf '#!/bin/sh\nexport WINELOADER=/usr/lib/wine/wine64\nexec /usr/lib/wine/wine64 "$@"\n' >"$WT_DIR/bin/wine"
    printf '#!/bin/sh\nexec /usr/lib/wine/wine64 wineboot "$@"\n' >"$WT_DIR/bin/wineboot"
    printf '#!/bin/sh\nexec /usr/lib/wine/wineserver64 "$@"\n' >"$WT_DIR/bin/wineserver"
    chmod +x "$WT_DIR"/bin/*
    case ":$PATH:" in *":$WT_DIR/bin:"*) ;; *) export PATH=$WT_DIR/bin:$PATH ;; esac
  fi
  export XDG_RUNTIME_DIR=$WT_DIR/xdg
  mkdir -p -m 700 "$XDG_RUNTIME_DIR"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$WT_DIR/display" 2>"$WT_DIR/xvfb.log" &
  echo $! > "$WT_DIR/xvfb.pid"
  for _ in $(seq 200); do [ -s "$WT_DIR/display" ] && break; sleep 0.05; done
  export DISPLAY=:$(head -1 "$WT_DIR/display")
  # norewinds and a short capture latency keep recordings of the null sink complete
  pulseaudio -D --exit-idle-time=-1 --disallow-exit -n --log-target=file:"$WT_DIR/pulse.log" \
    --load="module-null-sink sink_name=nul norewinds=1" --load=module-native-protocol-unix
  for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.05; done
  export WINEARCH=$arch WINEDEBUG=-all WINEPREFIX=$WT_DIR/prefix
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  wineboot -i >/dev/null 2>&1
  # no crash dialog (it would hang the run); unmanaged windows (no 2 s stall per closed window)
  printf '%s\r\n' 'REGEDIT4' '' '[HKEY_CURRENT_USER\Software\Wine\WineDbg]' \
    '"ShowCrashDialog"=dword:00000000' '' '[HKEY_CURRENT_USER\Software\Wine\X11 Driver]' \
    '"Managed"="N"' > "$WT_DIR/setup.reg"
  wine regedit /S "Z:${WT_DIR//\//\\}\\setup.reg"
  cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
  wineserver -k; wineserver -w
  wineserver -p
}
wt_down() {
  wineserver -k 2>/dev/null; wineserver -w 2>/dev/null
  [ -f "$XDG_RUNTIME_DIR/pulse/pid" ] && kill "$(cat "$XDG_RUNTIME_DIR/pulse/pid")" 2>/dev/null
  [ -f "$WT_DIR/xvfb.pid" ] && kill "$(cat "$WT_DIR/xvfb.pid")" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$WT_DIR"
}

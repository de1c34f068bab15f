#!/usr/bin/env bash
# End-to-end scenarios of the open-and-play command and the player bar, on the real Player.exe
# under wine with the real multimedia system. What was played is captured from the PulseAudio
# null sink and measured with sox; the bar's state is read from the control (its probe message)
# and from the pixels of its glyphs on the screen (wintool.exe).
#
# Usage: player_scenarios.sh PLAYER_EXE TOOLS_DIR SCENARIO   (TOOLS_DIR holds wintool.exe).
# Needs the suite environment of winetest-env.sh.
source "$(dirname "$0")/lib.sh"
E2E_NAME="player_$3"
e2e_init "$1" "$2"
scenario=$3
work=$E2E_WORK

log() { echo "[$scenario] $*"; }
bracketed() { sed -n "s/^$1=\\[\\(.*\\)\\]\$/\\1/p" <<<"$2"; }  # KEY=[text] lines
winpath() { local p=${1//\//\\}; echo "Z:$p"; }

# Test tones: made here so no audio fixture is kept in the repository.
tone() {  # tone FILE HZ SECONDS
  sox -n -r 44100 -c 2 -b 16 "$1" synth "$3" sine "$2" vol 0.5
}

start_player() {
  e2e_start
  e2e_wait Form1
  [ -n "$(field usable "$(wt bar Form1)")" ] || fail "the player bar does not answer"
}
close_player() {  # ends the program through its window; exit code 0 expected
  e2e_close Form1
  e2e_expect_exit 0
}

capture_pid=""
# The capture has begun once the sink's (silent) samples reach the file.
capture_start() {
  parec -d nul.monitor --latency-msec=20 --file-format=wav "$1" &
  capture_pid=$!
  e2e_on_exit "kill -INT $capture_pid"
  e2e_until 10 capture_grows "$1" || fail "the capture from the null sink does not start"
}
capture_grows() { [ "$(stat -c %s "$1" 2>/dev/null || echo 0)" -gt 4096 ]; }
capture_stop() {
  sleep 0.1   # the last sound's way through the sound server
  kill -INT "$capture_pid" 2>/dev/null
  wait "$capture_pid" 2>/dev/null
  capture_pid=""
}

# Seconds from the first to the last sounding sample, optionally only of the tone within a band
# of Hz (a steep filter and a higher threshold, so that a neighbouring tone does not count).
sounding() {  # sounding FILE [LOW-HIGH]
  local f=$1 m="$work/m.wav" t="$work/t.wav" level=2%
  if [ $# -gt 1 ]; then
    sox "$f" -c 1 "$m" sinc -t 30 "$2" 2>/dev/null; level=10%
  else
    sox "$f" -c 1 "$m" 2>/dev/null
  fi
  sox "$m" "$t" silence 1 0.01 "$level" reverse silence 1 0.01 "$level" reverse 2>/dev/null
  soxi -D "$t" 2>/dev/null || echo 0
}
# Seconds of silence before the first sound within a band of Hz.
onset() {  # onset FILE LOW-HIGH
  local m="$work/om.wav" t="$work/ot.wav"
  sox "$1" -c 1 "$m" sinc -t 30 "$2" 2>/dev/null
  sox "$m" "$t" silence 1 0.01 10% 2>/dev/null
  awk -v a="$(soxi -D "$m")" -v b="$(soxi -D "$t")" 'BEGIN { print a - b }'
}
# Seconds that sounded in all, the gaps left out, optionally only within a band of Hz: under load
# the sound server stalls and resumes, which stretches the span but not this sum.
heard() {  # heard FILE [LOW-HIGH]
  local m="$work/hm.wav" t="$work/ht.wav" level=2%
  if [ $# -gt 1 ]; then
    sox "$1" -c 1 "$m" sinc -t 30 "$2" 2>/dev/null; level=10%
  else
    sox "$1" -c 1 "$m" 2>/dev/null
  fi
  sox "$m" "$t" silence 1 0.01 "$level" -1 0.01 "$level" 2>/dev/null
  soxi -D "$t" 2>/dev/null || echo 0
}
# Share of the span from first to last sound that was silent: gaps the sound server leaves under
# load. Reported, not judged: the ear judges pitch and span.
dropouts() {  # dropouts FILE
  awk -v s="$(sounding "$1")" -v a="$(heard "$1")" 'BEGIN { if (s > 0) printf "%.0f%%", 100 * (1 - a / s); else print "n/a" }'
}
pitch() {  # the strongest frequency of the sounding part (dropouts do not move it)
  local f=$1 m="$work/pm.wav" t="$work/pt.wav"
  sox "$f" -c 1 "$m" 2>/dev/null
  sox "$m" "$t" silence 1 0.01 2% reverse silence 1 0.01 2% reverse 2>/dev/null
  sox "$t" -n stat -freq 2>&1 | awk 'NF == 2 && $1 + 0 > 20 && $2 + 0 > p { p = $2 + 0; f = $1 }
                                     END { printf "%.0f\n", f }'
}
# The longest span a sound of S seconds may take: emulated wine's sound thread stalls under load
# and stretches it (the lower bounds still show that all of it was heard).
longest() { awk -v s="$1" -v k="${WT_TIME_FACTOR:-1}" 'BEGIN { print (k > 1 ? s * 1.6 : s) }'; }
between() { awk -v v="$1" -v lo="$2" -v hi="$3" 'BEGIN { exit !(v + 0 >= lo && v + 0 <= hi) }'; }
at_least() { awk -v v="$1" -v lo="$2" 'BEGIN { exit !(v + 0 >= lo) }'; }
near_hz() { between "${1:-0}" "$(($2 * 95 / 100))" "$(($2 * 105 / 100))"; }

click_at() { xdotool mousemove "$1" "$2" click 1; }
click_open_button() {
  local r
  r=$(field rect "$(wt buttonrect Form1)")
  IFS=, read -r l t rr b <<<"$r"
  click_at $(((l + rr) / 2)) $(((t + b) / 2))
}
# Clicks the bar's button number i (0 = Play ... 8 = Eject) at its centre.
click_bar() {
  local r
  r=$(field rect "$(wt bar Form1)")
  IFS=, read -r l t _ b <<<"$r"
  click_at $((l + $1 * 28 + 14)) $(((t + b) / 2))
}
bar_state() { wt bar Form1; }
mode_is() { [ "$(field mode "$(bar_state)")" = "$1" ]; }
# wait_mode MODE: until the device reports it (1 stopped, 2 playing, 5 paused); a busy machine
# can take seconds to pass a key on
wait_mode() { e2e_until 20 mode_is "$1"; }
usable() { field usable "$(bar_state)"; }
# Until the device has played to its end: it reports playing, then no longer playing, each within
# MAX_SECONDS in all; then a short tail so that the capture holds the last sound. Under load the
# start can come late, so the capture follows the device instead of a fixed span.
# With "fresh" (no device was open before), an open device already stopped counts as played:
# on slow (emulated) wine a short file can end between two looks.
play_through() {  # play_through MAX_SECONDS [fresh]
  local deadline=$((SECONDS + $1)) st
  while st=$(bar_state); [ "$(field mode "$st")" != 2 ]; do
    [ "${2:-}" = fresh ] && [ "$(field open "$st")" = 1 ] && [ "$(field mode "$st")" = 1 ] && break
    ((SECONDS < deadline)) || return 1; sleep 0.1
  done
  played_out $((deadline - SECONDS))
}
# Until the device no longer plays (within MAX_SECONDS), then the short tail.
played_out() {  # played_out MAX_SECONDS
  local deadline=$((SECONDS + $1))
  while mode_is 2; do ((SECONDS < deadline)) || return 1; sleep 0.1; done
  sleep 0.3   # the last sound's way to the capture
}

# Clicks "Открыть" until the dialog is up (a click in the first moments after the window
# appeared can be lost) and prints what wintool reads of it.
show_dialog() {
  local d
  for _ in 1 2 3; do
    click_open_button
    d=$(wt dialog "$(e2e_ms 4000)")
    [ "$d" != "no dialog" ] && { echo "$d"; return 0; }
  done
  fail "no open-file dialog"
}

dialog_gone() { [ "$(wt dialog 0)" = "no dialog" ]; }
# The program answered the chosen file: a device is open (a short file may have played out by
# the time of the look), or a box tells why not.
answered() { dialog_gone && { [ "$(field open "$(bar_state)")" = 1 ] || [ "$(wt box 0)" != "no box" ]; }; }
# Opens the dialog, types the path into its name box and confirms; returns once the dialog is
# gone and a device is open or a box is up.
open_file() {
  show_dialog >/dev/null
  wt filename "$(winpath "$1")" >/dev/null
  wt ok >/dev/null
  e2e_until 20 answered || fail "no answer to choosing $1"
}

# Bits of the usable set: Play 1, Pause 2, Stop 4, Next 8, Prev 16, Step 32, Back 64, Record 128,
# Eject 256.
has_bit() { (($1 & $2)); }
no_bit() { ! (($1 & $2)); }
is() { [ "$1" = "$2" ]; }

case "$scenario" in
  play)
    # A .wav chosen in the real dialog plays with the file's pitch; the dialog is placed
    # centred left to right, a third of the free height above, with the window disabled; its
    # list shows the files of the five stored patterns and no others.
    tone "$work/a440.wav" 440 2
    for f in a.mp3 b.wav c.ogg d.acc e.wma F.WMA g.aac h.mid i.txt j.mp3.txt; do : >"$work/$f"; done
    start_player
    capture_start "$work/cap.wav"
    d=$(show_dialog)
    log "$d"
    IFS=, read -r l t r b <<<"$(field rect "$d")"
    IFS=, read -r sw sh <<<"$(field screen "$d")"
    check "dialog centred left to right" between $((l - (sw - (r - l)) / 2)) -1 1
    check "a third of the free height above the dialog" between $((t - (sh - (b - t)) / 3)) -1 1
    check "main window disabled while the dialog is up" is "$(field form_enabled "$d")" 0
    check "the filter's one entry is offered" is "$(bracketed type "$d")" audio
    check "no read-only check box" is "$(field readonly_visible "$d")" 0
    listed() { wt files | paste -sd' '; }
    want=$(cd "$work" && ls | grep -iE '\.(mp3|wav|ogg|acc|wma)$' | LC_ALL=C sort | paste -sd' ')
    # The names are read out of the dialog's memory, which qemu-user's processes do not lend
    # to another process (the reads come back empty).
    if [ "${WT_EMULATED:-0}" = 1 ]; then
      log "not checked under emulation: the names the dialog lists"
    else
      check_soon "the dialog lists the files of the five patterns and no others" "$want" listed
    fi
    wt filename "$(winpath "$work/a440.wav")" >/dev/null
    wt ok >/dev/null
    check "the file played to its end" play_through $((20 * ${WT_TIME_FACTOR:-1})) fresh
    capture_stop
    s=$(sounding "$work/cap.wav"); p=$(pitch "$work/cap.wav")
    log "sounding=$s pitch=$p dropouts=$(dropouts "$work/cap.wav")"
    check "the whole file was heard, first to last sound" at_least "$s" 1.8
    check "and once" between "$(heard "$work/cap.wav")" 0 "$(longest 3)"
    check "at the file's pitch" near_hz "$p" 440
    st=$(bar_state); log "$st"
    check "main window enabled again" is "$(field window_enabled "$st")" 1
    check "a device is open" is "$(field open "$st")" 1
    u=$(field usable "$st")
    check "after the end Play and Next/Prev usable, Pause and Stop greyed" \
      bash -c "(( ($u & 0x1F) == 0x19 ))"
    check "glyphs drawn as the usable set says" is "$(field drawn "$st")" "$u"
    close_player
    ;;

  switch)
    # A second file chosen while the first plays replaces it, from its start; cancelling the
    # dialog keeps it playing and the name box shows the last confirmed path.
    tone "$work/a440.wav" 440 5
    tone "$work/a880.wav" 880 2
    start_player
    open_file "$work/a440.wav"
    capture_start "$work/cap1.wav"
    sleep 0.5   # half a second of the first
    open_file "$work/a880.wav"
    check "the second file played to its end" play_through $((20 * ${WT_TIME_FACTOR:-1})) fresh
    capture_stop
    s880=$(sounding "$work/cap1.wav" 800-960)
    start880=$(onset "$work/cap1.wav" 800-960)
    sox "$work/cap1.wav" "$work/after.wav" trim "$(awk -v s="$start880" 'BEGIN { print s + 0.1 }')"
    rest440=$(sounding "$work/after.wav" 380-500)
    log "880 Hz from ${start880} s for $s880 s; 440 Hz after that for $rest440 s"
    check "the first was heard before the switch" between "$(sounding "$work/cap1.wav" 380-500)" 0.3 5
    check "the second file played whole, from its start" at_least "$s880" 1.8
    check "and once" between "$(heard "$work/cap1.wav" 800-960)" 0 "$(longest 3)"
    check "the first stopped when the second started" between "$rest440" 0 0.05

    # Play the first again, then cancel a dialog while it plays.
    open_file "$work/a440.wav"
    capture_start "$work/cap2.wav"
    d=$(show_dialog)
    log "$d"
    # The system dialog may show the whole path, or open in its folder and show the name.
    name=$(bracketed name "$d")
    folder=$(bracketed folder "$d")
    check "the name box shows the last confirmed path" \
      bash -c '[ "$1" = "$2" ] || { [ "$1" = a440.wav ] && [ "$3" = "$4" ]; }' _ \
      "$name" "$(winpath "$work/a440.wav")" "$folder" "$(basename "$work")"
    wt cancel >/dev/null
    e2e_until 10 dialog_gone || fail "the dialog did not close"
    sleep 1   # a second of sound after Cancel
    capture_stop
    s=$(sounding "$work/cap2.wav"); p=$(pitch "$work/cap2.wav")
    log "after cancel: sounding=$s pitch=$p"
    check "cancelling keeps the first file playing" between "$s" 1.2 5
    check "still the first file's pitch" near_hz "$p" 440
    close_player
    ;;

  reopen)
    # Choosing the file that is already playing plays it again from its start: the file opens
    # with a second of 660 Hz, which is heard again after it is chosen a second time.
    sox -n -r 44100 -c 2 -b 16 "$work/head.wav" synth 1 sine 660 vol 0.5
    tone "$work/body.wav" 440 8
    sox "$work/head.wav" "$work/body.wav" "$work/song.wav"
    start_player
    open_file "$work/song.wav"
    sleep 1.5   # into the 440 Hz part
    show_dialog >/dev/null
    wt filename "$(winpath "$work/song.wav")" >/dev/null
    capture_start "$work/cap.wav"
    wt ok >/dev/null
    e2e_until 10 dialog_gone || fail "the dialog did not close"
    sleep 2   # the 660 Hz second again, and a part of what follows
    capture_stop
    s660=$(sounding "$work/cap.wav" 600-720)
    log "660 Hz after choosing it again: $s660 s"
    check "the file started again from its beginning" at_least "$s660" 0.8
    check "its first second not twice" between "$(heard "$work/cap.wav" 600-720)" 0 1.8
    # Cancel leaves it playing on: no box, and no start from its beginning
    capture_start "$work/cap2.wav"
    show_dialog >/dev/null
    wt cancel >/dev/null
    e2e_until 10 dialog_gone || fail "the dialog did not close"
    sleep 1   # a second of sound after Cancel
    capture_stop
    check "no box after Cancel" is "$(wt box 300)" "no box"
    check "no restart after Cancel: no 660 Hz" between "$(sounding "$work/cap2.wav" 600-720)" 0 0.05
    check "it plays on after Cancel" between "$(sounding "$work/cap2.wav" 380-500)" 0.8 8
    close_player
    ;;

  failed-open)
    # A file no device handles: the loop's error box with the system's text, then all nine
    # buttons greyed and the earlier playback stopped.
    tone "$work/a440.wav" 440 5
    printf 'not audio' >"$work/notes.acc"
    start_player
    open_file "$work/a440.wav"
    open_file "$work/notes.acc"
    box=$(wt box "$(e2e_ms 5000)")
    log "$box"
    expected=$(wt mcierror 281)
    check "error box shows the system's text" is "$(bracketed text "$box")" \
      "$expected"
    check "error box caption is the application title" is "$(bracketed caption "$box")" "Player"
    capture_start "$work/cap.wav"
    sleep 0.6   # what sounds while the box is up
    capture_stop
    check "the earlier file no longer plays" between "$(sounding "$work/cap.wav")" 0 0.05
    e2e_key Return
    check_soon "the button has the focus again" TButton e2e_focus Form1
    st=$(bar_state); log "$st"
    check "all nine buttons greyed" is "$(field usable "$st")" 0x000
    check "all nine drawn greyed" is "$(field drawn "$st")" 0x000
    check "no device open" is "$(field open "$st")" 0
    close_player
    ;;

  no-device)
    # Before any file: a click on the bar does nothing; Space on its focused button reports
    # "No MCI device open".
    start_player
    st=$(bar_state); log "$st"
    check "the bar has the focus, its mark on Play" is "$(field hasfocus "$st"),$(field focus "$st")" 1,0
    check "all greyed before any file" is "$(field drawn "$st")" 0x000
    click_bar 0
    check "a click on a greyed button shows nothing" is "$(wt box 700)" "no box"
    e2e_key space
    box=$(wt box "$(e2e_ms 5000)")
    log "$box"
    check "Space shows \"No MCI device open\"" is "$(bracketed text "$box")" \
      "No MCI device open."
    check "error box caption is the application title" is "$(bracketed caption "$box")" "Player"
    e2e_key Return
    bar_focus() { field hasfocus "$(bar_state)"; }
    check_soon "the bar has the focus again" 1 bar_focus
    close_player
    ;;

  pause)
    # While the command's playback runs: Pause greyed; Right, then Space pauses (the sound
    # stops) and Space again resumes.
    tone "$work/a440.wav" 440 30   # long enough to be still playing after the keys on a busy machine
    start_player
    open_file "$work/a440.wav"
    st=$(bar_state); u=$(field usable "$st")
    check "while it plays Play usable, Pause and Stop greyed" bash -c "(( ($u & 7) == 1 ))"
    e2e_key shift+Tab   # from the button back to the bar
    has_focus() { field hasfocus "$(bar_state)"; }
    check_soon "the bar has the focus" 1 has_focus
    e2e_key Right
    bar_focus() { st=$(bar_state); echo "$(field hasfocus "$st"),$(field focus "$st")"; }
    check_soon "focus mark on Pause" 1,1 bar_focus
    e2e_key space
    check "the device reports paused" wait_mode 5
    capture_start "$work/paused.wav"
    sleep 0.8   # what sounds while paused
    capture_stop
    check "Space paused the sound" between "$(sounding "$work/paused.wav")" 0 0.05
    e2e_key space
    check "the device reports playing again" wait_mode 2
    capture_start "$work/resumed.wav"
    sleep 1   # a second after resuming
    capture_stop
    s=$(sounding "$work/resumed.wav")
    log "after resume: $s s"
    check "Space again resumed it" between "$s" 0.6 2
    check "at the file's pitch" near_hz "$(pitch "$work/resumed.wav")" 440
    close_player
    ;;

  replay)
    # After the file has ended, Play is usable and a click on it plays the file again from its
    # start.
    tone "$work/a880.wav" 880 1.5
    start_player
    open_file "$work/a880.wav"
    check "the file played to its end" play_through $((20 * ${WT_TIME_FACTOR:-1})) fresh
    st=$(bar_state); u=$(field usable "$st"); log "$st"
    check "after the end Play usable, Pause and Stop greyed" bash -c "(( ($u & 7) == 1 ))"
    capture_start "$work/cap.wav"
    click_bar 0
    # the state seen while it plays (a short file can end before a second look)
    playing_state() { st=$(bar_state); [ "$(field mode "$st")" = 2 ]; }
    check "the click started it" e2e_until 20 playing_state
    u=$(field usable "$st"); log "$st"
    check "while playing from the click Pause and Stop usable, Play greyed" bash -c "(( ($u & 7) == 6 ))"
    # the paint follows the state: under load a moment later
    drawn_as_usable() { st=$(bar_state); [ "$(field drawn "$st")" = "$(field usable "$st")" ]; }
    check "glyphs drawn as the usable set says" e2e_until 20 drawn_as_usable
    check "it played to its end again" played_out $((20 * ${WT_TIME_FACTOR:-1}))
    capture_stop
    s=$(sounding "$work/cap.wav")
    log "replayed for $s s"
    check "played again from the start" at_least "$s" 1.3
    check "and once" between "$(heard "$work/cap.wav")" 0 "$(longest 1.8)"
    check "at the file's pitch" near_hz "$(pitch "$work/cap.wav")" 880
    st=$(bar_state); u=$(field usable "$st")
    check "the end restored Play" bash -c "(( ($u & 7) == 1 ))"
    close_player
    ;;

  lazy-libraries)
    # The dialog's and the multimedia system's DLLs load when first needed, not at start-up.
    tone "$work/a440.wav" 440 1
    start_player
    loaded() { wt modules Form1 | grep -xE 'comdlg32\.dll|winmm\.dll' | paste -sd' '; }
    check "neither loaded at start-up" is "$(loaded)" ""
    show_dialog >/dev/null
    check "the dialog loaded comdlg32 only" is "$(loaded)" comdlg32.dll
    wt filename "$(winpath "$work/a440.wav")" >/dev/null
    wt ok >/dev/null
    device_open() { field open "$(bar_state)"; }
    check_soon "the chosen file opened" 1 device_open
    check "opening it loaded winmm" is "$(loaded)" "comdlg32.dll winmm.dll"
    close_player
    ;;

  close-while-playing)
    # Closing the window while a file plays stops the sound as the program ends (the device is
    # closed; the 8 s file is cut well before its end) and exits with 0.
    tone "$work/a440.wav" 440 8
    start_player
    open_file "$work/a440.wav"
    capture_start "$work/cap.wav"
    sleep 0.5   # half a second of it
    close_player
    sleep 0.5   # and what sounds after the end
    capture_stop
    s=$(sounding "$work/cap.wav")
    log "sound for $s s after which the window closed"
    check "closing stopped the sound (well before the end at 8 s)" between "$s" 0.2 6
    ;;

  mp3|wma)
    # An .mp3 (made with lame) and a .wma (ffmpeg's wmav2 encoder) play through the system's
    # own decoders.
    tone "$work/t.wav" 440 2
    if [ "$scenario" = mp3 ]; then
      command -v lame >/dev/null || fail "lame is needed to make the mp3"
      lame --quiet -b 64 "$work/t.wav" "$work/tone.mp3"
    else
      command -v ffmpeg >/dev/null || fail "ffmpeg is needed to make the wma"
      ffmpeg -loglevel error -i "$work/t.wav" -c:a wmav2 -b:a 64k "$work/tone.wma" || fail "ffmpeg made no wma"
    fi
    start_player
    capture_start "$work/cap.wav"
    open_file "$work/tone.$scenario"
    box=$(wt box 300)
    [ "$box" = "no box" ] || fail "opening the $scenario failed: $box"
    check "the $scenario played to its end" play_through $((20 * ${WT_TIME_FACTOR:-1})) fresh
    capture_stop
    s=$(sounding "$work/cap.wav"); p=$(pitch "$work/cap.wav")
    log "sounding=$s pitch=$p dropouts=$(dropouts "$work/cap.wav")"
    check "the $scenario was heard" at_least "$s" 1.5
    check "and once" between "$(heard "$work/cap.wav")" 0 "$(longest 3)"
    check "at its pitch" near_hz "$p" 440
    close_player
    ;;

  names-1251|names-1252)
    # Files whose names have letters beyond the program's ANSI code page, picked in the dialog:
    # each is heard at its own pitch, and the next dialog shows its real name.
    if [ "$scenario" = names-1251 ]; then
      E2E_ENV="LC_ALL=ru_RU.UTF-8"; names=("Ελληνικά" "日本" "Café" "Ноты 🎵")
    else
      E2E_ENV="LC_ALL=en_US.UTF-8"; names=("Кино" "Ελληνικά")
    fi
    hz=440
    for n in "${names[@]}"; do tone "$work/$n.wav" $hz 3; hz=$((hz + 110)); done
    start_player
    hz=440
    for n in "${names[@]}"; do
      capture_start "$work/cap.wav"
      open_file "$work/$n.wav"
      box=$(wt box 300)
      [ "$box" = "no box" ] || fail "opening $n.wav failed: $box"
      # each open replaces the device: one found stopped has played this file
      check "$n.wav played to its end" play_through $((20 * ${WT_TIME_FACTOR:-1})) fresh
      capture_stop
      p=$(pitch "$work/cap.wav")
      log "$n.wav: sounding=$(sounding "$work/cap.wav") pitch=$p"
      check "$n.wav heard at its pitch" near_hz "$p" $hz
      d=$(show_dialog)
      name=$(bracketed name "$d")
      folder=$(bracketed folder "$d")
      check "the next dialog shows the real name of $n.wav" \
        bash -c '[ "$1" = "$2" ] || { [ "$1" = "$3" ] && [ "$4" = "$5" ]; }' _ \
        "$name" "$(winpath "$work/$n.wav")" "$n.wav" "$folder" "$(basename "$work")"
      wt cancel >/dev/null
      e2e_until 10 dialog_gone || fail "the dialog did not close"
      hz=$((hz + 110))
    done
    close_player
    ;;

  *)
    fail "unknown scenario $scenario" ;;
esac
e2e_pass

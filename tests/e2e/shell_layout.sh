#!/usr/bin/env bash
# The main window at 96 dpi: stored place and size, each control's place in the client area, the
# list in whole rows, the scroll bars below 621 x 46 client pixels, the task-bar window, exit 0.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
E2E_ENV="LC_ALL=ru_RU.UTF-8" e2e_start
e2e_wait Form1

# the state's fields and the controls' left edges, as the checks below wait for them
state_field() { field "$1" "$(wt state Form1)"; }
left_of() { child_rect Form1 "$1" | cut -d, -f1; }
rows_height() { local h=$1; local r=$(( (h - 4) / 13 )); [ $r -lt 1 ] && r=1; echo $(( 4 + r * 13 )); }

state=$(wt state Form1)
check_eq "window place and outer size" "$(field window "$state")" "192,114,696,480"
check_eq "owner of the window" "$(field owner "$state")" "TApplication"
size=$(field client_size "$state"); cw=${size%x*}; ch=${size#*x}
check_eq "no horizontal bar" "$(field hscroll "$state")" "0"
check_eq "no vertical bar" "$(field vscroll "$state")" "0"

check_eq "player bar" "$(child_rect Form1 TMediaPlayer)" "368,16,253,30"
check_eq "button" "$(child_rect Form1 TButton)" "280,16,75,25"
check_eq "button caption (code page 1251)" "$(field text "$(child_line Form1 TButton)")" "Открыть"
check_eq "list along the left edge in whole rows" "$(child_rect Form1 TDBLookupListBox)" "0,0,249,$(rows_height "$ch")"

app=$(wt find "TApplication|Player")
check_eq "task-bar window titled from the file name, zero size" "$(field window "$app" | cut -d, -f3,4)" "0,0"
check_eq "title bar" "$(wt dump Form1 | head -1)" "window [Form1]"

# taller by a row and a half: the list grows by whole rows, a strip below shows the window colour
wt resizeclient Form1 "$cw" 466
check_soon "list after growing" "0,0,249,459" child_rect Form1 TDBLookupListBox

# narrower than the player bar's right edge: horizontal bar, the content scrolls together
wt resizeclient Form1 600 446
check_soon "horizontal bar below 621" 1 state_field hscroll
state=$(wt state Form1)
check_eq "vertical bar stays off" "$(field vscroll "$state")" "0"
ch=$(field client_size "$state"); ch=${ch#*x}
check_soon "list offered the client height" "0,0,249,$(rows_height "$ch")" child_rect Form1 TDBLookupListBox
wt scroll Form1 h 1 >/dev/null                                # SB_LINEDOWN: one increment
check_soon "button after one arrow click" 272 left_of TButton
check_eq "list moves too" "$(left_of TDBLookupListBox)" "-8"
wt scroll Form1 h 3 >/dev/null                                # SB_PAGEDOWN: clamped at 621 - 600
check_soon "player bar at the end of the range" 347 left_of TMediaPlayer
# dragging the thumb scrolls on release only (no tracking)
wt scroll Form1 h 6 >/dev/null                                # SB_TOP
check_soon "back at the start" 368 left_of TMediaPlayer
state=$(wt state Form1)
org=$(field client_origin "$state"); ox=${org%,*}; oy=${org#*,}
ch=$(field client_size "$state"); ch=${ch#*x}
bar_y=$(( oy + ch + 8 ))
# a user's drag, in steps a moment apart; nothing tells that the program has seen a step, so the
# last pause is what the check of no movement rests on
xdotool mousemove $(( ox + 24 )) $bar_y mousedown 1
sleep 0.2; xdotool mousemove $(( ox + 24 + 10 )) $bar_y; sleep 0.2; xdotool mousemove $(( ox + 24 + 20 )) $bar_y; sleep 0.3
check_eq "nothing moves while the thumb is dragged" "$(left_of TMediaPlayer)" "368"
xdotool mouseup 1
scrolled() { [ "$(left_of TMediaPlayer)" -lt 368 ]; }
e2e_until 5 scrolled || fail "thumb release did not scroll (player bar at $(left_of TMediaPlayer))"
echo "ok: released thumb scrolled the content (player bar at $(left_of TMediaPlayer))"
wt resizeclient Form1 688 446
check_soon "bar gone when wide enough" 0 state_field hscroll
check_soon "content back in place" "368,16,253,30" child_rect Form1 TMediaPlayer

# lower than the player bar's bottom edge: vertical bar, the list offered 46 pixels = 3 rows
wt resizeclient Form1 688 40
check_soon "vertical bar below 46" 1 state_field vscroll
state=$(wt state Form1)
check_eq "no horizontal bar then" "$(field hscroll "$state")" "0"
check_soon "list of 3 rows" "0,0,249,43" child_rect Form1 TDBLookupListBox

e2e_close Form1
e2e_expect_exit 0
e2e_pass

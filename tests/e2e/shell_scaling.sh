#!/usr/bin/env bash
# At 120 dpi the font grows (-11 -> -14) and the controls scale by the new line height over 13,
# while the window keeps its stored place and 696 x 480; the player bar then passes the client
# width, so the horizontal bar shows from the start.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
e2e_set_dpi 120
e2e_start
e2e_wait Form1

state=$(wt state Form1)
check_eq "window keeps its stored place and size" "$(field window "$state")" "192,114,696,480"
check_eq "horizontal bar from the start" "$(field hscroll "$state")" "1"

# line height of the scaled font, measured like the program does: the list's rows tell it
button=$(child_rect Form1 TButton)
# 280,16 .. 355,41 scaled by 16/13: 345,20 .. 437,50
check_eq "button scaled by 16/13" "$button" "345,20,92,30"
player=$(child_rect Form1 TMediaPlayer)
IFS=, read -r px py pw ph <<<"$player"
check_eq "player bar place scaled" "$px,$py" "453,20"
check_eq "player bar trimmed to nine shared-edge buttons" "$(( (pw - 1) % 9 ))" "0"
list=$(child_rect Form1 TDBLookupListBox)
IFS=, read -r lx ly lw lh <<<"$list"
check_eq "list width scaled" "$lx,$ly,$lw" "0,0,306"
check_eq "list in whole rows of 16" "$(( (lh - 4) % 16 ))" "0"
e2e_close Form1
e2e_expect_exit 0
e2e_pass

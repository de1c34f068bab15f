#!/usr/bin/env bash
# An exception in the handling of a message reaches the message loop's error box: owned by the
# task-bar window, titled with the application title, the text with "." added, the main window
# disabled while it is up; the program goes on, with the focus back on the control that had it, and
# still ends with code 0.
# (Space on the player bar's focused button with no device open raises "No MCI device open".)
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
e2e_start
e2e_wait Form1
check_soon "player bar has the focus" TMediaPlayer e2e_focus Form1
e2e_key space
box="#32770|Player"
e2e_wait "$box" 5000
check_eq "box text" "$(wt boxtext "$box")" "No MCI device open."
check_eq "box owned by the task-bar window" "$(field owner "$(wt state "$box")")" "TApplication"
check_eq "stop icon" "$(wt boxicon "$box")" "hand"
check_eq "OK alone" "$(box_buttons "$box")" "1"
check_eq "main window disabled while the box is up" "$(wt enabled Form1)" "enabled=0"
wt pressid "$box" 1 >/dev/null
wt gone "$box" "$(e2e_ms 5000)" || fail "box did not close"
check_soon "main window enabled again" "enabled=1" wt enabled Form1
check_soon "focus back on the player bar" TMediaPlayer e2e_focus Form1
e2e_close Form1
e2e_expect_exit 0
e2e_pass

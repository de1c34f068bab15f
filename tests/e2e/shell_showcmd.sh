#!/usr/bin/env bash
# The show command of the start-up information: maximised; minimised without activation (only
# the task-bar window, iconic; restoring it brings the window up normal); closing from the
# task-bar window's Close ends the program with code 0.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

e2e_start 3
e2e_wait Form1
check_eq "started maximised" "$(field zoomed "$(wt state Form1)")" "1"
e2e_close Form1
e2e_expect_exit 0

e2e_start 7
e2e_wait "TApplication|Player"
iconic() { field iconic "$(wt state 'TApplication|Player')"; }
check_soon "task-bar window minimised" 1 iconic
check_eq "main window not shown" "$(field visible "$(wt find Form1)")" "0"
wt syscommand "TApplication|Player" 0xF120 >/dev/null    # SC_RESTORE, as the task-bar button does
e2e_wait Form1
state=$(wt state Form1)
check_eq "restored in its normal state" "$(field zoomed "$state")$(field iconic "$state")" "00"
check_eq "at its stored place" "$(field window "$state")" "192,114,696,480"
wt syscommand "TApplication|Player" 0xF060 >/dev/null    # SC_CLOSE from the task-bar button
e2e_expect_exit 0

# the session ends: the task-bar window is told so and the loop ends, exit code 0
e2e_start
e2e_wait Form1
wt post "TApplication|Player" 0x16 1 0 >/dev/null         # WM_ENDSESSION, ending
e2e_expect_exit 0
e2e_pass

#!/usr/bin/env bash
# Focus: the player bar first, Tab/Shift+Tab through player bar -> button -> list with wrap,
# arrows on the button, focus kept across deactivation; Alt+F4 ends the program with code 0.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
e2e_start
e2e_wait Form1
sleep 0.3

focused() { field class "$(wt focus Form1)"; }
check_eq "focus on first activation" "$(focused)" "TMediaPlayer"
e2e_key Tab;        check_eq "Tab" "$(focused)" "TButton"
e2e_key Tab;        check_eq "Tab" "$(focused)" "TDBLookupListBox"
e2e_key Tab;        check_eq "Tab wraps" "$(focused)" "TMediaPlayer"
e2e_key shift+Tab;  check_eq "Shift+Tab wraps back" "$(focused)" "TDBLookupListBox"
e2e_key shift+Tab;  check_eq "Shift+Tab" "$(focused)" "TButton"
e2e_key Right;      check_eq "Right on the button" "$(focused)" "TDBLookupListBox"
e2e_key shift+Tab;  e2e_key Down
check_eq "Down on the button" "$(focused)" "TDBLookupListBox"
e2e_key shift+Tab;  e2e_key Left
check_eq "Left on the button" "$(focused)" "TMediaPlayer"
e2e_key Tab;        e2e_key Up
check_eq "Up on the button" "$(focused)" "TMediaPlayer"
e2e_key Tab Escape
check_eq "Escape runs nothing, focus stays" "$(focused)" "TButton"
check_eq "no dialog opened by Escape" "$(wt list | grep -c '#32770')" "0"

# away and back: the focus returns to the control that had it
wt syscommand "TApplication|Player" 0xF020 >/dev/null; sleep 0.5      # SC_MINIMIZE
check_eq "minimised with the application" "$(field visible "$(wt find Form1)")" "0"
wt syscommand "TApplication|Player" 0xF120 >/dev/null                 # SC_RESTORE
e2e_wait Form1; sleep 0.3
check_eq "focus back on the button" "$(focused)" "TButton"

e2e_key alt+F4
e2e_expect_exit 0
e2e_pass

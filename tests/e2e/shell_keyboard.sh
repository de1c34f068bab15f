#!/usr/bin/env bash
# Focus: the player bar first, Tab/Shift+Tab through player bar -> button -> list with wrap,
# arrows on the button, Space on it opens the dialog and Cancel leaves nothing behind, focus kept
# across deactivation; Alt+F4 ends the program with code 0. Run where the code page has no
# Cyrillic letters: the caption shows the conversion's default characters.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
E2E_ENV="LC_ALL=en_US.UTF-8" e2e_start
e2e_wait Form1
sleep 0.3
check_eq "caption without Cyrillic in the code page" "$(field text "$(child_line Form1 TButton)")" "???????"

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
e2e_key space
dialog="#32770|Open"
e2e_wait "$dialog" 10000
wt command "$dialog" 2 >/dev/null    # Cancel
wt gone "$dialog" 5000 || fail "the dialog did not close"
check_soon "after Cancel the focus is on the button" TButton e2e_focus Form1
check_eq "Cancel leaves no box" "$(wt list | grep -c '#32770')" "0"

# away and back: the focus returns to the control that had it
wt syscommand "TApplication|Player" 0xF020 >/dev/null; sleep 0.5      # SC_MINIMIZE
check_eq "minimised with the application" "$(field visible "$(wt find Form1)")" "0"
wt syscommand "TApplication|Player" 0xF120 >/dev/null                 # SC_RESTORE
e2e_wait Form1; sleep 0.3
check_eq "focus back on the button" "$(focused)" "TButton"

e2e_key alt+F4
e2e_expect_exit 0
e2e_pass

#!/usr/bin/env bash
# Focus: the player bar first, Tab/Shift+Tab through player bar -> button -> list with wrap,
# arrows on the button, Space on it opens the dialog and Cancel leaves nothing behind, focus kept
# across deactivation; Alt+F4 ends the program with code 0. Run where the code page has no
# Cyrillic letters: the caption shows the conversion's default characters.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
E2E_ENV="LC_ALL=en_US.UTF-8" e2e_start
e2e_wait Form1
check_eq "caption without Cyrillic in the code page" "$(field text "$(child_line Form1 TButton)")" "???????"

# each key's effect is waited for before the next key, so that a key is never judged by the
# effect of the one before
check_soon "focus on first activation" TMediaPlayer e2e_focus Form1
e2e_key Tab;        check_soon "Tab" TButton e2e_focus Form1
e2e_key Tab;        check_soon "Tab" TDBLookupListBox e2e_focus Form1
e2e_key Tab;        check_soon "Tab wraps" TMediaPlayer e2e_focus Form1
e2e_key shift+Tab;  check_soon "Shift+Tab wraps back" TDBLookupListBox e2e_focus Form1
e2e_key shift+Tab;  check_soon "Shift+Tab" TButton e2e_focus Form1
e2e_key Right;      check_soon "Right on the button" TDBLookupListBox e2e_focus Form1
e2e_key shift+Tab;  check_soon "back on the button" TButton e2e_focus Form1
e2e_key Down;       check_soon "Down on the button" TDBLookupListBox e2e_focus Form1
e2e_key shift+Tab;  check_soon "back on the button" TButton e2e_focus Form1
e2e_key Left;       check_soon "Left on the button" TMediaPlayer e2e_focus Form1
e2e_key Tab;        check_soon "back on the button" TButton e2e_focus Form1
e2e_key Up;         check_soon "Up on the button" TMediaPlayer e2e_focus Form1
e2e_key Tab;        check_soon "back on the button" TButton e2e_focus Form1
e2e_key Escape
# Escape has no effect to wait for: the Space after it is taken in order, and only the dialog
# of the Space may show
e2e_key space
dialog="#32770|Open"
e2e_wait "$dialog" 10000
check_eq "Escape ran nothing, focus stays, one dialog (Space's)" "$(wt list | grep -c '#32770')" "1"
wt command "$dialog" 2 >/dev/null    # Cancel
wt gone "$dialog" "$(e2e_ms 5000)" || fail "the dialog did not close"
check_soon "after Cancel the focus is on the button" TButton e2e_focus Form1
check_eq "Cancel leaves no box" "$(wt list | grep -c '#32770')" "0"

# away and back: the focus returns to the control that had it
wt syscommand "TApplication|Player" 0xF020 >/dev/null      # SC_MINIMIZE
shown() { field visible "$(wt find Form1)"; }
check_soon "minimised with the application" 0 shown
wt syscommand "TApplication|Player" 0xF120 >/dev/null      # SC_RESTORE
e2e_wait Form1
check_soon "focus back on the button" TButton e2e_focus Form1

e2e_key alt+F4
e2e_expect_exit 0
e2e_pass

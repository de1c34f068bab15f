#!/usr/bin/env bash
# Keyboard focus after the program's boxes and dialogs, and after the user went to another
# window: it comes back to the control that had it, so the keys work without a click.
#   1. Start-up password dialog: an entry longer than the engine takes brings the dialog back
#      (not the start-up error box); the right one opens the window with the player bar focused.
#   2. The loop's error box for a damaged block met while paging through the list: closed, the
#      list has the focus again and an arrow moves its highlight.
#   3. Another program's window activated and the main window clicked again: the list has the
#      focus, an arrow moves its highlight.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
fixtures=$(cd "$(dirname "$0")/../classlib/data/fixtures" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)

#--- 1. the password dialog
dlg="#32770|Enter password"
E2E_TABLE=$fixtures/password.DB e2e_start
first=$(wt wait "$dlg" "$(e2e_ms 30000)") || fail "no password dialog"
# as a password manager would: more than the edit lets one type, set into it directly
wt settext "$dlg" 100 "$(printf 'x%.0s' $(seq 300))" >/dev/null
wt command "$dlg" 1 >/dev/null
answered() {  # a new dialog, or the start-up error box
    local now
    wt list | grep -q 'title=\[Application Error\]' && return 0
    now=$(wt wait "$dlg" 100)
    [[ $now == found* && $now != "$first" ]]
}
e2e_until 20 answered || fail "no answer to the entry"
wt list | grep -q 'title=\[Application Error\]' && fail "a too long password ended start-up"
echo "ok: a 300-character entry brings the dialog back"
wt settext "$dlg" 100 Secret1 >/dev/null
wt command "$dlg" 1 >/dev/null
e2e_wait Form1 30000
check_soon "focus after the password dialog" TMediaPlayer e2e_focus Form1
e2e_key Tab
check_soon "keys go on: Tab" TButton e2e_focus Form1
e2e_close Form1
e2e_expect_exit 0

#--- 2. the loop's error box
# blocks of 31 records: the third (records 63-93) is met on the second page; its link to the
# fourth now points past the file
cp "$fixtures/long.DB" "$E2E_WORK/damaged.DB"
header=$(od -An -tu2 -j2 -N2 "$E2E_WORK/damaged.DB" | tr -d ' ')
block=$(( $(od -An -tu1 -j5 -N1 "$E2E_WORK/damaged.DB" | tr -d ' ') * 1024 ))
printf '\377\177' | dd of="$E2E_WORK/damaged.DB" bs=1 seek=$((header + 2 * block)) conv=notrunc status=none
E2E_TABLE=$E2E_WORK/damaged.DB e2e_start
e2e_wait Form1
check_soon "focus on first activation" TMediaPlayer e2e_focus Form1
e2e_key Tab Tab
check_soon "the list has the focus" TDBLookupListBox e2e_focus Form1
e2e_key Down Page_Down   # the first record, then a page on: record 34 on the last row
check_soon "highlight on the last row" 33 list_highlighted_row Form1
e2e_key Page_Down   # the next page lies behind the damaged link
box="#32770|Player"
e2e_wait "$box" 5000
check_match "box text" "$(wt boxtext "$box")" "damaged"
e2e_key Return
wt gone "$box" "$(e2e_ms 5000)" || fail "box did not close"
check_soon "focus after the box" TDBLookupListBox e2e_focus Form1
check_soon "the selection stayed" 33 list_highlighted_row Form1
e2e_key Up
check_soon "Up moves the highlight" 32 list_highlighted_row Form1

#--- 3. away to another program's window and back by a click on the caption
(cd "$E2E_WORK" && exec timeout 60 wine notepad) >/dev/null 2>&1 &
other=$!
e2e_on_exit "kill $other"
e2e_wait "Untitled - Notepad" 30000
in_front() { field foreground "$(wt state "$1")"; }
check_soon "the other window in front" 1 in_front "Untitled - Notepad"
IFS=, read -r wx wy ww _ <<<"$(field window "$(wt state Form1)")"
xdotool mousemove $((wx + ww - 100)) $((wy + 10)) click 1   # the caption's right end, clear of the other
check_soon "the main window in front again" 1 in_front Form1
check_soon "focus after coming back" TDBLookupListBox e2e_focus Form1
e2e_key Up
check_soon "Up moves the highlight" 31 list_highlighted_row Form1
wt close "Untitled - Notepad" >/dev/null
wait "$other"
e2e_close Form1
e2e_expect_exit 0
e2e_pass

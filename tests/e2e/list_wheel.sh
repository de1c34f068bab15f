#!/usr/bin/env bash
# The mouse wheel over the playlist list (samples/PL.DB: 40 records in 34 rows): whole rows by
# the system's setting (3 a notch by default, 1 when set so), parts of a notch summed up, the
# selection kept (the highlighted record moves with the rows), stopping at the table's ends.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

# start_list: the program started, the list clicked on row 10 (selected and focused)
start_list() {
    E2E_ENV="LC_ALL=ru_RU.UTF-8" e2e_start
    e2e_wait Form1
    local org lx ly
    org=$(field client_origin "$(wt state Form1)")
    IFS=, read -r lx ly _ _ <<<"$(child_rect Form1 TDBLookupListBox)"
    xdotool mousemove $(( ${org%,*} + lx + 40 )) $(( ${org#*,} + ly + 2 + 10 * 13 + 6 )) click 1
    check_soon "the click highlights row" 10 list_highlighted_row Form1
    check_soon "the list has the focus" TDBLookupListBox e2e_focus Form1
}
# The highlight is read from the screen, and a value that must not change would pass before the
# program has seen the turn: a turn that moves nothing is checked together with one that does.
# wheel BUTTON... ROW: notches by the real wheel (X button 5 towards the user, 4 away) over the
# list, one after the other; the highlight is then on ROW
wheel() {
    local row=${*: -1} b clicks=()
    for b in "${@:1:$#-1}"; do clicks+=(click "$b"); done
    xdotool "${clicks[@]}"
    check_soon "wheel button ${*:1:$#-1}: highlighted row" "$row" list_highlighted_row Form1
}
# part DELTA... ROW: parts of a notch, as a fine-grained wheel sends them, back to back
part() {
    wt wheel Form1 "${@:1:$#-1}" >/dev/null
    check_soon "wheel delta ${*:1:$#-1}: highlighted row" "${*: -1}" list_highlighted_row Form1
}

start_list
wheel 5 7      # 3 rows on
wheel 5 4      # 3 more: the last record shows on the last row (6 rows scrolled in all)
wheel 5 4 7    # at the end a notch moves nothing: the one back lands 3 rows from the last
part 40 8      # a third of a notch is a row
part 20 20 9   # a sixth is not yet, two are
part -40 8
e2e_close Form1
e2e_expect_exit 0

# the system's setting: one row a notch
wine reg add 'HKCU\Control Panel\Desktop' /v WheelScrollLines /t REG_SZ /d 1 /f >/dev/null 2>&1 ||
    fail "cannot set WheelScrollLines"
e2e_on_exit "wine reg delete 'HKCU\\Control Panel\\Desktop' /v WheelScrollLines /f"
start_list
wheel 5 9
wheel 5 8
wheel 4 9
e2e_close Form1
e2e_expect_exit 0
e2e_pass

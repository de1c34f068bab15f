#!/usr/bin/env bash
# What a screen reader reads of the running program, asked by another process through the
# accessibility interface (wintool access): the list's visible rows with their Cyrillic titles,
# places and hit tests; the player bar's nine buttons with their names and states before and
# after a file is opened, as the screen shows them (greyed glyphs unavailable); the accessibility
# libraries load with the first request, not at start-up; pressing Play
# through the interface does what a click does; a clicked row reads selected and focused.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
command -v sox >/dev/null || fail "sox is needed"
# long enough to be still playing when Play is pressed again; quiet
sox -n -r 8000 -c 1 -b 16 "$E2E_WORK/tone.wav" synth 60 sine 440 vol 0.05
E2E_ENV="LC_ALL=ru_RU.UTF-8" e2e_start
e2e_wait Form1
check_soon "list of 34 rows" "0,0,249,446" child_rect Form1 TDBLookupListBox

# children LIST|BAR: the child lines of that control in wintool's answer $a
children() { awk -v want="$1" '/^(list|bar) / { s = $1 } /^child / && s == want' <<<"$a"; }
# read_all [list|bar]: wintool's answer into $a, of both or one of them (fewer calls into the
# program, which are slow under load); a check that calls it in $(...) updates only its own copy
read_all() {
    a=$(wt access Form1 "$@") && return
    printf '%s\n' "exit $?" "$a" >>"$E2E_WORK/access-failed.log"  # a check in $(...) hides its reason
    fail "no accessible object: $a"
}
bit() { (( $(field state "$1") & $2 )) && echo 1 || echo 0; }

#--- the list
# the accessibility libraries load at the first request, not at start-up
oleacc() { wt modules Form1 | grep -cx 'oleacc\.dll'; }
check_eq "oleacc not loaded at start-up" "$(oleacc)" 0
read_all
check_eq "loaded for the first request" "$(oleacc)" 1
list=$(grep '^list ' <<<"$a")
log_list=$list
echo "$log_list"
check_eq "the list's role (list)" "$(field role "$list")" 33
check_eq "one item per visible row" "$(field children "$list")" 34
check_eq "nothing selected" "$(field selection "$list")" -1
origin=$(field client_origin "$(wt state Form1)")
ox=$(( ${origin%,*} + 2 )); oy=$(( ${origin#*,} + 2 ))   # inside the 2-pixel sunken edge
IFS=, read -r lx ly lw lh <<<"$(field location "$list")"
check_eq "the list's place: its client area on the screen" "$lx,$ly,$lh" "$ox,$oy,442"
mapfile -t bases <"$(dirname "$0")/../support/playlist-titles.txt"
want="" got=""
r=0
while IFS= read -r line; do
    IFS=, read -r x y w h <<<"$(field location "$line")"
    got+="$(field name "$line")|$(field role "$line")|$(field state "$line")|$x,$y,$w,$h|$(field hit "$line")|$(field next "$line")"$'\n'
    next=$((r + 2)); [ $r = 33 ] && next=-1
    want+="${bases[$((r % 8))]} $((r + 1))|34|0x300000|$lx,$((ly + 13 * r)),$lw,13|$((r + 1))|$next"$'\n'
    r=$((r + 1))
done < <(children list)
check_eq "rows: title, list item, selectable and focusable, place, hit test, next" "$got" "$want"

#--- the bar before a file is opened: all nine greyed
names() { children bar | while IFS= read -r l; do field name "$l"; done | paste -sd' '; }
# unavailable: the mask (bit n: button n) of the buttons that read unavailable
unavailable() {
    local m=0 i=0 l
    while IFS= read -r l; do (( $(field state "$l") & 1 )) && m=$((m | 1 << i)); i=$((i + 1)); done < <(children bar)
    printf '0x%03x\n' "$m"
}
# greyed as drawn: the complement of the glyphs drawn in colour
greyed_on_screen() { printf '0x%03x\n' $(( ~$(field drawn "$(wt bar Form1)") & 0x1ff )); }
bar=$(grep '^bar ' <<<"$a")
echo "$bar"
check_eq "the bar's role (tool bar)" "$(field role "$bar")" 22
check_eq "nine push buttons in bar order" "$(names)" "Play Pause Stop Next Prev Step Back Record Eject"
check_eq "all push buttons" "$(children bar | while IFS= read -r l; do field role "$l"; done | sort -u)" 43
check_eq "default action" "$(children bar | while IFS= read -r l; do field action "$l"; done | sort -u)" Press
check_eq "all nine unavailable before a file is opened" "$(unavailable)" 0x1ff
check_eq "as the screen shows them" "$(greyed_on_screen)" 0x1ff
IFS=, read -r bl bt br bb <<<"$(field rect "$(wt bar Form1)")"
check_eq "the bar's place" "$(field location "$bar")" "$bl,$bt,$((br - bl)),$((bb - bt))"
check_eq "the fifth button's place (29 pixels, frames shared)" "$(field location "$(children bar | sed -n 5p)")" \
    "$((bl + 4 * 28)),$bt,29,$((bb - bt))"
check_eq "hit tests find each button" "$(children bar | while IFS= read -r l; do field hit "$l"; done | paste -sd' ')" \
    "1 2 3 4 5 6 7 8 9"
# the bar has the keyboard focus once the window is active; its focused button is Play
if [ "$(field hasfocus "$(wt bar Form1)")" = 1 ]; then
    check_eq "the bar focused, on Play" "$(field focus "$bar") $(bit "$(children bar | sed -n 1p)" 4)" "1 1"
else
    echo "note: the window is not active, the bar's focus is not read"
fi

#--- a file opened through the dialog
wt press Form1 "Открыть" >/dev/null || fail "no button Открыть"
d=$(wt dialog "$(e2e_ms 10000)")
[ "$d" != "no dialog" ] || fail "no open-file dialog"
wt filename "Z:${E2E_WORK//\//\\}\\tone.wav" >/dev/null
wt ok >/dev/null
device_open() { [ "$(field open "$(wt bar Form1)")" = 1 ]; }
e2e_until 20 device_open || fail "the file did not open: $(wt box 0)"
usable_probe() { printf '0x%03x\n' $(( ~$(field usable "$(wt bar Form1)") & 0x1ff )); }
now_unavailable() { read_all bar; unavailable; }
want=$(usable_probe)
check_soon "after the open, the unavailable buttons are the greyed ones ($want)" "$want" now_unavailable
check_soon "as the screen shows them" "$want" greyed_on_screen
check_eq "Play and Next, Prev usable, Pause and Stop unavailable" "$(( want & 0x1f ))" $(( 0x06 ))

#--- Play pressed through the interface: Pause and Stop usable, Play unavailable
wt access Form1 press Play >/dev/null || fail "Play could not be pressed"
pressed() { read_all bar; printf '0x%03x\n' $(( $(unavailable) & 0x7 )); }
check_soon "after Press on Play: Play unavailable, Pause and Stop usable" 0x001 pressed
read_all bar   # in this shell: the checks above read in their own
check_soon "the screen agrees" "$(unavailable)" greyed_on_screen

#--- a clicked row reads selected and focused
xdotool mousemove $((ox + 40)) $((oy + 2 * 13 + 6)) click 1
third() { read_all list; local l; l=$(children list | sed -n 3p); echo "$(bit "$l" 2)$(bit "$l" 4) $(field selection "$(grep '^list ' <<<"$a")")"; }
check_soon "the third row selected and focused, the list's selection" "11 3" third
read_all list
check_eq "no other row selected" "$(children list | while IFS= read -r l; do bit "$l" 2; done | paste -sd '' | tr -d 0)" 1

e2e_close Form1
e2e_expect_exit 0
e2e_pass

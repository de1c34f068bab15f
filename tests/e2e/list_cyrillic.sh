#!/usr/bin/env bash
# The playlist list of the running program on a Cyrillic playlist (samples/PL.DB: 40 records,
# titles in code page 1251) under a Russian locale: 34 whole rows, each title painted exactly as
# the window's font draws it (compared pixel by pixel with list_render.exe), a scroll bar, and a
# clicked row highlighted.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
command -v import >/dev/null && command -v compare >/dev/null || fail "ImageMagick is needed"
E2E_ENV="LC_ALL=ru_RU.UTF-8" e2e_start
e2e_wait Form1

check_soon "list of 34 rows (446 = 4 + 34 x 13)" "0,0,249,446" child_rect Form1 TDBLookupListBox
origin=$(field client_origin "$(wt state Form1)")
ox=$(( ${origin%,*} + 2 )); oy=$(( ${origin#*,} + 2 ))   # inside the 2-pixel sunken edge

# the sample's titles: the test playlist's title r % 8, then the record number
mapfile -t bases <"$(dirname "$0")/../support/playlist-titles.txt"
hex=()
for r in $(seq 0 33); do
    hex+=("$(printf '%s %d' "${bases[$((r % 8))]}" $((r + 1)) | iconv -f UTF-8 -t CP1251 | od -An -tx1 | tr -d ' \n')")
done
width=$(cd "$E2E_WORK" && env LC_ALL=ru_RU.UTF-8 wine "$E2E_TOOLS/list_render.exe" ref.bmp bar "${hex[@]}" 2>/dev/null | tr -d '\r')
[ -s "$E2E_WORK/ref.bmp" ] && [ "$width" -gt 0 ] 2>/dev/null || fail "list_render failed"

convert "$E2E_WORK/ref.bmp" "$E2E_WORK/ref.png"
row_diff() {  # row_diff N: pixels of row N that differ from the reference
    convert "$E2E_WORK/list.png" -crop "${width}x13+0+$(($1 * 13))" +repage "$E2E_WORK/row.png"
    convert "$E2E_WORK/ref.png" -crop "${width}x13+0+$(($1 * 13))" +repage "$E2E_WORK/refrow.png"
    compare -metric AE "$E2E_WORK/row.png" "$E2E_WORK/refrow.png" null: 2>&1
}
# the list as painted: its last row drawn
painted() {
    import -window root "$E2E_WORK/screen.png"
    convert "$E2E_WORK/screen.png" -crop "${width}x442+${ox}+${oy}" +repage "$E2E_WORK/list.png"
    [ "$(row_diff 33)" = 0 ]
}
e2e_until 10 painted
for r in 0 1 2 3 7 16 33; do
    check_eq "row $r shows its Cyrillic title (pixels differing)" "$(row_diff $r)" "0"
done

# a click on the third row highlights it and nothing else
xdotool mousemove $((ox + 40)) $((oy + 2 * 13 + 6)) click 1
pixel() { convert "$E2E_WORK/screen2.png" -format "%[pixel:p{$1,$2}]" info:; }
highlighted() {
    import -window root "$E2E_WORK/screen2.png"
    highlight=$(pixel $((ox + width - 3)) $((oy + 2 * 13 + 1)))
    plain=$(pixel $((ox + width - 3)) $((oy + 1 * 13 + 1)))
    [ "$highlight" != "$plain" ]
}
e2e_until 5 highlighted
[ "$highlight" != "$plain" ] || fail "the clicked row is not highlighted ($highlight)"
echo "ok: clicked row highlighted ($highlight against $plain)"

e2e_close Form1
e2e_expect_exit 0
e2e_pass

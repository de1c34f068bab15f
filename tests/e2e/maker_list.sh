#!/usr/bin/env bash
# From a folder of audio files to the player's list, on Windows: the Windows mkplaylist makes
# PL.DB from files whose tags ffmpeg wrote (Cyrillic titles, each tag format), the player
# started in that folder shows the titles (each row compared pixel by pixel with the window
# font's drawing), and while it holds the table the maker refuses to replace it. An M3U list
# is turned into a table too, read back with tabledump.
# Usage: maker_list.sh PLAYER_EXE TOOLS_DIR MKPLAYLIST_EXE TABLEDUMP_EXE
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"
maker=$(readlink -f "$3")
dump=$(readlink -f "$4")
command -v ffmpeg >/dev/null || fail "ffmpeg is needed (scripts/setup.sh installs it)"
command -v import >/dev/null && command -v compare >/dev/null || fail "ImageMagick is needed"
cd "$E2E_WORK" || exit 1

tone() {  # tone FILE [ffmpeg options...]
    local file=$1
    shift
    mkdir -p "$(dirname "$file")"
    ffmpeg -loglevel error -y -f lavfi -i sine=frequency=440:duration=0.2 "$@" "$file" || fail "ffmpeg: $file"
}
tone "music/01.mp3" -id3v2_version 3 -metadata title="Группа крови" -metadata artist="Кино"
tone "music/02.wav" -metadata title="Звезда по имени Солнце" -metadata artist="Кино"
tone "music/03.wma" -c:a wmav2 -metadata title="Калинка" -metadata artist="Хор"
tone "music/04.ogg" -c:a libvorbis -metadata title="Кукушка"
tone "music/05 Перемен.mp3"
tone "music/sub/06.mp3" -metadata title="Песня о родине" -metadata artist="Ensemble"
titles=("Кино — Группа крови" "Кино — Звезда по имени Солнце" "Хор — Калинка" "Кукушка" "05 Перемен"
        "Ensemble — Песня о родине")

# run ARGS...: the Windows maker under a Russian locale (ANSI code page 1251); $rc, $out, $err
run() {
    env LC_ALL=ru_RU.UTF-8 wine "$maker" "$@" >"$E2E_WORK/maker.out" 2>"$E2E_WORK/maker.err" </dev/null
    rc=$?
    out=$(tr -d '\r' <"$E2E_WORK/maker.out")
    err=$(tr -d '\r' <"$E2E_WORK/maker.err" | grep -v '^wine: ')
}
# rows TABLE: tabledump's records in UTF-8 (it writes UTF-8 or the ANSI code page to a pipe), its
# escaped backslashes read back (no value here holds a tab or a line break)
rows() {
    env LC_ALL=ru_RU.UTF-8 wine "$dump" "$1" 2>/dev/null | tr -d '\r' >"$E2E_WORK/dump.raw"
    if iconv -f UTF-8 -t UTF-8 "$E2E_WORK/dump.raw" >/dev/null 2>&1; then cat "$E2E_WORK/dump.raw"
    else iconv -f CP1251 -t UTF-8 "$E2E_WORK/dump.raw"; fi | sed -n '/^Nom\t/,$p' | tail -n +2 | sed 's/\\\\/\\/g'
}

run music
check_eq "folder: exit code (stderr: $err)" "$rc" 0
check_eq "folder: summary" "$out" "PL.DB: 6 records, code page 1251"
paths=('01.mp3' '02.wav' '03.wma' '04.ogg' '05 Перемен.mp3' 'sub\06.mp3')
expected=""
for i in "${!titles[@]}"; do expected+="$((i + 1))	${titles[$i]}	music\\${paths[$i]}"$'\n'; done
check_eq "folder: the table read back" "$(rows PL.DB)" "${expected%$'\n'}"

# The player in that folder shows the titles.
E2E_ENV="LC_ALL=ru_RU.UTF-8" e2e_start
e2e_wait Form1
origin=$(field client_origin "$(wt state Form1)")
ox=$(( ${origin%,*} + 2 )); oy=$(( ${origin#*,} + 2 ))   # inside the list's 2-pixel edge
hex=()
for t in "${titles[@]}"; do hex+=("$(printf '%s' "$t" | iconv -f UTF-8 -t CP1251 | od -An -tx1 | tr -d ' \n')"); done
# six rows: no scroll bar, the whole client width of the 249-pixel list
width=$(env LC_ALL=ru_RU.UTF-8 wine "$E2E_TOOLS/list_render.exe" ref.bmp 245 "${hex[@]}" 2>/dev/null | tr -d '\r')
[ "$width" = 245 ] && [ -s ref.bmp ] || fail "list_render failed"
convert ref.bmp ref.png
row_diff() {  # row_diff N: pixels of row N that differ from the reference
    convert list.png -crop "${width}x13+0+$(($1 * 13))" +repage row.png
    convert ref.png -crop "${width}x13+0+$(($1 * 13))" +repage refrow.png
    compare -metric AE row.png refrow.png null: 2>&1
}
# the list as painted: its last row drawn
painted() {
    import -window root screen.png
    convert screen.png -crop "${width}x$((6 * 13))+${ox}+${oy}" +repage list.png
    [ "$(row_diff 5)" = 0 ]
}
e2e_until 10 painted
for r in 0 1 2 3 4 5; do check_eq "row $r shows ${titles[$r]} (pixels differing)" "$(row_diff "$r")" 0; done

# While the player holds the table, the maker changes nothing.
before=$(md5sum PL.DB PL.PX)
run --force music
check_eq "held: exit code" "$rc" 6
check_match "held: message" "$err" "PL.DB is open in another program"
check_eq "held: unchanged" "$(md5sum PL.DB PL.PX)" "$before"
check_eq "held: no temporary files" "$(ls | grep -c '\.tmp$')" 0
e2e_close Form1
e2e_expect_exit 0

# An M3U8 list: #EXTINF titles, paths relative to the list (either slash)
mkdir lists
printf '#EXTM3U\n#EXTINF:10,Свой заголовок\n..\\music\\01.mp3\n../music/sub/06.mp3\n' >lists/my.m3u8
run --force 'lists\my.m3u8'
check_eq "list: exit code (stderr: $err)" "$rc" 0
check_eq "list: the table read back" "$(rows PL.DB)" "1	Свой заголовок	music\\01.mp3
2	Ensemble — Песня о родине	music\\sub\\06.mp3"

# Names 1251 cannot hold: the title with near forms, the path by its short name, both told
tone "greek/Ελληνικά.mp3" -metadata title="Ελληνικά"
run --force -o greek.db greek
check_eq "greek: exit code (stderr: $err)" "$rc" 0
check_match "greek: the short name stored" "$(rows greek.db)" $'^1\t\\?{8}\tgreek\\\\[^\\\\]{1,8}\\.MP3$'
check_has "greek: the title told" "$err" "\"Ελληνικά\" → \"????????\""
check_has "greek: the path told" "$err" "stored by their short names: \"greek\\Ελληνικά.mp3\" → "
e2e_pass

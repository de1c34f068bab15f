#!/usr/bin/env bash
# End-to-end runs of the Windows tabledump.exe under wine on tables written by our own test
# writer (Windows build), in a Russian locale (ANSI code page 1251, OEM 866). Output to a file
# or a pipe is UTF-8 whatever the code pages; a console gets its own code page.
# Usage: tabledump_e2e_win.sh EMULATOR TABLEDUMP_EXE MAKE_TABLES_EXE VERSION
set -o pipefail
source "$(dirname "$0")/../../e2e/check.sh"
CHECK_GO_ON=1   # every case runs; the failures are counted
emulator=${1:-wine}
tool=$(realpath "$2")
make_tables=$(realpath "$3")
version=$4
export WINEDEBUG=-all
# The Russian locale gives wine the code pages 1251 (ANSI) and 866 (OEM).
wine_ru() { env LC_ALL=ru_RU.UTF-8 $emulator "$@"; }
e2e_scratch
work=$E2E_WORK
cd "$work" || exit 1
wine_ru "$make_tables" . || { echo "cannot write the fixtures"; exit 1; }
mkdir folder.DB
cp types/PL.DB count.DB  # one record more in the header than in the blocks
printf '\x04' | dd of=count.DB bs=1 seek=6 conv=notrunc 2>/dev/null
head -c 2460 locked/PL.DB >cutlocked.DB  # encrypted, cut inside its first block's records
mkfifo fifo.DB

# run ARGS...: sets $out (CR LF to LF), $err, $rc; stdin from $stdin_text.
run() {
  printf '%s' "${stdin_text-}" | wine_ru "$tool" "$@" >"$work/out.raw" 2>"$work/err.raw"
  rc=$?
  out=$(tr -d '\r' <"$work/out.raw")
  # wine's own notices are not the program's
  err=$(tr -d '\r' <"$work/err.raw" | grep -v '^wine: ')
}
records_plain=$'Nom\tTrack\tAdded\tRating\tFav
1\tЗвезда по имени Солнце\t1989-01-02\t4.5\tTrue
2\tГруппа крови\t\t-3\tFalse
3\t\t\t\t
4\tTab\\there, "quoted", comma\t2001-12-31\t0\t
5\tЁлка ёж\t\t\tTrue'

run plain/PL.DB
check_eq "plain table: exit code" "$rc" 0 "stderr: $err"
check_eq "plain table records" "$(sed -n '/^Nom\t/,$p' <<<"$out")" "$records_plain"
grep -q $'^Code page\t1251$' <<<"$out" || fail "plain table: no code page line"
grep -q $'\r\n' "$work/out.raw" || fail "plain table: lines do not end in CR LF"
grep -q $'\r\r' "$work/out.raw" && fail "plain table: doubled CR"

run old/PL.DB
check_eq "3.x table (866): exit code" "$rc" 0 "stderr: $err"
check_eq "3.x table records" "$(sed -n '/^Nom\t/,$p' <<<"$out")" $'Nom\tTrack\n7\tКино\n-2\tАрия ёж'

run --csv --limit 1 plain/PL.DB
check_eq "--csv" "$out" $'Nom,Track,Added,Rating,Fav\n1,Звезда по имени Солнце,1989-01-02,4.5,True'
run --json --limit 1 plain/PL.DB
check_eq "--json" "$out" '{"Nom":1,"Track":"Звезда по имени Солнце","Added":"1989-01-02","Rating":4.5,"Fav":true}'
run --codepage 1251 misread/PL.DB
check_eq "--codepage" "$(sed -n '/^Nom\t/,$p' <<<"$out")" "$records_plain"
run koi8/PL.DB
check_eq "KOI8-R table" "$(sed -n '/^Nom\t/,$p' <<<"$out")" "$records_plain"
run --codepage 20866 koi8/PL.DB
check_eq "--codepage 20866" "$(sed -n '/^Nom\t/,$p' <<<"$out")" "$records_plain"

# Folders whose names the ANSI code page (1251) cannot hold: the wide command line and the
# engine's UTF-8 names open them, and messages show the path as typed.
for folder in 日本 Café; do
  mkdir "$folder" && cp plain/PL.DB "$folder/"
  run "$folder/PL.DB"
  check_eq "table in $folder: exit code" "$rc" 0 "stderr: $err"
  check_eq "table in $folder" "$(sed -n '/^Nom\t/,$p' <<<"$out")" "$records_plain"
  run "Z:${work//\//\\}\\$folder\\PL.DB"
  check_eq "table in $folder by its full path: exit code" "$rc" 0 "stderr: $err"
  run "$folder/none.DB"
  check_eq "a missing table in $folder: exit code" "$rc" 3 "stderr: $err"
  check_match "the message names $folder as typed" "$err" "$folder"
done

run --json --limit 1 types/PL.DB
check_eq "all types --json: exit code" "$rc" 0 "stderr: $err"
check_eq "all types --json" "$out" '{"Nom":1,"Path":"C:\\music\\new.mp3","Added":"1989-01-02","At":"09:05:07","Stamp":"2024-02-29T23:59:58","Price":12.5,"Ratio":0.1,"Fine":true,"Exact":0.123,"Tiny":0.50000000000000000000000000000000,"Note":"Строка\tодна\nдва \\ три","Pic":"AP8Q","Raw":"Aav/","Count":-7,"Auto":1}'

# name|args|exit code|first line on stderr
while IFS='|' read -r name args code first; do
  # shellcheck disable=SC2086
  run $args
  check_eq "$name: exit code" "$rc" "$code" "stderr: $err"
  check_eq "$name: text" "$(head -n 1 <<<"$err")" "$first"
  grep -q -v '^tabledump: ' <<<"$err" && fail "$name: a line without the tool's name: $err"
done <<'CASES'
no such table|missing/PL.DB|3|tabledump: The directory does not exist
damaged|damaged/PL.DB|4|tabledump: The table is damaged: the file is cut short
a folder|folder.DB|1|tabledump: The name belongs to a folder, not a table
password needed|locked/PL.DB|5|tabledump: Insufficient rights: the table needs a password
wrong password|--password tajna-7 locked/PL.DB|5|tabledump: Wrong password: none of the passwords given opens the table
damage after blob fields|--memo count.DB|4|tabledump: The table is damaged: record count disagrees with the blocks
encrypted table cut short|--password Tajna-7 cutlocked.DB|4|tabledump: The table is damaged: the file is cut short
a FIFO|fifo.DB|1|tabledump: The name belongs to a pipe or a device, not a table
CASES

# Terminal control characters are escaped, C1 ones where the output is UTF-8 (a file here).
run --json controls/PL.DB
check_eq "control characters (json, 1252)" "$out" '{"Nom":1,"Track":"\u001b]0;pwn\u0007\u001b[2J\u007f end"}
{"Nom":2,"Track":"x›y…z"}'
run --codepage 28591 controls/PL.DB
check_eq "C1 controls (tsv, 28591)" "$(sed -n '/^Nom\t/,$p' <<<"$out")" 'Nom	Track
1	\u001b]0;pwn\u0007\u001b[2J\u007f end
2	x\u009by\u0085z'

run --password Tajna-7 locked/PL.DB
check_eq "password argument: exit code" "$rc" 0 "stderr: $err"
check_eq "password argument records" "$(sed -n '/^Nom\t/,$p' <<<"$out")" "$records_plain"
stdin_text=$'Tajna-7\r\n' run --password - locked/PL.DB
check_eq "password from stdin: exit code" "$rc" 0 "stderr: $err"
check_eq "password from stdin records" "$(sed -n '/^Nom\t/,$p' <<<"$out")" "$records_plain"
stdin_text=$(printf 'p%.0s' {1..300}) run --password - locked/PL.DB
check_eq "too long a password from stdin: exit code" "$rc" 5 "stderr: $err"
check_eq "too long a password" "$(head -n 1 <<<"$err")" "tabledump: Wrong password: none of the passwords given opens the table"
run --limit
check_eq "usage error: exit code" "$rc" 2 "stderr: $err"
run --version
check_eq "--version" "$out" "tabledump $version"

# A console gets the console's code page: on a terminal wine gives the program a console and
# converts from that console's page to the terminal's UTF-8. With the console at 866 the text
# arrives right only if it was written in 866 (UTF-8 bytes would come out garbled).
if command -v script >/dev/null; then
  cp "$tool" "$work/tabledump.exe"
  LC_ALL=C.UTF-8 script -qec "$emulator cmd /c 'chcp 866 & tabledump.exe --limit 1 old/PL.DB'" \
    /dev/null </dev/null >"$work/tty.raw" 2>&1
  grep -q 'Кино' "$work/tty.raw" || fail "console: $(tr -d '\r' <"$work/tty.raw" | tail -n 3)"
fi
e2e_pass

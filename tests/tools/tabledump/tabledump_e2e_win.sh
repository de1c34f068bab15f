#!/usr/bin/env bash
# End-to-end runs of the Windows tabledump.exe under wine on tables written by our own test
# writer (Windows build), in a Russian locale (ANSI code page 1251, OEM 866). Output to a file
# or a pipe is UTF-8 whatever the code pages; a console gets its own code page.
# Usage: tabledump_e2e_win.sh EMULATOR TABLEDUMP_EXE MAKE_TABLES_EXE VERSION
set -uo pipefail
emulator=${1:-wine}
tool=$(realpath "$2")
make_tables=$(realpath "$3")
version=$4
export WINEDEBUG=-all
# The Russian locale gives wine the code pages 1251 (ANSI) and 866 (OEM).
wine_ru() { env LC_ALL=ru_RU.UTF-8 $emulator "$@"; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
wine_ru "$make_tables" . || { echo "cannot write the fixtures"; exit 1; }
mkdir folder.DB

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# run ARGS...: sets $out (CR LF to LF), $err, $rc; stdin from $stdin_text.
run() {
  printf '%s' "${stdin_text-}" | wine_ru "$tool" "$@" >"$work/out.raw" 2>"$work/err.raw"
  rc=$?
  out=$(tr -d '\r' <"$work/out.raw")
  # wine's own notices are not the program's
  err=$(tr -d '\r' <"$work/err.raw" | grep -v '^wine: ')
}
expect_rc() { [ "$rc" -eq "$1" ] || fail "$2: exit code $rc, expected $1 (stderr: $err)"; }
expect_eq() { [ "$1" == "$2" ] || fail "$3: got
---
$1
---
expected
---
$2
---"; }

records_plain=$'Nom\tTrack\tAdded\tRating\tFav
1\tЗвезда по имени Солнце\t1989-01-02\t4.5\tTrue
2\tГруппа крови\t\t-3\tFalse
3\t\t\t\t
4\tTab\\there, "quoted", comma\t2001-12-31\t0\t
5\tЁлка ёж\t\t\tTrue'

run plain/PL.DB
expect_rc 0 "plain table"
expect_eq "$(sed -n '/^Nom\t/,$p' <<<"$out")" "$records_plain" "plain table records"
grep -q $'^Code page\t1251$' <<<"$out" || fail "plain table: no code page line"
grep -q $'\r\n' "$work/out.raw" || fail "plain table: lines do not end in CR LF"
grep -q $'\r\r' "$work/out.raw" && fail "plain table: doubled CR"

run old/PL.DB
expect_rc 0 "3.x table (866)"
expect_eq "$(sed -n '/^Nom\t/,$p' <<<"$out")" $'Nom\tTrack\n7\tКино\n-2\tАрия ёж' "3.x table records"

run --csv --limit 1 plain/PL.DB
expect_eq "$out" $'Nom,Track,Added,Rating,Fav\n1,Звезда по имени Солнце,1989-01-02,4.5,True' "--csv"
run --json --limit 1 plain/PL.DB
expect_eq "$out" '{"Nom":1,"Track":"Звезда по имени Солнце","Added":"1989-01-02","Rating":4.5,"Fav":true}' "--json"
run --codepage 1251 misread/PL.DB
expect_eq "$(sed -n '/^Nom\t/,$p' <<<"$out")" "$records_plain" "--codepage"
run --json --limit 1 types/PL.DB
expect_rc 0 "all types --json"
expect_eq "$out" '{"Nom":1,"Path":"C:\\music\\new.mp3","Added":"1989-01-02","At":"09:05:07","Stamp":"2024-02-29T23:59:58","Price":12.5,"Ratio":0.1,"Fine":true,"Exact":0.123,"Tiny":0.50000000000000000000000000000000,"Note":"Строка\tодна\nдва \\ три","Pic":"AP8Q","Raw":"Aav/","Count":-7,"Auto":1}' "all types --json"

# name|args|exit code|first line on stderr
while IFS='|' read -r name args code first; do
  # shellcheck disable=SC2086
  run $args
  expect_rc "$code" "$name"
  expect_eq "$(head -n 1 <<<"$err")" "$first" "$name: text"
  grep -q -v '^tabledump: ' <<<"$err" && fail "$name: a line without the tool's name: $err"
done <<'CASES'
no such table|missing/PL.DB|3|tabledump: The directory does not exist
damaged|damaged/PL.DB|4|tabledump: The table is damaged: the file is cut short
a folder|folder.DB|1|tabledump: The name belongs to a folder, not a table
password needed|locked/PL.DB|5|tabledump: Insufficient rights: the table needs a password
wrong password|--password tajna-7 locked/PL.DB|5|tabledump: Wrong password: none of the passwords given opens the table
CASES

run --password Tajna-7 locked/PL.DB
expect_rc 0 "password argument"
expect_eq "$(sed -n '/^Nom\t/,$p' <<<"$out")" "$records_plain" "password argument records"
stdin_text=$'Tajna-7\r\n' run --password - locked/PL.DB
expect_rc 0 "password from stdin"
expect_eq "$(sed -n '/^Nom\t/,$p' <<<"$out")" "$records_plain" "password from stdin records"
stdin_text=$(printf 'p%.0s' {1..300}) run --password - locked/PL.DB
expect_rc 5 "too long a password from stdin"
expect_eq "$(head -n 1 <<<"$err")" "tabledump: Wrong password: none of the passwords given opens the table" "too long a password"
run --limit
expect_rc 2 "usage error"
run --version
expect_eq "$out" "tabledump $version" "--version"

# A console gets the console's code page: on a terminal wine gives the program a console and
# converts from that console's page to the terminal's UTF-8. With the console at 866 the text
# arrives right only if it was written in 866 (UTF-8 bytes would come out garbled).
if command -v script >/dev/null; then
  cp "$tool" "$work/tabledump.exe"
  LC_ALL=C.UTF-8 script -qec "$emulator cmd /c 'chcp 866 & tabledump.exe --limit 1 old/PL.DB'" \
    /dev/null </dev/null >"$work/tty.raw" 2>&1
  grep -q 'Кино' "$work/tty.raw" || fail "console: $(tr -d '\r' <"$work/tty.raw" | tail -n 3)"
fi

if [ "$failures" -eq 0 ]; then
  echo "tabledump e2e (Windows): all passed"
  exit 0
fi
echo "tabledump e2e (Windows): $failures failed"
exit 1

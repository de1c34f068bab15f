#!/usr/bin/env bash
# End-to-end runs of the Windows tabledump.exe under wine on tables written by our own test
# writer (Windows build). Wine runs the console program without a console, so text goes out
# in the ANSI code page: 1251 under a Russian locale.
# Usage: tabledump_e2e_win.sh EMULATOR TABLEDUMP_EXE MAKE_TABLES_EXE
set -uo pipefail
emulator=${1:-wine}
tool=$(realpath "$2")
make_tables=$(realpath "$3")
export WINEDEBUG=-all
# The Russian locale gives wine the code pages 1251 (ANSI) and 866 (OEM).
wine_ru() { env LC_ALL=ru_RU.UTF-8 $emulator "$@"; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
wine_ru "$make_tables" . || { echo "cannot write the fixtures"; exit 1; }

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# run ARGS...: sets $out (converted from 1251, CR LF to LF), $err, $rc; stdin from $stdin_text.
run() {
  printf '%s' "${stdin_text-}" | wine_ru "$tool" "$@" >"$work/out.raw" 2>"$work/err.raw"
  rc=$?
  out=$(iconv -f cp1251 -t utf-8 "$work/out.raw" | tr -d '\r')
  # wine's own notices are not the program's
  err=$(iconv -f cp1251 -t utf-8 "$work/err.raw" | tr -d '\r' | grep -v '^wine: ')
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
expect_eq "$(tail -n 2 <<<"$out")" $'Nom,Track,Added,Rating,Fav\n1,Звезда по имени Солнце,1989-01-02,4.5,True' "--csv"

run missing/PL.DB
expect_rc 3 "no such table"
expect_eq "$(head -n 1 <<<"$err")" "The directory does not exist" "no such table: text"
run damaged/PL.DB
expect_rc 4 "damaged"
expect_eq "$(head -n 1 <<<"$err")" "The table is damaged: the file is cut short" "damaged: text"
run locked/PL.DB
expect_rc 5 "password needed"
expect_eq "$(head -n 1 <<<"$err")" "Insufficient rights: the table needs a password" "password needed: text"
run --password Tajna-7 locked/PL.DB
expect_rc 0 "password argument"
expect_eq "$(sed -n '/^Nom\t/,$p' <<<"$out")" "$records_plain" "password argument records"
stdin_text=$'Tajna-7\r\n' run --password - locked/PL.DB
expect_rc 0 "password from stdin"
expect_eq "$(sed -n '/^Nom\t/,$p' <<<"$out")" "$records_plain" "password from stdin records"
run --limit
expect_rc 2 "usage error"

if [ "$failures" -eq 0 ]; then
  echo "tabledump e2e (Windows): all passed"
  exit 0
fi
echo "tabledump e2e (Windows): $failures failed"
exit 1

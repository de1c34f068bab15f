#!/usr/bin/env bash
# End-to-end runs of the native tabledump on fixture tables.
# Usage: tabledump_e2e.sh TABLEDUMP MAKE_TABLES
set -uo pipefail
tool=$(realpath "$1")
make_tables=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$make_tables" "$work" || { echo "cannot write the fixtures"; exit 1; }
cd "$work" || exit 1
head -c 100 plain/PL.DB >cut.DB  # cut off inside the header

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# run ARGS...: runs the tool in the fixture directory; sets $out, $err, $rc. Standard input
# comes from $stdin_text when set.
run() {
  if [ -n "${stdin_text+x}" ]; then
    printf '%s' "$stdin_text" | "$tool" "$@" >"$work/out" 2>"$work/err"
  else
    "$tool" "$@" </dev/null >"$work/out" 2>"$work/err"
  fi
  rc=$?
  out=$(cat "$work/out"; echo x); out=${out%x}
  err=$(cat "$work/err"; echo x); err=${err%x}
}

expect_rc() { [ "$rc" -eq "$1" ] || fail "$2: exit code $rc, expected $1 (stderr: $err)"; }
expect_eq() { [ "$1" == "$2" ] || fail "$3: got
---
$1---
expected
---
$2---"; }

# Every file's bytes and modification time, to show nothing is written next to the tables.
snapshot() { find "$work" -path "$work/out" -prune -o -path "$work/err" -prune -o -type f -printf '%p %T@ ' -exec md5sum {} \; | sort; }
before=$(snapshot)

properties_plain=$'Version\t7.x\nCode page\t1251\nRecords\t5\nBlock size\t2048\nKeyed\tyes (1 field)\n'
fields_plain=$'Field\tName\tType\tSize\tKey
1\tNom\tLong\t4\tkey
2\tTrack\tAlpha\t60\t
3\tAdded\tDate\t4\t
4\tRating\tNumber\t8\t
5\tFav\tLogical\t1\t
'
records_plain=$'Nom\tTrack\tAdded\tRating\tFav
1\tЗвезда по имени Солнце\t1989-01-02\t4.5\tTrue
2\tГруппа крови\t\t-3\tFalse
3\t\t\t\t
4\tTab\\there, "quoted", comma\t2001-12-31\t0\t
5\tЁлка ёж\t\t\tTrue
'

# A plain table: structure and records as written, Cyrillic from 1251 in UTF-8, blanks empty.
run plain/PL.DB
expect_rc 0 "plain table"
expect_eq "$out" "${properties_plain}Encrypted"$'\tno\n\n'"$fields_plain"$'\n'"$records_plain" "plain table"
expect_eq "$err" "" "plain table: stderr"

# The same table through a bare name from its own directory, as the player finds it.
(cd plain && "$tool" PL.DB >"$work/out" 2>&1) || fail "bare name: exit code $?"
cmp -s "$work/out" <(printf '%s' "${properties_plain}Encrypted"$'\tno\n\n'"$fields_plain"$'\n'"$records_plain") \
  || fail "bare name: output differs"

# --fields stops after the structure; --limit cuts the records.
run --fields plain/PL.DB
expect_rc 0 "--fields"
expect_eq "$out" "${properties_plain}Encrypted"$'\tno\n\n'"$fields_plain" "--fields"
run --limit 2 plain/PL.DB
expect_rc 0 "--limit 2"
expect_eq "$(tail -n 3 "$work/out")" "$(head -n 3 <<<"$records_plain")" "--limit 2"
run --limit 0 plain/PL.DB
expect_eq "$(tail -n 1 "$work/out")" $'Nom\tTrack\tAdded\tRating\tFav' "--limit 0"

# --csv: RFC 4180, CR LF line ends, quoted where needed.
run --csv --limit 5 plain/PL.DB
expect_rc 0 "--csv"
expect_eq "$(sed -n '/^Nom,/,$p' <<<"$out")" "$(printf '%s\r\n' \
  'Nom,Track,Added,Rating,Fav' \
  '1,Звезда по имени Солнце,1989-01-02,4.5,True' \
  '2,Группа крови,,-3,False' \
  '3,,,,' \
  $'4,"Tab\there, ""quoted"", comma",2001-12-31,0,' \
  '5,Ёлка ёж,,,True')" "--csv records"
expect_eq "$(head -n 1 <<<"$out")" $'Version,7.x\r' "--csv properties"

# A 3.x table whose code page comes from its sort order (866).
run old/PL.DB
expect_rc 0 "3.x table"
expect_eq "$(sed -n '/^Nom\t/,$p' <<<"$out")" $'Nom\tTrack\n7\tКино\n-2\tАрия ёж' "3.x table records"
grep -q $'^Code page\t866$' <<<"$out" || fail "3.x table: code page 866 not shown"

# Failures: the engine's lines on stderr, a distinct exit code, nothing on stdout.
# name|args|exit code|expected stderr (lines; @ stands for the fixture directory)
while IFS='|' read -r name args code expected; do
  # shellcheck disable=SC2086
  run $args
  expect_rc "$code" "$name"
  printf -v expected '%b' "${expected//@/$work}"
  expect_eq "$err" "$expected" "$name: stderr"
  expect_eq "$out" "" "$name: stdout"
done <<'EOF'
no such table|missing/PL.DB|3|The directory does not exist\nDirectory: @/missing\n
no such file|plain/NONE.DB|3|The table does not exist\nFile: @/plain/NONE.DB\n
password needed|locked/PL.DB|5|Insufficient rights: the table needs a password\nFile: @/locked/PL.DB\n
wrong password|--password tajna-7 locked/PL.DB|5|Insufficient rights: the table needs a password\nFile: @/locked/PL.DB\n
unsupported type|plain/notes.txt|1|The table type is not supported\nType: ASCIIDRV\n
usage: no table||2|tabledump: no table given\nTry 'tabledump --help'.\n
usage: bad limit|--limit x plain/PL.DB|2|tabledump: --limit needs a whole number of records, not 'x'\nTry 'tabledump --help'.\n
EOF

# Damaged tables: the damaged code with the engine's text, whether the damage shows at open
# (header cut short) or while the records are read (first data block cut short; the structure
# has been printed by then). Debug builds of the engine add a line of their own, so only the
# first line and the file line are compared exactly.
run cut.DB
expect_rc 4 "damaged header"
expect_eq "$(head -n 1 <<<"$err")" "The table is damaged: the file is cut short" "damaged header: text"
grep -qx "File: $work/cut.DB" <<<"$err" || fail "damaged header: no file line in: $err"
expect_eq "$out" "" "damaged header: stdout"
run damaged/PL.DB
expect_rc 4 "damaged block"
expect_eq "$(head -n 1 <<<"$err")" "The table is damaged: the file is cut short" "damaged block: text"
expect_eq "$(tail -n 1 "$work/out")" $'Nom\tTrack\tAdded\tRating\tFav' "damaged block: structure first"

# The right password, as an argument and from standard input: the records as written.
run --password Tajna-7 locked/PL.DB
expect_rc 0 "password argument"
expect_eq "$out" "${properties_plain}Encrypted"$'\tyes\n\n'"$fields_plain"$'\n'"$records_plain" "password argument"
stdin_text=$'Tajna-7\n' run --password - locked/PL.DB
expect_rc 0 "password from stdin"
expect_eq "$(sed -n '/^Nom\t/,$p' <<<"$out")" "${records_plain%$'\n'}" "password from stdin"
expect_eq "$err" "" "password from stdin: stderr"
stdin_text=$'Tajna-7\r\n' run --password - --limit 1 locked/PL.DB
expect_rc 0 "password from stdin with CR LF"
stdin_text='' run --password - locked/PL.DB
expect_rc 2 "empty standard input"
stdin_text=$'wrong\n' run --password - locked/PL.DB
expect_rc 5 "wrong password from stdin"
grep -q 'Tajna\|wrong' "$work/out" "$work/err" && fail "a password was echoed"

run --help
expect_rc 0 "--help"
for word in --fields --limit --password --csv "Exit codes" "no such table" damaged "needs a password"; do
  grep -q -- "$word" <<<"$out" || fail "--help does not mention $word"
done

expect_eq "$(snapshot)" "$before" "files next to the tables"

if [ "$failures" -eq 0 ]; then
  echo "tabledump e2e: all passed"
  exit 0
fi
echo "tabledump e2e: $failures failed"
exit 1

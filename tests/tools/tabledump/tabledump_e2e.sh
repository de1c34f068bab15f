#!/usr/bin/env bash
# End-to-end runs of the native tabledump on fixture tables.
# Usage: tabledump_e2e.sh TABLEDUMP MAKE_TABLES VERSION
set -o pipefail
source "$(dirname "$0")/../../e2e/check.sh"
CHECK_GO_ON=1   # every case runs; the failures are counted
tool=$(realpath "$1")
make_tables=$(realpath "$2")
version=$3
e2e_scratch
work=$E2E_WORK
"$make_tables" "$work" || { echo "cannot write the fixtures"; exit 1; }
cd "$work" || exit 1
head -c 100 plain/PL.DB >cut.DB  # cut off inside the header
mkdir folder.DB                  # a folder named like a table
# the all-types table with one record more in its header than in its blocks
cp types/PL.DB count.DB
printf '\x04' | dd of=count.DB bs=1 seek=6 conv=notrunc 2>/dev/null
head -c 2460 locked/PL.DB >cutlocked.DB  # encrypted, cut inside its first block's records
mkfifo fifo.DB                           # a FIFO where a table is expected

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

crlf() { printf '%s\r\n' "$@"; }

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
check_eq "plain table: exit code" "$rc" 0 "stderr: $err"
check_eq "plain table" "$out" "${properties_plain}Encrypted"$'\tno\n\n'"$fields_plain"$'\n'"$records_plain"
check_eq "plain table: stderr" "$err" ""

# The same table through a bare name from its own directory, as the player finds it.
(cd plain && "$tool" PL.DB >"$work/out" 2>&1) || fail "bare name: exit code $?"
cmp -s "$work/out" <(printf '%s' "${properties_plain}Encrypted"$'\tno\n\n'"$fields_plain"$'\n'"$records_plain") \
  || fail "bare name: output differs"

# --fields stops after the structure; --limit cuts the records.
run --fields plain/PL.DB
check_eq "--fields: exit code" "$rc" 0 "stderr: $err"
check_eq "--fields" "$out" "${properties_plain}Encrypted"$'\tno\n\n'"$fields_plain"
run --limit 2 plain/PL.DB
check_eq "--limit 2: exit code" "$rc" 0 "stderr: $err"
check_eq "--limit 2" "$(tail -n 3 "$work/out")" "$(head -n 3 <<<"$records_plain")"
run --limit 0 plain/PL.DB
check_eq "--limit 0" "$(tail -n 1 "$work/out")" $'Nom\tTrack\tAdded\tRating\tFav'

# --csv: one CSV table and nothing else (RFC 4180, CR LF line ends, quoted where needed); the
# structure with --fields, as a table of its own.
run --csv plain/PL.DB
check_eq "--csv: exit code" "$rc" 0 "stderr: $err"
check_eq "--csv" "$out" "$(crlf \
  'Nom,Track,Added,Rating,Fav' \
  '1,Звезда по имени Солнце,1989-01-02,4.5,True' \
  '2,Группа крови,,-3,False' \
  '3,,,,' \
  $'4,"Tab\there, ""quoted"", comma",2001-12-31,0,' \
  '5,Ёлка ёж,,,True')"$'\n'
run --csv --fields plain/PL.DB
check_eq "--csv --fields" "$out" "$(crlf 'Field,Name,Type,Size,Key' '1,Nom,Long,4,key' '2,Track,Alpha,60,' \
  '3,Added,Date,4,' '4,Rating,Number,8,' '5,Fav,Logical,1,')"$'\n'

# --json: JSON Lines, typed values, blanks null.
run --json --limit 4 plain/PL.DB
check_eq "--json: exit code" "$rc" 0 "stderr: $err"
check_eq "--json" "$out" '{"Nom":1,"Track":"Звезда по имени Солнце","Added":"1989-01-02","Rating":4.5,"Fav":true}
{"Nom":2,"Track":"Группа крови","Added":null,"Rating":-3,"Fav":false}
{"Nom":3,"Track":null,"Added":null,"Rating":null,"Fav":null}
{"Nom":4,"Track":"Tab\there, \"quoted\", comma","Added":"2001-12-31","Rating":0,"Fav":null}
'
run --json --fields plain/PL.DB
check_eq "--json --fields" "$(head -n 2 <<<"$out")" '{"field":1,"name":"Nom","type":"Long","size":4,"key":true}
{"field":2,"name":"Track","type":"Alpha","size":60,"key":false}'

# Every type, with values that need care: a backslash in a path, years outside 1..9999, BCD
# with 32 decimal places, memo text with a tab and a line break, binary values.
types_tsv=$'Nom\tPath\tAdded\tAt\tStamp\tPrice\tRatio\tFine\tExact\tTiny\tNote\tPic\tRaw\tCount\tAuto
1\tC:\\\\music\\\\new.mp3\t1989-01-02\t09:05:07\t2024-02-29 23:59:58\t12.50\t0.1\tTrue\t0.123\t0.50000000000000000000000000000000\t(Memo)\t(Blob)\t01ABFF\t-7\t1
2\ttab\\there "q"\t-0001-12-31\t00:00:00.250\t+10000-01-01 00:00:00.001\t-0.50\t1e+20\tFalse\t-12.500\t-0.25000000000000000000000000000000\t\t\t\t0\t2
3\t\t+10000-01-01\t\t\t\t\t\t\t\t\t\t\t\t3
'
run types/PL.DB
check_eq "all types: exit code" "$rc" 0 "stderr: $err"
check_eq "all types" "$(sed -n '/^Nom\t/,$p' "$work/out")"$'\n' "$types_tsv"
run --memo types/PL.DB
check_eq "--memo: escaped like any value" "$(sed -n '/^Nom\t/,$p' "$work/out" | sed -n 2p | cut -f 11)" 'Строка\tодна\nдва \\ три'
run --json types/PL.DB
check_eq "all types --json: exit code" "$rc" 0 "stderr: $err"
check_eq "all types --json" "$out" '{"Nom":1,"Path":"C:\\music\\new.mp3","Added":"1989-01-02","At":"09:05:07","Stamp":"2024-02-29T23:59:58","Price":12.5,"Ratio":0.1,"Fine":true,"Exact":0.123,"Tiny":0.50000000000000000000000000000000,"Note":"Строка\tодна\nдва \\ три","Pic":"AP8Q","Raw":"Aav/","Count":-7,"Auto":1}
{"Nom":2,"Path":"tab\there \"q\"","Added":"-0001-12-31","At":"00:00:00.250","Stamp":"+10000-01-01T00:00:00.001","Price":-0.5,"Ratio":1e+20,"Fine":false,"Exact":-12.500,"Tiny":-0.25000000000000000000000000000000,"Note":null,"Pic":null,"Raw":null,"Count":0,"Auto":2}
{"Nom":3,"Path":null,"Added":"+10000-01-01","At":null,"Stamp":null,"Price":null,"Ratio":null,"Fine":null,"Exact":null,"Tiny":null,"Note":null,"Pic":null,"Raw":null,"Count":null,"Auto":3}
'
run --csv --memo --limit 1 types/PL.DB
check_eq "--csv --memo" "$out" "$(crlf 'Nom,Path,Added,At,Stamp,Price,Ratio,Fine,Exact,Tiny,Note,Pic,Raw,Count,Auto' \
  $'1,C:\\music\\new.mp3,1989-01-02,09:05:07,2024-02-29 23:59:58,12.50,0.1,True,0.123,0.50000000000000000000000000000000,"Строка\tодна\nдва \\ три",(Blob),01ABFF,-7,1')"$'\n'

# A 3.x table whose code page comes from its sort order (866).
run old/PL.DB
check_eq "3.x table: exit code" "$rc" 0 "stderr: $err"
check_eq "3.x table records" "$(sed -n '/^Nom\t/,$p' <<<"$out")" $'Nom\tTrack\n7\tКино\n-2\tАрия ёж'
grep -q $'^Code page\t866$' <<<"$out" || fail "3.x table: code page 866 not shown"

# Cyrillic under a header that says 1252: --codepage reads it right and says so.
run --codepage 1251 misread/PL.DB
check_eq "--codepage: exit code" "$rc" 0 "stderr: $err"
check_eq "--codepage records" "$(sed -n '/^Nom\t/,$p' "$work/out")"$'\n' "$records_plain"
grep -q $'^Code page\t1251 (the file says 1252)$' <<<"$out" || fail "--codepage: no code page line in: $out"
run misread/PL.DB
grep -q 'Группа' <<<"$out" && fail "without --codepage the header's page is used"

# KOI8-R (20866), a page iconv knows by another name than CP20866: its letters, and as --codepage.
run koi8/PL.DB
check_eq "KOI8-R table: exit code" "$rc" 0 "stderr: $err"
check_eq "KOI8-R records" "$(sed -n '/^Nom\t/,$p' "$work/out")"$'\n' "$records_plain"
run --codepage 20866 koi8/PL.DB
check_eq "--codepage 20866: exit code" "$rc" 0 "stderr: $err"
check_eq "--codepage 20866 records" "$(sed -n '/^Nom\t/,$p' "$work/out")"$'\n' "$records_plain"

# A write-protected table is read like any other.
run guarded/PL.DB
check_eq "write-protected table: exit code" "$rc" 0 "stderr: $err"
check_eq "write-protected table" "$(sed -n '/^Nom\t/,$p' "$work/out")"$'\n' "$records_plain"

# Failures: every line on stderr starts with the tool's name, a distinct exit code, nothing
# on stdout. The password cases: too long for the engine (from an argument or from standard
# input) is answered as a wrong one.
long=$(printf 'p%.0s' {1..300})
# name|args|standard input|exit code|expected stderr (@ stands for the fixture directory)
while IFS='|' read -r name args input code expected; do
  # shellcheck disable=SC2086
  if [ -n "$input" ]; then
    printf -v input '%b' "${input//LONG/$long}"
    stdin_text=$input run ${args//LONG/$long}
  else
    run ${args//LONG/$long}
  fi
  check_eq "$name: exit code" "$rc" "$code" "stderr: $err"
  printf -v expected '%b' "${expected//@/$work}"
  check_eq "$name: stderr" "$err" "$expected"
  check_eq "$name: stdout" "$out" ""
done <<'EOF'
no such folder|missing/PL.DB||3|tabledump: The directory does not exist\ntabledump: Directory: @/missing\n
no such table|plain/NONE.DB||3|tabledump: The table does not exist\ntabledump: File: @/plain/NONE.DB\n
a folder|folder.DB||1|tabledump: The name belongs to a folder, not a table\ntabledump: File: @/folder.DB\n
damaged header|cut.DB||4|tabledump: The table is damaged: the file is cut short\ntabledump: file shorter than its header\ntabledump: File: @/cut.DB\n
no password|locked/PL.DB||5|tabledump: Insufficient rights: the table needs a password\ntabledump: File: @/locked/PL.DB\n
wrong password|--password tajna-7 locked/PL.DB||5|tabledump: Wrong password: none of the passwords given opens the table\ntabledump: File: @/locked/PL.DB\n
wrong password from stdin|--password - locked/PL.DB|wrong\n|5|tabledump: Wrong password: none of the passwords given opens the table\ntabledump: File: @/locked/PL.DB\n
too long a password|--password LONG locked/PL.DB||5|tabledump: Wrong password: none of the passwords given opens the table\ntabledump: File: @/locked/PL.DB\n
too long a password from stdin|--password - locked/PL.DB|LONG\r\n|5|tabledump: Wrong password: none of the passwords given opens the table\ntabledump: File: @/locked/PL.DB\n
unsupported type|plain/notes.txt||1|tabledump: The table type is not supported\ntabledump: Type: ASCIIDRV\n
usage: no table|||2|tabledump: no table given\ntabledump: Try 'tabledump --help'.\n
usage: bad limit|--limit x plain/PL.DB||2|tabledump: --limit needs a whole number of records, not 'x'\ntabledump: Try 'tabledump --help'.\n
usage: unknown code page|--codepage 1 plain/PL.DB||2|tabledump: code page 1 is not known on this system\ntabledump: Try 'tabledump --help'.\n
usage: empty standard input|--password - locked/PL.DB|\n|2|tabledump: no password on standard input\n
EOF

# Damage met while the records are read (first data block cut short): the structure has been
# printed by then, the records stop, the damaged code.
run damaged/PL.DB
check_eq "damaged block: exit code" "$rc" 4 "stderr: $err"
check_eq "damaged block: text" "$(head -n 1 <<<"$err")" "tabledump: The table is damaged: the file is cut short"
grep -q -v '^tabledump: ' "$work/err" && fail "damaged block: a line without the tool's name: $err"
grep -q 'engine line' <<<"$err" && fail "damaged block: the engine's source line shown: $err"
check_eq "damaged block: structure first" "$(tail -n 1 "$work/out")" $'Nom\tTrack\tAdded\tRating\tFav'

# Damage met while the records are read, after records whose blob fields were read for their
# placeholder, text or bytes (the engine calls that do it clear the error stack): the damage
# text, never "BDE error $0315". The header counts one record more than the blocks hold.
for form in "" --memo --json; do
  # shellcheck disable=SC2086
  run $form count.DB
  check_eq "damage after blob fields ${form:-(tsv)}: exit code" "$rc" 4 "stderr: $err"
  check_eq "damage after blob fields ${form:-(tsv)}: text" "$(head -n 1 <<<"$err")" \
    "tabledump: The table is damaged: record count disagrees with the blocks"
  if [ "$form" = --json ]; then
    shown=$(wc -l <"$work/out")
  else
    shown=$(sed -n '/^Nom\t/,$p' "$work/out" | tail -n +2 | wc -l)
  fi
  check_eq "damage after blob fields ${form:-(tsv)}: records shown" "$shown" 3
done

# An encrypted table cut short inside a block (its records end in a 256-byte chunk the file
# has only part of): damaged, and no value decrypted from the missing bytes.
run --password Tajna-7 --csv cutlocked.DB
check_eq "encrypted table cut short: exit code" "$rc" 4 "stderr: $err"
check_eq "encrypted table cut short: text" "$(head -n 1 <<<"$err")" \
  "tabledump: The table is damaged: the file is cut short"
check_eq "encrypted table cut short: no records" "$out" "$(crlf 'Nom,Track,Added,Rating,Fav')"$'\n'

# A FIFO where a table is expected is refused at once, not waited on.
timeout 60 "$tool" fifo.DB </dev/null >"$work/out" 2>"$work/err"
check_eq "FIFO table: exit code" "$?" 1 "stderr: $(cat "$work/err")"
check_eq "FIFO table: stderr" "$(cat "$work/err")" "tabledump: The name belongs to a pipe or a device, not a table
tabledump: File: $work/fifo.DB"

# Terminal control characters in a table's text are escaped in every form; the bytes that are
# C1 controls in ISO 8859-1 (819) too, while in 1252 they are characters.
run controls/PL.DB
check_eq "control characters: exit code" "$rc" 0 "stderr: $err"
check_eq "control characters (tsv)" "$(sed -n '/^Nom\t/,$p' "$work/out")" 'Nom	Track
1	\u001b]0;pwn\u0007\u001b[2J\u007f end
2	x›y…z'
run --codepage 819 --csv controls/PL.DB
check_eq "C1 controls (csv)" "$out" \
  "$(crlf 'Nom,Track' '1,\u001b]0;pwn\u0007\u001b[2J\u007f end' '2,x\u009by\u0085z')"$'\n'
run --codepage 819 --json controls/PL.DB
check_eq "C1 controls (json)" "$out" '{"Nom":1,"Track":"\u001b]0;pwn\u0007\u001b[2J\u007f end"}
{"Nom":2,"Track":"x\u009by\u0085z"}
'
for form in "" --csv --json; do
  # shellcheck disable=SC2086
  "$tool" $form --codepage 819 controls/PL.DB >"$work/out" 2>&1
  LC_ALL=C grep -q $'[\x01-\x08\x0b\x0c\x0e-\x1f\x7f]\|\xc2[\x80-\x9f]' "$work/out" \
    && fail "control characters ${form:-(tsv)}: a control character reached the output"
done

# The right password, as an argument and from standard input (255 bytes is not too long: it is
# merely wrong): the records as written.
run --password Tajna-7 locked/PL.DB
check_eq "password argument: exit code" "$rc" 0 "stderr: $err"
check_eq "password argument" "$out" "${properties_plain}Encrypted"$'\tyes\n\n'"$fields_plain"$'\n'"$records_plain"
stdin_text=$'Tajna-7\n' run --password - locked/PL.DB
check_eq "password from stdin: exit code" "$rc" 0 "stderr: $err"
check_eq "password from stdin" "$(sed -n '/^Nom\t/,$p' <<<"$out")" "${records_plain%$'\n'}"
check_eq "password from stdin: stderr" "$err" ""
stdin_text=$'Tajna-7\r\n' run --password - --limit 1 locked/PL.DB
check_eq "password from stdin with CR LF: exit code" "$rc" 0 "stderr: $err"
run --password "${long:0:255}" locked/PL.DB
check_eq "255-byte password: exit code" "$rc" 5 "stderr: $err"
run --password "$long" plain/PL.DB
check_eq "too long a password on a table without one: exit code" "$rc" 0 "stderr: $err"
grep -q 'Tajna\|wrong\|ppp' "$work/out" "$work/err" && fail "a password was echoed"

run --version
check_eq "--version: exit code" "$rc" 0 "stderr: $err"
check_eq "--version" "$out" "tabledump $version"$'\n'

run --help
check_eq "--help: exit code" "$rc" 0 "stderr: $err"
for word in --fields --limit --password --csv --json --memo --codepage --version "Exit codes" \
            "no such table" damaged "needs a password" folder '\\\\'; do
  grep -q -- "$word" <<<"$out" || fail "--help does not mention $word"
done

check_eq "files next to the tables" "$(snapshot)" "$before"
e2e_pass

#!/usr/bin/env bash
# Start-up scenarios of Player.exe around the playlist table, under Wine (run by ctest inside
# the wine environment of tests/e2e/winetest-env.sh).
# Usage: e2e_startup.sh PLAYER_DIR HOLDFILE_EXE PLWIN_EXE FIXTURES_DIR
# PLAYER_FILES=DIR runs Player.exe and dbengine.dll from DIR instead (e.g. a release's stripped
# files); PLAYER_DIR's Player.exe then only lends its symbols to map the raise address.
# Each scenario runs the program in a directory of its own holding its PL.DB, reads the real
# windows with plwin (main window "Form1", "Application Error" box, "Enter password" dialog),
# checks the exit code, and checks that PL.DB kept its bytes and modification time.
set -uo pipefail
built_dir=$1 holdfile=$2 plwin=$3 fixtures=$4
player_dir=${PLAYER_FILES:-$built_dir}
source "$(dirname "$0")/../../e2e/lib.sh"   # function_at, e2e_ms
work=$(mktemp -d /tmp/playlist-e2e.XXXXXX)
trap 'touch "$work/stop"; rm -rf "$work"' EXIT
# WINE: the loader to use (ctest passes the tree's emulator); the program runs as on a Russian
# system (ANSI code page 1251)
wine=${WINE:-wine}
run_wine() { LC_ALL=ru_RU.UTF-8 "$wine" "$@"; }
passed=0 failed=0

ok() { passed=$((passed + 1)); echo "ok - $1"; }
bad() { failed=$((failed + 1)); echo "not ok - $1"; }
expect() {  # NAME CONDITION-EXIT-CODE [DETAIL]
  if [ "$2" -eq 0 ]; then ok "$1"; else bad "$1${3:+: $3}"; fi
}
plwin() { run_wine "$plwin" "$@" 2>/dev/null | tr -d '\r'; }
fingerprint() { [ -f "$1" ] && { sha256sum <"$1"; stat -c '%y' "$1"; } || echo none; }

# Starts Player.exe in DIR (its working directory) from EXE_DIR; sets $pid.
start() {  # DIR [EXE_DIR]
  local exe_dir=${2:-$player_dir}
  (cd "$1" && LC_ALL=ru_RU.UTF-8 exec "$wine" "$exe_dir/Player.exe") >/dev/null 2>&1 &
  pid=$!
}
finish() {  # NAME EXPECTED-EXIT-CODE DIR FINGERPRINT-BEFORE
  local rc
  wait "$pid"; rc=$?
  expect "$1: exit code $2" $(( rc == $2 ? 0 : 1 )) "got $rc"
  [ "$(fingerprint "$3/PL.DB")" = "$4" ]
  expect "$1: PL.DB bytes and modification time unchanged" $?
}
first_window() { plwin wait "$(e2e_ms 30000)" Form1 "Application Error" "Enter password"; }

# The table opens and the window shows; closing it ends with 0.
window_case() {  # NAME DIR
  local fp; fp=$(fingerprint "$2/PL.DB")
  start "$2"
  local w; w=$(first_window)
  expect "$1: main window shows" $([ "$w" = Form1 ]; echo $?) "first window: ${w:-none}"
  plwin close Form1 >/dev/null
  [ "$w" = Form1 ] || plwin command "Application Error" 1 >/dev/null
  finish "$1" 0 "$2" "$fp"
}

# Start-up fails: the last-chance box names the exception class, the module and the message;
# the window never shows; OK ends with 1.
error_case() {  # NAME DIR EXE_DIR PATTERN...
  local name=$1 dir=$2 exe_dir=$3; shift 3
  local fp; fp=$(fingerprint "$dir/PL.DB")
  start "$dir" "$exe_dir"
  local w; w=$(first_window)
  expect "$name: Application Error box" $([ "$w" = "Application Error" ]; echo $?) "first window: ${w:-none}"
  local text; text=$(plwin text "Application Error")
  for p in "Player.exe" "$@"; do
    grep -qF -- "$p" <<<"$text"
    expect "$name: box text has \"$p\"" $? "$text"
  done
  # the message's first line names class, module and raise address; the address lies in the
  # function that raised (mapped with the build's own Player.exe, which has the symbols)
  local first func
  first=$(grep -a -m1 '^Exception ' <<<"$text")
  [[ $first =~ ^Exception\ E[A-Za-z]+\ in\ module\ Player\.exe\ at\ ([0-9A-F]{8})\.$ ]]
  expect "$name: first line \"$first\"" $?
  func=$(function_at "$built_dir/Player.exe" "${BASH_REMATCH[1]:-0}")
  [[ -n ${func// /} && ! $func =~ Exception::Exception|WinMain|ShowLastChance ]]
  expect "$name: raise address in${func:- no function}" $?
  plwin visible Form1 >/dev/null
  expect "$name: main window not shown" $([ $? -ne 0 ]; echo $?)
  plwin command "Application Error" 1 >/dev/null
  plwin close Form1 >/dev/null
  finish "$name" 1 "$dir" "$fp"
}

case_dir() { mkdir -p "$work/$1"; echo "$work/$1"; }

# a good table
d=$(case_dir good); cp "$fixtures/good.DB" "$d/PL.DB"
window_case good "$d"

# no PL.DB
d=$(case_dir missing)
error_case missing "$d" "$player_dir" "Exception EDBEngineError in module Player.exe at " \
  "The table does not exist" "PL.DB"

# read-only: the table's write-protect flag, and the file's read-only attribute
d=$(case_dir readonly-flag); cp "$fixtures/good.DB" "$d/PL.DB"
printf '\001' | dd of="$d/PL.DB" bs=1 seek=$((0x38)) conv=notrunc status=none
window_case readonly-flag "$d"
d=$(case_dir readonly-attr); cp "$fixtures/good.DB" "$d/PL.DB"; chmod 444 "$d/PL.DB"
window_case readonly-attr "$d"

# held exclusively by another program
d=$(case_dir locked); cp "$fixtures/good.DB" "$d/PL.DB"
(cd "$d" && exec "$wine" "$holdfile" PL.DB ready "$work/stop") >/dev/null 2>&1 &
holder=$!
for _ in $(seq $((200 * ${WT_TIME_FACTOR:-1}))); do [ -f "$d/ready" ] && break; sleep 0.1; done
error_case locked "$d" "$player_dir" "EDBEngineError" "held by another program"
touch "$work/stop"; wait "$holder"

# a damaged table (cut short inside its header)
d=$(case_dir damaged); head -c 100 "$fixtures/good.DB" >"$d/PL.DB"
error_case damaged "$d" "$player_dir" "EDBEngineError" "damaged"

# password: the dialog comes before the window; Cancel fails start-up, the right password opens
d=$(case_dir password-cancel); cp "$fixtures/password.DB" "$d/PL.DB"
fp=$(fingerprint "$d/PL.DB"); start "$d"; w=$(first_window)
expect "password-cancel: password dialog first" $([ "$w" = "Enter password" ]; echo $?) "first window: ${w:-none}"
plwin command "Enter password" 2 >/dev/null
w=$(plwin wait "$(e2e_ms 30000)" "Application Error" Form1)
expect "password-cancel: Application Error box" $([ "$w" = "Application Error" ]; echo $?) "got: ${w:-none}"
text=$(plwin text "Application Error")
for p in "EDBEngineError" "Insufficient rights"; do
  grep -qF -- "$p" <<<"$text"; expect "password-cancel: box text has \"$p\"" $? "$text"
done
plwin command "Application Error" 1 >/dev/null
finish password-cancel 1 "$d" "$fp"

d=$(case_dir password-ok); cp "$fixtures/password.DB" "$d/PL.DB"
fp=$(fingerprint "$d/PL.DB"); start "$d"; w=$(first_window)
expect "password-ok: password dialog first" $([ "$w" = "Enter password" ]; echo $?) "first window: ${w:-none}"
plwin visible Form1 >/dev/null
expect "password-ok: main window not yet shown" $([ $? -ne 0 ]; echo $?)
plwin masked "Enter password" 100 >/dev/null
expect "password-ok: the entry is masked" $?
plwin settext "Enter password" 100 Secret1 >/dev/null
plwin command "Enter password" 1 >/dev/null
w=$(plwin wait "$(e2e_ms 30000)" Form1 "Application Error" "Enter password")
expect "password-ok: main window shows" $([ "$w" = Form1 ]; echo $?) "got: ${w:-none}"
plwin close Form1 >/dev/null
[ "$w" = Form1 ] || { plwin command "$w" 2; plwin command "Application Error" 1; } >/dev/null
finish password-ok 0 "$d" "$fp"

# the list's fields: "Nom" is looked for first
d=$(case_dir no-track); cp "$fixtures/notrack.DB" "$d/PL.DB"
error_case no-track "$d" "$player_dir" "Exception EDatabaseError in module Player.exe" \
  "DBLookupListBox1: Field 'Track' not found."
d=$(case_dir no-nom); cp "$fixtures/nonom.DB" "$d/PL.DB"
error_case no-nom "$d" "$player_dir" "EDatabaseError" "DBLookupListBox1: Field 'Nom' not found."

# the engine library missing
d=$(case_dir no-engine); cp "$fixtures/good.DB" "$d/PL.DB"; cp "$player_dir/Player.exe" "$d/"
error_case no-engine "$d" "$d" "EDBEngineError" \
  "An error occurred while the database engine was being initialised (error \$0109)."

echo
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]

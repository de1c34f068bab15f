#!/usr/bin/env bash
# Start-up scenarios of Player.exe around the playlist table, under Wine (run by ctest inside
# the wine environment of tests/e2e/winetest-env.sh).
# Usage: e2e_startup.sh PLAYER_DIR TOOLS_DIR FIXTURES_DIR   (TOOLS_DIR holds wintool.exe)
# PLAYER_FILES=DIR runs Player.exe and dbengine.dll from DIR instead (e.g. a release's stripped
# files); PLAYER_DIR's Player.exe then only lends its symbols to map the raise address.
# Each scenario runs the program in a directory of its own holding its PL.DB, reads the real
# windows with wintool (main window "Form1", "Application Error" box, "Enter password" dialog),
# checks the exit code, and checks that PL.DB kept its bytes and modification time. Every case
# runs; the failed checks are counted.
built_dir=$1 fixtures=$3
player_dir=${PLAYER_FILES:-$built_dir}
source "$(dirname "$0")/../../e2e/lib.sh"
CHECK_GO_ON=1
E2E_TOOLS=$(readlink -f "$2")
[ -f "$E2E_TOOLS/wintool.exe" ] || fail "no wintool.exe in $2" || exit 1
e2e_scratch
work=$E2E_WORK
e2e_on_exit "touch '$work/stop'"
# WINE: the loader to use (ctest passes the tree's emulator); the program runs as on a Russian
# system (ANSI code page 1251)
wine=${WINE:-wine}
E2E_PROGRAM_ENV="LC_ALL=ru_RU.UTF-8"   # wintool in the program's locale too (see lib.sh)
fingerprint() { [ -f "$1" ] && echo "$(sha256sum <"$1" | cut -d' ' -f1) $(stat -c '%y' "$1")" || echo none; }

# Starts Player.exe in DIR (its working directory) from EXE_DIR; sets $pid.
start() {  # DIR [EXE_DIR]
  local exe_dir=${2:-$player_dir}
  (cd "$1" && LC_ALL=ru_RU.UTF-8 exec "$wine" "$exe_dir/Player.exe") >/dev/null 2>&1 &
  pid=$!
}
finish() {  # NAME EXPECTED-EXIT-CODE DIR FINGERPRINT-BEFORE
  local rc
  wait "$pid"; rc=$?
  check_eq "$1: exit code" "$rc" "$2"
  check_eq "$1: PL.DB bytes and modification time unchanged" "$(fingerprint "$3/PL.DB")" "$4"
}
first_window() { wt first "$(e2e_ms 30000)" Form1 "Application Error" "Enter password"; }
# not_visible TITLE: no such window shows now
not_visible() { ! wt visible "$1"; }

# The table opens and the window shows; closing it ends with 0.
window_case() {  # NAME DIR
  local fp; fp=$(fingerprint "$2/PL.DB")
  start "$2"
  local w; w=$(first_window)
  check_eq "$1: the first window is the main window" "$w" Form1
  if [ "$w" = Form1 ]; then wt close Form1; else wt command "Application Error" 1; fi >/dev/null
  finish "$1" 0 "$2" "$fp"
}

# Start-up fails: the last-chance box names the exception class, the module and the message;
# the window never shows; OK ends with 1.
error_case() {  # NAME DIR EXE_DIR PATTERN...
  local name=$1 dir=$2 exe_dir=$3; shift 3
  local fp; fp=$(fingerprint "$dir/PL.DB")
  start "$dir" "$exe_dir"
  local w; w=$(first_window)
  check_eq "$name: the first window is the Application Error box" "$w" "Application Error"
  local text; text=$(wt texts "Application Error")
  for p in "Player.exe" "$@"; do check_has "$name: box text" "$text" "$p"; done
  # the message's first line names class, module and raise address; the address lies in the
  # function that raised (mapped with the build's own Player.exe, which has the symbols)
  local first func
  first=$(grep -a -m1 '^Exception ' <<<"$text")
  check_match "$name: first line" "$first" '^Exception E[A-Za-z]+ in module Player\.exe at [0-9A-F]{8}\.$'
  func=$(function_at "$built_dir/Player.exe" "$(sed -nE 's/.* at ([0-9A-F]{8})\.$/\1/p' <<<"$first")")
  check "$name: raise address in${func:- no function}" \
    eval '[[ -n ${func// /} && ! $func =~ Exception::Exception|WinMain|ShowLastChance ]]'
  check "$name: main window not shown" not_visible Form1
  wt command "Application Error" 1 >/dev/null
  wt visible Form1 && wt close Form1 >/dev/null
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
(cd "$d" && LC_ALL=ru_RU.UTF-8 exec "$wine" "$E2E_TOOLS/wintool.exe" holdfile PL.DB ready "$work/stop") >/dev/null 2>&1 &
holder=$!
e2e_until 20 test -f "$d/ready" || fail "locked: the holder did not open the table"
error_case locked "$d" "$player_dir" "EDBEngineError" "held by another program"
touch "$work/stop"; wait "$holder"

# a damaged table (cut short inside its header)
d=$(case_dir damaged); head -c 100 "$fixtures/good.DB" >"$d/PL.DB"
error_case damaged "$d" "$player_dir" "EDBEngineError" "damaged"

# password: the dialog comes before the window; Cancel fails start-up, the right password opens
d=$(case_dir password-cancel); cp "$fixtures/password.DB" "$d/PL.DB"
fp=$(fingerprint "$d/PL.DB"); start "$d"; w=$(first_window)
check_eq "password-cancel: the password dialog first" "$w" "Enter password"
wt command "Enter password" 2 >/dev/null
w=$(wt first "$(e2e_ms 30000)" "Application Error" Form1)
check_eq "password-cancel: then the Application Error box" "$w" "Application Error"
text=$(wt texts "Application Error")
for p in "EDBEngineError" "Insufficient rights"; do check_has "password-cancel: box text" "$text" "$p"; done
wt command "Application Error" 1 >/dev/null
finish password-cancel 1 "$d" "$fp"

d=$(case_dir password-ok); cp "$fixtures/password.DB" "$d/PL.DB"
fp=$(fingerprint "$d/PL.DB"); start "$d"; w=$(first_window)
check_eq "password-ok: the password dialog first" "$w" "Enter password"
check "password-ok: main window not yet shown" not_visible Form1
check "password-ok: the entry is masked" wt masked "Enter password" 100
wt settext "Enter password" 100 Secret1 >/dev/null
wt command "Enter password" 1 >/dev/null
w=$(first_window)
check_eq "password-ok: then the main window" "$w" Form1
wt close Form1 >/dev/null
[ "$w" = Form1 ] || { wt command "$w" 2; wt command "Application Error" 1; } >/dev/null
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
e2e_pass

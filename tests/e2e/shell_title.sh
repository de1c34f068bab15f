#!/usr/bin/env bash
# The application title from a program name beyond ASCII: Плеер.exe under code page 1251 shows
# "Плеер" on its task-bar window and as the caption of the message loop's error box.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
dir=$E2E_WORK/run
mkdir -p "$dir"
cp "$E2E_EXE" "$dir/Плеер.exe"
cp "$(dirname "$E2E_EXE")"/*.dll "$dir/" 2>/dev/null
cp "$(dirname "$0")"/../../samples/PL.* "$dir/"
E2E_EXE=$dir/Плеер.exe E2E_RUN_DIR=$dir E2E_ENV="LC_ALL=ru_RU.UTF-8"
e2e_start
e2e_wait Form1
e2e_wait "TApplication|Плеер" 5000
check_soon "player bar has the focus" TMediaPlayer e2e_focus Form1
e2e_key space
box="#32770|Плеер"
e2e_wait "$box" 5000
check_eq "the box's text" "$(wt boxtext "$box")" "No MCI device open."
wt pressid "$box" 1 >/dev/null
wt gone "$box" "$(e2e_ms 5000)" || fail "box did not close"
e2e_close Form1
e2e_expect_exit 0
e2e_pass

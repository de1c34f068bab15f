#!/usr/bin/env bash
# A start-up failure: no window is shown, the "Application Error" box has the exact text (class,
# module, raise address inside the raising function, message, "." after "!"), exit code 1.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
e2e_start
box="#32770|Application Error"
e2e_wait "$box"

text=$(wt boxtext "$box")
check_match "box text" "$text" '^Exception EDBEngineError in module startup_error\.exe at [0-9A-F]{8}\.\\r\\nTable PL\.DB does not exist!\.\\r\\n$'
state=$(wt state "$box")
check_eq "box has no owner" "$(field owner "$state")" ""
check_eq "stop icon" "$(wt boxicon "$box")" "hand"
check_eq "OK alone" "$(box_buttons "$box")" "1"
check_eq "the window was never shown" "$(wt list | grep -c 'title=\[Never shown\]')" "0"

# the address, relative to the module, lies in the function that raised
offset=$(sed -E 's/.* at ([0-9A-F]{8})\..*/\1/' <<<"$text")
tool=x86_64-w64-mingw32
x86_64-w64-mingw32-objdump -f "$E2E_EXE" | grep -q 'pei-i386' && tool=i686-w64-mingw32
base=$($tool-objdump -p "$E2E_EXE" | awk '/^ImageBase/ {print $2}')
where=$(( 0x$base + 0x$offset - 1 ))   # the byte before the return address: inside the call
# the function that holds it: the last code symbol at or below the address
# (nm prints fixed-width lower-case hex, so the addresses compare as strings)
syms=$($tool-nm -C --defined-only "$E2E_EXE" | awk '$2 ~ /^[Tt]$/ && $3 !~ /^\./' | sort)
width=$(head -1 <<<"$syms" | awk '{print length($1)}')
func=$(awk -v w="$(printf "%0${width}x" "$where")" '$1 <= w { $1 = ""; $2 = ""; f = $0 } END { print f }' <<<"$syms")
check_match "raise address maps to the raising function" "$func" 'RaiseStartupFailure'

wt pressid "$box" 1 >/dev/null
e2e_expect_exit 1
e2e_pass

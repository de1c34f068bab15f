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
func=$(function_at "$E2E_BUILT" "$offset")
check_match "raise address maps to the raising function" "$func" 'RaiseStartupFailure'

wt pressid "$box" 1 >/dev/null
e2e_expect_exit 1
e2e_pass

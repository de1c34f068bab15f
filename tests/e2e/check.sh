# Assertions and waits for the test scripts, native ones as well as those under wine (lib.sh
# sources this file and adds the wine side). Source it from a script:
#
#   source "$(dirname "$0")/../e2e/check.sh"
#   e2e_scratch                         # E2E_WORK: a fresh folder, removed at the end unless a
#                                       # check failed (then kept for a look)
#   check_eq "exit code" "$rc" 0 "stderr: $err"   # the detail is shown only on failure
#   check_match "message" "$err" '^tool: '
#   check_has "box text" "$text" "(error \$0109)."  # a part, as it stands
#   check "the index beside it" test -f PL.PX    # a command that must succeed
#   check_soon "focus" TButton e2e_focus Form1   # waits (5 s x WT_TIME_FACTOR) for a value
#   e2e_until 20 test -e ready || fail "never ready"
#   e2e_pass
#
# A failed check prints "FAIL [name]: what differed" and ends the script with 1. With
# CHECK_GO_ON=1 it is counted instead and the script goes on (a table of cases shows every case
# that fails); e2e_pass then reports the count and exits 1. fail MSG is such a failure too.
# Time limits are multiplied by WT_TIME_FACTOR (set by wt_up; emulated 32-bit wine is slow).

set -u
E2E_NAME=${E2E_NAME:-$(basename "$0" .sh)}
E2E_FAILED=0
E2E_KEEP=0
E2E_CLEANUPS=()

fail() {
    echo "FAIL [$E2E_NAME]: $*" >&2
    E2E_FAILED=$((E2E_FAILED + 1))
    E2E_KEEP=1
    declare -F e2e_on_failure >/dev/null && e2e_on_failure
    [ "${CHECK_GO_ON:-0}" = 1 ] && return 1
    exit 1
}

check_eq() {  # check_eq WHAT ACTUAL EXPECTED [DETAIL]
    if [ "$2" != "$3" ]; then
        fail "$1: got [$2], expected [$3]${4:+ ($4)}"
        return
    fi
    # a long or many-line value is shown only when it differs
    if [[ ${#3} -le 100 && "$3" != *$'\n'* ]]; then echo "ok: $1 = $3"; else echo "ok: $1"; fi
}

check_match() {  # check_match WHAT ACTUAL EXTENDED-REGEX
    if ! [[ "$2" =~ $3 ]]; then
        fail "$1: [$2] does not match /$3/"
        return
    fi
    echo "ok: $1 ~ /$3/"
}

check_has() {  # check_has WHAT ACTUAL PART: ACTUAL holds PART, as it stands (no pattern)
    if [[ "$2" != *"$3"* ]]; then
        fail "$1: [$2] does not hold [$3]"
        return
    fi
    echo "ok: $1 holds [$3]"
}

check() {  # check WHAT CMD...: CMD succeeds
    local what=$1
    shift
    if "$@"; then echo "ok: $what"; else fail "$what"; fi
}

# e2e_ms MS: a time limit in milliseconds, stretched for slow wine.
e2e_ms() { echo $(($1 * ${WT_TIME_FACTOR:-1})); }

# e2e_until SECONDS CMD...: runs CMD every 0.1 s until it succeeds (output dropped); status 1
# after SECONDS x WT_TIME_FACTOR. CMD is always tried once more at the limit.
e2e_until() {
    local end=$(( ${EPOCHREALTIME/./} / 1000 + $(e2e_ms $(( $1 * 1000 ))) ))
    shift
    while :; do
        "$@" >/dev/null 2>&1 && return 0
        (( ${EPOCHREALTIME/./} / 1000 < end )) || return 1
        sleep 0.1
    done
}

# check_soon WHAT EXPECTED CMD...: waits (5 s x WT_TIME_FACTOR) for CMD to print EXPECTED.
check_soon() {
    local what=$1 want=$2 got
    shift 2
    local end=$(( ${EPOCHREALTIME/./} / 1000 + $(e2e_ms 5000) ))
    while :; do
        got=$("$@" 2>/dev/null)
        [ "$got" = "$want" ] && { echo "ok: $what = $want"; return 0; }
        (( ${EPOCHREALTIME/./} / 1000 < end )) || break
        sleep 0.1
    done
    fail "$what: got [$got], expected [$want]"
}

# field KEY LINE: the value of KEY=VALUE (or KEY=[VALUE]) in a line of wintool's output.
field() {
    local key=$1 line=$2
    if [[ "$line" =~ (^|[[:space:]])$key=\[([^]]*)\] ]]; then echo "${BASH_REMATCH[2]}"; return; fi
    if [[ "$line" =~ (^|[[:space:]])$key=([^[:space:]]*) ]]; then echo "${BASH_REMATCH[2]}"; return; fi
    echo ""
}

# e2e_on_exit CMD...: run CMD when the script ends, pass or fail (e.g. undo a registry change).
e2e_on_exit() { E2E_CLEANUPS+=("$*"); }

e2e_cleanup() {
    local c
    for c in "${E2E_CLEANUPS[@]}"; do eval "$c" >/dev/null 2>&1; done
    if [ -n "${E2E_WORK:-}" ] && [ -d "$E2E_WORK" ]; then
        if [ "$E2E_KEEP" = 1 ]; then echo "kept: $E2E_WORK" >&2; else rm -rf "$E2E_WORK"; fi
    fi
}

# e2e_scratch: E2E_WORK, a fresh folder of the script's own; the cleanups run at exit.
e2e_scratch() {
    E2E_WORK=$(mktemp -d "/tmp/e2e-$E2E_NAME.XXXXXX")
    trap e2e_cleanup EXIT
}

e2e_pass() {
    if [ "$E2E_FAILED" -gt 0 ]; then
        echo "FAIL [$E2E_NAME]: $E2E_FAILED check(s) failed" >&2
        exit 1
    fi
    echo "PASS [$E2E_NAME]"
}

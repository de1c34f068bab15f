# Shared helpers for end-to-end scenarios under wine. Source it from a scenario script:
#
#   source "$(dirname "$0")/lib.sh"
#   e2e_init "$@"                      # $1 program .exe, $2 folder of wintool.exe/launch.exe
#   e2e_start                          # copy the program (+ DLLs beside it, samples/PL.DB unless
#                                      # the folder has a PL.DB) to a fresh folder and start it
#                                      # there; e2e_start 3 = maximised
#   e2e_wait Form1                     # until a visible window of that title exists
#   line=$(wt state Form1); check_eq "outer size" "$(field window "$line")" "192,114,696,480"
#   e2e_key Tab                        # a real key press (xdotool) to the focused window
#   check_soon "focus" TButton e2e_focus Form1   # waits (5 s x WT_TIME_FACTOR) for a value
#   e2e_close Form1; e2e_expect_exit 0
#   e2e_pass
#
# Register it in tests/e2e/CMakeLists.txt or in a tests/e2e/<area>.cmake file:
#   add_e2e_test(NAME e2e_my_case SCRIPT my_case.sh)
# Needs the environment of winetest-env.sh (DISPLAY, WINEPREFIX); scripts/test.sh brings it up.
# PLAYER_FILES=DIR: the program is taken from DIR when it has a file of that name (the shipped
# files under test, e.g. a release's); E2E_BUILT stays the build's own file, with its symbols.
# The checks, waits and scratch folder come from check.sh (see there); a failing check here also
# saves a screenshot next to the log and shows the program's last output.

source "$(dirname "${BASH_SOURCE[0]}")/check.sh"

# A failed check under wine: a screenshot next to the log, and the program's last output.
e2e_on_failure() {
    if [ -n "${E2E_WORK:-}" ] && [ -n "${DISPLAY:-}" ] && command -v import >/dev/null; then
        import -window root "$E2E_WORK/failure.png" 2>/dev/null && echo "screenshot: $E2E_WORK/failure.png" >&2
    fi
    [ -s "${E2E_WORK:-/nonexistent}/program.out" ] && sed 's/^/program: /' "$E2E_WORK/program.out" | tr -d '\r' | tail -20 >&2
}

# Every wine process of a scenario runs in the program's locale (E2E_ENV as e2e_start got it):
# wine keeps one code page's font set per prefix, and a process of another code page starting
# meanwhile swaps it, so that the program's text came out in a font without its letters.
E2E_PROGRAM_ENV=""
e2e_wine() { env ${E2E_PROGRAM_ENV:-} wine "$@"; }

# wt VERB ARGS...: wintool.exe (see there), its output without CR and its exit status (a wait
# that timed out fails); a hung one is ended.
wt() {
    local out rc
    out=$(timeout $((30 * ${WT_TIME_FACTOR:-1})) env ${E2E_PROGRAM_ENV:-} wine "$E2E_TOOLS/wintool.exe" "$@" 2>/dev/null)
    rc=$?
    [ -z "$out" ] || printf '%s\n' "${out//$'\r'/}"
    return $rc
}

# child_line TITLE CLASS: wintool's dump line of the first child of that window class.
child_line() { wt dump "$1" | grep -m1 "class=\[$2\]"; }
# child_rect TITLE CLASS: "left,top,width,height" in the window's client area.
child_rect() { field client "$(child_line "$1" "$2")"; }

# function_at EXE OFFSET: the code symbol (demangled) holding the module offset OFFSET, in hex as
# the last-chance box prints it. The box shows a return address, so the byte before it is taken.
# Stripping moves no code: for a stripped file give its unstripped twin.
function_at() {
    local exe=$1 offset=$2 tool=x86_64-w64-mingw32 base where syms width
    x86_64-w64-mingw32-objdump -f "$exe" | grep -q 'pei-i386' && tool=i686-w64-mingw32
    base=$($tool-objdump -p "$exe" | awk '/^ImageBase/ {print $2}')
    where=$((0x$base + 0x$offset - 1))
    # the last code symbol at or below the address (nm prints fixed-width lower-case hex, so the
    # addresses compare as strings; forced, or awk reads 140064e00 as a number)
    syms=$($tool-nm -C --defined-only "$exe" | awk '$2 ~ /^[Tt]$/ && $3 !~ /^\./' | sort)
    width=$(head -1 <<<"$syms" | awk '{print length($1)}')
    awk -v w="$(printf "%0${width}x" "$where")" '$1 "" <= w "" { $1 = ""; $2 = ""; f = $0 } END { print f }' <<<"$syms"
}

e2e_init() {
    E2E_BUILT=$(readlink -f "$1")
    E2E_EXE=$E2E_BUILT
    if [ -n "${PLAYER_FILES:-}" ] && [ -f "$PLAYER_FILES/$(basename "$1")" ]; then
        E2E_EXE=$(readlink -f "$PLAYER_FILES/$(basename "$1")")
        echo "program under test: $E2E_EXE"
    fi
    E2E_TOOLS=$(readlink -f "$2")
    [ -f "$E2E_EXE" ] || fail "no program $1"
    [ -f "$E2E_TOOLS/wintool.exe" ] || fail "no wintool.exe in $2"
    [ -n "${DISPLAY:-}" ] && [ -n "${WINEPREFIX:-}" ] ||
        fail "no wine environment: source tests/e2e/winetest-env.sh and run wt_up first"
    E2E_PID=""
    e2e_scratch
    e2e_on_exit e2e_end_program
}

# The program still running when the scenario ends is ended.
e2e_end_program() {
    if [ -n "$E2E_PID" ] && kill -0 "$E2E_PID" 2>/dev/null; then
        kill -TERM "$E2E_PID" 2>/dev/null
        wait "$E2E_PID" 2>/dev/null
    fi
}

# e2e_start [SHOWCMD]: without SHOWCMD the program starts as from a plain command line; with it,
# through launch.exe with STARTF_USESHOWWINDOW (3 maximised, 7 minimised without activation).
# Extra environment for the program can be given as E2E_ENV="LC_ALL=ru_RU.UTF-8", another table
# than samples/PL.DB as E2E_TABLE=path.
# With E2E_RUN_DIR set, the program starts in that folder, which already holds it and its files
# (an unpacked release), and nothing is copied.
e2e_start() {
    local dir run=${E2E_RUN_DIR:-$E2E_WORK}
    if [ -z "${E2E_RUN_DIR:-}" ]; then
        dir=$(dirname "$E2E_EXE")
        cp "$E2E_EXE" "$E2E_WORK/"
        cp "$dir"/*.dll "$E2E_WORK/" 2>/dev/null
        local root
        root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
        # another table comes alone: the sample's companion files (its index) would not fit it;
        # a table the scenario made itself in the folder stays
        if [ -n "${E2E_TABLE:-}" ]; then
            cp "$E2E_TABLE" "$E2E_WORK/PL.DB" || fail "no table $E2E_TABLE"
        elif [ ! -f "$E2E_WORK/PL.DB" ]; then
            cp "$root"/samples/PL.* "$E2E_WORK/" 2>/dev/null
        fi
    fi
    local exe
    exe=$(basename "$E2E_EXE")
    E2E_PROGRAM_ENV=${E2E_ENV:-}
    (
        cd "$run" || exit 99
        if [ $# -gt 0 ]; then
            exec env ${E2E_ENV:-} timeout $((120 * ${WT_TIME_FACTOR:-1})) wine "$E2E_TOOLS/launch.exe" "$1" "$exe"
        else
            exec env ${E2E_ENV:-} timeout $((120 * ${WT_TIME_FACTOR:-1})) wine "$exe"
        fi
    ) >"$E2E_WORK/program.out" 2>&1 &
    E2E_PID=$!
}

e2e_wait() {  # e2e_wait TITLE [MS]
    wt wait "$1" "$(e2e_ms "${2:-15000}")" >/dev/null || fail "window '$1' did not appear"
}

# e2e_key KEYS...: real key presses through X (xdotool names: Tab, shift+Tab, Right, Return).
e2e_key() {
    local k
    for k in "$@"; do xdotool key --clearmodifiers "$k"; sleep 0.15; done
}

e2e_close() { wt close "$1" >/dev/null; }

# box_buttons TITLE: the ids of the visible buttons of a message box, e.g. "1" for OK alone.
box_buttons() { wt dump "$1" | grep 'class=\[Button\]' | grep 'visible=1' | grep -o 'id=[0-9]*' | cut -d= -f2 | paste -sd' '; }

# e2e_focus TITLE: the class of the window that has the keyboard focus in TITLE's thread.
e2e_focus() { field class "$(wt focus "$1")"; }

# list_highlighted_row TITLE: the row of TITLE's list drawn in the highlight colour, read from
# the screen (one pixel near the right end of each row, past the titles); -1 when none is.
list_highlighted_row() {
    local org lx ly lw lh x y
    org=$(field client_origin "$(wt state "$1")")
    IFS=, read -r lx ly lw lh <<<"$(child_rect "$1" TDBLookupListBox)"
    x=$(( ${org%,*} + lx + 2 + 190 )); y=$(( ${org#*,} + ly + 2 ))
    import -window root png:- 2>/dev/null | convert - -crop "1x$((lh - 4))+$x+$y" +repage txt:- |
        awk -F'[,: ]+' 'NR > 1 && $2 % 13 == 6 && $0 !~ /#FFFFFF/ { print int($2 / 13); found = 1; exit }
                        END { if (!found) print -1 }'
}

# e2e_expect_exit CODE: waits for the program to end and checks its exit code.
e2e_expect_exit() {
    [ -n "$E2E_PID" ] || fail "no program started"
    local rc
    wait "$E2E_PID"
    rc=$?
    E2E_PID=""
    check_eq "exit code" "$rc" "$1"
}

# e2e_set_dpi N: screen density for programs started afterwards; undone when the scenario ends.
e2e_set_dpi() {
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1 ||
        fail "cannot set LogPixels"
    e2e_on_exit "wine reg delete 'HKCU\\Control Panel\\Desktop' /v LogPixels /f"
}


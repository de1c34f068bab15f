#!/usr/bin/env bash
# Player.exe imports only system DLLs present on every Windows since XP (the C++ run time is
# linked in; the database engine is loaded at run time, not imported).
# Usage: player_imports.sh FILE [DLL...]   the DLLs FILE may import (default: the player's list);
# a file without an import table fails.
exe=$1
shift
objdump=$(command -v x86_64-w64-mingw32-objdump || command -v i686-w64-mingw32-objdump || command -v objdump)
dlls=$("$objdump" -p "$exe" | awk '/DLL Name:/ {print tolower($3)}' | sort -u)
[ -n "$dlls" ] || { echo "FAIL: no import table read from $exe"; exit 1; }
allowed=" kernel32.dll user32.dll gdi32.dll comdlg32.dll winmm.dll comctl32.dll advapi32.dll msvcrt.dll shell32.dll ole32.dll oleaut32.dll version.dll shlwapi.dll "
[ $# -eq 0 ] || allowed=" ${*,,} "
status=0
for d in $dlls; do
    if [[ "$allowed" == *" $d "* ]]; then echo "ok: $d"; else echo "FAIL: imports $d"; status=1; fi
done
exit $status

#!/usr/bin/env bash
# The release archive on the file level (no wine needed): named after the version, exactly the
# expected files, entries without Unix owner or mode bits; every program stripped, for the
# archive's machine, with a PE time stamp of 0, claiming Windows XP (5.1; 5.2 for 64-bit files)
# and importing nothing that Windows lacks, importing system DLLs only and just those README.txt
# names for it, carrying a version resource, and an asInvoker manifest for the console tools
# only; texts with CR LF line ends, UTF-8 with a byte order mark where they are not plain ASCII;
# the readme gives the version; THIRD-PARTY.txt holds the notice of each library linked into
# the programs (read from the symbols of the unstripped BUILT files).
# Usage: archive_check.sh ZIP VERSION "TOOL.exe ..." "BUILT_FILE ..."
set -o pipefail
source "$(dirname "$0")/../e2e/check.sh"
zip=$1 version=$2 tools=$3 built=${4:-}
here=$(cd "$(dirname "$0")" && pwd)

[ -f "$zip" ] || fail "no archive $zip"
case $(basename "$zip") in
  "Player-$version-win32.zip") machine=pei-i386 binutils=i686-w64-mingw32 windows=5.1 ;;
  "Player-$version-win64.zip") machine=pei-x86-64 binutils=x86_64-w64-mingw32 windows=5.2 ;;
  *) fail "archive name $(basename "$zip") does not carry the version $version" ;;
esac
e2e_scratch
work=$E2E_WORK
python3 -m zipfile -e "$zip" "$work" || fail "cannot unpack $zip"
CHECK_GO_ON=1   # from here every check runs; the failures are counted

expected=$(printf '%s\n' Player.exe dbengine.dll PL.DB PL.PX README.txt LICENSE.txt THIRD-PARTY.txt $tools | sort)
actual=$(cd "$work" && find . -mindepth 1 -printf '%P\n' | sort)
check_eq "the files in the archive" "$actual" "$expected"
# MS-DOS entries (made by 0) whose attributes hold no Unix mode in their upper half
attributes=$(python3 -c 'import sys, zipfile
for i in zipfile.ZipFile(sys.argv[1]).infolist():
    if i.create_system != 0 or i.external_attr >> 16: print(i.filename, i.create_system, oct(i.external_attr >> 16))' "$zip")
check_eq "entries with a Unix maker or mode" "$attributes" ""

# the import check itself sees a function newer than the claimed Windows
probe=$work/probe
printf '#include <windows.h>\nint main(void) { return (int)GetTickCount64(); }\n' >"$probe.c"
if compiler=$(command -v "$binutils-gcc-win32" || command -v "$binutils-gcc-posix") &&
   "$compiler" -Wl,--major-subsystem-version,5,--minor-subsystem-version,1 -o "$probe.exe" "$probe.c"; then
  check_has "the import check finds GetTickCount64" "$(python3 "$here/old_windows_imports.py" "$probe.exe")" \
            "imports what that Windows lacks: KERNEL32.dll!GetTickCount64"
else
  fail "cannot build the probe for the import check"
fi
rm -f "$probe.c" "$probe.exe"

for f in Player.exe dbengine.dll $tools; do
  p=$work/$f
  [ -f "$p" ] || continue
  headers=$("$binutils-objdump" -x "$p" 2>&1)
  check "$f is $machine" grep -q "file format $machine" <<<"$headers"
  debug=$("$binutils-objdump" -h "$p" | awk '$2 ~ /^\.(debug|zdebug|stab)/ {print $2}' | tr '\n' ' ')
  check_eq "$f: debug sections" "$debug" ""
  check "$f has no symbol table" grep -q 'no symbols' <<<"$headers"
  stamps=$(grep -E '^Time/Date|Time/Date stamp' <<<"$headers" | grep -v -E 'Thu Jan  1 00:00:00 1970|stamp[[:space:]]+0$')
  check_eq "$f: time stamps" "$stamps" ""
  bash "$here/../e2e/player_imports.sh" "$p" >"$work/imports.log" 2>&1
  check_eq "$f: imports of other than system DLLs" "$(grep FAIL "$work/imports.log" | tr '\n' ' ')" ""
  claims=$(awk '$1 ~ /^M(aj|in)or(OSystem|Subsystem)Version$/ {v[$1] = $2}
                END {print v["MajorOSystemVersion"] "." v["MinorOSystemVersion"],
                           v["MajorSubsystemVersion"] "." v["MinorSubsystemVersion"]}' <<<"$headers")
  check_eq "$f: the Windows it claims (OS, subsystem)" "$claims" "$windows $windows"
  # README.txt's line for the file under the system requirements (indented by six, in either
  # language) names the DLLs it imports, before a ";"
  imported=$(awk '/DLL Name:/ {print tolower($3)}' <<<"$headers" | sed 's/\.dll$//' | sort -u | paste -sd' ')
  for n in 1 2; do
    listed=$(tr -d '\r' <"$work/README.txt" | awk -v f="$f" -v n=$n '/^      [^ ]/ && $1 == f && ++seen == n {
               sub(/^[ \t]*[^ \t]+[ \t]+/, ""); sub(/;.*/, ""); gsub(/,/, " "); print; exit}' |
             tr ' ' '\n' | grep . | sort -u | paste -sd' ')
    check_eq "$f: imports named in README.txt (line $n)" "$listed" "$imported"
  done
  resources=$("$binutils-windres" -i "$p" -O rc 2>/dev/null)
  check "$f has a version resource" grep -q 'VERSIONINFO' <<<"$resources"
  if [[ " $tools " == *" $f "* ]]; then
    check_has "$f: the asInvoker manifest" "$(grep -a -o 'requestedExecutionLevel level="[a-zA-Z]*"' "$p")" \
              'requestedExecutionLevel level="asInvoker"'
  else
    check "$f carries no manifest" eval '! grep -q -E "RT_MANIFEST|^/\* Type: 24 " <<<"$resources"'
  fi
  check_eq "$f: build paths held" "$(grep -a -o -E '/(work|build|tmp|home|root)/[[:print:]]*' "$p" | head -3)" ""
done

programs=()
for f in Player.exe dbengine.dll $tools; do [ -f "$work/$f" ] && programs+=("$work/$f"); done
check "no import newer than Windows $windows" python3 "$here/old_windows_imports.py" "${programs[@]}"

for f in README.txt LICENSE.txt THIRD-PARTY.txt; do
  p=$work/$f
  [ -f "$p" ] || continue
  check "$f has CR LF line ends only" python3 -c 'import sys; d = open(sys.argv[1], "rb").read()
sys.exit(0 if b"\r\n" in d and d.count(b"\n") == d.count(b"\r\n") == d.count(b"\r") else 1)' "$p"
  bom=$(head -c 3 "$p" | od -An -tx1 | tr -d ' \n')
  if LC_ALL=C grep -q -P '[^\x00-\x7F]' "$p"; then
    check_eq "$f (not ASCII): the UTF-8 byte order mark" "$bom" efbbbf
    check "$f is valid UTF-8" iconv -f UTF-8 -t UTF-8 -o /dev/null "$p"
  else
    check "$f (plain ASCII) has no byte order mark" test "$bom" != efbbbf
  fi
done
check "README.txt is headed 'Player $version'" grep -q -x $'\xef\xbb\xbf'"Player $version"$'\r' <(head -1 "$work/README.txt")
check "LICENSE.txt is the project's licence" grep -q 'MIT' "$work/LICENSE.txt"

# The notices of what is linked in: a symbol of the library in a built file, a line of its
# notice in THIRD-PARTY.txt. The C++ and C run times are always there.
notices=$(tr -d '\r' <"$work/THIRD-PARTY.txt")
check_has "THIRD-PARTY.txt: the GCC run-time licence" "$notices" "GCC Runtime Library Exception"
check_has "THIRD-PARTY.txt: the mingw-w64 licence" "$notices" "Zope Public License"
symbols=$(for b in $built; do "$binutils-nm" "$b" 2>/dev/null; done | awk '{print $NF}' | sort -u)
[ -n "$symbols" ] || fail "no symbols read from the built files [$built]"
while IFS='|' read -r pattern notice; do
  if grep -q -E "$pattern" <<<"$symbols"; then
    check_has "THIRD-PARTY.txt: the notice for $pattern" "$notices" "$notice"
  else
    check "THIRD-PARTY.txt: no notice for $pattern, which is not linked" eval '[[ "$notices" != *"$notice"* ]]'
  fi
done <<'NOTICES'
^_{0,3}gdtoa$|Copyright (C) 1997-2001 Lucent Technologies
^_{0,3}strtod$|Copyright (C) 2004, 2005 David M. Gay
^_{0,3}mingw_pformat$|Copyright (C) Keith Marshall
^_{0,3}pthread_mutex_lock$|POSIX threads library
NOTICES
e2e_pass

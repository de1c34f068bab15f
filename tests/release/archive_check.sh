#!/usr/bin/env bash
# The release archive on the file level (no wine needed): named after the version, exactly the
# expected files; every program stripped, for the archive's machine, with a PE time stamp of 0,
# importing system DLLs only, carrying a version resource and no manifest; texts with CR LF line
# ends, UTF-8 with a byte order mark where they are not plain ASCII; the readme gives the version.
# Usage: archive_check.sh ZIP VERSION "TOOL.exe ..."
set -o pipefail
source "$(dirname "$0")/../e2e/check.sh"
zip=$1 version=$2 tools=$3
here=$(cd "$(dirname "$0")" && pwd)

[ -f "$zip" ] || fail "no archive $zip"
case $(basename "$zip") in
  "Player-$version-win32.zip") machine=pei-i386 binutils=i686-w64-mingw32 ;;
  "Player-$version-win64.zip") machine=pei-x86-64 binutils=x86_64-w64-mingw32 ;;
  *) fail "archive name $(basename "$zip") does not carry the version $version" ;;
esac
e2e_scratch
work=$E2E_WORK
python3 -m zipfile -e "$zip" "$work" || fail "cannot unpack $zip"
CHECK_GO_ON=1   # from here every check runs; the failures are counted

expected=$(printf '%s\n' Player.exe dbengine.dll PL.DB PL.PX README.txt LICENSE.txt THIRD-PARTY.txt $tools | sort)
actual=$(cd "$work" && find . -mindepth 1 -printf '%P\n' | sort)
check_eq "the files in the archive" "$actual" "$expected"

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
  resources=$("$binutils-windres" -i "$p" -O rc 2>/dev/null)
  check "$f has a version resource" grep -q 'VERSIONINFO' <<<"$resources"
  check "$f carries no manifest" eval '! grep -q -E "RT_MANIFEST|^/\* Type: 24 " <<<"$resources"'
  check_eq "$f: build paths held" "$(grep -a -o -E '/(work|build|tmp|home|root)/[[:print:]]*' "$p" | head -3)" ""
done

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
e2e_pass

#!/usr/bin/env bash
# The release archive on the file level (no wine needed): named after the version, exactly the
# expected files; every program stripped, for the archive's machine, with a PE time stamp of 0,
# importing system DLLs only, carrying a version resource and no manifest; texts with CR LF line
# ends, UTF-8 with a byte order mark where they are not plain ASCII; the readme gives the version.
# Usage: archive_check.sh ZIP VERSION "TOOL.exe ..."
set -uo pipefail
zip=$1 version=$2 tools=$3
here=$(cd "$(dirname "$0")" && pwd)
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
ok() { echo "ok: $*"; }

[ -f "$zip" ] || { echo "FAIL: no archive $zip"; exit 1; }
case $(basename "$zip") in
  "Player-$version-win32.zip") machine=pei-i386 binutils=i686-w64-mingw32 ;;
  "Player-$version-win64.zip") machine=pei-x86-64 binutils=x86_64-w64-mingw32 ;;
  *) echo "FAIL: archive name $(basename "$zip") does not carry the version $version"; exit 1 ;;
esac
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 -m zipfile -e "$zip" "$work" || { echo "FAIL: cannot unpack $zip"; exit 1; }

expected=$(printf '%s\n' Player.exe dbengine.dll PL.DB PL.PX README.txt LICENSE.txt THIRD-PARTY.txt $tools | sort)
actual=$(cd "$work" && find . -mindepth 1 -printf '%P\n' | sort)
[ "$actual" == "$expected" ] && ok "exactly the expected files" ||
  fail "files in the archive:"$'\n'"$actual"$'\n'"expected:"$'\n'"$expected"

for f in Player.exe dbengine.dll $tools; do
  p=$work/$f
  [ -f "$p" ] || continue
  headers=$("$binutils-objdump" -x "$p" 2>&1)
  grep -q "file format $machine" <<<"$headers" && ok "$f is $machine" || fail "$f is not $machine"
  debug=$("$binutils-objdump" -h "$p" | awk '$2 ~ /^\.(debug|zdebug|stab)/ {print $2}' | tr '\n' ' ')
  [ -z "$debug" ] && ok "$f has no debug sections" || fail "$f has debug sections: $debug"
  grep -q 'no symbols' <<<"$headers" && ok "$f has no symbol table" || fail "$f keeps a symbol table"
  stamps=$(grep -E '^Time/Date|Time/Date stamp' <<<"$headers" | grep -v -E 'Thu Jan  1 00:00:00 1970|stamp[[:space:]]+0$')
  [ -z "$stamps" ] && ok "$f has no time stamps" || fail "$f carries a time stamp: $stamps"
  bash "$here/../e2e/player_imports.sh" "$p" >"$work/imports.log" 2>&1 && ok "$f imports system DLLs only" ||
    fail "$f imports: $(grep FAIL "$work/imports.log" | tr '\n' ' ')"
  resources=$("$binutils-windres" -i "$p" -O rc 2>/dev/null)
  grep -q 'VERSIONINFO' <<<"$resources" && ok "$f has a version resource" || fail "$f has no version resource"
  grep -q -E 'RT_MANIFEST|^/\* Type: 24 ' <<<"$resources" && fail "$f carries a manifest" || ok "$f carries no manifest"
  grep -a -q -E '/(work|build|tmp|home|root)/' "$p" && fail "$f holds a build path: $(grep -a -o -E '/(work|build|tmp|home|root)/[[:print:]]*' "$p" | head -3)" ||
    ok "$f holds no build path"
done

for f in README.txt LICENSE.txt THIRD-PARTY.txt; do
  p=$work/$f
  [ -f "$p" ] || continue
  python3 -c 'import sys; d = open(sys.argv[1], "rb").read()
sys.exit(0 if b"\r\n" in d and d.count(b"\n") == d.count(b"\r\n") == d.count(b"\r") else 1)' "$p" &&
    ok "$f has CR LF line ends" || fail "$f has other line ends than CR LF"
  bom=$(head -c 3 "$p" | od -An -tx1 | tr -d ' \n')
  if LC_ALL=C grep -q -P '[^\x00-\x7F]' "$p"; then
    [ "$bom" == efbbbf ] && ok "$f (not ASCII) starts with a UTF-8 byte order mark" || fail "$f is not ASCII and has no byte order mark"
    iconv -f UTF-8 -t UTF-8 "$p" >/dev/null 2>&1 || fail "$f is not valid UTF-8"
  else
    [ "$bom" != efbbbf ] || fail "$f is plain ASCII but starts with a byte order mark"
  fi
done
head -1 "$work/README.txt" 2>/dev/null | grep -q -x $'\xef\xbb\xbf'"Player $version"$'\r' &&
  ok "README.txt is headed 'Player $version'" || fail "README.txt is not headed 'Player $version'"
grep -q 'MIT' "$work/LICENSE.txt" 2>/dev/null && ok "LICENSE.txt is the project's licence" || fail "LICENSE.txt is not the licence"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "PASS [archive_check]"

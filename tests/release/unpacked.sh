#!/usr/bin/env bash
# The release as a user gets it, under whichever wine the harness gives: the archive unpacked into
# an empty folder (or a folder already unpacked), the program started there on the sample table
# and closed with exit code 0; tabledump.exe prints the sample's records; every program's version
# resource, read back through GetFileVersionInfo, and tabledump --version give the build's version;
# the program's icon holds 16, 32, 48 and 256 pixel images that decode.
# Usage: unpacked.sh ZIP|FOLDER VERSION WINTOOL_DIR "TOOL.exe ..."
source "$(dirname "$0")/../e2e/lib.sh"
target=$1 version=$2 tooldir=$3 tools=$4
if [ -d "$target" ]; then
    folder=$(readlink -f "$target")
else
    folder=$(mktemp -d /tmp/release-unpacked.XXXXXX)
    python3 -m zipfile -e "$target" "$folder" || { rm -rf "$folder"; fail "cannot unpack $target"; }
fi
e2e_init "$folder/Player.exe" "$tooldir"
[ -d "$target" ] || e2e_on_exit "rm -rf '$folder'"

# in the folder, as a double click in Explorer starts it
E2E_RUN_DIR=$folder E2E_ENV="LC_ALL=ru_RU.UTF-8" e2e_start
e2e_wait Form1
check_match "list on the sample table" "$(child_line Form1 TDBLookupListBox)" "class=\[TDBLookupListBox\]"
e2e_close Form1
e2e_expect_exit 0

# run in the folder, output from code page 1251 to UTF-8 with LF line ends
in_folder() { (cd "$folder" && env LC_ALL=ru_RU.UTF-8 wine "$@" 2>/dev/null) >"$E2E_WORK/out.raw"; local rc=$?
              iconv -f cp1251 -t utf-8 "$E2E_WORK/out.raw" | tr -d '\r'; return $rc; }

# tabledump: the records block (the third, under its line of field names) holds as many lines as
# the table says it has records
dump=$(in_folder tabledump.exe PL.DB)
check_eq "tabledump exit code" "$?" "0"
count=$(awk -F'\t' '$1 == "Records" {print $2; exit}' <<<"$dump")
records=$(awk 'BEGIN { block = 0 } /^$/ { block++; next } block == 2' <<<"$dump" | tail -n +2)
check_match "record count reported" "$count" "^[1-9][0-9]*$"
check_eq "record lines printed" "$(wc -l <<<"$records")" "$count"
check_match "records with Cyrillic titles" "$(LC_ALL=C.UTF-8 grep -c -P '[\x{0400}-\x{04FF}]' <<<"$records")" "^[1-9]"

for f in Player.exe dbengine.dll $tools; do
    line=$(cd "$folder" && wt version ".\\$f")
    check_eq "$f fixed version" "$(field file "$line") $(field product "$line")" "$version.0 $version.0"
    check_eq "$f version strings" "$(field FileVersion "$line") $(field ProductVersion "$line")" "$version $version"
    check_eq "$f original file name" "$(field OriginalFilename "$line")" "$f"
    check_match "$f description" "$(field FileDescription "$line")" "."
done
check_eq "icon sizes" "$(cd "$folder" && wt icons '.\Player.exe' MAINICON 16 32 48 256)" "16:16 32:32 48:48 256:256"

# --version, once the tool offers it
if in_folder tabledump.exe --help | grep -q -- '--version'; then
    check_match "tabledump --version" "$(in_folder tabledump.exe --version)" "(^|[^0-9.])${version//./\\.}([^0-9.]|$)"
else
    echo "skip: tabledump.exe offers no --version yet"
fi
e2e_pass

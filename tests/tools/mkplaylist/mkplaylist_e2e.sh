#!/usr/bin/env bash
# The native mkplaylist end to end: a folder of audio files with tags written by ffmpeg
# (Cyrillic included), an M3U list, a CSV of titles, read back with tabledump; and the safety
# rules: no overwrite without --force, a held table, a failed write, titles the table cannot
# take - each leaving the old table as it was.
# Usage: mkplaylist_e2e.sh MKPLAYLIST TABLEDUMP
source "$(dirname "$0")/../../e2e/check.sh"
maker=$(readlink -f "$1")
dump=$(readlink -f "$2")
samples=$(readlink -f "$(dirname "$0")/../../../samples")
command -v ffmpeg >/dev/null || fail "ffmpeg is needed (scripts/setup.sh installs it)"
command -v flock >/dev/null || fail "flock is needed"
e2e_scratch
cd "$E2E_WORK" || exit 1

# run ARGS...: the maker in the current folder; $rc, $out, $err
run() {
    "$maker" "$@" >"$E2E_WORK/out" 2>"$E2E_WORK/err" </dev/null
    rc=$?
    out=$(cat "$E2E_WORK/out")
    err=$(cat "$E2E_WORK/err")
}
# rows TABLE: the records as tabledump shows them (UTF-8), without the structure
rows() { "$dump" "$1" | sed -n '/^Nom\t/,$p' | tail -n +2; }
sum() { md5sum "$@" 2>/dev/null | cut -d' ' -f1 | tr '\n' ' '; }
leftovers() { find . -name '*.tmp' | sort | tr '\n' ' '; }

# tone FILE [ffmpeg options...]: a short tone with the given tags
tone() {
    local file=$1
    shift
    mkdir -p "$(dirname "$file")"
    ffmpeg -loglevel error -y -f lavfi -i sine=frequency=440:duration=0.2 "$@" "$file" || fail "ffmpeg: $file"
}

mkdir music
tone "music/01 Кино - Группа крови.mp3" -id3v2_version 3 -metadata title="Группа крови" -metadata artist="Кино"
tone "music/02.mp3" -write_id3v1 1 -metadata title="Звезда по имени Солнце" -metadata artist="Кино"
tone "music/03 Калинка.acc" -c:a aac -f adts
tone "music/10 без тегов.wma" -c:a wmav2
tone "music/sub/04 wave.wav" -metadata title="Перемен" -metadata artist="Кино"
tone "music/sub/05.ogg" -c:a libvorbis -metadata title="Кукушка"
printf 'x' >music/notes.txt

# A folder, titles from the tags, else the file names, in natural order; paths below the table
cd music || exit 1
run .
check_eq "folder: exit code" "$rc" 0
check_eq "folder: summary" "$out" "PL.DB: 6 records, code page 1251"
check_eq "folder: rows" "$(rows PL.DB)" "1	Кино — Группа крови	01 Кино - Группа крови.mp3
2	Кино — Звезда по имени Солнце	02.mp3
3	03 Калинка	03 Калинка.acc
4	10 без тегов	10 без тегов.wma
5	Кино — Перемен	sub/04 wave.wav
6	Кукушка	sub/05.ogg"
check_eq "folder: the index beside it" "$(ls PL.*)" "PL.DB
PL.PX"
check_eq "folder: read back as JSON" "$("$dump" --json PL.DB | sed -n '1p;6p')" \
  '{"Nom":1,"Track":"Кино — Группа крови","Path":"01 Кино - Группа крови.mp3"}
{"Nom":6,"Track":"Кукушка","Path":"sub/05.ogg"}'
cd .. || exit 1

# Code page 866 has no em dash: the separator is a hyphen there
run --codepage 866 -o cp866.db music
check_eq "866: exit code" "$rc" 0
check_match "866: the header's code page" "$("$dump" cp866.db)" $'Code page\t866'
check_eq "866: first title" "$(rows cp866.db | head -1 | cut -f2)" "Кино - Группа крови"
check_eq "866: lower-case index name" "$(ls cp866.*)" "cp866.db
cp866.px"

# 8-bit tags, Latin-1 or 1251, are read in the page their words make sense in, as ID3v1 and as
# ID3v2 text of encoding 0 alike
# v1 FILE TITLE ARTIST: an ID3v1 tag at the end of FILE, the text as bytes
v1() { LC_ALL=C printf 'TAG%-30s%-30s%64s\377' "$2" "$3" '' >>"$1"; }
# v2 FILE TITLE: FILE with an ID3v2.3 tag before its audio, TIT2 in encoding 0
v2() {
  local n
  n=$(LC_ALL=C; echo $((${#2} + 1)))
  { printf 'ID3\3\0\0\0\0\0'"$(printf '\\%03o' $((n + 10)))"'TIT2\0\0\0'"$(printf '\\%03o' "$n")"'\0\0\0'
    LC_ALL=C printf '%s' "$2"; cat "$1"; } >"$1.tagged" && mv "$1.tagged" "$1"
}
latin=$'Caf\xe9 Ol\xe9' kino=$'\xca\xe8\xed\xee' kukushka=$'\xca\xf3\xea\xf3\xf8\xea\xe0'
for f in 1 2 3 4; do tone "eight/$f.mp3" -id3v2_version 0; done
v1 eight/1.mp3 "$latin" ""
v1 eight/2.mp3 "$kukushka" "$kino"
v2 eight/3.mp3 "$latin"
v2 eight/4.mp3 "$kino "$'\x97'" $kukushka"
run -o eight.db eight
check_eq "8-bit tags: exit code" "$rc" 0
check_eq "8-bit tags: rows" "$(rows eight.db | cut -f2)" "Cafe Ole
Кино — Кукушка
Cafe Ole
Кино — Кукушка"
check_has "8-bit tags: Latin-1 read, written with near forms" "$err" "\"Café Olé\" → \"Cafe Ole\""
run --codepage 1252 -o eight1252.db eight
check_eq "8-bit tags under 1252: Latin-1 kept" "$(rows eight1252.db | cut -f2 | sed -n '1p;3p')" "Café Olé
Café Olé"
check_has "8-bit tags under 1252: 1251 read" "$err" "\"Кино — Кукушка\" → \"???? — ???????\""

# KOI8-R (20866), a page iconv knows as KOI8-R, not CP20866
run --codepage 20866 -o koi8.db music
check_eq "20866: exit code" "$rc" 0 "$err"
check_match "20866: the header's code page" "$("$dump" koi8.db)" $'Code page\t20866'
check_eq "20866: first title" "$(rows koi8.db | head -1 | cut -f2)" "Кино - Группа крови"

# An M3U list with a byte-order mark: #EXTINF titles, tags, URLs, files that are not there
mkdir lists
printf '\xEF\xBB\xBF#EXTM3U\r\n../music/02.mp3\r\n#EXTINF:200,Свой заголовок\r\n../music/sub/05.ogg\r\nhttp://radio.example/live/поток.mp3\r\n..\\music\\нет.mp3\r\n' >lists/my.m3u
run lists/my.m3u
check_eq "list: exit code" "$rc" 0
check_eq "list: rows" "$(rows PL.DB)" "1	Кино — Звезда по имени Солнце	music/02.mp3
2	Свой заголовок	music/sub/05.ogg
3	поток	http://radio.example/live/поток.mp3
4	нет	music/нет.mp3"

# A list in the ANSI code page (no mark, not UTF-8): read in the table's code page here
printf '#EXTINF:1,\xCF\xE5\xF1\xED\xFF\n../music/02.mp3\n' >lists/ansi.m3u
run --force lists/ansi.m3u
check_eq "ANSI list" "$(rows PL.DB)" "1	Песня	music/02.mp3"

# A CSV of titles with keys, in a semicolon dialect: records in key order
printf 'Nom;Track\r\n10;Десять\r\n5;"Пять; с точкой с запятой"\r\n' >titles.csv
run --force titles.csv
check_eq "CSV: rows" "$(rows PL.DB)" "5	Пять; с точкой с запятой	
10	Десять	"

# Safety: an existing table is kept without --force
before=$(sum PL.DB PL.PX)
run music
check_eq "exists: exit code" "$rc" 5
check_eq "exists: message" "$err" "mkplaylist: PL.DB exists; --force replaces it"
check_eq "exists: unchanged" "$(sum PL.DB PL.PX)" "$before"

# A table another program holds (the engine's shared lock while it reads) is left alone
# (held on a descriptor of this shell: no process to start and stop)
exec 8<PL.DB
flock -s 8 || fail "the shared lock could not be taken"
run --force music
exec 8<&-
check_eq "held: exit code" "$rc" 6
check_match "held: message" "$err" "PL.DB is open in another program"
check_eq "held: unchanged" "$(sum PL.DB PL.PX)" "$before"
check_eq "held: no temporary files" "$(leftovers)" ""

# A write that fails half way (file size limit, as a full disk would) leaves the old table
for n in $(seq 3000); do echo "Title $n"; done >big.tsv
(trap '' XFSZ; ulimit -f 64; "$maker" --force big.tsv >"$E2E_WORK/out" 2>"$E2E_WORK/err")
rc=$?
check_eq "failed write: exit code" "$rc" 1
check_match "failed write: message" "$(cat "$E2E_WORK/err")" "^mkplaylist: cannot write"
check_eq "failed write: unchanged" "$(sum PL.DB PL.PX)" "$before"
check_eq "failed write: no temporary files" "$(leftovers)" ""

# Titles the code page cannot hold are written with near forms and told; --strict makes them
# errors, all named in one run; --cut shortens long titles
printf 'Caf\xC3\xA9 \xE2\x98\x83\nКино\n\xE6\x97\xA5\xE6\x9C\xAC\n' >bad.tsv
run --force --strict bad.tsv
check_eq "unwritable title: exit code" "$rc" 4
check_eq "unwritable title: message" "$err" "mkplaylist: 2 titles cannot be written:
  the title \"Café ☃\" (bad.tsv, line 1) cannot be written in code page 1251: it has no \"é\"
  the title \"日本\" (bad.tsv, line 3) cannot be written in code page 1251: it has no \"日\""
check_eq "unwritable title: unchanged" "$(sum PL.DB PL.PX)" "$before"
run --force -o near.db bad.tsv
check_eq "near forms: exit code" "$rc" 0
check_eq "near forms: rows" "$(rows near.db | cut -f2)" "Cafe ?
Кино
??"
check_eq "near forms: warning" "$err" "mkplaylist: warning: titles code page 1251 cannot hold, written with the nearest characters it has (2):
  \"Café ☃\" → \"Cafe ?\"
  \"日本\" → \"??\""
printf '%s\n' "$(printf 'x%.0s' $(seq 120))" >long.tsv
run --force long.tsv
check_eq "long title: exit code" "$rc" 4
check_match "long title: message" "$err" "takes 120 bytes in code page 1251, the Track field holds 100; --cut"
run --force --cut long.tsv
check_eq "long title cut: exit code" "$rc" 0
check_eq "long title cut: 100 bytes" "$(rows PL.DB | cut -f2 | tr -d '\n' | wc -c)" 100

# An empty folder is refused and the old table stays; asked for, it makes an empty table, and
# the old index goes with the old table
mkdir empty
before=$(sum PL.DB PL.PX)
run --force empty
check_eq "empty refused: exit code" "$rc" 4
check_eq "empty refused: message" "$err" \
    "mkplaylist: no records: empty gives none; nothing was written (--allow-empty writes an empty table)"
check_eq "empty refused: old table kept" "$(sum PL.DB PL.PX)" "$before"
check_eq "empty refused: nothing left over" "$(leftovers)" ""
run --force --allow-empty empty
check_eq "empty: exit code" "$rc" 0
check_eq "empty: no records, no index" "$(ls PL.* | grep -v '\.bak\.'):$(rows PL.DB)" "PL.DB:"

# A dry run prints the records and touches nothing: no table, no lock, no temporary file
mkdir dry
printf 'Nom,Track,Path\n3,Три,c.mp3\n1,Один,a.mp3\n' >dry/titles.csv
run --dry-run -o dry/PL.DB dry/titles.csv
check_eq "dry run: exit code" "$rc" 0
check_eq "dry run: records in key order" "$out" "1	Один	a.mp3
3	Три	c.mp3"
check_eq "dry run: told" "$err" "mkplaylist: dry/PL.DB: 2 records, code page 1251; a dry run: nothing was written"
check_eq "dry run: nothing in the folder" "$(ls dry)" "titles.csv"

# A second maker while the first holds the table's writers' lock (taken here from the shell, the
# same exclusive flock): on an empty folder it makes no table of its own, with --force it
# replaces nothing
mkdir race
exec 9>race/PL.DB.lock
flock -x 9 || fail "the writers' lock could not be taken"
run -o race/PL.DB music
check_eq "two makers: exit code" "$rc" 6
check_eq "two makers: message" "$err" "mkplaylist: race/PL.DB is being made by another mkplaylist; run again when it has ended"
check_eq "two makers: no table" "$(ls race)" "PL.DB.lock"
exec 9>&-
run -o race/PL.DB music
check_eq "after the other maker: exit code" "$rc" 0
check_eq "after the other maker: the lock is gone with it" "$(ls race)" "PL.DB
PL.PX"

# A stopped run's temporary files are cleared, even one named as this run would name its own
# with an older version (the same process id in every container)
printf stale >race/PL.DB.1.tmp
printf stale >race/PL.PX.1-00000000cafe.tmp
printf mine >race/PL.DB.notes.tmp
run --force -o race/PL.DB music
check_eq "stale temporaries: exit code" "$rc" 0
check_has "stale temporaries: told" "$err" "temporary files a stopped run had left, removed (2)"
check_eq "stale temporaries: only ours removed" "$(ls race)" "PL.DB
PL.DB.notes.tmp
PL.PX
PL.bak.DB
PL.bak.PX"

# What used to be dropped in silence or end the run: a FIFO, a name that is not UTF-8, control
# characters, entries naming no file, another machine through a file URL
mkdir odd
mkfifo odd/pipe.mp3
cp music/02.mp3 "odd/bad $(printf '\xFF') name.mp3"
cp music/02.mp3 "odd/esc$(printf '\033')[31m.mp3"
printf 'pipe.mp3\nfile://\nhttp://\nfile://server/share/z.mp3\n' >odd/list.m3u
timeout 60 "$maker" --force odd/list.m3u >"$E2E_WORK/out" 2>"$E2E_WORK/err" </dev/null
rc=$?
err=$(cat "$E2E_WORK/err")
check_eq "FIFO entry: exit code, without waiting" "$rc" 0
check_match "FIFO entry: told" "$err" "no regular file .*pipe.mp3"
check_has "entries naming no file: told" "$err" "list entries that name no file, left out (2)"
check_eq "list: rows" "$(rows PL.DB)" "1	pipe	odd/pipe.mp3
2	z	//server/share/z.mp3"
rm odd/pipe.mp3
run --force odd
check_eq "odd names: exit code" "$rc" 0
check_has "odd names: the name that is not UTF-8 told" "$err" 'names that are not valid text, left out: odd/bad \xFF name.mp3'
check_has "odd names: control characters told" "$err" 'control characters taken out of the stored paths: odd/esc\x1B[31m.mp3'
check_eq "odd names: rows" "$(rows PL.DB)" "1	Кино — Звезда по имени Солнце	odd/esc[31m.mp3"

# Titles and keys that used to come out empty or wrong
printf '\xE4\xB8\xAD\n' >wide.tsv
run --force --codepage 936 --title-size 1 --cut wide.tsv
check_eq "no character fits: exit code" "$rc" 4
check_has "no character fits: message" "$err" "cannot be cut to fit the Track field (1 byte)"
printf '1,One\n1.5,Half\n' >keys.csv
run --force keys.csv
check_eq "a key that is no whole number: exit code" "$rc" 4
check_has "a key that is no whole number: message" "$err" "line 2: the key '1.5' is not a whole number"

# The unpacked release's folder, where the sample table is: a replace keeps the sample as
# PL.bak.DB with PL.bak.PX, and renaming that pair back restores it
mkdir unpacked
cp "$samples/PL.DB" "$samples/PL.PX" unpacked/
cd unpacked || exit 1
sample=$(sum PL.DB PL.PX)
run ../music
check_eq "sample: kept without --force" "$rc" 5
run --force ../music
check_eq "sample replaced: exit code" "$rc" 0 "$err"
check_eq "sample replaced: what the user is told" "$out" "PL.DB: 6 records, code page 1251
the table it replaced is kept as PL.bak.DB with PL.bak.PX; to go back to it, rename them to PL.DB and PL.PX"
check_eq "sample replaced: the backup is the sample" "$(sum PL.bak.DB PL.bak.PX)" "$sample"
mv PL.bak.DB PL.DB && mv PL.bak.PX PL.PX
check_eq "sample restored" "$(sum PL.DB PL.PX)" "$sample"
check_match "sample restored: the engine reads it" "$(rows PL.DB | head -1)" "^1	"
cd .. || exit 1

# Junk under audio names: told under its kind and left out, the real file kept
mkdir -p junk/.thumbs
cp music/02.mp3 junk/good.mp3
printf '\0\5\26\7\0\2\0\0Mac OS X        ' >junk/._good.mp3
cp music/02.mp3 junk/.hidden.mp3
cp music/02.mp3 junk/.thumbs/x.mp3
: >junk/empty.wav
printf 'junk bytes %.0s' $(seq 300) >junk/noise.mp3
printf 'PK\3\4 an archive, renamed' >junk/renamed.wma
run -o junk.db junk
check_eq "junk: exit code" "$rc" 0 "$err"
check_eq "junk: one record" "$out" "junk.db: 1 record, code page 1251"
check_eq "junk: rows" "$(rows junk.db)" "1	Кино — Звезда по имени Солнце	junk/good.mp3"
check_has "junk: AppleDouble told" "$err" '"._" names), left out: junk/._good.mp3'
check_has "junk: hidden told" "$err" "hidden files, left out (2):
  junk/.hidden.mp3
  junk/.thumbs/x.mp3"
check_has "junk: empty told" "$err" "empty files, left out: junk/empty.wav"
check_has "junk: not its format told" "$err" "files that are not the audio format their extension names, left out (2):
  junk/noise.mp3
  junk/renamed.wma"

# Each list format: the path rules of M3U, titles from the list, else from the tags
printf '[playlist]\r\nFile1=../music/02.mp3\r\nFile2=../music/sub/05.ogg\r\nTitle2=Свой заголовок\r\nFile3=..\\music\\нет.mp3\r\nNumberOfEntries=3\r\nVersion=2\r\n' >lists/my.pls
run --force lists/my.pls
check_eq "PLS: exit code" "$rc" 0 "$err"
check_eq "PLS: rows" "$(rows PL.DB)" "1	Кино — Звезда по имени Солнце	music/02.mp3
2	Свой заголовок	music/sub/05.ogg
3	нет	music/нет.mp3"
check_has "PLS: a missing file told, kept" "$err" "list entries whose files are not there, kept (--skip-missing leaves them out): lists/my.pls, line 5: ..\\music\\нет.mp3"
run --force --skip-missing lists/my.pls
check_eq "PLS --skip-missing: rows" "$(rows PL.DB | cut -f3)" "music/02.mp3
music/sub/05.ogg"
check_has "PLS --skip-missing: told" "$err" "list entries whose files are not there, left out: lists/my.pls, line 5"
cat >lists/my.wpl <<'WPL'
<?wpl version="1.0"?>
<smil><head><meta name="Generator" content="x"/><title>Моё</title></head><body><seq>
<media src="..\music\sub\04 wave.wav"/>
<media src="..\music\01 Кино - Группа крови.mp3" trackTitle="Своё &amp; название" trackArtist="Кто-то"/>
<media src="//server/share/a.mp3"/>
</seq></body></smil>
WPL
run --force lists/my.wpl
check_eq "WPL: exit code" "$rc" 0 "$err"
check_eq "WPL: rows" "$(rows PL.DB)" "1	Кино — Перемен	music/sub/04 wave.wav
2	Кто-то — Своё & название	music/01 Кино - Группа крови.mp3
3	a	//server/share/a.mp3"
printf '%s\n' '<?xml version="1.0" encoding="UTF-16"?>' \
  '<playlist version="1" xmlns="http://xspf.org/ns/0/"><trackList>' \
  '<track><location>../music/sub/05.ogg</location></track>' \
  "<track><location>file://$PWD/music/0%32.mp3</location><title>Звезда</title><creator>Кино</creator></track>" \
  '<track><location>http://radio.example/a%20b.mp3</location></track>' \
  '</trackList></playlist>' | iconv -f UTF-8 -t UTF-16 >lists/my.xspf
run --force lists/my.xspf
check_eq "XSPF in UTF-16: exit code" "$rc" 0 "$err"
check_eq "XSPF in UTF-16: rows" "$(rows PL.DB)" "1	Кукушка	music/sub/05.ogg
2	Кино — Звезда	music/02.mp3
3	a b	http://radio.example/a%20b.mp3"
printf '<!DOCTYPE playlist [<!ENTITY a "aaaaaaaa">]><playlist><trackList><track><location>&a;</location></track></trackList></playlist>' >lists/entity.xspf
run --force lists/entity.xspf
check_eq "XSPF with an entity of its own: exit code" "$rc" 4
check_has "XSPF with an entity of its own: message" "$err" "the entity &a; (only the predefined ones are read)"

# CSV files as taggers and spreadsheets write them
printf 'Title;Artist;Album;Path\r\nГруппа крови;Кино;Группа крови;music/01.mp3\r\nHello, world;;;music/02.mp3\r\n' >tagger.csv
run --force tagger.csv
check_eq "tagger's CSV: rows" "$(rows PL.DB)" "1	Кино — Группа крови	music/01.mp3
2	Hello, world	music/02.mp3"
printf '1;"Привет, мир";a.mp3\n2;Пока;b.mp3\n' >semicolon.csv
run --force semicolon.csv
check_eq "semicolon CSV with commas in quotes: rows" "$(rows PL.DB)" "1	Привет, мир	a.mp3
2	Пока	b.mp3"
before=$(sum PL.DB PL.PX)
printf 'Album;Year\nX;1999\n' >noheader.csv
run --force noheader.csv
check_eq "a header naming no titles: exit code" "$rc" 4
check_has "a header naming no titles: message" "$err" 'line 1: the header "Album;Year" names no column of titles, artists or files'
check_eq "a header naming no titles: the table unchanged" "$(sum PL.DB PL.PX)" "$before"

# Usage, missing sources, help and version
run notes.pdf
check_eq "missing file: exit code" "$rc" 3
run --force nowhere/
check_eq "missing folder: exit code" "$rc" 3
touch notes.pdf
run --force notes.pdf
check_eq "unknown kind: exit code" "$rc" 2
run --force -o sub/none/PL.DB music
check_eq "no folder for the table: exit code" "$rc" 1
run --help
check_eq "help: exit code" "$rc" 0
for code in 0 1 2 3 4 5 6; do check_match "help: exit code $code" "$out" "
  $code  "; done
run --version
check_match "version" "$out" "^mkplaylist [0-9]+\.[0-9]+\.[0-9]+$"
e2e_pass

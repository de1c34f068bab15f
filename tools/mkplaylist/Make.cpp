/*
 * Makes the table and its index from a source and puts them in place of the old ones only after
 * both are written in full. MakePlaylist checks the options and the source, locks the table and
 * scans the source; Pass then draws the entries, fits them into records and hands each to a `put`
 * callback that appends it to NewFiles or, in a dry run, prints it. Records that need sorting go
 * through RecordRuns on the way. If keys turn out to be out of order, MakePlaylist discards the
 * new files and repeats the pass sorted. Temporaries tracks what must be removed however the run
 * ends.
 */
#include "Make.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>

#include "Backup.h"
#include "Platform.h"
#include "Playlist.h"
#include "Runs.h"
#include "Text.h"

namespace mkplaylist {

namespace fs = std::filesystem;

// The link itself is looked at, not its target, so a symbolic link that points nowhere still
// counts as existing.
bool SystemFileOps::Exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(fs::path(std::u8string(path.begin(), path.end())), ec));
}
bool SystemFileOps::Remove(const std::string& path, std::string& error) { return RemoveFile(path, error); }
bool SystemFileOps::Rename(const std::string& from, const std::string& to, std::string& error, bool replace,
                           bool* exists) {
    return MoveIntoPlace(from, to, error, replace, exists);
}

namespace {

// Going through char8_t makes the path read the bytes as UTF-8; from a plain std::string, Windows
// would take them in its own narrow encoding.
fs::path PathOf(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }
std::string Utf8Of(const fs::path& p) {
    const std::u8string s = p.u8string();
    return std::string(s.begin(), s.end());
}

void Say(const std::string& line) { WriteOut(stderr, "mkplaylist: " + line + "\n"); }

// Prints the message and gives back the exit code, so that a failing step can end the run with one
// return.
int Fail(const Outcome& o) {
    Say(o.message);
    return o.code;
}

// The warnings' block: its items indented below each kind.
void Tell(const Warnings& w) {
    const std::string text = w.Text();
    // Goes line by line; the newline after the last line is what brings `at` to the text's size
    // and ends the loop.
    for (size_t at = 0, end; at < text.size(); at = end + 1) {
        end = text.find('\n', at);
        const std::string line = text.substr(at, end - at);
        WriteOut(stderr, (line.compare(0, 2, "  ") == 0 ? line : "mkplaylist: " + line) + "\n");
    }
}

// The temporary files of one run: removed unless they were put in place, on an interrupt too.
struct Temporaries {
    // The destructor removes `paths` alone. Those in `alsoOnInterrupt` (the lock file, the sort's
    // scratch file) are handed over for an interrupt only, and a change made to that list directly
    // takes effect at the next Update.
    std::vector<std::string> paths, alsoOnInterrupt;
    void Add(const std::string& p) {
        paths.push_back(p);
        Update();
    }
    // Replaces the list of files still to be removed: the names given here are the ones that
    // remain subject to cleanup, not ones that are spared. Keep({}) forgets them all.
    void Keep(const std::vector<std::string>& p) {
        paths = p;
        Update();
    }
    void Update() {
        std::vector<std::string> all = paths;
        all.insert(all.end(), alsoOnInterrupt.begin(), alsoOnInterrupt.end());
        RemoveOnInterrupt(all);
    }
    // Removal is best effort, as nothing can be reported from here. The interrupt list is emptied
    // last, so the files stay covered while they are being removed.
    ~Temporaries() {
        std::string ignored;
        for (const std::string& p : paths) RemoveFile(p, ignored);
        RemoveOnInterrupt({});
    }
};

// A new file beside `file` under a name no other run uses.
std::FILE* CreateTemporary(const std::string& file, std::string& name, std::string& error) {
    // Seeded once per process. The clock and the process id are mixed in so that two runs differ
    // even where random_device gives the same numbers; its first draw fills the high 32 bits and
    // the second the low ones.
    static std::mt19937_64 random([] {
        std::random_device device;
        const auto now = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        return (static_cast<uint64_t>(device()) << 32 ^ device()) ^ now ^ ProcessId();
    }());
    // Only a name already taken is worth another try; any other failure would repeat, so it ends
    // the loop with `error` set. `name` keeps the last name tried, which callers quote in their
    // messages.
    for (int attempt = 0; attempt < 16; ++attempt) {
        name = TemporaryName(file, ProcessId(), random());
        bool exists = false;
        if (std::FILE* f = CreateNewFile(name, error, &exists)) return f;
        if (!exists) break;
    }
    return nullptr;
}

// A line on a terminal that tells how far a large source has come.
class Progress {
public:
    Progress(bool on, uint64_t total, uint64_t every) : m_on(on), m_total(total), m_every(every) {}
    ~Progress() { Done(); }
    // Writes only at multiples of `m_every`. With 2000 in total and steps of 64, entry 1024 shows
    // 51%. The cap of 99 covers a count that reaches or passes the scanned total.
    void Tick(uint64_t n) {
        if (!m_on || n % m_every != 0) return;
        const uint64_t percent = m_total ? std::min<uint64_t>(99, n * 100 / m_total) : 0;
        WriteOut(stderr, "\rmkplaylist: " + std::to_string(n) + " of " + std::to_string(m_total) + " (" +
                             std::to_string(percent) + "%)");
        m_shown = true;
    }
    void Done() {
        // Overwrites the line with spaces and returns the cursor to its start, so later messages
        // begin clean. It does nothing when no line is shown, so calling it again from the
        // destructor is harmless.
        if (m_shown) WriteOut(stderr, "\r" + std::string(60, ' ') + "\r");
        m_shown = false;
    }

private:
    bool m_on;
    uint64_t m_total, m_every;
    bool m_shown = false;
};

using Put = std::function<Outcome(const PlaylistRecord&)>;

// One pass over the source: its records fitted and handed to `put` in the table's order. Keys
// the source gives in order, and numbered entries, go straight on; with `sorted` (or --sort)
// they go through runs first. Keys out of order without `sorted` end the pass with
// `outOfOrder` set: the caller starts again sorted.
Outcome Pass(const Options& o, SourceKind kind, const SourceScan& scan, const Settings& s, bool sorted,
             const std::string& scratch, const Put& put, Warnings& w, uint64_t& records, bool& outOfOrder) {
    records = 0;
    outOfOrder = false;
    Fitter fitter(s);
    Outcome stop;
    std::optional<int64_t> last;
    std::string lastOrigin;
    uint64_t seen = 0;
    const uint64_t most = MostRecords(s.table->number(), s.titleSize);
    std::unique_ptr<RecordRuns> runs;  // made when the first record needs it
    bool keyed = false;
    // Sources other than CSV and TSV take longer per entry, so their progress appears from 1000
    // entries and moves every 64, against 100000 and 65536 for the tables of titles.
    const bool slow = kind != SourceKind::kCsv && kind != SourceKind::kTsv;  // files are opened
    Progress progress(!o.quiet && IsTerminal(stderr) && scan.records >= (slow ? 1000u : 100000u), scan.records,
                      slow ? 64 : 65536);
    auto twice = [&](int64_t key, const std::string& first, const std::string& second) {
        return Outcome{kExitContent,
                       "the key " + std::to_string(key) + " is given twice (" + first + "; " + second + ")"};
    };
    // Called for each gathered entry. Returning false ends the gathering, with the reason left in
    // `stop` or in `outOfOrder`; true goes on, also for an entry that gives no record.
    auto take = [&](Entry&& e) {
        progress.Tick(++seen);
        // Counts entries before they are fitted, so those that Fit leaves out count as well.
        if (seen > most) {
            stop = {kExitContent, o.source + " gives more than " + std::to_string(most) +
                                      " records, more than one table holds"};
            return false;
        }
        if (e.key && o.sort != Options::Sort::kSource) {
            stop = {kExitContent, "--sort cannot reorder " + o.source + ": it gives its own keys (" + e.origin + ")"};
            return false;
        }
        // Compares each key with the one before it: 3, 7, 7 is a duplicate and fails at once,
        // while 3, 7, 5 only asks for a sorted pass. In a sorted pass this check is skipped,
        // because equal keys meet in the merge below.
        if (e.key && !sorted) {
            if (last && *e.key == *last) {
                stop = twice(*e.key, lastOrigin, e.origin);
                return false;
            }
            if (last && *e.key < *last) {
                outOfOrder = true;
                return false;
            }
            last = e.key;
            lastOrigin = e.origin;
        }
        PlaylistRecord r;
        // A title in error does not stop the gathering: later entries are still fitted so that
        // their errors are told too, and the failure is returned once the source has been read.
        if (!fitter.Fit(e, r, w) || fitter.failed()) return true;  // every title in error is named
        ++records;
        keyed = keyed || e.key.has_value();
        // Reordering by path or tags always needs the runs, and keyed entries need them only in a
        // sorted pass. Entries without keys in source order go straight to `put` even when
        // `sorted` is true.
        if (o.sort != Options::Sort::kSource || (e.key && sorted)) {
            if (!runs) runs = std::make_unique<RecordRuns>(scratch);
            r.key = e.key ? *e.key : 0;
            // The runs order records by this string, so each kind of key is first turned into one
            // made for sorting.
            const std::string key = e.key                            ? KeySortKey(*e.key)
                                    : o.sort == Options::Sort::kTags ? TagSortKey(e.album, e.disc, e.track, e.path)
                                                                     : PathSortKey(e.path);
            std::string error;
            if (!runs->Add(key, r, e.line, error)) {
                stop = {kExitWriteFailed, error};
                return false;
            }
            return true;
        }
        // `records` has already been raised, so numbering starts at 1, and an entry left out makes
        // no gap: if the second of three is dropped, the others get 1 and 2.
        r.key = e.key ? *e.key : static_cast<int64_t>(records);
        stop = put(r);
        return static_cast<bool>(stop);
    };
    if (Outcome o2 = GatherEntries(o.source, kind, scan, s, take, w); !o2) return o2;
    progress.Done();
    // A failure in `stop` is looked at before `outOfOrder`, whose empty outcome counts as success;
    // the caller has to test the flag itself.
    if (!stop) return stop;
    if (outOfOrder) return {};
    if (fitter.failed()) return fitter.Result();
    // Without runs every record has already been handed to `put`.
    if (!runs) return {};
    int64_t n = 0;
    std::optional<int64_t> previous;
    uint64_t previousLine = 0;
    std::string error;
    const std::string origin = o.source + ", line ";
    const bool merged = runs->Merge(
        [&](PlaylistRecord& r, uint64_t line) {
            // Sorting has brought equal keys next to each other, so comparing with the previous
            // one finds every duplicate. Only the line number travelled with the record, hence the
            // origin is rebuilt from the source's name and that line.
            if (keyed) {
                if (previous && *previous == r.key) {
                    stop = twice(r.key, origin + std::to_string(previousLine), origin + std::to_string(line));
                    return false;
                }
                previous = r.key;
                previousLine = line;
            }
            // Under --sort the numbers follow the sorted order, from 1. Such a source has no keys
            // of its own, as `take` refuses the combination.
            if (o.sort != Options::Sort::kSource) r.key = ++n;
            stop = put(r);
            return static_cast<bool>(stop);
        },
        error);
    if (!merged) return {kExitWriteFailed, error};
    return stop;
}

// The table's two files under temporary names beside the old ones, written through tablewriter.
struct NewFiles {
    // The writer is built on the two sinks and these on the open files, so the writer is declared
    // last and goes first. Open may be called again after Close for a second pass.
    std::string table, index;
    std::FILE* t = nullptr;
    std::FILE* x = nullptr;
    std::unique_ptr<tablewriter::FileSink> tableSink, indexSink;
    std::unique_ptr<RecordWriter> writer;

    Outcome Open(const std::string& tableName, const std::string& indexName, const tablewriter::Layout& layout,
                 Temporaries& temps) {
        std::string error;
        if (!(t = CreateTemporary(tableName, table, error)))
            return {kExitWriteFailed, "cannot create " + table + ": " + error};
        // Registered only after this run has created the file, so cleanup cannot hit another's,
        // and before the next step that may fail, so a table without its index is removed too.
        temps.Add(table);
        if (!(x = CreateTemporary(indexName, index, error)))
            return {kExitWriteFailed, "cannot create " + index + ": " + error};
        temps.Add(index);
        tableSink = std::make_unique<tablewriter::FileSink>(t);
        indexSink = std::make_unique<tablewriter::FileSink>(x);
        writer = std::make_unique<RecordWriter>(layout, *tableSink, *indexSink);
        return {};
    }
    // Closes both; the files stay for the caller (or the temporaries' cleanup) to handle.
    void Close() {
        // The writer goes before the files it writes to are closed. A successful run closes them
        // through CommitAndClose and sets the pointers to null, which leaves nothing to do here.
        writer.reset();
        std::string ignored;
        if (t) std::fclose(t);
        if (x) std::fclose(x);
        t = x = nullptr;
    }
    ~NewFiles() { Close(); }
};

}  // namespace

// Returns the exit code; the message has been printed by then. Until the backup and replacement
// near the end the old table stays as it is. `opsGiven`, when not null, carries out only that
// replacement: the backup and the existence checks use the system's own operations.
int MakePlaylist(const Options& o, FileOps* opsGiven) {
    const unsigned ansi = SystemAnsiCodePage();
    std::string error;
    // The page asked for comes first, then the system's ANSI page, then 1251 where the system
    // reports none.
    const unsigned tablePageNo = o.codePage ? o.codePage : (ansi ? ansi : 1251);
    const std::unique_ptr<CodePage> tablePage = OpenCodePage(tablePageNo, error);
    if (!tablePage) return Fail({kExitUsage, "--codepage: " + error});
    std::unique_ptr<CodePage> inputPage, ansiPage;
    if (o.inputCodePage && !(inputPage = OpenCodePage(o.inputCodePage, error)))
        return Fail({kExitUsage, "--input-codepage: " + error});
    // A failure here is not reported: this page is only a fallback for lists, and without it the
    // table's page serves.
    if (!inputPage && ansi) ansiPage = OpenCodePage(ansi, error);
    // 8-bit tags are Latin-1 or an old tagger's Cyrillic: under a Latin table page, the other
    // reading is 1251
    std::unique_ptr<CodePage> legacyPage;
    if (tablePageNo == 1252 || tablePageNo == 28591) legacyPage = OpenCodePage(1251, error);

    std::error_code ec;
    const fs::path source = PathOf(o.source);
    const fs::file_status st = fs::status(source, ec);
    if (!fs::exists(st)) return Fail({kExitSource, "no such file or folder: " + o.source});
    const SourceKind kind = KindOf(o.source, fs::is_directory(st));
    if (kind == SourceKind::kUnknown)
        return Fail(
            {kExitUsage, "cannot tell what " + o.source +
                             " is: a folder, a list (.m3u/.m3u8/.pls/.wpl/.xspf) or a .csv/.tsv file is needed"});

    const std::string table = o.output, index = IndexNameFor(table);
    const fs::path tablePath = PathOf(table);
    // Empty when the output is a bare name such as "PL.DB"; the folder check is then skipped.
    const std::string folder = Utf8Of(tablePath.parent_path());
    if (!folder.empty() && !fs::is_directory(PathOf(folder), ec))
        return Fail({kExitWriteFailed, "no such folder for the table: " + folder});
    if (fs::is_directory(tablePath, ec)) return Fail({kExitWriteFailed, table + " is a folder"});

    // From here to the last rename no other maker touches this table. A dry run touches
    // nothing: it neither locks nor looks at the table.
    std::optional<WriterLock> writer;
    if (!o.dryRun) {
        writer.emplace(table);
        if (writer->state() == WriterLock::kHeld)
            return Fail({kExitHeld, table + " is being made by another mkplaylist; run again when it has ended"});
        if (writer->state() != WriterLock::kTaken)
            return Fail({kExitWriteFailed, "cannot lock " + WriterLock::NameFor(table) + ": " + writer->error()});
    }
    // Declared after the lock and so destroyed before it: this run's files are removed while other
    // makers are still kept out.
    Temporaries temps;
    // Where the lock's file would remain after the process, an interrupt has to remove it as well.
    if (!o.dryRun && WriterLock::kOutlivesRun) temps.alsoOnInterrupt = {WriterLock::NameFor(table)};
    temps.Update();
    Warnings warnings;
    if (!o.dryRun) {
        const std::string tableName = Utf8Of(tablePath.filename()), indexName = Utf8Of(PathOf(index).filename());
        const std::string otherName = Utf8Of(PathOf(OtherCase(index)).filename());
        // Done under the writer lock, so no running maker of this table can own the files found.
        for (const std::string& stale : RemoveStaleTemporaries(folder, {tableName, indexName, otherName}))
            warnings.Add("temporary files a stopped run had left, removed", Printable(stale));

        if (fs::exists(fs::symlink_status(tablePath, ec)) && !o.force) {
            Tell(warnings);
            return Fail({kExitExists, table + " exists; --force replaces it"});
        }
        // An early check that spares a long run for nothing. The table can still be opened while
        // records are read, so it is tested again just before the replacement.
        for (const std::string& f : {table, index, OtherCase(index)})
            if (CheckHold(f) == Hold::kHeld) {
                Tell(warnings);
                return Fail({kExitHeld,
                             f + " is open in another program (the player or tabledump?); close it and run again"});
            }
    }

    Settings s;
    // Settings takes plain pointers; the unique_ptrs above own the pages and live to the end of
    // the function.
    s.table = tablePage.get();
    s.input = inputPage.get();
    // For lists the page given by the user wins, then the system's, then the table's.
    s.list = inputPage ? inputPage.get() : ansiPage ? ansiPage.get()
                                                    : tablePage.get();
    s.tableFolder = folder;
    s.titleSize = o.titleSize;
    s.cut = o.cut;
    s.strict = o.strict;
    s.skipMissing = o.skipMissing;
    s.legacy = legacyPage.get();
    s.sortTags = o.sort == Options::Sort::kTags;

    // The table's capacity is known before any record is read: a source that cannot fit is
    // refused at once.
    SourceScan scan;
    if (Outcome scanned = ScanSource(o.source, kind, s, scan, warnings); !scanned) {
        Tell(warnings);
        return Fail(scanned);
    }
    const uint64_t most = MostRecords(tablePageNo, o.titleSize);
    if (scan.records > most) {
        Tell(warnings);
        return Fail({kExitContent, o.source + " has " + std::to_string(scan.records) +
                                       (kind == SourceKind::kFolder ? " audio files" : " rows") +
                                       ", more than one table holds (at most " + std::to_string(most) + " records)"});
    }
    // Laid out from the scan's count, since the layout is needed before the first record is
    // written.
    tablewriter::Layout layout;
    if (Outcome out = PlaylistLayout(tablePageNo, o.titleSize, static_cast<size_t>(scan.records), layout); !out)
        return Fail(out);

    // Runs of a sort go to a scratch file beside the table (on its disk, under a name a later
    // run removes if this one is killed); a dry run touches nothing there.
    static std::mt19937_64 random(std::random_device{}() ^ ProcessId());
    const std::string scratch =
        o.dryRun ? Utf8Of(fs::temp_directory_path(ec) / PathOf("mkplaylist-" + std::to_string(ProcessId()) + "-" +
                                                               std::to_string(random()) + ".tmp"))
                 : TemporaryName(table, ProcessId(), random());
    temps.alsoOnInterrupt.push_back(scratch);
    temps.Update();

    // A repeated pass meets the same entries again; going back to this copy keeps their warnings
    // from being told twice.
    const Warnings before = warnings;
    uint64_t records = 0;
    bool outOfOrder = false, wroteIndex = false;
    // Declared after `temps`, so on an early return the files are closed before they are removed;
    // Windows would not normally delete them while open.
    NewFiles files;
    Outcome made;
    if (o.dryRun) {
        const Put print = [&](const PlaylistRecord& r) {
            WriteOut(stdout, std::to_string(r.key) + "\t" + s.table->Decode(r.title) + "\t" + s.table->Decode(r.path) +
                                 "\n");
            return Outcome{};
        };
        // What has been printed cannot be taken back, so a dry run sorts keyed entries from the
        // start instead of trying the source's order first.
        made = Pass(o, kind, scan, s, true, scratch, print, warnings, records, outOfOrder);
    } else {
        const Put append = [&](const PlaylistRecord& r) {
            // Reaches the writer through `files` at each call, so it also serves the writer that a
            // second Open makes.
            Outcome appended = files.writer->Append(r);
            if (!appended) appended.message = "cannot write " + table + ": " + appended.message;
            return appended;
        };
        // Runs at most twice: `outOfOrder` is set only in an unsorted pass, and the second one is
        // sorted.
        for (bool sorted = false;; sorted = true) {
            if (Outcome opened = files.Open(table, index, layout, temps); !opened) {
                Tell(warnings);
                return Fail(opened);
            }
            made = Pass(o, kind, scan, s, sorted, scratch, append, warnings, records, outOfOrder);
            if (!outOfOrder) break;
            // keys out of order: this pass's files go, the next one sorts
            files.Close();
            for (const std::string& f : {files.table, files.index}) RemoveFile(f, error);
            // These files are already gone; the next Open registers its own.
            temps.Keep({});
            warnings = before;
        }
    }
    Tell(warnings);
    if (!made) return Fail(made);
    if (records == 0 && !o.allowEmpty)
        return Fail({kExitContent, "no records: " + o.source + " gives none; nothing was written (--allow-empty "
                                                               "writes an empty table)"});
    if (o.dryRun) {
        if (!o.quiet)
            Say(table + ": " + Counted(records, "record", "records") + ", code page " + std::to_string(tablePageNo) +
                "; a dry run: nothing was written");
        return kExitOk;
    }

    // Both files are written in full beside the old ones before anything is replaced.
    const std::string newTable = files.table, newIndex = files.index;
    // `wroteIndex` tells whether there is an index to put in place; if not, the replacement below
    // gets an empty name for it.
    const Outcome written = files.writer->Finish(wroteIndex);
    files.writer.reset();
    const bool tableClosed = CommitAndClose(files.t, error);
    std::string indexError;
    // Both files are closed before any result is judged, so that neither stays open on a failure.
    // Null pointers then keep NewFiles from closing them a second time.
    const bool indexClosed = CommitAndClose(files.x, indexError);
    files.t = files.x = nullptr;
    if (!written) return Fail({written.code, "cannot write " + table + ": " + written.message});
    if (!tableClosed) return Fail({kExitWriteFailed, "cannot write " + newTable + ": " + error});
    if (!indexClosed) return Fail({kExitWriteFailed, "cannot write " + newIndex + ": " + indexError});

    // Lives until the function returns, so it covers both the backup and the replacement. held()
    // here means that another program has the table open.
    TableLock lock(table);
    if (lock.held()) return Fail({kExitHeld, table + " was opened by another program meanwhile; nothing was replaced"});
    SystemFileOps system;
    FileOps& ops = opsGiven ? *opsGiven : system;
    std::string backup;  // where the replaced table is kept
    if (o.force && system.Exists(table)) {
        // Files made for the backup are registered like the run's own, so a failure or an
        // interrupt midway removes them.
        auto create = [&](const std::string& beside, std::string& name, std::string& why) {
            std::FILE* f = CreateTemporary(beside, name, why);
            if (f) temps.Add(name);
            return f;
        };
        if (!KeepBackup(system, table, create, error))
            return Fail({kExitWriteFailed, error + "; nothing was replaced"});
        backup = BackupNameFor(table);
    }
    TableFiles names{table, index, OtherCase(index), newTable, wroteIndex ? newIndex : std::string(), o.force};
    const Replaced r = ReplaceTable(ops, names, error);
    // Called before the result is looked at, so that whatever was renamed is synced even if only
    // the table got into place.
    SyncFolder(folder);
    if (r == Replaced::kExists) return Fail({kExitExists, error});
    if (r == Replaced::kNothing) return Fail({kExitWriteFailed, error});
    temps.Keep({newIndex});  // the table is in place: only the index may be left over
    // The new table is in place by now although the run reports a failure; the index that could
    // not follow it is removed by `temps`.
    if (r == Replaced::kTableWithoutIndex) return Fail({kExitWriteFailed, error});
    if (o.quiet) return kExitOk;
    WriteOut(stdout, table + ": " + Counted(records, "record", "records") + ", code page " +
                         std::to_string(tablePageNo) + "\n");
    if (!backup.empty()) {
        const std::string backupIndex = IndexNameFor(backup);
        // The replaced table may have had no index, so the advice names a second file only if one
        // was kept.
        WriteOut(stdout, system.Exists(backupIndex)
                             ? "the table it replaced is kept as " + backup + " with " + backupIndex +
                                   "; to go back to it, rename them to " + table + " and " + index + "\n"
                             : "the table it replaced is kept as " + backup + "; to go back to it, rename it to " +
                                   table + "\n");
    }
    return kExitOk;
}

}  // namespace mkplaylist

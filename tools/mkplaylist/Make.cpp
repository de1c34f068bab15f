#include "Make.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>

#include "Backup.h"
#include "Platform.h"
#include "Playlist.h"
#include "Text.h"

namespace mkplaylist {

namespace fs = std::filesystem;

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

fs::path PathOf(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }
std::string Utf8Of(const fs::path& p) {
    const std::u8string s = p.u8string();
    return std::string(s.begin(), s.end());
}

void Say(const std::string& line) { WriteOut(stderr, "mkplaylist: " + line + "\n"); }

int Fail(const Outcome& o) {
    Say(o.message);
    return o.code;
}

// The warnings' block: its items indented below each kind.
void Tell(const Warnings& w) {
    const std::string text = w.Text();
    for (size_t at = 0, end; at < text.size(); at = end + 1) {
        end = text.find('\n', at);
        const std::string line = text.substr(at, end - at);
        WriteOut(stderr, (line.compare(0, 2, "  ") == 0 ? line : "mkplaylist: " + line) + "\n");
    }
}

// The temporary files of one run: removed unless they were put in place, on an interrupt too.
struct Temporaries {
    std::vector<std::string> paths, alsoOnInterrupt;
    void Add(const std::string& p) {
        paths.push_back(p);
        Update();
    }
    void Keep(const std::vector<std::string>& p) {
        paths = p;
        Update();
    }
    void Update() {
        std::vector<std::string> all = paths;
        all.insert(all.end(), alsoOnInterrupt.begin(), alsoOnInterrupt.end());
        RemoveOnInterrupt(all);
    }
    ~Temporaries() {
        std::string ignored;
        for (const std::string& p : paths) RemoveFile(p, ignored);
        RemoveOnInterrupt({});
    }
};

// A new file beside `file` under a name no other run uses.
std::FILE* CreateTemporary(const std::string& file, std::string& name, std::string& error) {
    static std::mt19937_64 random([] {
        std::random_device device;
        const auto now = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        return (static_cast<uint64_t>(device()) << 32 ^ device()) ^ now ^ ProcessId();
    }());
    for (int attempt = 0; attempt < 16; ++attempt) {
        name = TemporaryName(file, ProcessId(), random());
        bool exists = false;
        if (std::FILE* f = CreateNewFile(name, error, &exists)) return f;
        if (!exists) break;
    }
    return nullptr;
}

}  // namespace

int MakePlaylist(const Options& o, FileOps* opsGiven) {
    const unsigned ansi = SystemAnsiCodePage();
    std::string error;
    const unsigned tablePageNo = o.codePage ? o.codePage : (ansi ? ansi : 1251);
    const std::unique_ptr<CodePage> tablePage = OpenCodePage(tablePageNo, error);
    if (!tablePage) return Fail({kExitUsage, "--codepage: " + error});
    std::unique_ptr<CodePage> inputPage, ansiPage;
    if (o.inputCodePage && !(inputPage = OpenCodePage(o.inputCodePage, error)))
        return Fail({kExitUsage, "--input-codepage: " + error});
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
    const std::string folder = Utf8Of(tablePath.parent_path());
    if (!folder.empty() && !fs::is_directory(PathOf(folder), ec))
        return Fail({kExitWriteFailed, "no such folder for the table: " + folder});
    if (fs::is_directory(tablePath, ec)) return Fail({kExitWriteFailed, table + " is a folder"});

    // From here to the last rename no other maker touches this table.
    WriterLock writer(table);
    if (writer.state() == WriterLock::kHeld)
        return Fail({kExitHeld, table + " is being made by another mkplaylist; run again when it has ended"});
    if (writer.state() != WriterLock::kTaken)
        return Fail({kExitWriteFailed, "cannot lock " + WriterLock::NameFor(table) + ": " + writer.error()});
    Temporaries temps;
#ifndef _WIN32
    temps.alsoOnInterrupt = {WriterLock::NameFor(table)};  // Windows removes it when the handle closes
#endif
    temps.Update();
    Warnings warnings;
    const std::string tableName = Utf8Of(tablePath.filename()), indexName = Utf8Of(PathOf(index).filename());
    const std::string otherName = Utf8Of(PathOf(OtherCase(index)).filename());
    for (const std::string& stale : RemoveStaleTemporaries(folder, {tableName, indexName, otherName}))
        warnings.Add("temporary files a stopped run had left, removed", Printable(stale));

    if (fs::exists(fs::symlink_status(tablePath, ec)) && !o.force) {
        Tell(warnings);
        return Fail({kExitExists, table + " exists; --force replaces it"});
    }
    for (const std::string& f : {table, index, OtherCase(index)})
        if (CheckHold(f) == Hold::kHeld) {
            Tell(warnings);
            return Fail({kExitHeld,
                         f + " is open in another program (the player or tabledump?); close it and run again"});
        }

    Settings s;
    s.table = tablePage.get();
    s.input = inputPage.get();
    s.list = inputPage ? inputPage.get() : ansiPage ? ansiPage.get()
                                                    : tablePage.get();
    s.tableFolder = folder;
    s.titleSize = o.titleSize;
    s.cut = o.cut;
    s.strict = o.strict;
    s.skipMissing = o.skipMissing;
    s.legacy = legacyPage.get();
    std::vector<Entry> entries;
    const Outcome gathered = GatherEntries(o.source, kind, s, entries, warnings);
    std::vector<PlaylistRecord> records;
    const Outcome fitted = gathered ? FitEntries(std::move(entries), s, records, warnings) : gathered;
    Tell(warnings);
    if (!fitted) return Fail(fitted);
    tablewriter::Layout layout;
    if (Outcome out = PlaylistLayout(tablePageNo, o.titleSize, records.size(), layout); !out) return Fail(out);

    // Both files are written in full beside the old ones before anything is replaced.
    std::string newTable, newIndex;
    std::FILE* t = CreateTemporary(table, newTable, error);
    if (!t) return Fail({kExitWriteFailed, "cannot create " + newTable + ": " + error});
    temps.Add(newTable);
    std::FILE* x = CreateTemporary(index, newIndex, error);
    if (!x) {
        std::fclose(t);
        return Fail({kExitWriteFailed, "cannot create " + newIndex + ": " + error});
    }
    temps.Add(newIndex);
    tablewriter::FileSink tableSink(t), indexSink(x);
    bool wroteIndex = false;
    const Outcome written = WriteRecords(records, layout, tableSink, indexSink, wroteIndex);
    const bool tableClosed = CommitAndClose(t, error);
    std::string indexError;
    const bool indexClosed = CommitAndClose(x, indexError);
    if (!written) return Fail({written.code, "cannot write " + table + ": " + written.message});
    if (!tableClosed) return Fail({kExitWriteFailed, "cannot write " + newTable + ": " + error});
    if (!indexClosed) return Fail({kExitWriteFailed, "cannot write " + newIndex + ": " + indexError});

    TableLock lock(table);
    if (lock.held()) return Fail({kExitHeld, table + " was opened by another program meanwhile; nothing was replaced"});
    SystemFileOps system;
    FileOps& ops = opsGiven ? *opsGiven : system;
    std::string backup;  // where the replaced table is kept
    if (o.force && system.Exists(table)) {
        auto create = [&](const std::string& beside, std::string& name, std::string& why) {
            std::FILE* f = CreateTemporary(beside, name, why);
            if (f) temps.Add(name);
            return f;
        };
        if (!KeepBackup(system, table, create, error))
            return Fail({kExitWriteFailed, error + "; nothing was replaced"});
        backup = BackupNameFor(table);
    }
    TableFiles files{table, index, OtherCase(index), newTable, wroteIndex ? newIndex : std::string(), o.force};
    const Replaced r = ReplaceTable(ops, files, error);
    SyncFolder(folder);
    if (r == Replaced::kExists) return Fail({kExitExists, error});
    if (r == Replaced::kNothing) return Fail({kExitWriteFailed, error});
    temps.Keep({newIndex});  // the table is in place: only the index may be left over
    if (r == Replaced::kTableWithoutIndex) return Fail({kExitWriteFailed, error});
    WriteOut(stdout, table + ": " + Counted(records.size(), "record", "records") + ", code page " +
                         std::to_string(tablePageNo) + "\n");
    if (!backup.empty()) {
        const std::string backupIndex = IndexNameFor(backup);
        WriteOut(stdout, system.Exists(backupIndex)
                             ? "the table it replaced is kept as " + backup + " with " + backupIndex +
                                   "; to go back to it, rename them to " + table + " and " + index + "\n"
                             : "the table it replaced is kept as " + backup + "; to go back to it, rename it to " +
                                   table + "\n");
    }
    return kExitOk;
}

}  // namespace mkplaylist

// mkplaylist: makes the player's playlist table from a folder, an M3U list or a table of titles.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "Cli.h"
#include "Platform.h"
#include "Playlist.h"
#include "Replace.h"
#include "player/version.h"

namespace mkplaylist {
namespace {

namespace fs = std::filesystem;

fs::path PathOf(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

class SystemFileOps final : public FileOps {
public:
    bool Exists(const std::string& path) override {
        std::error_code ec;
        return fs::exists(PathOf(path), ec);
    }
    bool Remove(const std::string& path, std::string& error) override { return RemoveFile(path, error); }
    bool Rename(const std::string& from, const std::string& to, std::string& error) override {
        return MoveIntoPlace(from, to, error);
    }
};

void Say(const std::string& line) { WriteOut(stderr, "mkplaylist: " + line + "\n"); }

int Fail(const Outcome& o) {
    Say(o.message);
    return o.code;
}

// The temporary files of one run: removed unless they were put in place.
struct Temporaries {
    std::vector<std::string> paths;
    ~Temporaries() {
        std::string ignored;
        for (const std::string& p : paths) RemoveFile(p, ignored);
    }
};

int Run(const Options& o) {
    const unsigned ansi = SystemAnsiCodePage();
    std::string error;
    const unsigned tablePageNo = o.codePage ? o.codePage : (ansi ? ansi : 1251);
    const std::unique_ptr<CodePage> tablePage = OpenCodePage(tablePageNo, error);
    if (!tablePage) return Fail({kExitUsage, "--codepage: " + error});
    std::unique_ptr<CodePage> inputPage, ansiPage;
    if (o.inputCodePage && !(inputPage = OpenCodePage(o.inputCodePage, error)))
        return Fail({kExitUsage, "--input-codepage: " + error});
    if (!inputPage && ansi) ansiPage = OpenCodePage(ansi, error);

    std::error_code ec;
    const fs::path source = PathOf(o.source);
    const fs::file_status st = fs::status(source, ec);
    if (!fs::exists(st)) return Fail({kExitSource, "no such file or folder: " + o.source});
    const SourceKind kind = KindOf(o.source, fs::is_directory(st));
    if (kind == SourceKind::kUnknown)
        return Fail({kExitUsage, "cannot tell what " + o.source +
                                     " is: a folder, an .m3u/.m3u8 list or a .csv/.tsv file is needed"});

    const std::string table = o.output, index = IndexNameFor(table);
    const fs::path tablePath = PathOf(table);
    const std::string folder = [&] {
        const std::u8string f = tablePath.parent_path().u8string();
        return std::string(f.begin(), f.end());
    }();
    if (!folder.empty() && !fs::is_directory(PathOf(folder), ec))
        return Fail({kExitWriteFailed, "no such folder for the table: " + folder});
    if (fs::is_directory(tablePath, ec)) return Fail({kExitWriteFailed, table + " is a folder"});
    if (fs::exists(tablePath, ec) && !o.force)
        return Fail({kExitExists, table + " exists; --force replaces it"});
    for (const std::string& f : {table, index, OtherCase(index)})
        if (CheckHold(f) == Hold::kHeld)
            return Fail(
                {kExitHeld, f + " is open in another program (the player or tabledump?); close it and run again"});

    Settings s;
    s.table = tablePage.get();
    s.input = inputPage.get();
    s.list = inputPage ? inputPage.get() : ansiPage ? ansiPage.get()
                                                    : tablePage.get();
    s.tableFolder = folder;
    s.titleSize = o.titleSize;
    s.cut = o.cut;
    std::vector<Entry> entries;
    if (Outcome out = GatherEntries(o.source, kind, s, entries); !out) return Fail(out);
    std::vector<PlaylistRecord> records;
    std::vector<std::string> warnings;
    const Outcome fitted = FitEntries(std::move(entries), s, records, warnings);
    for (const std::string& w : warnings) Say("warning: " + w);
    if (!fitted) return Fail(fitted);
    tablewriter::Layout layout;
    if (Outcome out = PlaylistLayout(tablePageNo, o.titleSize, records.size(), layout); !out) return Fail(out);

    // Both files are written in full beside the old ones before anything is replaced.
    Temporaries temps;
    const std::string suffix = std::string(".").append(std::to_string(ProcessId())).append(".tmp");
    const std::string newTable = table + suffix, newIndex = index + suffix;
    std::FILE* t = CreateNewFile(newTable, error);
    if (!t) return Fail({kExitWriteFailed, "cannot create " + newTable + ": " + error});
    temps.paths.push_back(newTable);
    std::FILE* x = CreateNewFile(newIndex, error);
    if (!x) {
        std::fclose(t);
        return Fail({kExitWriteFailed, "cannot create " + newIndex + ": " + error});
    }
    temps.paths.push_back(newIndex);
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
    SystemFileOps ops;
    TableFiles files{table, index, OtherCase(index), newTable, wroteIndex ? newIndex : std::string()};
    const Replaced r = ReplaceTable(ops, files, error);
    SyncFolder(folder);
    if (r == Replaced::kNothing) return Fail({kExitWriteFailed, error});
    temps.paths = {newIndex};  // the table is in place: only the index may be left over
    if (r == Replaced::kTableWithoutIndex) return Fail({kExitWriteFailed, error});
    WriteOut(stdout, table + ": " + std::to_string(records.size()) + " records, code page " +
                         std::to_string(tablePageNo) + "\n");
    return kExitOk;
}

}  // namespace
}  // namespace mkplaylist

int main(int argc, char** argv) {
    using namespace mkplaylist;
    Options options;
    std::string error;
    if (!ParseArgs(Arguments(argc, argv), options, error)) {
        WriteOut(stderr, "mkplaylist: " + error + "\nTry 'mkplaylist --help'.\n");
        return kExitUsage;
    }
    if (options.help) {
        const unsigned ansi = SystemAnsiCodePage();
        WriteOut(stdout, HelpText(ansi ? ansi : 1251, ansi != 0));
        return kExitOk;
    }
    if (options.version) {
        WriteOut(stdout, "mkplaylist " PLAYER_VERSION_STRING "\n");
        return kExitOk;
    }
    return Run(options);
}

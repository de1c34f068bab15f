/*
 * Keeps the present table under a backup name. KeepBackup first copies the table, and its index if
 * there is one, into temporary files made by the caller's `create`, and only then has ReplaceTable
 * put them in place under the backup names. A failed copy of the table therefore ends the work
 * before ReplaceTable is called.
 */
#include "Backup.h"

#include <algorithm>
#include <memory>

#include "Platform.h"

namespace mkplaylist {

namespace {

bool Copy(const std::string& from, const TemporaryMaker& create, std::string& copy, std::string& error) {
    const std::unique_ptr<ByteSource> source = OpenByteSource(from);
    if (!source) {
        error = "cannot read " + from;
        return false;
    }
    std::FILE* out = create(from, copy, error);
    if (!out) {
        copy.clear();
        return false;
    }
    std::string buffer(64 * 1024, '\0');
    // The size is taken once, so bytes added to the file meanwhile are not copied. An empty file
    // skips the loop and gives an empty copy.
    for (uint64_t at = 0, size = source->Size(); at < size;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(buffer.size(), size - at));
        if (!source->Read(at, buffer.data(), n) || std::fwrite(buffer.data(), 1, n, out) != n) {
            error = "cannot copy " + from + " to " + copy;
            std::fclose(out);
            return false;
        }
        at += n;
    }
    if (CommitAndClose(out, error)) return true;
    error = "cannot write " + copy + ": " + error;
    return false;
}

}  // namespace

std::string BackupNameFor(const std::string& table) {
    const size_t dot = table.find_last_of('.');
    const size_t sep = table.find_last_of("/\\");
    // A dot before the last separator belongs to a folder: "a.b/table" gives "a.b/table.bak",
    // while "a/table.dbf" gives "a/table.bak.dbf".
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return table + ".bak";
    return table.substr(0, dot) + ".bak" + table.substr(dot);
}

bool KeepBackup(FileOps& ops, const std::string& table, const TemporaryMaker& create, std::string& error) {
    std::string tableCopy, indexCopy;
    if (!Copy(table, create, tableCopy, error)) return false;
    // the table alone restores (its index only speeds up finding a key): an index that cannot be
    // read, or is no regular file, is not kept
    for (const std::string& index : {IndexNameFor(table), OtherCase(IndexNameFor(table))}) {
        // The first spelling that exists decides; the other is not tried, even when the copy
        // fails.
        if (!ops.Exists(index)) continue;
        std::string ignored;
        // The name is cleared because Copy may leave one there after failing midway, and
        // ReplaceTable must not be handed a partial index.
        if (!Copy(index, create, indexCopy, ignored)) indexCopy.clear();
        break;
    }
    const std::string backup = BackupNameFor(table), backupIndex = IndexNameFor(backup);
    const TableFiles files{backup, backupIndex, OtherCase(backupIndex), tableCopy, indexCopy, true};
    if (ReplaceTable(ops, files, error) == Replaced::kDone) return true;
    error = "cannot keep the old table as " + backup + ": " + error;
    return false;
}

}  // namespace mkplaylist

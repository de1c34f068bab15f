// Putting a newly written table and its index in place of the old pair. There is no way to
// rename two files at once, so the order keeps a pair that readers can trust at every step:
//   old table + old index  ->  old table, no index  ->  new table, no index  ->  new pair.
// A table without its index is read in full (the index only speeds up finding a key); a new
// table beside the old index never exists, since an engine might believe that index.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace mkplaylist {

class FileOps {
public:
    virtual ~FileOps() = default;
    virtual bool Exists(const std::string& path) = 0;
    virtual bool Remove(const std::string& path, std::string& error) = 0;
    // With `replace` false an existing `to` is kept and the rename fails with `exists` set.
    virtual bool Rename(const std::string& from, const std::string& to, std::string& error, bool replace = true,
                        bool* exists = nullptr) = 0;
};

struct TableFiles {
    std::string table;           // PL.DB
    std::string index;           // PL.PX
    std::string indexOtherCase;  // PL.px: where names differ by case, an old index may be so
    std::string newTable;        // the new table, complete, under a temporary name
    std::string newIndex;        // its index; empty when it has none
    bool replaceTable = true;    // false: a table that appeared meanwhile, whoever made it, is kept
};

enum class Replaced {
    kDone,
    kNothing,            // the old table is in place (perhaps without its index)
    kTableWithoutIndex,  // the new table is in place, its index could not follow
    kExists,             // a table appeared meanwhile and was kept (perhaps without an old index)
};

// Leaves the temporary files to the caller (on failure they remain where they were).
Replaced ReplaceTable(FileOps& ops, const TableFiles& files, std::string& error);

// Companion names of a table file: the index with the letter case of the table's extension.
std::string IndexNameFor(const std::string& table);
std::string OtherCase(const std::string& path);  // the extension's letter case flipped

// Temporary files beside FILE: "FILE.<process id>-<12 hex digits>.tmp", the digits from
// `unique`, so that runs never collide even when every process has the same id (in a
// container). Ours, from this or an older version ("FILE.<process id>.tmp"), are recognised
// by IsTemporaryOf.
std::string TemporaryName(const std::string& file, unsigned long processId, uint64_t unique);
bool IsTemporaryOf(const std::string& fileName, const std::string& candidateName);
// Removes the temporary files of the table and its index that a stopped run left in `folder`
// (call it holding the WriterLock: no other run then writes them); the names removed.
std::vector<std::string> RemoveStaleTemporaries(const std::string& folder, const std::vector<std::string>& files);

}  // namespace mkplaylist

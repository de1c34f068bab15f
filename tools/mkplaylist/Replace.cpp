#include "Replace.h"

#include <cctype>

namespace mkplaylist {

namespace {

size_t ExtensionStart(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    const size_t sep = path.find_last_of("/\\");
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return path.size();
    return dot + 1;
}

}  // namespace

std::string IndexNameFor(const std::string& table) {
    const size_t ext = ExtensionStart(table);
    const bool lower = ext < table.size() && std::islower(static_cast<unsigned char>(table[ext]));
    return table.substr(0, ext) + (lower ? "px" : "PX");
}

std::string OtherCase(const std::string& path) {
    std::string out = path;
    for (size_t i = ExtensionStart(path); i < out.size(); ++i) {
        const auto c = static_cast<unsigned char>(out[i]);
        out[i] = static_cast<char>(std::isupper(c) ? std::tolower(c) : std::toupper(c));
    }
    return out;
}

Replaced ReplaceTable(FileOps& ops, const TableFiles& f, std::string& error) {
    bool indexGone = false;
    for (const std::string& old : {f.index, f.indexOtherCase}) {
        if (old.empty() || !ops.Exists(old)) continue;
        if (!ops.Remove(old, error)) {
            error = "cannot remove the old index " + old + ": " + error +
                    (indexGone ? "; the old table is in place, without its index" : "; the old table is unchanged");
            return Replaced::kNothing;
        }
        indexGone = true;
    }
    if (!ops.Rename(f.newTable, f.table, error)) {
        error = "cannot put the new table in place of " + f.table + ": " + error +
                (indexGone ? "; the old table is in place, without its index" : "; the old table is unchanged");
        return Replaced::kNothing;
    }
    if (!f.newIndex.empty() && !ops.Rename(f.newIndex, f.index, error)) {
        error = "the new table is in place, but not its index " + f.index + ": " + error;
        return Replaced::kTableWithoutIndex;
    }
    return Replaced::kDone;
}

}  // namespace mkplaylist

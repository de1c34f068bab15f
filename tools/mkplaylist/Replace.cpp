/*
 * Swaps a finished table and its index in for the old pair, and makes and recognises the file
 * names this needs. ReplaceTable does its file work through FileOps and stops at the first
 * failure, which it turns into an outcome and a message telling how far it came. TemporaryName and
 * IsTemporaryOf are two halves of one name format, so a change to one needs the other;
 * RemoveStaleTemporaries relies on that match before it deletes a file.
 */
#include "Replace.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace mkplaylist {

namespace {

// Gives the path's size when there is no extension, which callers test for. The separator check
// keeps a folder's dot out: in "a.b/PL" the dot at 1 lies before the slash at 3.
size_t ExtensionStart(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    const size_t sep = path.find_last_of("/\\");
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return path.size();
    return dot + 1;
}

}  // namespace

std::string IndexNameFor(const std::string& table) {
    const size_t ext = ExtensionStart(table);
    // The extension's first letter alone decides: "PL.db" gives "PL.px", "PL.Db" gives "PL.PX".
    const bool lower = ext < table.size() && std::islower(static_cast<unsigned char>(table[ext]));
    return table.substr(0, ext) + (lower ? "px" : "PX");
}

std::string OtherCase(const std::string& path) {
    std::string out = path;
    for (size_t i = ExtensionStart(path); i < out.size(); ++i) {
        // std::isupper and its kin are undefined for negative values, which bytes above 0x7F have
        // where char is signed.
        const auto c = static_cast<unsigned char>(out[i]);
        out[i] = static_cast<char>(std::isupper(c) ? std::tolower(c) : std::toupper(c));
    }
    return out;
}

Replaced ReplaceTable(FileOps& ops, const TableFiles& f, std::string& error) {
    bool indexGone = false;
    for (const std::string& old : {f.index, f.indexOtherCase}) {
        // Where the file system ignores letter case both names mean one file, and the second is no
        // longer found once the first is removed.
        if (old.empty() || !ops.Exists(old)) continue;
        if (!ops.Remove(old, error)) {
            error = "cannot remove the old index " + old + ": " + error +
                    (indexGone ? "; the old table is in place, without its index" : "; the old table is unchanged");
            return Replaced::kNothing;
        }
        indexGone = true;
    }
    bool exists = false;
    if (!ops.Rename(f.newTable, f.table, error, f.replaceTable, &exists)) {
        if (!f.replaceTable && exists) {
            error = f.table + " was made by another program meanwhile; it is kept, --force replaces it";
            return Replaced::kExists;
        }
        error = "cannot put the new table in place of " + f.table + ": " + error +
                (indexGone ? "; the old table is in place, without its index" : "; the old table is unchanged");
        return Replaced::kNothing;
    }
    // The old table is gone from here on, so a failure can no longer be reported as kNothing.
    if (!f.newIndex.empty() && !ops.Rename(f.newIndex, f.index, error)) {
        error = "the new table is in place, but not its index " + f.index + ": " + error;
        return Replaced::kTableWithoutIndex;
    }
    return Replaced::kDone;
}

std::string TemporaryName(const std::string& file, unsigned long processId, uint64_t unique) {
    char digits[16];
    // The mask keeps 48 bits, at most 12 hex digits, which fit the buffer with their closing zero:
    // 0x1a becomes "00000000001a".
    std::snprintf(digits, sizeof digits, "%012llx", static_cast<unsigned long long>(unique & 0xFFFFFFFFFFFFull));
    return file + "." + std::to_string(processId) + "-" + digits + ".tmp";
}

bool IsTemporaryOf(const std::string& fileName, const std::string& name) {
    const std::string tail = ".tmp";
    // The length test comes first: it leaves at least one character for the process id and keeps
    // the index below inside the string.
    if (name.size() <= fileName.size() + 1 + tail.size() || name.compare(0, fileName.size(), fileName) != 0 ||
        name[fileName.size()] != '.' || name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    const std::string middle = name.substr(fileName.size() + 1, name.size() - fileName.size() - 1 - tail.size());
    const size_t dash = middle.find('-');
    const std::string pid = middle.substr(0, dash), hex = dash == std::string::npos ? "" : middle.substr(dash + 1);
    auto all = [](const std::string& s, const char* set) {
        return !s.empty() && s.find_first_not_of(set) == std::string::npos;
    };
    // The digits must be lower case, as TemporaryName prints them, and exactly 12:
    // "PL.DB.42-1a.tmp" is not taken for ours.
    return all(pid, "0123456789") && (dash == std::string::npos || (hex.size() == 12 && all(hex, "0123456789abcdef")));
}

std::vector<std::string> RemoveStaleTemporaries(const std::string& folder, const std::vector<std::string>& files) {
    namespace fs = std::filesystem;
    std::vector<std::string> removed;
    std::error_code ec;
    const fs::path dir(std::u8string(folder.begin(), folder.end()));
    // An error in opening or walking the folder ends the loop quietly; the names removed until
    // then are still returned.
    for (fs::directory_iterator it(dir.empty() ? fs::path(".") : dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::u8string u = it->path().filename().u8string();
        const std::string name(u.begin(), u.end());
        for (const std::string& f : files) {
            std::error_code typeError;
            if (!IsTemporaryOf(f, name) || !it->is_regular_file(typeError)) continue;
            std::error_code removeError;
            if (fs::remove(it->path(), removeError)) removed.push_back(name);
            // One match settles a file; if its removal failed, it is just not listed.
            break;
        }
    }
    return removed;
}

}  // namespace mkplaylist

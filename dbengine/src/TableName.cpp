/*
 * Works out which files make up a table and opens the ones beside its data file. ResolveTableName
 * checks the type, adds a default extension and directory, and derives the memo and index paths
 * from the data path. OpenCompanion then opens such a path, trying a second letter case when the
 * first finds nothing. Both rely on the extension being the exact end of the path.
 */
#include "TableName.h"

#include <cctype>
#include <cstring>

namespace dbe {

namespace {

// The casts matter: toupper is undefined for negative char values.
bool EqualsNoCase(const std::string& a, const char* b) {
    size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The last path component's extension ("" when none).
std::string Extension(const std::string& path) {
    // A dot before the last separator belongs to a directory, so "a.b/orders" has no extension.
    size_t sep = path.find_last_of("/\\:");
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return {};
    return path.substr(dot + 1);
}

// A companion's extension in the letter case of the data file's.
std::string WithExtension(const std::string& path, const std::string& dataExt, const char* upper) {
    // The first letter decides: "t.db" with "MB" gives "t.mb", while "t.Db" gives "t.MB".
    std::string ext = upper;
    if (!dataExt.empty() && std::islower(static_cast<unsigned char>(dataExt[0])))
        for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return path.substr(0, path.size() - dataExt.size()) + ext;
}

}  // namespace

Status ResolveTableName(const std::string& directory, const char* name, const char* type,
                        TableLocation& out) {
    std::string path = name;
    std::string ext = Extension(path);
    const bool typeGiven = type && *type;
    if (typeGiven && !EqualsNoCase(type, "PARADOX"))
        return Fail(DBE_E_UNSUPPORTED_TYPE, std::string("Type: ") + type);
    if (ext.empty()) {
        // Directory "data" and name "orders" lead to "orders.DB", "orders.MB" and "orders.PX"
        // under "data".
        path += ".DB";  // a bare table name means the default table type
        ext = "DB";
    } else if (!typeGiven && !EqualsNoCase(ext, "DB")) {
        return Fail(DBE_E_UNSUPPORTED_TYPE, "Table: " + path);
    }
    if (!directory.empty() && !IsAbsolutePath(path)) path = directory + PathSeparator() + path;
    // The shown path is made absolute where possible; the paths used for opening stay as resolved.
    out.shown = path;
    if (!IsAbsolutePath(path)) {
        std::string cwd = CurrentDirectory();
        if (!cwd.empty()) out.shown = cwd + PathSeparator() + path;
    }
    out.paths = TablePaths{};
    out.paths.data = path;
    if (EqualsNoCase(ext, "DB")) {
        out.paths.memo = WithExtension(path, ext, "MB");
        out.paths.index = WithExtension(path, ext, "PX");
    }
    return DBE_OK;
}

Status OpenCompanion(const std::string& path, std::unique_ptr<IFile>& out) {
    OpenedFile f;
    size_t depth = ErrorDepth();
    Status s = OpenForReading(path, f, DBE_E_NO_MEMO_FILE);
    // Only a missing file earns a second try; other errors are returned at once.
    if (s == DBE_E_NO_MEMO_FILE) {
        std::string ext = Extension(path);
        std::string flipped = ext;
        for (char& c : flipped)
            c = std::isupper(static_cast<unsigned char>(c))
                    ? static_cast<char>(std::tolower(static_cast<unsigned char>(c)))
                    : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (flipped != ext) {
            // Drops the first attempt's error entries, so a successful retry leaves no trace of
            // them.
            TruncateErrors(depth);
            s = OpenForReading(path.substr(0, path.size() - ext.size()) + flipped, f, DBE_E_NO_MEMO_FILE);
        }
    }
    if (s) return s;
    out = std::move(f.file);
    return DBE_OK;
}

}  // namespace dbe

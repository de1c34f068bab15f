/*
 * Chooses the engine's driver string from a table name's extension alone, without opening the
 * file, and falls back to Paradox.
 */
#include "engineclient/TableType.h"

namespace engineclient {

namespace {

// Only `a` is folded, and only its ASCII letters, so `b` must be given in upper case.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c != b[i])
            return false;
    }
    return true;
}

}  // namespace

TableType TableTypeFromName(std::string_view name) {
    const std::size_t slash = name.find_last_of("\\/:");
    const std::size_t dot = name.find_last_of('.');
    // A dot before the last separator belongs to a directory: "data.dbf/list" has its dot at 4 and
    // slash at 8, so no extension.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return TableType::kParadox;
    const std::string_view ext = name.substr(dot);
    if (EqualsNoCase(ext, ".DBF"))
        return TableType::kDBase;
    if (EqualsNoCase(ext, ".TXT"))
        return TableType::kAscii;
    return TableType::kParadox;
}

const char* DriverName(TableType type) {
    switch (type) {
    case TableType::kDBase: return "DBASE";
    case TableType::kAscii: return "ASCIIDRV";
    case TableType::kParadox: break;
    }
    return "PARADOX";
}

}  // namespace engineclient

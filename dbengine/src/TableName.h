// From the name a caller gives to the files of a table: the type checked, the default
// extension added, the name resolved against the database's directory, and the companion
// files (memo, primary index) named after the data file.
#pragma once
#include <memory>
#include <string>

#include "Cursor.h"

namespace dbe {

struct TableLocation {
    TablePaths paths;
    std::string shown;  // the data file as error contexts name it: with the current directory
};

// DBE_E_UNSUPPORTED_TYPE for a type other than "PARADOX" or an extension other than ".DB".
Status ResolveTableName(const std::string& directory, const char* name, const char* type,
                        TableLocation& out);

// Opens a companion file: its exact name first, then the other letter case of its extension
// (POSIX names are case-sensitive). DBE_E_NO_MEMO_FILE when neither exists.
Status OpenCompanion(const std::string& path, std::unique_ptr<IFile>& out);

}  // namespace dbe

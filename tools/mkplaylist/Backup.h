// The table a run replaces is kept beside the new one under a backup name (PL.DB as PL.bak.DB,
// its index as PL.bak.PX), so that a user who replaced the sample, or a list made by hand, can
// go back to it by renaming the pair. One generation: the next replace keeps the table it
// replaces.
#pragma once
#include <cstdio>
#include <functional>
#include <string>

#include "Replace.h"

namespace mkplaylist {

// "PL.DB" -> "PL.bak.DB" ("pl.db" -> "pl.bak.db"; the index name follows with IndexNameFor).
std::string BackupNameFor(const std::string& table);

// A new temporary file beside `file` (its name in `name`), removed by the caller's run if it
// is not put in place; null with `error`.
using TemporaryMaker = std::function<std::FILE*(const std::string& file, std::string& name, std::string& error)>;

// Copies the existing table and its index to their backup names: written in full under
// temporary names first, then put in place in the order ReplaceTable keeps, so that a failure
// leaves the old backup as it was. False with `error`; the table itself is not touched.
bool KeepBackup(FileOps& ops, const std::string& table, const TemporaryMaker& create, std::string& error);

}  // namespace mkplaylist

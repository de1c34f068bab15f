// tabledump: shows a table as the engine reads it (structure, records, or why it fails to open).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include <dbengine/dbengine.h>

#include "Args.h"

namespace tabledump {

enum ExitCode : int {
    kExitOk = 0,
    kExitFailure = 1,  // any failure not listed below
    kExitUsage = 2,
    kExitNoSuchTable = 3,
    kExitDamaged = 4,
    kExitPassword = 5,  // the table needs a password (none given, or a wrong one)
};

// The exit code for an engine status.
int ExitCodeFor(dbe_status status);

// Writes a message to `err`, each line starting with the tool's name.
void Report(std::FILE* err, const std::vector<std::string>& lines);

// Runs the tool. `password` is wiped after use. Records go to `out` as they are read; messages
// go to `err`.
int Dump(const Options& options, std::string& password, std::FILE* out, std::FILE* err);

}  // namespace tabledump

// tabledump: shows a table as the engine reads it (structure, records, or why it fails to open).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <dbengine/dbengine.h>

namespace tabledump {

enum ExitCode : int {
    kExitOk = 0,
    kExitFailure = 1,       // any failure not listed below
    kExitUsage = 2,
    kExitNoSuchTable = 3,
    kExitDamaged = 4,
    kExitPassword = 5,      // the table needs a password (none given, or a wrong one)
};

enum class PasswordSource { kNone, kArgument, kStdin };

struct Options {
    std::string path;
    bool help = false;
    bool fieldsOnly = false;
    bool csv = false;
    int64_t limit = -1;     // -1: every record
    PasswordSource passwordSource = PasswordSource::kNone;
    std::string password;   // from the argument; wiped once handed to the engine
};

// Parses the arguments after the program name. A password given as an argument is copied
// and the argument's own bytes are overwritten. False with `error` set on a usage error.
bool ParseArgs(int argc, char** argv, Options& options, std::string& error);

const char* HelpText();

// The lines the player's error box shows for a failed engine call: the first entry's text
// (or "BDE error $xxxx" when it has none), then every further text and context line that
// has not appeared yet.
std::vector<std::string> EngineErrorLines(dbe_status status,
                                          const std::vector<dbe_error_entry>& entries);
// The exit code for an engine status.
int ExitCodeFor(dbe_status status);

// One value as a cell: tab-separated (tab, CR and LF inside shown as \t, \r, \n) or
// RFC 4180 (quoted when it holds a comma, a quote, CR or LF; quotes doubled).
void AppendCell(std::string& line, const std::string& value, bool csv, bool first);

// Runs the tool on an engine that has been started. `password` is wiped after use.
// Records go to `out` as they are read; error lines go to `err`.
int Dump(const Options& options, std::string& password, std::FILE* out, std::FILE* err);

void Wipe(std::string& s);
void Wipe(char* p, std::size_t n);

}  // namespace tabledump

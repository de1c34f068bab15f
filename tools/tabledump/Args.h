// tabledump's command line.
#pragma once

#include <cstdint>
#include <string>

namespace tabledump {

enum class OutputForm { kTsv,
                        kCsv,
                        kJson };
enum class PasswordSource { kNone,
                            kArgument,
                            kStdin };

struct Options {
    std::string path;
    bool help = false;
    bool version = false;
    bool fieldsOnly = false;
    bool memo = false;
    OutputForm form = OutputForm::kTsv;
    unsigned codePage = 0;  // 0: the one the table's header names
    int64_t limit = -1;     // -1: every record
    PasswordSource passwordSource = PasswordSource::kNone;
    // Wiped once handed to the engine. One longer than the engine takes is kept only to one
    // byte past the limit: it opens nothing and is answered as a wrong one.
    std::string password;
};

// Parses the arguments after the program name. A password given as an argument is copied
// and the argument's own bytes are overwritten. False with `error` set on a usage error.
bool ParseArgs(int argc, char** argv, Options& options, std::string& error);

const char* HelpText();
// "tabledump 1.0.0": the project's version.
std::string VersionText();

}  // namespace tabledump

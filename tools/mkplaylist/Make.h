// One run of the maker, from its options to the table in place, with its messages on stderr:
// what main() does after the command line is read.
#pragma once
#include <string>

#include "Cli.h"
#include "Replace.h"

namespace mkplaylist {

// The files as the system has them.
class SystemFileOps : public FileOps {
public:
    bool Exists(const std::string& path) override;
    bool Remove(const std::string& path, std::string& error) override;
    bool Rename(const std::string& from, const std::string& to, std::string& error, bool replace,
                bool* exists) override;
};

// The exit code (ExitCode). `ops` replaces the table (null: the system's files); tests hand in
// their own to act between its steps.
int MakePlaylist(const Options& options, FileOps* ops = nullptr);

}  // namespace mkplaylist

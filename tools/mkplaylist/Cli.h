// mkplaylist's command line.
#pragma once
#include <string>
#include <vector>

namespace mkplaylist {

struct Options {
    std::string source;
    std::string output = "PL.DB";
    bool force = false;
    unsigned codePage = 0;       // 0: the default (the system's ANSI code page, else 1251)
    unsigned inputCodePage = 0;  // 0: none given
    int titleSize = 100;
    bool cut = false;
    bool strict = false;  // a title the code page cannot hold is an error
    enum class Sort { kSource,
                      kPath,
                      kTags } sort = Sort::kSource;
    bool dryRun = false;       // the records are printed, nothing is written
    bool quiet = false;        // no progress and no closing line; warnings and errors still
    bool allowEmpty = false;   // a source without records makes an empty table
    bool skipMissing = false;  // list entries whose files are not there are left out
    bool help = false;
    bool version = false;
};

// Arguments in UTF-8, without the program name. False with `error` on wrong usage.
bool ParseArgs(const std::vector<std::string>& args, Options& options, std::string& error);
// `defaultCodePage` is shown as the --codepage default.
std::string HelpText(unsigned defaultCodePage, bool isSystemAnsi);

}  // namespace mkplaylist

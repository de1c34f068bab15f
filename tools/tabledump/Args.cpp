/*
 * Turns the command line into an Options value, or into an error text when it makes no sense.
 * ParseArgs walks the arguments once: flags are noted directly, while options with a value go
 * through one helper that accepts both spellings and passes the value to a function that checks
 * and stores it. Conflicts and a missing path are judged after the walk, so the order of options
 * does not matter. A password given as an argument is copied and then wiped from the argument
 * itself. On failure the options may be partly filled.
 */
#include "Args.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include <dbengine/dbengine.h>
#include <engineclient/Secret.h>
#include <player/version.h>

#include "TextOut.h"

namespace tabledump {

namespace {

// Backslashes are doubled for C++: "\\t" in this literal prints as \t.
const char kHelp[] =
    "Usage: tabledump [options] PATH\n"
    "\n"
    "Shows a table as the database engine reads it: its version, code page, record count,\n"
    "block size, whether it is keyed and encrypted, its fields (name, type, size), then every\n"
    "record, one a line, each value as its display text. A blank value is an empty cell.\n"
    "PATH is the table's file name; a bare name is looked for in the current directory. The\n"
    "table is only read: nothing is written to it or next to it.\n"
    "\n"
    "Options:\n"
    "  --fields        show the structure only, no records\n"
    "  --limit N       show at most N records\n"
    "  --csv           the records as one CSV table (RFC 4180, lines end in CR LF): a header\n"
    "                  row of field names, then one row a record; with --fields the fields\n"
    "  --json          the records as JSON Lines, one object a record keyed by field name:\n"
    "                  numbers as numbers, logical values as true/false, blank values as\n"
    "                  null, dates and times in ISO 8601, memo text as text, binary values\n"
    "                  in base64; with --fields one object a field\n"
    "  --memo          memo text in full instead of (Memo)\n"
    "  --codepage N    read the table's text in code page N (such as 1251 or 866) when its\n"
    "                  header names the wrong one\n"
    "  --password PW   the table's password (the engine takes up to 255 bytes: a longer one\n"
    "                  opens nothing and is answered as a wrong one)\n"
    "  --password -    read the password from the first line of standard input, which\n"
    "                  keeps it out of the process list and the shell history (typed at a\n"
    "                  terminal, it is not echoed)\n"
    "  --version       show the version\n"
    "  --help          show this text\n"
    "\n"
    "Output: three blocks separated by an empty line: the table's properties (name, value),\n"
    "its fields (number, name, type, size, key), and its records under a line of field\n"
    "names, all tab-separated. A backslash, tab, CR or LF inside a value is written as \\\\,\n"
    "\\t, \\r or \\n, any other control character (ESC, BEL, DEL, ...; in UTF-8 output\n"
    "U+0080..U+009F too) as \\u00hh in every form, so none reaches a terminal; in CSV a\n"
    "tab, CR or LF stays as it is (quoted). Dates are YYYY-MM-DD (a year outside 1..9999\n"
    "with its sign and at least four digits, as -0001-12-31), times HH:MM:SS with .mmm when\n"
    "needed, timestamps both with a space between (a T in JSON).\n"
    "Text is converted from the table's code page to UTF-8; on Windows, output to a console\n"
    "is in the console's code page instead.\n"
    "\n"
    "Every message on standard error starts with \"tabledump: \". When the table cannot be\n"
    "opened or read, these are the engine's error text and every further line (such as the\n"
    "file concerned), as the player's error box shows them.\n"
    "\n"
    "Exit codes:\n"
    "  0  success\n"
    "  1  any other failure (a folder instead of a table, no access, held by another\n"
    "     program, unsupported table, ...)\n"
    "  2  usage error\n"
    "  3  no such table\n"
    "  4  the table is damaged\n"
    "  5  the table needs a password (none was given, or it is wrong)\n";

// Digits only: the first test refuses an empty text and a sign, and the end pointer refuses a
// tail, so "12x" fails at the x. A number too large for 64 bits fails through `ec`. `value` may be
// changed even when the result is false.
bool WholeNumber(const char* text, uint64_t max, uint64_t& value) {
    const char* end = text + std::strlen(text);
    if (text == end || *text < '0' || *text > '9')
        return false;
    const auto r = std::from_chars(text, end, value);
    return r.ec == std::errc() && r.ptr == end && value <= max;
}

}  // namespace

const char* HelpText() { return kHelp; }

std::string VersionText() { return std::string("tabledump ") + PLAYER_VERSION_STRING; }

bool ParseArgs(int argc, char** argv, Options& options, std::string& error) {
    bool pathSeen = false;
    bool optionsEnd = false;
    bool csv = false, json = false;
    // Takes a writable pointer into argv, because the password is erased there after the copy.
    auto takePassword = [&](char* value) -> bool {
        if (std::strcmp(value, "-") == 0) {
            // Just the source is noted; standard input is not read during parsing.
            options.passwordSource = PasswordSource::kStdin;
            return true;
        }
        options.passwordSource = PasswordSource::kArgument;
        const std::size_t n = std::strlen(value);
        if (n == 0) {
            error = "the password is empty";
            return false;
        }
        // The value of an earlier --password is wiped before reserve, which may move to new memory
        // and free the old block with its contents.
        engineclient::Wipe(options.password);
        // A longer one than the engine takes is kept only to one byte past the limit: enough to
        // be refused as too long.
        options.password.reserve(DBE_PASSWORD_MAX + 1);  // no copies left by growing
        // With the limit of 255 bytes that the help gives, a password of 300 bytes is kept as its
        // first 256.
        options.password.assign(value, std::min<std::size_t>(n, DBE_PASSWORD_MAX + 1));
        // Must follow the copy, as both use the same bytes. In the form --password=PW the option
        // name stays in the argument.
        engineclient::Wipe(value, n);  // out of the process's argument list from now on
        return true;
    };
    auto takeLimit = [&](const char* value) -> bool {
        uint64_t n = 0;
        // The INT64_MAX bound lets the cast below keep the value; 0 is accepted.
        if (!WholeNumber(value, INT64_MAX, n)) {
            error = std::string("--limit needs a whole number of records, not '") + value + "'";
            return false;
        }
        options.limit = static_cast<int64_t>(n);
        return true;
    };
    auto takeCodePage = [&](const char* value) -> bool {
        uint64_t n = 0;
        if (!WholeNumber(value, 65535, n) || n == 0) {
            error = std::string("--codepage needs a code page number, not '") + value + "'";
            return false;
        }
        // Asked after the range check, so the cast to unsigned loses nothing.
        if (!CodePageKnown(static_cast<unsigned>(n))) {
            error = "code page " + std::to_string(n) + " is not known on this system";
            return false;
        }
        options.codePage = static_cast<unsigned>(n);
        return true;
    };
    // --name VALUE or --name=VALUE
    auto valued = [&](int& i, const char* name, auto take) -> int {
        // The result is -1 when the argument is not this option, 0 when it is but its value failed
        // (`error` is set), and 1 when the value was taken.
        const std::size_t len = std::strlen(name);
        char* arg = argv[i];
        if (std::strncmp(arg, name, len) != 0)
            return -1;
        // The rest is passed on even when empty: "--limit=" fails in takeLimit, not as a missing
        // value.
        if (arg[len] == '=')
            return take(arg + len + 1) ? 1 : 0;
        // A longer word that merely begins with the name, such as "--limits", is not this option
        // and ends up as unknown.
        if (arg[len] != 0)
            return -1;
        if (i + 1 >= argc) {
            error = std::string(name) + (std::strcmp(name, "--password") == 0
                                             ? " needs a password, or - to read it from standard input"
                                             : " needs a number");
            return 0;
        }
        // Moves the caller's index too, so the value is not parsed as an argument of its own. It
        // is taken whatever it looks like: "--limit --csv" fails because "--csv" is no number.
        return take(argv[++i]) ? 1 : 0;
    };
    // Starts at 0, so `argv` must hold the arguments without the program name.
    for (int i = 0; i < argc; ++i) {
        char* arg = argv[i];
        // A lone "-" is a path here, and after "--" so is everything else, even "--csv".
        if (optionsEnd || arg[0] != '-' || std::strcmp(arg, "-") == 0) {
            if (pathSeen) {
                error = "only one table can be shown at a time";
                return false;
            }
            options.path = arg;
            pathSeen = true;
            continue;
        }
        // Stays -1 until one of the options with a value recognises the argument.
        int r = -1;
        if (std::strcmp(arg, "--") == 0) {
            optionsEnd = true;
        } else if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            options.help = true;
        } else if (std::strcmp(arg, "--version") == 0) {
            options.version = true;
        } else if (std::strcmp(arg, "--fields") == 0) {
            options.fieldsOnly = true;
        } else if (std::strcmp(arg, "--csv") == 0) {
            csv = true;
        } else if (std::strcmp(arg, "--json") == 0) {
            json = true;
        } else if (std::strcmp(arg, "--memo") == 0) {
            options.memo = true;
        } else if ((r = valued(i, "--limit", takeLimit)) >= 0 ||
                   (r = valued(i, "--codepage", takeCodePage)) >= 0 ||
                   (r = valued(i, "--password", takePassword)) >= 0) {
            // The chain above stops at the first helper that knows the option, so a failed value
            // is not reported as an unknown option.
            if (r == 0)
                return false;
        } else {
            error = std::string("unknown option '") + arg + "'";
            return false;
        }
    }
    // Repeating one of the two is accepted; only the pair is refused.
    if (csv && json) {
        error = "--csv and --json cannot be used together";
        return false;
    }
    options.form = csv ? OutputForm::kCsv : json ? OutputForm::kJson
                                                 : OutputForm::kTsv;
    // Help and version need no table. They do not end the walk either, so a bad option after
    // --help is still an error.
    if (!pathSeen && !options.help && !options.version) {
        error = "no table given";
        return false;
    }
    return true;
}

}  // namespace tabledump

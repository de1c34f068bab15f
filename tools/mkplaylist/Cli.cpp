/*
 * Turns the argument list into an Options value and composes the usage text; nothing here touches
 * a file. ParseArgs walks the arguments once, left to right, writing each setting into the
 * caller's Options as it is met, and stops at the first mistake with a message in error. Checks
 * that need the whole line, a source being present and the table's extension, wait until the walk
 * is over. HelpText states the same options, ranges and defaults as prose, so a change to the
 * parser or to the defaults in Options has to be made there too.
 */
#include "Cli.h"

#include "Text.h"

namespace mkplaylist {

namespace {

// Reads an unsigned decimal number within min..max. The limit of six characters keeps v at 999999
// or less, so the arithmetic cannot overflow even a 32-bit long; leading zeros count towards it,
// so "0000100" is refused. Signs, spaces and an empty text fail as well, and out is written only
// on success.
bool Number(const std::string& text, long min, long max, long& out) {
    if (text.empty() || text.size() > 6) return false;
    long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v < min || v > max) return false;
    out = v;
    return true;
}

}  // namespace

// Fields whose options are absent keep the values they came in with, so the caller passes a fresh
// Options to get the defaults. A repeated option overwrites the earlier value, while a second
// source is an error. After a false return the Options may be partly filled and should not be
// used.
bool ParseArgs(const std::vector<std::string>& args, Options& o, std::string& error) {
    bool optionsEnd = false, sourceSeen = false;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i], value;
        // A lone "-" is too short to be an option and is taken as the source. After "--"
        // everything is a source, which is how a folder named "-live" can be given.
        const bool isOption = !optionsEnd && arg.size() > 1 && arg[0] == '-';
        if (!isOption) {
            if (sourceSeen) {
                error = "one source at a time: '" + o.source + "' and '" + arg + "'";
                return false;
            }
            o.source = arg;
            sourceSeen = true;
            continue;
        }
        if (arg == "--") {
            optionsEnd = true;
            continue;
        }
        const size_t eq = arg.find('=');
        // Only long options carry a value after "=": "--title-size=80" is split at the first "="
        // into "--title-size" and "80", so the value itself may contain further "=" signs.
        // "-o=x.DB" is not split and ends as an unknown option.
        const bool inlineValue = arg.compare(0, 2, "--") == 0 && eq != std::string::npos;
        if (inlineValue) {
            value = arg.substr(eq + 1);
            arg.resize(eq);
        }
        // Supplies the option's value, either the part after "=" or the next argument. In the
        // second case it advances the loop's own i, so that the value is not read again as a
        // source or an option. The next argument is taken whatever it looks like, even with a
        // leading dash, and an inline value may be empty.
        auto takeValue = [&](const char* what) {
            if (inlineValue) return true;
            if (i + 1 >= args.size()) {
                error = arg + " needs " + what;
                return false;
            }
            value = args[++i];
            return true;
        };
        // Zero is outside the accepted range because in Options it means that no page was given.
        // Whether the system knows the page is not checked here.
        auto codePage = [&](unsigned& out) {
            long n;
            if (!takeValue("a code page number")) return false;
            if (!Number(value, 1, 65535, n)) {
                error = arg + " needs a code page number, not '" + value + "'";
                return false;
            }
            out = static_cast<unsigned>(n);
            return true;
        };
        if (arg == "-h" || arg == "--help") {
            o.help = true;
        } else if (arg == "--version") {
            o.version = true;
        } else if (arg == "-f" || arg == "--force") {
            o.force = true;
        } else if (arg == "--cut") {
            o.cut = true;
        } else if (arg == "--strict") {
            o.strict = true;
        } else if (arg == "-n" || arg == "--dry-run") {
            o.dryRun = true;
        } else if (arg == "-q" || arg == "--quiet") {
            o.quiet = true;
        } else if (arg == "--allow-empty") {
            o.allowEmpty = true;
        } else if (arg == "--sort") {
            // Without this option the order stays kSource, which has no word of its own on the
            // command line.
            if (!takeValue("path or tags")) return false;
            if (value == "path") {
                o.sort = Options::Sort::kPath;
            } else if (value == "tags") {
                o.sort = Options::Sort::kTags;
            } else {
                error = "--sort needs path or tags, not '" + value + "'";
                return false;
            }
        } else if (arg == "--skip-missing") {
            o.skipMissing = true;
        } else if (arg == "-o" || arg == "--output") {
            if (!takeValue("the table's name")) return false;
            o.output = value;
        } else if (arg == "--codepage") {
            if (!codePage(o.codePage)) return false;
        } else if (arg == "--input-codepage") {
            if (!codePage(o.inputCodePage)) return false;
        } else if (arg == "--title-size") {
            // The range is the one the help text promises for the Track field; the initial value
            // of 100 comes from Options.
            long n;
            if (!takeValue("a length")) return false;
            if (!Number(value, 1, 255, n)) {
                error = "--title-size needs a length from 1 to 255, not '" + value + "'";
                return false;
            }
            o.titleSize = static_cast<int>(n);
        } else {
            // Quotes args[i] rather than arg, which has lost its "=value" part by now; i still
            // points at the option, since no value was taken on the way here.
            error = "unknown option " + args[i];
            return false;
        }
        // Refuses a value on a plain switch, as in "--force=no", which would otherwise turn the
        // switch on and drop the "no". The switch is already set at this point, but the false
        // return makes that irrelevant. A new switch without a value has to be added to this list
        // as well as to the chain above.
        if (inlineValue && (arg == "-f" || arg == "--force" || arg == "--cut" || arg == "--strict" || arg == "--help" ||
                            arg == "--version" || arg == "--dry-run" || arg == "--quiet" || arg == "--allow-empty" ||
                            arg == "--skip-missing")) {
            error = arg + " takes no value";
            return false;
        }
    }
    // Help and version need neither a source nor a valid table name. The test stands after the
    // loop, so a wrong argument anywhere on the line is still reported, even next to --help.
    if (o.help || o.version) return true;
    if (!sourceSeen) {
        error = "no source: a folder, a list (.m3u/.m3u8/.pls/.wpl/.xspf) or a .csv/.tsv file of titles";
        return false;
    }
    // The extension runs from the last dot in any letter case: "lists/pl.db" gives ".db" and
    // passes, while "my.lists/PL" gives ".lists/PL" and fails. The npos test must come first,
    // because substr throws when it starts past the end of the string.
    const size_t dot = o.output.find_last_of('.');
    if (dot == std::string::npos || !EqualsNoCase(o.output.substr(dot), ".db")) {
        error = "the table's name must end in .DB, not '" + o.output + "'";
        return false;
    }
    return true;
}

std::string HelpText(unsigned defaultCodePage, bool isSystemAnsi) {
    // With 1251 and true this reads "1251, the system's ANSI code page"; with false, the number
    // alone.
    const std::string page = std::to_string(defaultCodePage) + (isSystemAnsi ? ", the system's ANSI code page" : "");
    // One literal up to the inserted page number and another after it. The \x escapes are the
    // UTF-8 bytes of a dash and of an accented e; each run is followed by a space or a comma,
    // because a hex digit right after it would be read as part of the escape.
    return "Usage: mkplaylist [OPTIONS] SOURCE\n"
           "Makes the player's playlist table PL.DB, with its primary index PL.PX, from SOURCE:\n"
           "  FOLDER          its audio files (*.mp3 *.wav *.ogg *.acc *.wma), subfolders included,\n"
           "                  in name order (numbers by value)\n"
           "  LIST            the entries of an M3U (.m3u, .m3u8), PLS, WPL or XSPF list, in\n"
           "                  order; paths relative to the list\n"
           "  TITLES.csv|tsv  one title a row, or \"KEY,title[,file]\" rows, or columns named in a\n"
           "                  first row: Title (or Track), Artist, Path (or File), Nom (the key);\n"
           "                  , ; tab or | between them, as the first rows show\n"
           "\n"
           "Each record holds Nom (1, 2, 3, ... or the keys given), Track (the title) and Path (the\n"
           "file, relative to the table's folder when it lies below it). A list entry's title is the\n"
           "list's own (#EXTINF, PLS Title, XSPF title and creator, WPL trackTitle and trackArtist);\n"
           "without one, a file's title comes from its tags (ID3, RIFF INFO, Vorbis comments, WMA)\n"
           "as \"Artist \xE2\x80\x94 Title\", else from its name without the extension. A folder's hidden,\n"
           "empty and \"._\" files, and files that are not the format their extension names, are\n"
           "left out with a warning.\n"
           "\n"
           "Options:\n"
           "  -o, --output TABLE      the table to write (default: PL.DB in the current folder)\n"
           "  -f, --force             replace an existing table, keeping it as NAME.bak.DB (with\n"
           "                          its index NAME.bak.PX) until the next replace\n"
           "      --codepage N        code page of the table's text (default: " +
           page +
           ")\n"
           "      --input-codepage N  code page of text that does not name its own: 8-bit tags\n"
           "                          (default: Latin-1 or the table's code page, 1251 under a\n"
           "                          Latin one, whichever reads as words of one script), and\n"
           "                          lists and CSV files that are not UTF-8 (default: the\n"
           "                          system's ANSI code page, else the table's)\n"
           "      --title-size N      length of the Track field in bytes, 1..255 (default: 100)\n"
           "      --cut               shorten titles longer than the Track field instead of failing\n"
           "      --skip-missing      leave out list entries whose files are not there (by\n"
           "                          default they are kept, with a warning)\n"
           "      --strict            fail on titles the code page cannot hold instead of writing\n"
           "                          them with the nearest characters it has (e for \xC3\xA9, ? for\n"
           "                          what has none)\n"
           "      --sort path|tags    order the records by their paths (numbers by value), or by\n"
           "                          album, disc and track number from the files' tags, then path\n"
           "                          (not for a table that gives its own keys)\n"
           "  -n, --dry-run           print the records that would be written; write nothing\n"
           "      --allow-empty       write a table of no records when the source has none\n"
           "                          (otherwise that is an error, exit code 4)\n"
           "  -q, --quiet             no progress and no closing line (warnings and errors remain)\n"
           "  -h, --help              this text\n"
           "      --version           the program's version\n"
           "\n"
           "The table is written beside the old one under a temporary name and then put in its\n"
           "place, so a failure leaves the old table as it was. Files a list names on other\n"
           "machines or devices (\\\\server\\..., \\\\?\\..., \\??\\..., CON, NUL), and URLs, are kept as\n"
           "paths but never opened. What is left out or changed (a file whose name or tags\n"
           "cannot be read, a folder through a link, a title written with near characters) is\n"
           "listed in warnings on stderr. A path that does not fit the code page is stored by its\n"
           "short name where the system has one. Records are read, converted and written as they\n"
           "come, so a source of any size takes little memory (PLS, WPL and XSPF lists are read\n"
           "whole, up to 64 MiB); a table holds at most about 3 million records (less with a\n"
           "wider Track field), and a larger source is refused before anything is written.\n"
           "Progress is shown on a terminal for a large source.\n"
           "\n"
           "Exit codes:\n"
           "  0  the table was written\n"
           "  1  the table could not be written (no space, no access, ...); an old one is unchanged\n"
           "  2  wrong usage\n"
           "  3  the source cannot be read\n"
           "  4  the source holds what the table cannot take: a title longer than the field (or,\n"
           "     with --strict, one the code page cannot hold), a bad or repeated key, a malformed\n"
           "     line, a CSV header naming no titles nor files, too many records, no records at\n"
           "     all (without --allow-empty)\n"
           "  5  the table exists and --force was not given\n"
           "  6  another program (the player, tabledump) has the table open, or another\n"
           "     mkplaylist is making it\n";
}

}  // namespace mkplaylist

#include "Dump.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "TextOut.h"

namespace tabledump {

namespace {

#ifdef _WIN32
const char kTsvEol[] = "\r\n";  // stdout is switched to binary mode
#else
const char kTsvEol[] = "\n";
#endif
const char kCsvEol[] = "\r\n";

const char kHelp[] =
    "Usage: tabledump [options] PATH\n"
    "\n"
    "Shows a table as the database engine reads it: its version, code page, record count,\n"
    "block size, whether it is keyed and encrypted, its fields (name, type, size), then every\n"
    "record, one a line, each value as its display text. A blank value is an empty cell.\n"
    "Text is converted from the table's code page to UTF-8 (on Windows: to the console's\n"
    "output code page). PATH is the table's file name; a bare name is looked for in the\n"
    "current directory. The table is only read: nothing is written to it or next to it.\n"
    "\n"
    "Options:\n"
    "  --fields        show the structure only, no records\n"
    "  --limit N       show at most N records\n"
    "  --password PW   the table's password\n"
    "  --password -    read the password from the first line of standard input, which\n"
    "                  keeps it out of the process list and the shell history (typed at a\n"
    "                  terminal, it is not echoed)\n"
    "  --csv           comma-separated values with RFC 4180 quoting (lines end in CR LF)\n"
    "                  instead of tab-separated values\n"
    "  --help          show this text\n"
    "\n"
    "Output: three blocks separated by an empty line: the table's properties (name, value),\n"
    "its fields (number, name, type, size, key), and its records under a line of field\n"
    "names. In tab-separated output a tab, CR or LF inside a value is written as \\t, \\r\n"
    "or \\n; --csv keeps values as they are.\n"
    "\n"
    "When the table cannot be opened or read, the engine's error text and every further line\n"
    "(such as the file concerned), as the player's error box shows them, go to standard\n"
    "error.\n"
    "\n"
    "Exit codes:\n"
    "  0  success\n"
    "  1  any other failure (no access, held by another program, unsupported table, ...)\n"
    "  2  usage error\n"
    "  3  no such table\n"
    "  4  the table is damaged\n"
    "  5  the table needs a password (none was given, or it is wrong)\n";

const char* TypeName(uint16_t type) {
    switch (type) {
    case DBE_FT_ALPHA: return "Alpha";
    case DBE_FT_DATE: return "Date";
    case DBE_FT_SHORT: return "Short";
    case DBE_FT_LONG: return "Long";
    case DBE_FT_MONEY: return "Money";
    case DBE_FT_NUMBER: return "Number";
    case DBE_FT_LOGICAL: return "Logical";
    case DBE_FT_MEMO: return "Memo";
    case DBE_FT_BLOB: return "Blob";
    case DBE_FT_FMTMEMO: return "Formatted memo";
    case DBE_FT_OLE: return "OLE";
    case DBE_FT_GRAPHIC: return "Graphic";
    case DBE_FT_TIME: return "Time";
    case DBE_FT_TIMESTAMP: return "Timestamp";
    case DBE_FT_AUTOINC: return "Autoincrement";
    case DBE_FT_BCD: return "BCD";
    case DBE_FT_BYTES: return "Bytes";
    default: return "Unknown";
    }
}

std::string VersionText(uint8_t version) {
    switch (version) {
    case 3: return "3.0";
    case 4: return "3.5";
    case 5: case 6: case 7: case 8: case 9: return "4.x";
    case 10: case 11: return "5.x";
    case 12: return "7.x";
    default: return "unknown (" + std::to_string(version) + ")";
    }
}

std::string Hex4(const char* format, unsigned code) {
    char buf[96];
    std::snprintf(buf, sizeof buf, format, code & 0xFFFFu);
    return buf;
}

// The engine driver for a table name, chosen from its extension the way the player's table
// chooses it: a name with any other extension (or none) is opened as our table type.
const char* DriverFor(const std::string& name) {
    const std::size_t slash = name.find_last_of("\\/:");
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return "PARADOX";
    std::string ext = name.substr(dot);
    for (char& c : ext)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (ext == ".DBF")
        return "DBASE";
    if (ext == ".TXT")
        return "ASCIIDRV";
    return "PARADOX";
}

// Copies the error stack right after a failed call (the next call clears it).
std::vector<dbe_error_entry> TakeErrorStack() {
    std::vector<dbe_error_entry> entries;
    const uint16_t n = dbe_error_count();
    for (uint16_t i = 0; i < n; ++i) {
        dbe_error_entry e{};
        if (dbe_error_get(i, &e) != DBE_OK)
            break;
        e.text[sizeof e.text - 1] = 0;
        e.context[sizeof e.context - 1] = 0;
        entries.push_back(e);
    }
    return entries;
}

// Handles closed in reverse order of opening, whatever way Dump leaves.
struct Engine {
    bool started = false;
    dbe_session session = nullptr;
    dbe_database database = nullptr;
    dbe_cursor cursor = nullptr;
    ~Engine() {
        if (cursor)
            (void)dbe_cursor_close(cursor);
        if (database)
            (void)dbe_database_close(database);
        if (session)
            (void)dbe_session_close(session);  // wipes the session's passwords
        if (started)
            (void)dbe_exit();
    }
};

class Printer {
public:
    Printer(std::FILE* out, bool csv) : m_out(out), m_csv(csv) {}
    void Cell(const std::string& value) {
        AppendCell(m_line, value, m_csv, m_first);
        m_first = false;
    }
    void EndLine() {
        m_line += m_csv ? kCsvEol : kTsvEol;
        m_first = true;
        if (m_line.size() >= kChunk)
            Flush();
    }
    // Lines go out in chunks rather than one call per line.
    void Flush() {
        std::fwrite(m_line.data(), 1, m_line.size(), m_out);
        m_line.clear();
    }
    void Row(std::initializer_list<std::string> cells) {
        for (const std::string& c : cells)
            Cell(c);
        EndLine();
    }
    void EmptyLine() { EndLine(); }

private:
    static constexpr std::size_t kChunk = 1 << 16;
    std::FILE* m_out;
    bool m_csv;
    bool m_first = true;
    std::string m_line;
};

// Walks the table record by record from the first: memory stays at one record whatever the
// table's size, and each block is read once.
dbe_status PrintRecords(dbe_cursor cursor, const dbe_table_info& info, const TextConverter& text,
                        int64_t limit, Printer& p) {
    std::vector<char> raw(256);
    std::string value;
    if (limit == 0)
        return DBE_OK;
    dbe_status st = dbe_cursor_first(cursor);
    if (st == DBE_E_EOF)
        return DBE_OK;  // empty table
    for (int64_t printed = 0; st == DBE_OK;) {
        for (uint16_t f = 1; f <= info.field_count; ++f) {
            uint32_t length = 0;
            st = dbe_cursor_text(cursor, f, raw.data(), static_cast<uint32_t>(raw.size()), &length,
                                 nullptr);
            if (st == DBE_E_BUFFER_TOO_SMALL) {
                raw.resize(static_cast<std::size_t>(length) + 1);
                st = dbe_cursor_text(cursor, f, raw.data(), static_cast<uint32_t>(raw.size()),
                                     &length, nullptr);
            }
            if (st != DBE_OK)
                return st;
            value.clear();
            text.Append(value, std::string_view(raw.data(), length));
            p.Cell(value);
        }
        p.EndLine();
        if (++printed == limit)
            return DBE_OK;
        int32_t moved = 0;
        st = dbe_cursor_move(cursor, 1, &moved);
        if (st == DBE_OK && moved == 0)
            return DBE_OK;  // that was the last record
    }
    return st;
}

}  // namespace

void Wipe(char* p, std::size_t n) {
    volatile char* v = p;
    for (std::size_t i = 0; i < n; ++i)
        v[i] = 0;
}

void Wipe(std::string& s) {
    Wipe(s.data(), s.capacity());  // the whole buffer: an edited string can leave bytes past size()
    s.clear();
}

const char* HelpText() { return kHelp; }

bool ParseArgs(int argc, char** argv, Options& options, std::string& error) {
    bool pathSeen = false;
    bool optionsEnd = false;
    auto takePassword = [&](char* value) -> bool {
        if (std::strcmp(value, "-") == 0) {
            options.passwordSource = PasswordSource::kStdin;
            return true;
        }
        options.password.reserve(256);
        options.password.assign(value);
        Wipe(value, std::strlen(value));  // out of the process's argument list from now on
        options.passwordSource = PasswordSource::kArgument;
        if (options.password.empty()) {
            error = "the password is empty";
            return false;
        }
        return true;
    };
    auto takeLimit = [&](const char* value) -> bool {
        errno = 0;
        char* end = nullptr;
        const long long n = std::strtoll(value, &end, 10);
        if (*value < '0' || *value > '9' || *end != 0 || errno == ERANGE || n < 0) {
            error = std::string("--limit needs a whole number of records, not '") + value + "'";
            return false;
        }
        options.limit = n;
        return true;
    };
    for (int i = 0; i < argc; ++i) {
        char* arg = argv[i];
        if (optionsEnd || arg[0] != '-' || std::strcmp(arg, "-") == 0) {
            if (pathSeen) {
                error = "only one table can be shown at a time";
                return false;
            }
            options.path = arg;
            pathSeen = true;
            continue;
        }
        if (std::strcmp(arg, "--") == 0) {
            optionsEnd = true;
        } else if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            options.help = true;
        } else if (std::strcmp(arg, "--fields") == 0) {
            options.fieldsOnly = true;
        } else if (std::strcmp(arg, "--csv") == 0) {
            options.csv = true;
        } else if (std::strcmp(arg, "--limit") == 0) {
            if (i + 1 >= argc) {
                error = "--limit needs a number";
                return false;
            }
            if (!takeLimit(argv[++i]))
                return false;
        } else if (std::strncmp(arg, "--limit=", 8) == 0) {
            if (!takeLimit(arg + 8))
                return false;
        } else if (std::strcmp(arg, "--password") == 0) {
            if (i + 1 >= argc) {
                error = "--password needs a password, or - to read it from standard input";
                return false;
            }
            if (!takePassword(argv[++i]))
                return false;
        } else if (std::strncmp(arg, "--password=", 11) == 0) {
            if (!takePassword(arg + 11))
                return false;
        } else {
            error = std::string("unknown option '") + arg + "'";
            return false;
        }
    }
    if (!pathSeen && !options.help) {
        error = "no table given";
        return false;
    }
    return true;
}

std::vector<std::string> EngineErrorLines(dbe_status status,
                                          const std::vector<dbe_error_entry>& entries) {
    std::vector<std::string> out;
    auto add = [&out](const char* line) {
        if (*line && std::find(out.begin(), out.end(), line) == out.end())
            out.emplace_back(line);
    };
    const dbe_status code = !entries.empty() && entries.front().code ? entries.front().code : status;
    if (entries.empty() || entries.front().text[0] == 0)
        out.push_back(Hex4("BDE error $%.4x", code));
    for (const dbe_error_entry& e : entries) {
        add(e.text);
        add(e.context);
    }
    return out;
}

int ExitCodeFor(dbe_status status) {
    if (status == DBE_OK)
        return kExitOk;
    if (status == DBE_E_NO_SUCH_TABLE || status == DBE_E_NO_SUCH_DIRECTORY)
        return kExitNoSuchTable;
    if (DBE_STATUS_IS_DAMAGED(status))
        return kExitDamaged;
    if (status == DBE_E_INSUFFICIENT_RIGHTS)
        return kExitPassword;
    return kExitFailure;
}

void AppendCell(std::string& line, const std::string& value, bool csv, bool first) {
    if (!first)
        line += csv ? ',' : '\t';
    // Plain values, nearly all of them, are copied in one go.
    bool special = false;
    for (const char c : value) {
        if (c == '\r' || c == '\n' || (csv ? c == ',' || c == '"' : c == '\t')) {
            special = true;
            break;
        }
    }
    if (!special) {
        line += value;
        return;
    }
    if (!csv) {
        for (const char c : value) {
            switch (c) {
            case '\t': line += "\\t"; break;
            case '\r': line += "\\r"; break;
            case '\n': line += "\\n"; break;
            default: line += c;
            }
        }
        return;
    }
    line += '"';
    for (const char c : value) {
        if (c == '"')
            line += '"';
        line += c;
    }
    line += '"';
}

int Dump(const Options& options, std::string& password, std::FILE* out, std::FILE* err) {
    Engine engine;
    Printer p(out, options.csv);
    // Reports a failed call the way the player's error box words it.
    auto fail = [&](dbe_status status) -> int {
        const std::vector<dbe_error_entry> entries = TakeErrorStack();
        p.Flush();
        std::fflush(out);
        for (const std::string& line : EngineErrorLines(status, entries))
            std::fprintf(err, "%s\n", SystemTextForOutput(line).c_str());
        std::fflush(err);
        return ExitCodeFor(status);
    };

    dbe_status st = dbe_init(DBE_API_VERSION);
    if (st != DBE_OK) {
        Wipe(password);
        std::fprintf(err, "%s\n",
                     Hex4("An error occurred while the database engine was being initialised "
                          "(error $%.4X)", st)
                         .c_str());
        return kExitFailure;
    }
    engine.started = true;
    if ((st = dbe_session_open(&engine.session)) != DBE_OK) {
        Wipe(password);
        return fail(st);
    }
    if (!password.empty()) {
        st = dbe_session_add_password(engine.session, password.c_str());
        Wipe(password);
        if (st != DBE_OK)
            return fail(st);
    }
    // The standard database, directory from the empty name: bare names resolve as the
    // player's do, against the current directory.
    if ((st = dbe_database_open(engine.session, nullptr, 0, &engine.database)) != DBE_OK)
        return fail(st);
    if ((st = dbe_database_set_directory(engine.database, "")) != DBE_OK)
        return fail(st);
    // Read-only from the start: the tool never writes, and a table that only the player's
    // second, read-only attempt can open opens here the same.
    if ((st = dbe_table_open(engine.database, options.path.c_str(), DriverFor(options.path),
                             DBE_OPEN_READ_ONLY, &engine.cursor)) != DBE_OK)
        return fail(st);

    dbe_table_info info{};
    if ((st = dbe_cursor_table_info(engine.cursor, &info)) != DBE_OK)
        return fail(st);
    const TextConverter text(info.code_page);

    p.Row({"Version", VersionText(info.version)});
    p.Row({"Code page", info.code_page ? std::to_string(info.code_page) : std::string("unknown")});
    p.Row({"Records", std::to_string(info.record_count)});
    p.Row({"Block size", std::to_string(info.block_size)});
    p.Row({"Keyed", info.key_field_count
                        ? "yes (" + std::to_string(info.key_field_count) +
                              (info.key_field_count == 1 ? " field)" : " fields)")
                        : std::string("no")});
    p.Row({"Encrypted", info.encrypted ? "yes" : "no"});
    p.EmptyLine();

    std::vector<std::string> names;
    p.Row({"Field", "Name", "Type", "Size", "Key"});
    for (uint16_t f = 1; f <= info.field_count; ++f) {
        dbe_field_desc d{};
        if ((st = dbe_cursor_field_desc(engine.cursor, f, &d)) != DBE_OK)
            return fail(st);
        d.name[sizeof d.name - 1] = 0;
        std::string name;
        text.Append(name, d.name);
        p.Row({std::to_string(f), name, TypeName(d.type), std::to_string(d.size),
               d.is_key ? "key" : ""});
        names.push_back(std::move(name));
    }

    if (!options.fieldsOnly) {
        p.EmptyLine();
        for (const std::string& n : names)
            p.Cell(n);
        p.EndLine();
        if ((st = PrintRecords(engine.cursor, info, text, options.limit, p)) != DBE_OK)
            return fail(st);
    }
    p.Flush();
    if (std::fflush(out) != 0 || std::ferror(out)) {
        std::fprintf(err, "tabledump: the output cannot be written\n");
        return kExitFailure;
    }
    return kExitOk;
}

}  // namespace tabledump

#include "Dump.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include <engineclient/ErrorStack.h>
#include <engineclient/Secret.h>
#include <engineclient/Session.h>
#include <engineclient/TableType.h>

#include "Format.h"
#include "TextOut.h"

namespace tabledump {

namespace {

const char* const kTsvEol = kTextEol;
const char kCsvEol[] = "\r\n";
const char kJsonEol[] = "\n";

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

std::string TableVersion(uint8_t version) {
    switch (version) {
    case 3: return "3.0";
    case 4: return "3.5";
    case 5:
    case 6:
    case 7:
    case 8:
    case 9: return "4.x";
    case 10:
    case 11: return "5.x";
    case 12: return "7.x";
    default: return "unknown (" + std::to_string(version) + ")";
    }
}

std::string CodePageText(unsigned codePage) {
    return codePage ? std::to_string(codePage) : std::string("unknown");
}

// All output goes through one buffer, written out in large pieces. Values are written straight
// into it: the writer asks for room for the most it can write, then says where it ended.
class Printer {
public:
    // `utf8`: the output's text is UTF-8, where C1 controls are two bytes to escape.
    Printer(std::FILE* out, OutputForm form, bool utf8)
        : m_out(out), m_form(form), m_utf8(utf8), m_buf(kChunk + 4096) {}

    bool Json() const { return m_form == OutputForm::kJson; }
    bool Utf8() const { return m_utf8; }

    // JSON object keys, one a column.
    void SetKeys(const std::vector<std::string>& names) {
        m_keys.clear();
        for (const std::string& n : names) {
            std::string key;
            format::JsonString(key, n, m_utf8);
            key += ':';
            m_keys.push_back(std::move(key));
        }
    }

    // Room for `most` bytes at the end of the output, to be followed by Done(end).
    char* Room(std::size_t most) {
        if (m_buf.size() - m_size < most) {
            Flush();
            if (m_buf.size() < most)
                m_buf.resize(most);
        }
        return m_buf.data() + m_size;
    }
    void Done(const char* end) { m_size = static_cast<std::size_t>(end - m_buf.data()); }
    // Writes with `write(char* p) -> end`, which writes at most `most` bytes.
    template <class Write>
    void Put(std::size_t most, Write write) {
        Done(write(Room(most)));
    }
    void Put(std::string_view text) {
        char* p = Room(text.size());
        if (!text.empty())
            std::memcpy(p, text.data(), text.size());
        m_size += text.size();
    }
    void Put(char c) {
        *Room(1) = c;
        ++m_size;
    }

    // Starts the value of `column`: the separator before it, or its JSON key.
    void Begin(std::size_t column) {
        if (Json()) {
            Put(column == 0 ? '{' : ',');
            Put(m_keys[column]);
        } else if (column) {
            Put(m_form == OutputForm::kCsv ? ',' : '\t');
        }
    }
    // Text, escaped as the form needs; with `high`, converted on the way (see format).
    void Text(std::string_view value, const format::HighBytes* high = nullptr) {
        char* p = Room(format::EscapedMax(value.size()));
        switch (m_form) {
        case OutputForm::kTsv: Done(format::TsvCell(p, value, high, m_utf8)); break;
        case OutputForm::kCsv: Done(format::CsvCell(p, value, high, m_utf8)); break;
        case OutputForm::kJson: Done(format::JsonString(p, value, high, m_utf8)); break;
        }
    }
    // Quote() marks the values that need no escaping (numbers, dates) which JSON takes as
    // strings.
    void Quote() {
        if (Json())
            Put('"');
    }
    void Null() {
        if (Json())
            Put("null");
    }
    void EndRow() {
        if (Json())
            Put('}');
        Put(Json() ? kJsonEol : m_form == OutputForm::kCsv ? kCsvEol
                                                           : kTsvEol);
        if (m_size >= kChunk)
            Flush();
    }
    void Row(std::initializer_list<std::string_view> cells) {
        std::size_t i = 0;
        for (const std::string_view c : cells) {
            if (i++)
                Put(m_form == OutputForm::kCsv ? ',' : '\t');
            Text(c);
        }
        EndRow();
    }
    void EmptyLine() { Put(m_form == OutputForm::kCsv ? kCsvEol : kTsvEol); }
    bool Flush() {
        if (m_size && std::fwrite(m_buf.data(), 1, m_size, m_out) != m_size)
            m_failed = true;
        m_size = 0;
        return !m_failed;
    }

private:
    static constexpr std::size_t kChunk = 1 << 16;
    std::FILE* m_out;
    OutputForm m_form;
    bool m_utf8;
    std::vector<char> m_buf;  // its size is the room; m_size bytes of it are output
    std::size_t m_size = 0;
    std::vector<std::string> m_keys;
    bool m_failed = false;
};

struct Column {
    uint16_t number = 0;
    uint16_t type = DBE_FT_UNKNOWN;
};

bool IsBlob(uint16_t type) {
    return type == DBE_FT_MEMO || type == DBE_FT_FMTMEMO || type == DBE_FT_BLOB ||
           type == DBE_FT_OLE || type == DBE_FT_GRAPHIC;
}

// Writes one record's values, each as its type asks, from the cells of a bulk read. Blob data
// and placeholders come from the raw record, through the record calls.
class RecordWriter {
public:
    RecordWriter(const dbe_api& api, dbe_cursor cursor, const TextConverter& text, bool memo,
                 Printer& p)
        : m_api(api), m_cursor(cursor), m_text(text), m_memo(memo || p.Json()), m_p(p) {
        m_raw.resize(256);
    }

    dbe_status Value(const Column& c, const dbe_cell& cell, const void* record) {
        switch (c.type) {
        case DBE_FT_ALPHA: Alpha(cell); return DBE_OK;
        case DBE_FT_BCD:
            if (cell.blank)
                m_p.Null();
            else
                Put(format::BcdMax(cell.length), [&](char* p) {
                    return format::Bcd(p, std::string_view(cell.bytes, cell.length));
                });
            return DBE_OK;
        case DBE_FT_MEMO:
        case DBE_FT_FMTMEMO:
            return m_memo ? Blob(record, c.number, true) : Placeholder(record, c.number);
        case DBE_FT_BLOB:
        case DBE_FT_OLE:
        case DBE_FT_GRAPHIC:
            return m_p.Json() ? Blob(record, c.number, false) : Placeholder(record, c.number);
        case DBE_FT_BYTES: Bytes(cell); return DBE_OK;
        case DBE_FT_UNKNOWN: m_p.Null(); return DBE_OK;
        default: Typed(c, cell); return DBE_OK;
        }
    }

private:
    // The whole data of a blob field into m_raw.
    dbe_status AllBytes(const void* record, uint16_t number, uint32_t& length) {
        uint32_t copied = 0;
        dbe_status st = m_api.record_bytes(m_cursor, record, number, 0, m_raw.data(),
                                           static_cast<uint32_t>(m_raw.size()), &copied, &length);
        if (st == DBE_OK && length > copied) {
            m_raw.resize(length);
            uint32_t more = 0;
            st = m_api.record_bytes(m_cursor, record, number, copied, m_raw.data() + copied,
                                    length - copied, &more, &length);
            if (st == DBE_OK && copied + more != length)
                st = DBE_E_DAMAGED_MEMO;  // the value changed length between two reads
        }
        return st;
    }

    // An Alpha value is its bytes before the first NUL; none at all is blank.
    void Alpha(const dbe_cell& cell) {
        if (cell.length == 0) {
            m_p.Null();
            return;
        }
        TableText(std::string_view(cell.bytes, cell.length));
    }

    // Text in the table's code page, converted and escaped in one pass where the page allows.
    void TableText(std::string_view text) {
        if (const format::HighBytes* high = m_text.Escaping())
            m_p.Text(text, high);
        else
            m_p.Text(m_text.Convert(text, m_value));
    }

    // The engine's placeholder for a blob ("(Memo)", ...).
    dbe_status Placeholder(const void* record, uint16_t number) {
        uint32_t length = 0;
        int32_t blank = 0;
        if (const dbe_status st = m_api.record_text(m_cursor, record, number, m_raw.data(),
                                                    static_cast<uint32_t>(m_raw.size()), &length,
                                                    &blank))
            return st;
        if (blank)
            m_p.Null();
        else
            m_p.Put(std::string_view(m_raw.data(), length));
        return DBE_OK;
    }

    dbe_status Blob(const void* record, uint16_t number, bool text) {
        uint32_t length = 0;
        if (const dbe_status st = AllBytes(record, number, length))
            return st;
        const std::string_view bytes(m_raw.data(), length);
        if (length == 0) {
            m_p.Null();
        } else if (text) {
            TableText(bytes);
        } else {
            m_p.Quote();
            Put(format::Base64Max(length), [&](char* p) { return format::Base64(p, bytes); });
            m_p.Quote();
        }
        return DBE_OK;
    }

    void Bytes(const dbe_cell& cell) {
        if (cell.blank) {
            m_p.Null();
            return;
        }
        const std::string_view bytes(cell.bytes, cell.length);
        m_p.Quote();
        if (m_p.Json())
            Put(format::Base64Max(bytes.size()), [&](char* p) { return format::Base64(p, bytes); });
        else
            Put(format::HexMax(bytes.size()), [&](char* p) { return format::Hex(p, bytes); });
        m_p.Quote();
    }

    void Typed(const Column& c, const dbe_cell& v) {
        if (v.blank) {
            m_p.Null();
            return;
        }
        const bool json = m_p.Json();
        switch (c.type) {
        case DBE_FT_LOGICAL:
            m_p.Put(json ? (v.integer ? "true" : "false") : (v.integer ? "True" : "False"));
            break;
        case DBE_FT_DATE:
            m_p.Quote();
            Put(format::kDateMax, [&](char* p) { return format::Date(p, v.integer); });
            m_p.Quote();
            break;
        case DBE_FT_TIME:
            m_p.Quote();
            Put(format::kTimeMax, [&](char* p) { return format::Time(p, v.integer); });
            m_p.Quote();
            break;
        case DBE_FT_TIMESTAMP: {
            char text[format::kTimestampMax];
            if (const char* end = format::Timestamp(text, v.number, json ? 'T' : ' ')) {
                m_p.Quote();
                m_p.Put(std::string_view(text, static_cast<std::size_t>(end - text)));
                m_p.Quote();
            } else {
                Number(v.number, format::NumberForm::kExact);
            }
            break;
        }
        case DBE_FT_NUMBER:
            Number(v.number, format::NumberForm::kDisplay);
            break;
        case DBE_FT_MONEY:
            Number(v.number, format::NumberForm::kMoney);
            break;
        default:  // Short, Long, Autoincrement
            Put(format::kIntMax, [&](char* p) { return format::Int(p, v.integer); });
        }
    }

    // JSON has no text for infinities and NaN: they are null there.
    void Number(double v, format::NumberForm display) {
        if (m_p.Json() && !std::isfinite(v)) {
            m_p.Null();
            return;
        }
        const format::NumberForm form = m_p.Json() ? format::NumberForm::kExact : display;
        Put(format::kNumberMax, [&](char* p) { return format::Number(p, v, form); });
    }

    template <class Write>
    void Put(std::size_t most, Write write) {
        m_p.Put(most, write);
    }

    const dbe_api& m_api;
    dbe_cursor m_cursor;
    const TextConverter& m_text;
    bool m_memo;
    Printer& m_p;
    std::vector<char> m_raw;
    std::string m_value;
};

// Walks the table from the first record in batches of decoded values: each block is read once,
// nothing is allocated per record, and memory stays at one batch whatever the table's size.
// The raw records are copied out only when a blob field needs them. A failure comes back with
// the engine's error stack as it stood right after the failed call (`failure`).
dbe_status PrintRecords(const dbe_api& api, dbe_cursor cursor, const std::vector<Column>& columns,
                        uint16_t recordSize, RecordWriter& values, int64_t limit, Printer& p,
                        std::vector<engineclient::ErrorLine>& failure) {
    if (limit == 0)
        return DBE_OK;
    dbe_status st = api.cursor_first(cursor);
    if (st == DBE_E_EOF)
        return DBE_OK;  // empty table
    if (st != DBE_OK) {
        failure = engineclient::TakeErrorStack(api);
        return st;
    }
    const std::size_t fieldCount = columns.size();
    bool blobs = false;
    for (const Column& c : columns)
        blobs = blobs || IsBlob(c.type);
    // About 64 KiB of cells a batch, and no more than 256 KiB of raw records.
    uint32_t batch = static_cast<uint32_t>(
        std::clamp<std::size_t>(2048 / std::max<std::size_t>(fieldCount, 1), 16, 1024));
    if (blobs)
        batch = std::clamp<uint32_t>((256u << 10) / std::max<uint32_t>(recordSize, 1), 1, batch);
    std::vector<dbe_cell> cells(static_cast<std::size_t>(batch) * fieldCount);
    std::vector<unsigned char> records(blobs ? static_cast<std::size_t>(batch) * recordSize : 0);
    for (int32_t offset = 0;; offset = 1) {  // the first record, then the one after the last read
        const uint32_t want = limit >= 0 && limit < batch ? static_cast<uint32_t>(limit) : batch;
        uint32_t read = 0;
        const dbe_status readStatus =
            api.cursor_read(cursor, offset, want, DBE_READ_ADVANCE, nullptr,
                            static_cast<uint16_t>(fieldCount), cells.data(),
                            blobs ? records.data() : nullptr, &read, nullptr);
        // The records decoded before a failure are shown before it is reported; their blob
        // values are engine calls too, which clear the failure's stack: it is taken first.
        if (readStatus != DBE_OK)
            failure = engineclient::TakeErrorStack(api);
        for (uint32_t r = 0; r < read; ++r) {
            const dbe_cell* row = cells.data() + static_cast<std::size_t>(r) * fieldCount;
            const void* record =
                blobs ? records.data() + static_cast<std::size_t>(r) * recordSize : nullptr;
            for (std::size_t i = 0; i < fieldCount; ++i) {
                p.Begin(i);
                if ((st = values.Value(columns[i], row[i], record)) != DBE_OK) {
                    failure = engineclient::TakeErrorStack(api);  // met before the read's
                    return st;
                }
            }
            p.EndRow();
        }
        if (readStatus != DBE_OK)
            return readStatus;
        if (limit >= 0)
            limit -= read;
        if (read < want || limit == 0)
            return DBE_OK;
    }
}

void PrintProperties(const dbe_table_info& info, bool codePageGiven, Printer& p) {
    std::string codePage = CodePageText(info.code_page);
    if (codePageGiven && info.code_page != info.file_code_page)
        codePage += " (the file says " + CodePageText(info.file_code_page) + ")";
    p.Row({"Version", TableVersion(info.version)});
    p.Row({"Code page", codePage});
    p.Row({"Records", std::to_string(info.record_count)});
    p.Row({"Block size", std::to_string(info.block_size)});
    p.Row({"Keyed", info.key_field_count
                        ? "yes (" + std::to_string(info.key_field_count) +
                              (info.key_field_count == 1 ? " field)" : " fields)")
                        : std::string("no")});
    p.Row({"Encrypted", info.encrypted ? "yes" : "no"});
    p.EmptyLine();
}

void PrintField(uint16_t number, const std::string& name, const dbe_field_desc& d, Printer& p) {
    if (!p.Json()) {
        p.Row({std::to_string(number), name, TypeName(d.type), std::to_string(d.size),
               d.is_key ? "key" : ""});
        return;
    }
    std::string out = "{\"field\":";
    format::Int(out, number);
    out += ",\"name\":";
    format::JsonString(out, name, p.Utf8());
    out += ",\"type\":";
    format::JsonString(out, TypeName(d.type));
    out += ",\"size\":";
    format::Int(out, d.size);
    out += d.is_key ? ",\"key\":true}" : ",\"key\":false}";
    out += kJsonEol;
    p.Put(out);
}

}  // namespace

int ExitCodeFor(dbe_status status) {
    if (status == DBE_OK)
        return kExitOk;
    if (status == DBE_E_NO_SUCH_TABLE || status == DBE_E_NO_SUCH_DIRECTORY)
        return kExitNoSuchTable;
    if (DBE_STATUS_IS_DAMAGED(status))
        return kExitDamaged;
    if (status == DBE_E_INSUFFICIENT_RIGHTS || status == DBE_E_WRONG_PASSWORD)
        return kExitPassword;
    return kExitFailure;  // a folder among them, as when it was reported as no access
}

void Report(std::FILE* err, const std::vector<std::string>& lines) {
    const unsigned codePage = OutputCodePage(err);
    std::string text;
    for (const std::string& line : lines) {
        text += "tabledump: ";
        text += SystemText(line, codePage);
        text += '\n';
    }
    std::fwrite(text.data(), 1, text.size(), err);
    std::fflush(err);
}

int Dump(const Options& options, std::string& password, std::FILE* out, std::FILE* err) {
    Printer p(out, options.form, OutputCodePage(out) == kUtf8);
    // Reports a failure the way the player's error box words it, from the error stack taken
    // right after the failed call.
    auto report = [&](dbe_status status, const std::vector<engineclient::ErrorLine>& stack) -> int {
        p.Flush();
        std::fflush(out);
        Report(err, engineclient::MessageLines(status, stack));
        return ExitCodeFor(status);
    };

    const dbe_api* engineApi = dbe_get_api(DBE_API_VERSION);
    engineclient::Session session;
    const dbe_status started =
        engineApi ? session.Start(*engineApi).status : static_cast<dbe_status>(DBE_E_VERSION_MISMATCH);
    if (started != DBE_OK) {
        engineclient::Wipe(password);
        Report(err, {engineclient::InitErrorMessage(started)});
        return kExitFailure;
    }
    const dbe_api& api = session.Api();
    // The password is offered once, when the table asks for one.
    auto offer = [&password](std::string& answer) {
        if (password.empty())
            return false;
        answer.swap(password);  // the buffer moves: no copy is left behind
        return true;
    };
    // The standard database, directory from the empty name: bare names resolve as the player's
    // do, against the current directory. Read-only from the start: the tool never writes, and a
    // table that only the player's second, read-only attempt can open opens here the same. The
    // path is UTF-8 (on Windows from the wide command line), so any name opens.
    const engineclient::TableRequest request{
        "", options.path, engineclient::DriverName(engineclient::TableTypeFromName(options.path)),
        DBE_OPEN_READ_ONLY | DBE_OPEN_UTF8_NAME};
    engineclient::Cursor cursor;
    const engineclient::OpenOutcome opened = engineclient::OpenTable(session, request, offer, cursor);
    engineclient::Wipe(password);  // when the table asked for none
    if (!opened.Ok())
        return report(opened.status, opened.errors);
    // A call that failed just now.
    auto fail = [&](dbe_status status) { return report(status, engineclient::TakeErrorStack(api)); };
    dbe_status st = DBE_OK;
    if (options.codePage &&
        (st = api.cursor_set_code_page(cursor.Handle(), static_cast<uint16_t>(options.codePage))) != DBE_OK)
        return fail(st);

    dbe_table_info info{};
    if ((st = api.cursor_table_info(cursor.Handle(), &info)) != DBE_OK)
        return fail(st);
    const TextConverter text(info.code_page, OutputCodePage(out));

    const bool tsv = options.form == OutputForm::kTsv;
    if (tsv)
        PrintProperties(info, options.codePage != 0, p);
    std::vector<std::string> names;
    std::vector<Column> columns;
    const bool fieldsShown = tsv || options.fieldsOnly;
    if (fieldsShown && !p.Json())
        p.Row({"Field", "Name", "Type", "Size", "Key"});
    for (uint16_t f = 1; f <= info.field_count; ++f) {
        dbe_field_desc d{};
        if ((st = api.cursor_field_desc(cursor.Handle(), f, &d)) != DBE_OK)
            return fail(st);
        d.name[sizeof d.name - 1] = 0;
        std::string name;
        text.Append(name, d.name);
        if (fieldsShown)
            PrintField(f, name, d, p);
        names.push_back(std::move(name));
        columns.push_back({f, d.type});
    }

    if (!options.fieldsOnly) {
        if (tsv)
            p.EmptyLine();
        if (p.Json()) {
            p.SetKeys(names);
        } else {
            for (std::size_t i = 0; i < names.size(); ++i) {
                p.Begin(i);
                p.Text(names[i]);
            }
            p.EndRow();
        }
        RecordWriter values(api, cursor.Handle(), text, options.memo, p);
        std::vector<engineclient::ErrorLine> failure;
        if ((st = PrintRecords(api, cursor.Handle(), columns, info.record_size, values, options.limit, p,
                               failure)) != DBE_OK)
            return report(st, std::move(failure));
    }
    if (!p.Flush() || std::fflush(out) != 0 || std::ferror(out)) {
        Report(err, {"the output cannot be written"});
        return kExitFailure;
    }
    return kExitOk;
}

}  // namespace tabledump

/*
 * Starts an engine on a directory for the tests, builds the specs of their sample tables, and
 * reads results back as strings. A test makes an Engine first and opens cursors through it; the
 * text, locate and column helpers then work on such a cursor and move or read its current record.
 * Failures come back as a status or as text in the result, or are recorded with GoogleTest, with
 * the error stack added where it helps.
 */
#include "EngineRig.h"

#include <cstdlib>
#include <cstring>

namespace enginetest {

// A constructor cannot use the ASSERT macros, which return a value, so failures are only recorded
// and the test goes on with m_db still null.
Engine::Engine(const std::string& directory) {
    const dbe_api* api = dbe_get_api(DBE_API_VERSION);
    if (!api) {
        ADD_FAILURE() << "no function table";
        return;
    }
    const engineclient::Outcome started = m_engine.Start(*api);
    EXPECT_EQ(started.status, DBE_OK);
    // The database is asked for only from an engine that has started.
    if (started.Ok()) {
        EXPECT_EQ(m_engine.Database(directory, m_db).status, DBE_OK) << ErrorStack();
    }
}

dbe_status Engine::Open(const std::string& name, dbe_cursor& out, uint32_t flags) {
    out = nullptr;
    return dbe_table_open(m_db, name.c_str(), nullptr, flags, &out);
}

fixtures::TableSpec AllTypes() {
    using fixtures::Blank;
    using fixtures::Int;
    using fixtures::Real;
    using fixtures::Text;
    fixtures::TableSpec t;
    t.fields = {
        {"Id", 'I'},
        {"Name", 'A', 20},
        {"Born", 'D'},
        {"Small", 'S'},
        {"Cash", '$'},
        {"Num", 'N'},
        {"Flag", 'L'},
        {"At", 'T'},
        {"Stamp", '@'},
        {"Dec", '#', 2},
        {"Raw", 'Y', 4},
        {"Note", 'M', 10},
    };
    t.keyFields = 1;
    // Values stand in the order of t.fields. The third row sets zeros and an empty text against
    // the blanks of the second. Its Raw value is built with a length, as a plain literal would end
    // at the first zero byte.
    t.rows = {
        {Int(1), Text("Alpha"), fixtures::Date(1996, 5, 4), Int(-5), Real(12.5), Real(-3.25), Int(1),
         fixtures::Time(10, 30, 0), fixtures::Stamp(2020, 2, 1, 1, 0, 1), Text("123.45"),
         Text("\xDE\xAD\xBE\xEF"), Text("short")},
        {Int(2), Blank(), Blank(), Blank(), Blank(), Blank(), Blank(), Blank(), Blank(), Blank(),
         Blank(), Blank()},
        {Int(3), Text(""), fixtures::Date(1970, 1, 1), Int(0), Real(0), Real(0), Int(0),
         fixtures::Time(0, 0, 0), fixtures::Stamp(1, 1, 1, 0, 0, 0), Text("-7.10"),
         Text(std::string("\x01\x00\x00\x00", 4)), Blank()},
    };
    return t;
}

fixtures::TableSpec Numbered(int count) {
    fixtures::TableSpec t;
    t.fields = {{"Nom", 'I'}, {"Track", 'A', 60}, {"Extra", 'S'}};
    t.keyFields = 1;
    // Keys go up in tens, so 15 falls between two records. Record 5 has a blank Extra, record 6
    // has 6, and record 7 has 0, which is a value and not a blank.
    for (int i = 1; i <= count; ++i)
        t.rows.push_back({fixtures::Int(i * 10), fixtures::Text("Track " + std::to_string(i)),
                          i % 5 ? fixtures::Int(i % 7) : fixtures::Blank()});
    return t;
}

std::string ErrorStack() {
    std::string s;
    for (uint16_t i = 0; i < dbe_error_count(); ++i) {
        dbe_error_entry e;
        // An entry that cannot be read ends the list; those before it are kept.
        if (dbe_error_get(i, &e) != DBE_OK) break;
        char code[8];
        std::snprintf(code, sizeof code, "%04X", e.code);
        s += std::string(code) + " " + e.text + " | " + e.context + "\n";
    }
    return s;
}

std::string Text(dbe_cursor c, uint16_t field) {
    char buf[1024];
    int32_t blank = 0;
    dbe_status st = dbe_cursor_text(c, field, buf, sizeof buf, nullptr, &blank);
    // The status becomes the text, so a comparison in the test fails and shows it.
    if (st != DBE_OK) return "<error " + std::to_string(st) + ">";
    return blank ? "<blank>" : std::string(buf);
}

void LocateTextCases(dbe_cursor c, const std::vector<TextCase>& cases) {
    for (const TextCase& k : cases) {
        SCOPED_TRACE(k.text);
        dbe_status st = dbe_cursor_locate_text(c, 2, k.text, static_cast<uint32_t>(std::strlen(k.text)),
                                               k.codePage, k.flags);
        if (k.expected) {
            // Leaves this helper at the first record not found, as Text would read some other
            // record; the calling test itself goes on.
            ASSERT_EQ(st, DBE_OK) << ErrorStack();
            EXPECT_EQ(Text(c, 1), k.expected);
        } else {
            EXPECT_EQ(st, DBE_E_RECORD_NOT_FOUND);
        }
    }
}

dbe_status ReadRecords(dbe_cursor c, int32_t offset, uint32_t count, void* records, uint32_t* read,
                       int32_t* currentIndex) {
    return dbe_cursor_read(c, offset, count, 0, nullptr, 0, nullptr, records, read, currentIndex);
}

// Walks the cursor from the first record and leaves it on the last. When there is no first record
// to go to, the result is empty.
std::vector<std::string> Column(dbe_cursor c, uint16_t field) {
    std::vector<std::string> out;
    if (dbe_cursor_first(c) != DBE_OK) return out;
    for (;;) {
        out.push_back(Text(c, field));
        int32_t moved = 0;
        dbe_status st = dbe_cursor_move(c, 1, &moved);
        if (st != DBE_OK) {
            // Added as one more entry, so a walk that broke off cannot pass for a whole column.
            out.push_back("<move error " + std::to_string(st) + ">");
            break;
        }
        // A move that succeeds by 0 records means the last one has been read.
        if (moved == 0) break;
    }
    return out;
}

}  // namespace enginetest

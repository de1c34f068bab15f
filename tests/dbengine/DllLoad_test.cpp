// dbengine.dll from a 32-bit Windows process: loaded at run time by name, driven only through
// the function table, on a table written by our fixture writer.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <dbengine/dbengine.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "OwnWriter.h"
#include "ScratchDir.h"
#include "player/version.h"

namespace {

// Loads the DLL and opens a session, a database and a 500-row table anew for each test. The tests
// reach the engine through `api`, and each works in its own scratch folder.
class DllTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_module = LoadLibraryA("dbengine.dll");
        // A failed ASSERT in SetUp skips the test body, but TearDown still runs, which is why it
        // checks both pointers before using them.
        ASSERT_NE(m_module, nullptr) << "LoadLibrary failed: " << GetLastError();
        // via void(*)(): the documented way to convert a FARPROC without a cast warning
        auto get = reinterpret_cast<dbe_get_api_fn>(
            reinterpret_cast<void (*)()>(GetProcAddress(m_module, "dbe_get_api")));
        ASSERT_NE(get, nullptr);
        api = get(DBE_API_VERSION);
        ASSERT_NE(api, nullptr);
        // plain names are exported as well
        ASSERT_NE(GetProcAddress(m_module, "dbe_table_open"), nullptr);
        // The order matters: the session needs an initialised engine, the database needs the
        // session, and the directory is what lets the tests open tables by bare file name.
        ASSERT_EQ(api->init(DBE_API_VERSION), DBE_OK);
        ASSERT_EQ(api->session_open(&session), DBE_OK);
        ASSERT_EQ(api->database_open(session, "", 0, &db), DBE_OK);
        ASSERT_EQ(api->database_set_directory(db, dir.path().c_str()), DBE_OK);

        fixtures::TableSpec t;
        t.codePage = 1251;
        // Len is left blank in each third row, which makes 166 blanks in 500 rows. The tests count
        // on that number and on record 300 being one of them.
        t.fields = {{"Nom", 'I'}, {"Track", 'A', 40}, {"Len", 'S'}};
        t.keyFields = 1;
        for (int i = 1; i <= 500; ++i)
            t.rows.push_back({fixtures::Int(i), fixtures::Text("Track " + std::to_string(i)),
                              i % 3 ? fixtures::Int(i) : fixtures::Blank()});
        // Row index 41 is the record whose Nom is 42.
        t.rows[41][1] = fixtures::Text("\xCF\xE5\xF1\xED\xFF");  // a Cyrillic title
        ASSERT_TRUE(fixtures::WriteOwnTable(dir / "PL.DB", t));
    }
    void TearDown() override {
        // The engine is shut down before the library is freed, because the function table points
        // into the DLL and can't be called once it is unloaded. The exit must succeed even with a
        // cursor still open, as some tests leave one.
        if (api) {
            EXPECT_EQ(api->exit(), DBE_OK);
        }
        if (m_module) FreeLibrary(m_module);
    }
    // Gives the field as text whatever its type, so a number reads as "42". Failure and blank come
    // back as marker words, which show up in a plain string comparison, and the buffer is not read
    // unless the call filled it.
    std::string Text(dbe_cursor c, uint16_t field) {
        char buf[128];
        int32_t blank = 0;
        if (api->cursor_text(c, field, buf, sizeof buf, nullptr, &blank) != DBE_OK) return "<error>";
        return blank ? "<blank>" : buf;
    }

    const dbe_api* api = nullptr;
    dbe_session session = nullptr;
    dbe_database db = nullptr;
    // Built before SetUp and destroyed after TearDown, so the folder outlives the engine's use of
    // the files in it.
    test_support::ScratchDir dir{"dbe-dll"};

private:
    // Private, so the test bodies, which are derived classes, can't look up exports past the
    // function table.
    HMODULE m_module = nullptr;
};

}  // namespace

TEST_F(DllTest, OpensScansAndLocates) {
    dbe_cursor c;
    // The file was written as PL.DB; the lower-case name must find it as well.
    ASSERT_EQ(api->table_open(db, "pl.db", nullptr, 0, &c), DBE_OK);
    dbe_table_info info;
    ASSERT_EQ(api->cursor_table_info(c, &info), DBE_OK);
    EXPECT_EQ(info.record_count, 500u);
    EXPECT_EQ(info.code_page, 1251);
    ASSERT_EQ(api->cursor_first(c), DBE_OK);
    // Starts at 1 because cursor_first already stands on a record.
    int count = 1;
    int32_t moved = 0;
    while (api->cursor_move(c, 1, &moved) == DBE_OK && moved == 1) ++count;
    EXPECT_EQ(count, 500);
    // The last move found nothing further and left the cursor on record 500, so its text can still
    // be read.
    EXPECT_EQ(Text(c, 2), "Track 500");
    dbe_value v{};
    v.type = DBE_FT_LONG;
    v.integer = 300;
    ASSERT_EQ(api->cursor_locate_value(c, 1, &v, nullptr, 0), DBE_OK);
    EXPECT_EQ(Text(c, 3), "<blank>");
    // The cursor stands on record 300 and the match is record 42, so the search is not limited to
    // the records after it. The lower-case query is three bytes in page 1251 and meets a title
    // with a capital first letter.
    ASSERT_EQ(api->cursor_locate_text(c, 2, "\xEF\xE5\xF1", 3, 1251, DBE_MATCH_PREFIX | DBE_MATCH_NOCASE), DBE_OK);
    EXPECT_EQ(Text(c, 1), "42");
    ASSERT_EQ(api->cursor_close(c), DBE_OK);
}

TEST_F(DllTest, ReadsInBulkThroughTheTable) {
    // `size` tells how much of the function table this DLL provides. The entry has to lie wholly
    // inside it before it may be called.
    ASSERT_GE(api->size, offsetof(dbe_api, cursor_read) + sizeof api->cursor_read);
    dbe_cursor c;
    ASSERT_EQ(api->table_open(db, "PL.DB", nullptr, DBE_OPEN_READ_ONLY, &c), DBE_OK);
    // Cells lie record by record, three to a record, so field f of record i, both from 0, is
    // cells[i * 3 + f].
    std::vector<dbe_cell> cells(64 * 3);
    std::vector<std::string> titles;
    uint32_t read = 0;
    int blanks = 0;
    do {
        // A newly opened cursor stands before the first record, so offset 1 reads from record 1,
        // and after each advance from the record following the batch. 500 rows give seven batches
        // of 64 and one of 52, which ends the loop.
        ASSERT_EQ(api->cursor_read(c, 1, 64, DBE_READ_ADVANCE, nullptr, 3, cells.data(), nullptr, &read, nullptr),
                  DBE_OK);
        for (uint32_t i = 0; i < read; ++i) {
            // The titles gathered so far double as the record count, so a record skipped or
            // repeated between batches shows here.
            EXPECT_EQ(cells[i * 3].integer, static_cast<int64_t>(titles.size() + 1));
            titles.emplace_back(cells[i * 3 + 1].bytes, cells[i * 3 + 1].length);
            blanks += cells[i * 3 + 2].blank;
        }
    } while (read == 64);
    ASSERT_EQ(titles.size(), 500u);
    EXPECT_EQ(titles[41], "\xCF\xE5\xF1\xED\xFF");
    EXPECT_EQ(titles[499], "Track 500");
    EXPECT_EQ(blanks, 166);
    ASSERT_EQ(api->cursor_close(c), DBE_OK);
}

// BCD texts take 40 bytes a record: a count whose texts pass a 32-bit size_t is refused as too
// large before anything is written, not wrapped round to a small buffer.
TEST_F(DllTest, ABulkReadTooLargeForTheAddressSpaceIsRefused) {
    if (sizeof(size_t) > 4) GTEST_SKIP() << "only a 32-bit size wraps round";
    fixtures::TableSpec t;
    t.fields = {{"Nom", 'I'}, {"Dec", '#', 2}};
    t.keyFields = 1;
    t.rows = {{fixtures::Int(1), fixtures::Text("1.50")}, {fixtures::Int(2), fixtures::Text("-2.25")}};
    ASSERT_TRUE(fixtures::WriteOwnTable(dir / "BCD.DB", t));
    dbe_cursor c;
    ASSERT_EQ(api->table_open(db, "BCD.DB", nullptr, DBE_OPEN_READ_ONLY, &c), DBE_OK);
    // The column list names field 2 alone, so each record yields one cell and cells[1] belongs to
    // the second record.
    const uint16_t dec = 2;
    dbe_cell cells[2] = {};
    // A value no answer here would give, so the 0 checked after the refusal must have been written
    // by the call.
    uint32_t read = 7;
    // 0x20000000 * 40 = 0x500000000: 0 in 32 bits
    EXPECT_EQ(api->cursor_read(c, 1, 0x20000000u, 0, &dec, 1, cells, nullptr, &read, nullptr), DBE_E_OUT_OF_MEMORY);
    EXPECT_EQ(read, 0u);
    // Offset 1 still means the first record: the refused read left the cursor before the start.
    ASSERT_EQ(api->cursor_read(c, 1, 2, 0, &dec, 1, cells, nullptr, &read, nullptr), DBE_OK);
    ASSERT_EQ(read, 2u);
    EXPECT_EQ(std::string(cells[1].bytes, cells[1].length), "-2.25");
    ASSERT_EQ(api->cursor_close(c), DBE_OK);
}

TEST_F(DllTest, CodePagesTheSystemKnows) {
    fixtures::TableSpec t;
    t.codePage = 1250;
    t.sortOrder = 0;
    t.fields = {{"Nom", 'I'}, {"Track", 'A', 20}};
    t.rows = {{fixtures::Int(1), fixtures::Text("x")}, {fixtures::Int(2), fixtures::Text("\x9Elu\x9Dou\xE8k\xFD")}};
    ASSERT_TRUE(fixtures::WriteOwnTable(dir / "CE.DB", t));
    t.codePage = 932;
    // Only the page and the rows change; the fields and the sort order carry over from the first
    // table. The two titles differ in the case of the ASCII letters and in one trail byte, 0x61
    // against 0x41.
    t.rows = {{fixtures::Int(1), fixtures::Text("ab\x83\x61z")}, {fixtures::Int(2), fixtures::Text("AB\x83\x41Z")}};
    ASSERT_TRUE(fixtures::WriteOwnTable(dir / "JA.DB", t));
    dbe_cursor c;
    ASSERT_EQ(api->table_open(db, "CE.DB", nullptr, DBE_OPEN_READ_ONLY, &c), DBE_OK);
    const uint32_t prefixNoCase = DBE_MATCH_PREFIX | DBE_MATCH_NOCASE;
    // The length counts bytes, and page 0 stands for the table's own page, 1250 here.
    ASSERT_EQ(api->cursor_locate_text(c, 2, "\x8ELU\x8D", 4, 0, prefixNoCase), DBE_OK);  // ŽLUŤ
    EXPECT_EQ(Text(c, 1), "2");
    // Moves off record 2, so that the next answer of "2" must come from the new search and not
    // from where the last one stopped.
    ASSERT_EQ(api->cursor_first(c), DBE_OK);
    ASSERT_EQ(api->cursor_locate_text(c, 2,
                                      "\xC5\xBD"
                                      "LU",
                                      4, 65001, prefixNoCase),
              DBE_OK);  // ŽLU in UTF-8
    EXPECT_EQ(Text(c, 1), "2");
    ASSERT_EQ(api->cursor_close(c), DBE_OK);
    ASSERT_EQ(api->table_open(db, "JA.DB", nullptr, DBE_OPEN_READ_ONLY, &c), DBE_OK);
    // The query matches record 2 once z and ab are folded. Folding byte by byte would also make
    // 0x61 and 0x41 equal and stop at record 1.
    ASSERT_EQ(api->cursor_locate_text(c, 2, "ab\x83\x41z", 5, 0, DBE_MATCH_NOCASE), DBE_OK);
    EXPECT_EQ(Text(c, 1), "2");  // the trail byte 0x61 of record 1 is no 'a'
    ASSERT_EQ(api->cursor_close(c), DBE_OK);
}

TEST_F(DllTest, AnswersItsVersion) {
    ASSERT_GE(api->size, offsetof(dbe_api, version_number) + sizeof api->version_number);
    EXPECT_STREQ(api->version_text(), PLAYER_VERSION_STRING);
    // Three decimal digits each for minor and patch: 1.2.3 would give 1002003, so versions compare
    // as plain numbers while both parts stay below 1000.
    EXPECT_EQ(api->version_number(), (PLAYER_VERSION_MAJOR * 1000u + PLAYER_VERSION_MINOR) * 1000u +
                                         PLAYER_VERSION_PATCH);
}

TEST_F(DllTest, ErrorsAreStatusesWithContext) {
    dbe_cursor c;
    EXPECT_EQ(api->table_open(db, "MISSING.DB", nullptr, 0, &c), DBE_E_NO_SUCH_TABLE);
    // One failed open leaves at least two entries, and entry 1 is the one whose context names the
    // file.
    ASSERT_GE(api->error_count(), 2);
    dbe_error_entry e;
    ASSERT_EQ(api->error_get(1, &e), DBE_OK);
    EXPECT_NE(std::string(e.context).find("MISSING.DB"), std::string::npos) << e.context;
    // Read-only attribute: asked for read/write, the engine says read-only.
    const std::string path = dir / "PL.DB";
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
    // The engine does not quietly fall back to reading: the caller has to ask for read-only, as
    // the next open does.
    EXPECT_EQ(api->table_open(db, "PL.DB", nullptr, 0, &c), DBE_E_READ_ONLY);
    EXPECT_EQ(api->table_open(db, "PL.DB", nullptr, DBE_OPEN_READ_ONLY, &c), DBE_OK);
    // Clears the attribute so that the read/write open below is tested against sharing alone, and
    // because Windows refuses to delete a read-only file.
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL));
    // Another program that lets others read but not write does not make the file read-only.
    HANDLE other = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    EXPECT_EQ(api->table_open(db, "PL.DB", nullptr, 0, &c), DBE_OK);
    CloseHandle(other);
}

TEST_F(DllTest, AFolderAndAWrongPasswordHaveTheirOwnAnswers) {
    const std::string folder = dir / "FOLDER.DB";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    dbe_cursor c;
    EXPECT_EQ(api->table_open(db, "FOLDER.DB", nullptr, 0, &c), DBE_E_IS_DIRECTORY);
    RemoveDirectoryA(folder.c_str());

    fixtures::TableSpec t;
    t.fields = {{"Nom", 'I'}, {"Track", 'A', 20}};
    t.rows = {{fixtures::Int(1), fixtures::Text("One")}};
    t.password = "Tajna-7";
    const std::string path = dir / "SECRET.DB";
    ASSERT_TRUE(fixtures::WriteOwnTable(path, t));
    // With no password in the session the answer is missing rights; once one is there that does
    // not fit, it is a wrong password. The steps must keep this order, since passwords stay with
    // the session.
    EXPECT_EQ(api->table_open(db, "SECRET.DB", nullptr, 0, &c), DBE_E_INSUFFICIENT_RIGHTS);
    // Differs from the real password only in the case of its first letter, so passwords must not
    // be folded.
    ASSERT_EQ(api->session_add_password(session, "tajna-7"), DBE_OK);
    EXPECT_EQ(api->table_open(db, "SECRET.DB", nullptr, 0, &c), DBE_E_WRONG_PASSWORD);
    // The wrong password is still in the session, so the engine has to find the fitting one among
    // several.
    ASSERT_EQ(api->session_add_password(session, "Tajna-7"), DBE_OK);
    ASSERT_EQ(api->table_open(db, "SECRET.DB", nullptr, 0, &c), DBE_OK);
    EXPECT_EQ(Text(c, 2), "<error>");  // before the first record
    ASSERT_EQ(api->cursor_first(c), DBE_OK);
    EXPECT_EQ(Text(c, 2), "One");
    ASSERT_EQ(api->cursor_close(c), DBE_OK);
}

TEST_F(DllTest, ATableOpenedWithoutSharingElsewhereIsHeld) {
    const std::string path = dir / "PL.DB";
    // A share mode of 0 shuts out readers too, unlike the handle in the error test above, so here
    // the table can't be opened until the handle is closed.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    dbe_cursor c;
    EXPECT_EQ(api->table_open(db, "PL.DB", nullptr, 0, &c), DBE_E_LOCKED);
    CloseHandle(h);
    EXPECT_EQ(api->table_open(db, "PL.DB", nullptr, 0, &c), DBE_OK);
}

// A named pipe where a table was expected is refused at once: a read from it would wait for
// the other end, which here never writes.
TEST_F(DllTest, APipeIsRefusedNotWaitedOn) {
    // The process id keeps test runs at the same time from claiming one pipe name. The name is a
    // full path, so it does not depend on the database directory.
    const std::string name = "\\\\.\\pipe\\dbe-dll-" + std::to_string(GetCurrentProcessId()) + ".DB";
    // Outbound means the server writes and a client may only read, which is why the table is
    // opened read-only below.
    HANDLE server = CreateNamedPipeA(name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096,
                                     0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE) << GetLastError();
    dbe_cursor c;
    // The server end stays open and silent during this call, so an engine that tried to read a
    // header would hang the test here.
    EXPECT_EQ(api->table_open(db, name.c_str(), nullptr, DBE_OPEN_READ_ONLY, &c), DBE_E_NOT_A_FILE);
    dbe_error_entry top{};
    ASSERT_EQ(api->error_get(1, &top), DBE_OK);
    EXPECT_NE(std::string(top.context).find(name), std::string::npos) << top.context;
    CloseHandle(server);
}

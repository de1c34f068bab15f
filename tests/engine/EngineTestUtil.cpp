/*
 * Gives engine tests a temporary directory, a running engine, and cursor contents and errors as
 * plain strings to compare. The directory has to be declared before the engine, so that dbe_exit
 * runs before the files are removed. Open hands out a cursor, which Text reads one field at a time
 * and Column walks from first row to last.
 */
#include "EngineTestUtil.h"

#include <cstdlib>
#include <filesystem>
#include <random>

namespace enginetest {

// create_directory returns false when the name is already taken, so the loop then draws another
// number.
ScratchDir::ScratchDir() {
    std::random_device rd;
    auto base = std::filesystem::temp_directory_path();
    for (;;) {
        auto p = base / ("dbe-test-" + std::to_string(rd()));
        if (std::filesystem::create_directory(p)) {
            m_path = p.string();
            break;
        }
    }
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    // Owner rights come back first, since a directory without them cannot be emptied; the
    // error_code overloads keep the destructor from throwing.
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(m_path, ec);
}

Engine::Engine(const std::string& directory) {
    // ASSERT macros do not compile in a constructor, so EXPECT is used and the later calls still
    // run after a failed one.
    EXPECT_EQ(dbe_init(DBE_API_VERSION), DBE_OK);
    EXPECT_EQ(dbe_session_open(&m_session), DBE_OK);
    EXPECT_EQ(dbe_database_open(m_session, "", 0, &m_db), DBE_OK);
    if (!directory.empty()) {
        EXPECT_EQ(dbe_database_set_directory(m_db, directory.c_str()), DBE_OK);
    }
}

Engine::~Engine() { EXPECT_EQ(dbe_exit(), DBE_OK); }

dbe_status Engine::Open(const std::string& name, dbe_cursor& out, uint32_t flags) {
    out = nullptr;
    return dbe_table_open(m_db, name.c_str(), nullptr, flags, &out);
}

std::string ErrorStack() {
    std::string s;
    for (uint16_t i = 0; i < dbe_error_count(); ++i) {
        dbe_error_entry e;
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
    if (st != DBE_OK) return "<error " + std::to_string(st) + ">";
    return blank ? "<blank>" : std::string(buf);
}

std::vector<std::string> Column(dbe_cursor c, uint16_t field) {
    std::vector<std::string> out;
    if (dbe_cursor_first(c) != DBE_OK) return out;
    for (;;) {
        out.push_back(Text(c, field));
        int32_t moved = 0;
        dbe_status st = dbe_cursor_move(c, 1, &moved);
        if (st != DBE_OK) {
            // The error becomes a last item, so a read that broke off differs from a complete
            // column.
            out.push_back("<move error " + std::to_string(st) + ">");
            break;
        }
        if (moved == 0) break;
    }
    return out;
}

}  // namespace enginetest

// The engine tests' rig: an engine session over a (scratch) directory, tables
// of every field type, reading the error stack and the fields.
#pragma once
#include <dbengine/dbengine.h>
#include <engineclient/Session.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScratchDir.h"
#include "TableSpec.h"

namespace enginetest {

using test_support::ScratchDir;

// Engine + session + standard database pointed at a directory ("" = the current one); the
// session ends (closing what is still open) and the engine stops with it.
class Engine {
public:
    explicit Engine(const std::string& directory = {});

    dbe_session session() const { return m_engine.Handle(); }
    dbe_database db() const { return m_db; }
    dbe_status Open(const std::string& name, dbe_cursor& out, uint32_t flags = DBE_OPEN_READ_ONLY);

private:
    engineclient::Session m_engine;
    dbe_database m_db = nullptr;
};

// One field of every type (Id, Name, Born, Small, Cash, Num, Flag, At, Stamp, Dec, Raw, Note),
// keyed on Id; three rows: values, all blank but Id, zeros and empty values.
fixtures::TableSpec AllTypes();

// Keyed on Nom = 10, 20, ... 10 * count; Track "Track 1", "Track 2", ...; Extra i % 7, blank
// for every fifth record.
fixtures::TableSpec Numbered(int count);

// Every entry of the error stack, "code text | context" per line.
std::string ErrorStack();
// Field's display text on the current record ("<blank>" for blank fields).
std::string Text(dbe_cursor c, uint16_t field);
// dbe_cursor_locate_text on field 2 ("Track"), each case in turn, checking Nom (field 1) of
// the record found.
struct TextCase {
    const char* text;  // in the code page named below
    uint16_t codePage;
    uint32_t flags;
    const char* expected;  // Nom of the record found, nullptr = not found
};
void LocateTextCases(dbe_cursor c, const std::vector<TextCase>& cases);

// Up to `count` raw records (record_size bytes each) into `records`, starting `offset` records
// away from the current one; the cursor stays. A bulk read that decodes no field.
dbe_status ReadRecords(dbe_cursor c, int32_t offset, uint32_t count, void* records, uint32_t* read,
                       int32_t* currentIndex);

// Display texts of one field over the whole table, first to last.
std::vector<std::string> Column(dbe_cursor c, uint16_t field);

}  // namespace enginetest

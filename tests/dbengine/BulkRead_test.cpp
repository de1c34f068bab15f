// dbe_cursor_read: the same values as the record-by-record calls, positioned like fetch,
// advancing like a move, text that stays put until the next read, and damage met on the way.
#include <dbengine/dbengine.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "ApiInternal.h"
#include "Cursor.h"
#include "EngineRig.h"
#include "OwnWriter.h"
#include "PxlibWriter.h"

using namespace enginetest;

namespace {

// Goes by the length and not by a terminator. "<null>" keeps a missing pointer apart from an empty
// text.
std::string Bytes(const dbe_cell& c) { return c.bytes ? std::string(c.bytes, c.length) : "<null>"; }

// Holds the results of one read for the first `fields` fields of each record. Cells lie record
// after record.
struct Reader {
    dbe_cursor c;
    uint16_t fields;
    std::vector<dbe_cell> cells;
    uint32_t read = 0;
    int32_t current = -1;
    dbe_status Read(int32_t offset, uint32_t count, uint32_t flags = 0) {
        // Old cells are wiped so that nothing from an earlier read can pass for a result. The cast
        // makes the multiplication run in size_t. References obtained from At do not outlive this
        // call.
        cells.assign(static_cast<size_t>(count) * fields, dbe_cell{});
        // 99 is a marker: a call that leaves the outputs unset fails the comparison instead of
        // matching a plausible 0 or -1.
        read = 99;
        current = 99;
        return dbe_cursor_read(c, offset, count, flags, nullptr, fields, cells.data(), nullptr, &read,
                               &current);
    }
    // Records count from 0 and fields from 1. With three fields, At(2, 1) is cell 6.
    const dbe_cell& At(uint32_t record, uint16_t field) const { return cells[record * fields + field - 1]; }
};

// Every record of the table by bulk reads of `batch` from a freshly opened cursor.
std::vector<int64_t> ScanNoms(dbe_cursor c, uint32_t batch) {
    Reader r{c, 1, {}};
    std::vector<int64_t> noms;
    // The bound ends the loop should the cursor stop advancing; otherwise full batches would come
    // back for ever.
    for (int guard = 0; guard < 100000; ++guard) {
        // Each advancing read leaves the cursor on its last record, so offset 1 continues with the
        // next one. On a fresh cursor it starts at the first record.
        EXPECT_EQ(r.Read(1, batch, DBE_READ_ADVANCE), DBE_OK) << ErrorStack();
        for (uint32_t i = 0; i < r.read; ++i) noms.push_back(r.At(i, 1).integer);
        // A short read marks the end. When the count is a multiple of the batch, one more read
        // returning 0 is needed: 1000 records in batches of 100 take eleven reads.
        if (r.read < batch) break;
    }
    return noms;
}

// AllTypes' three rows over and over, Id and the BCD text different in each: every kind of cell
// in reads that span several blocks.
fixtures::TableSpec EveryTypeRepeated(int count) {
    const fixtures::TableSpec all = AllTypes();
    // The copy keeps fields, key and settings; only the rows are built anew.
    fixtures::TableSpec t = all;
    t.rows.clear();
    for (int i = 0; i < count; ++i) {
        fixtures::Row r = all.rows[static_cast<size_t>(i % 3)];
        r[0] = fixtures::Int(i + 1);
        // Row i = 3 gets "-3.03" and row i = 12 gets "12.02", so sign and digits vary. Rows with i
        // % 3 == 1 keep the value they have in AllTypes.
        if (i % 3 != 1) r[9] = fixtures::Text((i % 2 ? "-" : "") + std::to_string(i) + ".0" + std::to_string(i % 10));
        t.rows.push_back(r);
    }
    return t;
}

}  // namespace

// Each cell against dbe_record_value / dbe_record_bytes / dbe_record_text on the same record.
TEST(BulkRead, CellsAgreeWithTheRecordByRecordCalls) {
    ScratchDir dir;
    ASSERT_EQ(fixtures::WritePxlibTable(dir / "ALL.DB", AllTypes()), "");
    ASSERT_EQ(fixtures::WritePxlibTable(dir / "NUM.DB", Numbered(700)), "");
    ASSERT_EQ(fixtures::WritePxlibTable(dir / "EVERY.DB", EveryTypeRepeated(300)), "");
    Engine e(dir.path());
    for (const char* name : {"ALL.DB", "NUM.DB", "EVERY.DB"}) {
        SCOPED_TRACE(name);
        dbe_cursor c;
        ASSERT_EQ(e.Open(name, c), DBE_OK) << ErrorStack();
        dbe_table_info info;
        ASSERT_EQ(dbe_cursor_table_info(c, &info), DBE_OK);
        const uint16_t nf = info.field_count;
        const uint32_t batch = 37;  // not a multiple of any block's records
        std::vector<dbe_cell> cells(batch * nf);
        // One buffer for the raw records of the bulk read and one for those of the separate walk,
        // to be compared byte for byte.
        std::vector<uint8_t> records(batch * info.record_size), fetched(batch * info.record_size);
        uint32_t total = 0, read = 0;
        do {
            // the engine's own record walk, apart from the bulk read's decoding
            uint32_t walked = 0;
            int32_t current = -1;
            // The walk has to come before the bulk read. Both count from the current record, and
            // the advancing read moves it.
            ASSERT_EQ(dbe::CursorOf(c)->Fetch(1, batch, fetched.data(), walked, current), DBE_OK);
            ASSERT_EQ(dbe_cursor_read(c, 1, batch, DBE_READ_ADVANCE, nullptr, nf, cells.data(),
                                      records.data(), &read, nullptr),
                      DBE_OK)
                << ErrorStack();
            ASSERT_EQ(std::memcmp(records.data(), fetched.data(), read * info.record_size), 0);
            for (uint32_t i = 0; i < read; ++i) {
                // The raw record from the same bulk read feeds the single-value calls, so cell and
                // value describe the same bytes.
                const uint8_t* rec = records.data() + i * info.record_size;
                for (uint16_t f = 1; f <= nf; ++f) {
                    SCOPED_TRACE("record " + std::to_string(total + i) + " field " + std::to_string(f));
                    const dbe_cell& cell = cells[i * nf + f - 1];
                    dbe_value v;
                    ASSERT_EQ(dbe_record_value(c, rec, f, &v), DBE_OK);
                    EXPECT_EQ(cell.type, v.type);
                    EXPECT_EQ(cell.blank, v.blank);
                    EXPECT_EQ(cell.integer, v.integer);
                    EXPECT_EQ(cell.number, v.number);
                    char text[600];
                    uint32_t length = 0;
                    ASSERT_EQ(dbe_record_text(c, rec, f, text, sizeof text, &length, nullptr), DBE_OK);
                    // For these two types the cell carries the finished text, so it is compared
                    // with what dbe_record_text writes. A blank must have no pointer at all.
                    if (v.type == DBE_FT_ALPHA || v.type == DBE_FT_BCD) {
                        EXPECT_EQ(Bytes(cell), v.blank ? "<null>" : std::string(text, length));
                    } else if (v.type == DBE_FT_BYTES && !v.blank) {
                        char raw[8];
                        uint32_t copied = 0;
                        ASSERT_EQ(dbe_record_bytes(c, rec, f, 0, raw, sizeof raw, &copied, nullptr), DBE_OK);
                        EXPECT_EQ(Bytes(cell), std::string(raw, copied));
                    } else {
                        // Other types, and blank BYTES fields, offer no bytes, but their length
                        // must still agree with the single call.
                        EXPECT_EQ(cell.bytes, nullptr);
                        EXPECT_EQ(cell.length, v.length);
                    }
                }
            }
            total += read;
        } while (read == batch);
        // Catches a loop that ended too early. 700 records take 18 full reads of 37 and a last one
        // of 34.
        EXPECT_EQ(total, info.record_count);
    }
}

// Positions by offset from the current record, clamped at the first; DBE_READ_ADVANCE leaves
// the cursor on the last record read.
TEST(BulkRead, PositionsLikeFetchAndAdvancesLikeAMove) {
    ScratchDir dir;
    ASSERT_EQ(fixtures::WritePxlibTable(dir / "T.DB", Numbered(100)), "");
    Engine e(dir.path());
    struct Case {
        int32_t moveTo;  // records from the first; -1 = freshly opened
        int32_t offset;
        uint32_t count;
        uint32_t read;
        // Index, within the records read, of the record that was current before; -1 when it is not
        // among them.
        int32_t current;
        int64_t firstNom;  // 0: none read
        int64_t nomAfter;  // current record after an advancing read
        int32_t bof, eof;  // flags after an advancing read
    };
    // Worked case {50, -17, 34}: the move leads to record 51, the read starts at record 34 (Nom
    // 340) and ends at 67 (Nom 670), and record 51 is at index 17. A fresh cursor has no current
    // record, so offsets 0 and 1 both start at the first.
    const Case cases[] = {
        {-1, 1, 5, 5, -1, 10, 50, 0, 0},
        {-1, 0, 5, 5, -1, 10, 50, 0, 0},
        {-1, 3, 2, 2, -1, 30, 40, 0, 0},
        {-1, 1, 200, 100, -1, 10, 1000, 0, 1},  // the whole table, then the end
        {0, 0, 34, 34, 0, 10, 340, 0, 0},
        {2, -5, 10, 10, 2, 10, 100, 0, 0},  // clamped at the first record
        {50, -17, 34, 34, 17, 340, 670, 0, 0},
        {50, -17, 10, 10, -1, 340, 430, 0, 0},  // ends before the current record
        {95, -2, 34, 7, 2, 940, 1000, 0, 1},
        {99, 0, 34, 1, 0, 1000, 1000, 0, 1},
        {99, 1, 34, 0, -1, 0, 1000, 0, 1},  // nothing after the last record
        {10, 3, 5, 5, -1, 140, 180, 0, 0},
    };
    for (const Case& k : cases) {
        // Each case runs twice, since only the advancing form may change the cursor.
        for (uint32_t flags : {0u, DBE_READ_ADVANCE}) {
            SCOPED_TRACE("move " + std::to_string(k.moveTo) + " offset " + std::to_string(k.offset) +
                         " count " + std::to_string(k.count) + (flags ? " advancing" : ""));
            dbe_cursor c;
            ASSERT_EQ(e.Open("T.DB", c), DBE_OK);
            if (k.moveTo >= 0) {
                ASSERT_EQ(dbe_cursor_first(c), DBE_OK);
                ASSERT_EQ(dbe_cursor_move(c, k.moveTo, nullptr), DBE_OK);
            }
            // The flags before the read are kept, as a read without advancing has to leave them as
            // they were.
            int32_t bof0, eof0;
            ASSERT_EQ(dbe_cursor_state(c, &bof0, &eof0), DBE_OK);
            Reader r{c, 3, {}};
            ASSERT_EQ(r.Read(k.offset, k.count, flags), DBE_OK) << ErrorStack();
            EXPECT_EQ(r.read, k.read);
            EXPECT_EQ(r.current, k.current);
            // A case that reads nothing has no first cell to look at.
            if (k.firstNom) {
                EXPECT_EQ(r.At(0, 1).integer, k.firstNom);
            }
            for (uint32_t i = 0; i < r.read; ++i) {
                // Nom is ten times the record number, so it tells what the other fields must hold:
                // Nom 340 goes with "Track 34", and the third field is blank in each fifth record.
                const int64_t nom = r.At(i, 1).integer;
                EXPECT_EQ(Bytes(r.At(i, 2)), "Track " + std::to_string(nom / 10));
                EXPECT_EQ(r.At(i, 3).blank, (nom / 10) % 5 == 0);
                if (i) {
                    EXPECT_EQ(nom, r.At(i - 1, 1).integer + 10);
                }
            }
            int32_t bof, eof;
            ASSERT_EQ(dbe_cursor_state(c, &bof, &eof), DBE_OK);
            if (flags) {
                EXPECT_EQ(Text(c, 1), std::to_string(k.nomAfter));
                EXPECT_EQ(bof, k.bof);
                EXPECT_EQ(eof, k.eof);
            } else {
                EXPECT_EQ(bof, bof0);
                EXPECT_EQ(eof, eof0);
                // Without advancing, the cursor still stands where the move left it: moveTo 50
                // gives Nom 510. A fresh cursor still has no current record, so Text answers with
                // its error form.
                EXPECT_EQ(Text(c, 1), k.moveTo >= 0 ? std::to_string((k.moveTo + 1) * 10) : "<error 1284>");
            }
            ASSERT_EQ(dbe_cursor_close(c), DBE_OK);
        }
    }
}

TEST(BulkRead, FullScansInBatchesOfAnySize) {
    ScratchDir dir;
    ASSERT_EQ(fixtures::WritePxlibTable(dir / "PX.DB", Numbered(1000)), "");
    fixtures::OwnLayout shuffled;  // chain 1 -> 4 -> 2 -> 3, and an empty block in the chain
    shuffled.recordsPerBlock = 25;
    shuffled.physicalOrder = {1, 4, 2, 3};
    ASSERT_TRUE(fixtures::WriteOwnTable(dir / "OWN.DB", Numbered(100), shuffled));
    fixtures::TableSpec none = Numbered(0);
    ASSERT_TRUE(fixtures::WriteOwnTable(dir / "EMPTY.DB", none));
    Engine e(dir.path());
    struct Case {
        const char* table;
        int records;
    };
    for (const Case& k : {Case{"PX.DB", 1000}, Case{"OWN.DB", 100}, Case{"EMPTY.DB", 0}}) {
        std::vector<int64_t> expected;
        for (int i = 1; i <= k.records; ++i) expected.push_back(i * 10);
        // 25 equals the block size of OWN.DB and 7 cuts across its blocks. For PX.DB, 1000 fills
        // exactly one read and needs an empty one after it, while 1001 finishes with a single
        // short read.
        for (uint32_t batch : {1u, 7u, 25u, 100u, 1000u, 1001u}) {
            SCOPED_TRACE(std::string(k.table) + " in batches of " + std::to_string(batch));
            dbe_cursor c;
            ASSERT_EQ(e.Open(k.table, c), DBE_OK) << ErrorStack();
            EXPECT_EQ(ScanNoms(c, batch), expected);
            int32_t bof, eof;
            ASSERT_EQ(dbe_cursor_state(c, &bof, &eof), DBE_OK);
            EXPECT_EQ(eof, 1);
            // Only an empty table is at both ends at once.
            EXPECT_EQ(bof, k.records == 0);
            ASSERT_EQ(dbe_cursor_close(c), DBE_OK);
        }
    }
}

// Text points into blocks the reader holds: other calls that read elsewhere must not move it.
TEST(BulkRead, TextStaysValidUntilTheNextRead) {
    ScratchDir dir;
    fixtures::TableSpec t = Numbered(3000);
    t.password = "pw";  // blocks decrypted in place must stay decrypted
    ASSERT_TRUE(fixtures::WriteOwnTable(dir / "T.DB", t));
    Engine e(dir.path());
    ASSERT_EQ(dbe_session_add_password(e.session(), "pw"), DBE_OK);
    dbe_cursor c;
    ASSERT_EQ(e.Open("T.DB", c), DBE_OK) << ErrorStack();
    // The cells in r are the subject of the test, so r is not used for another read before they
    // are compared.
    Reader r{c, 3, {}};
    ASSERT_EQ(r.Read(1, 200), DBE_OK);
    ASSERT_EQ(r.read, 200u);
    // Elsewhere in the table, every way: the last block, a scan, a locate, a fetch.
    ASSERT_EQ(dbe_cursor_last(c), DBE_OK);
    EXPECT_EQ(Column(c, 2).size(), 3000u);
    dbe_value v{};
    v.type = DBE_FT_LONG;
    // Nom 25000 is record 2500, far from the 200 records whose text is being held.
    v.integer = 25000;
    ASSERT_EQ(dbe_cursor_locate_value(c, 1, &v, nullptr, 0), DBE_OK);
    std::vector<uint8_t> rows(500 * 70);
    // Starts 250 records before the located one and runs past it, passing through many other
    // blocks.
    ASSERT_EQ(ReadRecords(c, -250, 500, rows.data(), nullptr, nullptr), DBE_OK);
    for (uint32_t i = 0; i < r.read; ++i)
        EXPECT_EQ(Bytes(r.At(i, 2)), "Track " + std::to_string(i + 1)) << i;
}

TEST(BulkRead, ArgumentsFieldChoiceAndDamage) {
    ScratchDir dir;
    fixtures::TableSpec t = Numbered(50);
    t.blockKiB = 1;  // 15 records a block
    // One image serves for two files that differ in a single byte. T.DB has to be written first,
    // while the image is still undamaged.
    std::vector<uint8_t> bytes = fixtures::BuildOwnTable(t);
    ASSERT_TRUE(fixtures::WriteBytes(dir / "T.DB", bytes));
    // Block 3 names a wrong predecessor: damage met after 30 records.
    bytes[0x800 + 2 * 1024 + 2] = 1;
    ASSERT_TRUE(fixtures::WriteBytes(dir / "BAD.DB", bytes));
    Engine e(dir.path());
    dbe_cursor c;
    ASSERT_EQ(e.Open("T.DB", c), DBE_OK) << ErrorStack();
    dbe_cell cells[40];
    uint32_t read = 0;

    // 0x10 is not an accepted flag. The call is refused and the bit is not ignored.
    EXPECT_EQ(dbe_cursor_read(c, 1, 4, 0x10, nullptr, 1, cells, nullptr, &read, nullptr), DBE_E_INVALID_ARGUMENT);
    // A field is asked for but there is nowhere to put its cells.
    EXPECT_EQ(dbe_cursor_read(c, 1, 4, 0, nullptr, 1, nullptr, nullptr, &read, nullptr), DBE_E_INVALID_ARGUMENT);
    // Field numbers start at 1 and the table has three fields, so 0 and 4 are the nearest wrong
    // ones on either side.
    for (uint16_t bad : {uint16_t{0}, uint16_t{4}}) {
        EXPECT_EQ(dbe_cursor_read(c, 1, 4, 0, &bad, 1, cells, nullptr, &read, nullptr), DBE_E_NO_SUCH_FIELD);
    }
    // Without a list the count means the first fields in order, and a fourth does not exist.
    EXPECT_EQ(dbe_cursor_read(c, 1, 4, 0, nullptr, 4, cells, nullptr, &read, nullptr), DBE_E_NO_SUCH_FIELD);
    EXPECT_EQ(dbe_cursor_read(reinterpret_cast<dbe_cursor>(e.db()), 1, 4, 0, nullptr, 1, cells, nullptr, &read,
                              nullptr),
              DBE_E_INVALID_HANDLE);

    // Chosen fields in a chosen order; no cells at all, records only.
    const uint16_t order[] = {2, 1, 2};
    ASSERT_EQ(dbe_cursor_read(c, 1, 2, 0, order, 3, cells, nullptr, &read, nullptr), DBE_OK);
    ASSERT_EQ(read, 2u);
    EXPECT_EQ(Bytes(cells[0]), "Track 1");
    EXPECT_EQ(cells[1].integer, 10);
    EXPECT_EQ(Bytes(cells[5]), "Track 2");
    uint8_t raw[2 * 70];
    // No fields and no cell buffer are allowed as long as the raw records have somewhere to go.
    // The earlier reads did not advance, so offset 1 is still the first record.
    ASSERT_EQ(dbe_cursor_read(c, 1, 2, 0, nullptr, 0, nullptr, raw, &read, nullptr), DBE_OK);
    EXPECT_EQ(read, 2u);
    // With a count of 0 nothing is stored, so three fields without a cell buffer are accepted
    // here, unlike above.
    EXPECT_EQ(dbe_cursor_read(c, 1, 0, 0, nullptr, 3, nullptr, nullptr, &read, nullptr), DBE_OK);
    EXPECT_EQ(read, 0u);

    // Damage further on: the records before it are there, the cursor stays.
    ASSERT_EQ(e.Open("BAD.DB", c), DBE_OK) << ErrorStack();
    ASSERT_EQ(dbe_cursor_first(c), DBE_OK);
    // Three records on from the first is record 4, Nom 40. Offset -3 then starts the read at
    // record 1 again.
    ASSERT_EQ(dbe_cursor_move(c, 3, nullptr), DBE_OK);
    EXPECT_EQ(dbe_cursor_read(c, -3, 40, DBE_READ_ADVANCE, nullptr, 1, cells, nullptr, &read, nullptr),
              DBE_E_DAMAGED_BLOCK);
    // The count is valid although the call failed: blocks 1 and 2 give 30 records, and the last of
    // them has Nom 300.
    EXPECT_EQ(read, 30u);
    EXPECT_EQ(cells[29].integer, 300);
    // Despite DBE_READ_ADVANCE the failed read leaves the cursor on record 4, not on the last good
    // record.
    EXPECT_EQ(Text(c, 1), "40");
}

TEST(BulkRead, InTheFunctionTable) {
    const dbe_api* api = dbe_get_api(DBE_API_VERSION);
    ASSERT_NE(api, nullptr);
    // The table must be long enough to hold the member before it is read.
    ASSERT_GE(api->size, offsetof(dbe_api, cursor_read) + sizeof api->cursor_read);
    // The entry is the exported function itself, so the results above hold for callers of the
    // table too.
    EXPECT_EQ(api->cursor_read, &dbe_cursor_read);
}

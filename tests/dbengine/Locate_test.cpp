// Locating records: by value (through the primary index when it is there, else by scanning)
// and by text prefix without regard to case, Cyrillic in 1251 and 866 included.
#include <dbengine/dbengine.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "ApiInternal.h"
#include "EngineRig.h"
#include "OwnWriter.h"
#include "PxlibWriter.h"

using namespace enginetest;

namespace {

fixtures::TableSpec Keyed(int count, int step) {
    fixtures::TableSpec t;
    t.fields = {{"Nom", 'I'}, {"Track", 'A', 60}};
    t.keyFields = 1;
    for (int i = 1; i <= count; ++i)
        t.rows.push_back({fixtures::Int(i * step), fixtures::Text("Track " + std::to_string(i * step))});
    return t;
}

dbe_value LongValue(int64_t v) {
    dbe_value x{};
    x.type = DBE_FT_LONG;
    x.integer = v;
    return x;
}

uint64_t BlocksRead(dbe_cursor c) {
    dbe::Cursor* cur = dbe::CursorOf(c);
    return cur->table().data().blocksRead() + cur->table().indexBlocksRead();
}

}  // namespace

TEST(Locate, ByKeyUsesThePrimaryIndexAndFindsTheSameAsAScan) {
    ScratchDir dir;
    ASSERT_EQ(fixtures::WritePxlibTable(dir / "PL.DB", Keyed(3000, 2)), "");
    ASSERT_TRUE(std::filesystem::exists(dir / "PL.PX"));
    Engine e(dir.path());
    dbe_cursor indexed;
    ASSERT_EQ(e.Open("PL.DB", indexed), DBE_OK) << ErrorStack();

    struct Case {
        int64_t value;
        bool found;
    };
    const Case cases[] = {{2, true}, {6000, true}, {3002, true}, {3001, false}, {0, false}, {6002, false}};
    std::vector<uint64_t> indexedReads;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.value);
        uint64_t before = BlocksRead(indexed);
        dbe_value v = LongValue(k.value);
        dbe_status st = dbe_cursor_locate_value(indexed, 1, &v, nullptr, 0);
        indexedReads.push_back(BlocksRead(indexed) - before);
        if (k.found) {
            ASSERT_EQ(st, DBE_OK) << ErrorStack();
            EXPECT_EQ(Text(indexed, 1), std::to_string(k.value));
            EXPECT_EQ(Text(indexed, 2), "Track " + std::to_string(k.value));
        } else {
            EXPECT_EQ(st, DBE_E_RECORD_NOT_FOUND);
        }
    }
    // 3000 records in about 100 blocks: the index reads a handful, not the chain.
    for (uint64_t n : indexedReads) EXPECT_LE(n, 4u);

    // Moving on from a located record continues in key order.
    dbe_value v = LongValue(3002);
    ASSERT_EQ(dbe_cursor_locate_value(indexed, 1, &v, nullptr, 0), DBE_OK);
    int32_t moved;
    ASSERT_EQ(dbe_cursor_move(indexed, 500, &moved), DBE_OK);
    EXPECT_EQ(Text(indexed, 1), "4002");
    ASSERT_EQ(dbe_cursor_move(indexed, -2000, &moved), DBE_OK);
    EXPECT_EQ(moved, -2000);
    EXPECT_EQ(Text(indexed, 1), "2");

    // Without the index file the same answers come from a scan.
    std::filesystem::remove(dir / "PL.PX");
    dbe_cursor scanned;
    ASSERT_EQ(e.Open("PL.DB", scanned), DBE_OK);
    for (const Case& k : cases) {
        dbe_value w = LongValue(k.value);
        EXPECT_EQ(dbe_cursor_locate_value(scanned, 1, &w, nullptr, 0),
                  k.found ? DBE_OK : DBE_E_RECORD_NOT_FOUND);
    }
}

TEST(Locate, AStaleOrDamagedIndexFallsBackToScanning) {
    ScratchDir dir;
    ASSERT_EQ(fixtures::WritePxlibTable(dir / "PL.DB", Keyed(500, 1)), "");
    // Point every index entry at the last data block: stale but in range.
    std::vector<uint8_t> px = fixtures::ReadBytes(dir / "PL.PX");
    uint16_t headerSize = static_cast<uint16_t>(px[2] | px[3] << 8);
    uint8_t* block = &px[headerSize];
    int recordSize = px[0] | px[1] << 8;
    int count = (static_cast<int16_t>(block[4] | block[5] << 8)) / recordSize + 1;
    for (int i = 0; i < count; ++i) {
        uint8_t* entry = block + 6 + i * recordSize;
        fixtures::PutInt(entry + 4, 2, count);  // last block
    }
    ASSERT_TRUE(fixtures::WriteBytes(dir / "PL.PX", px));
    Engine e(dir.path());
    dbe_cursor c;
    ASSERT_EQ(e.Open("PL.DB", c), DBE_OK);
    dbe_value v = LongValue(3);
    ASSERT_EQ(dbe_cursor_locate_value(c, 1, &v, nullptr, 0), DBE_OK) << ErrorStack();
    EXPECT_EQ(Text(c, 2), "Track 3");
    // Garbage instead of an index.
    ASSERT_TRUE(fixtures::WriteBytes(dir / "PL.PX", std::vector<uint8_t>(100, 0x5A)));
    ASSERT_EQ(e.Open("PL.DB", c), DBE_OK);
    v = LongValue(499);
    ASSERT_EQ(dbe_cursor_locate_value(c, 1, &v, nullptr, 0), DBE_OK) << ErrorStack();
    EXPECT_EQ(Text(c, 2), "Track 499");
}

TEST(Locate, RepeatedValuesFindTheFirstInTableOrder) {
    ScratchDir dir;
    fixtures::TableSpec t;
    t.fields = {{"Track", 'A', 20}, {"Nom", 'S'}};
    t.rows = {{fixtures::Text("a"), fixtures::Int(5)},
              {fixtures::Text("b"), fixtures::Int(7)},
              {fixtures::Text("c"), fixtures::Int(5)},
              {fixtures::Text("d"), fixtures::Blank()}};
    ASSERT_EQ(fixtures::WritePxlibTable(dir / "PL.DB", t), "");
    Engine e(dir.path());
    dbe_cursor c;
    ASSERT_EQ(e.Open("PL.DB", c), DBE_OK);
    dbe_value v{};
    v.type = DBE_FT_NUMBER;  // a whole number given as a double matches an integer field
    v.number = 5;
    ASSERT_EQ(dbe_cursor_move(c, 3, nullptr), DBE_OK);
    ASSERT_EQ(dbe_cursor_locate_value(c, 2, &v, nullptr, 0), DBE_OK);
    EXPECT_EQ(Text(c, 1), "a");
    v = dbe_value{};
    v.blank = 1;
    ASSERT_EQ(dbe_cursor_locate_value(c, 2, &v, nullptr, 0), DBE_OK);
    EXPECT_EQ(Text(c, 1), "d");
    v = dbe_value{};
    v.type = DBE_FT_ALPHA;
    ASSERT_EQ(dbe_cursor_locate_value(c, 1, &v, "c", 1), DBE_OK);
    EXPECT_EQ(Text(c, 2), "5");
    EXPECT_EQ(dbe_cursor_locate_value(c, 1, &v, "C", 1), DBE_E_RECORD_NOT_FOUND);
}

// Keyed on two fields, Disc then Nom, each disc over several blocks: index entries share their
// first field. A locate on Disc must descend to the block before the first equal entry; one on
// Nom, the second key field, cannot use the index (its values are not in order over the table).
// Either finds the first match in table order, from wherever the cursor stands.
TEST(Locate, MultiFieldKeysFindTheFirstInTableOrder) {
    fixtures::TableSpec t;
    t.fields = {{"Disc", 'S'}, {"Nom", 'I'}, {"Track", 'A', 40}};
    t.keyFields = 2;
    t.blockKiB = 1;  // 22 records a block: a disc of 100 starts a block or two in its middle
    for (int disc = 1; disc <= 6; ++disc)
        for (int nom = 1; nom <= 100; ++nom)
            t.rows.push_back({fixtures::Int(disc), fixtures::Int(nom),
                              fixtures::Text(std::to_string(disc) + "/" + std::to_string(nom))});
    struct Case {
        uint16_t field;
        int64_t value;
        const char* track;  // nullptr: not found
    };
    const Case cases[] = {
        {1, 1, "1/1"},
        {1, 3, "3/1"},
        {1, 6, "6/1"},
        {1, 0, nullptr},
        {1, 7, nullptr},
        {2, 1, "1/1"},
        {2, 5, "1/5"},
        {2, 50, "1/50"},
        {2, 90, "1/90"},
        {2, 100, "1/100"},
        {2, 101, nullptr},
    };
    struct Writer {
        const char* what;
        bool (*write)(const std::string&, const fixtures::TableSpec&);
    };
    const Writer writers[] = {
        {"pxlib", [](const std::string& p, const fixtures::TableSpec& s) {
             return fixtures::WritePxlibTable(p, s).empty();
         }},
        {"own writer", [](const std::string& p, const fixtures::TableSpec& s) {
             fixtures::OwnLayout layout;
             layout.primaryIndex = true;
             return fixtures::WriteOwnTable(p, s, layout);
         }},
    };
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.what);
        ScratchDir dir;
        ASSERT_TRUE(w.write(dir / "PL.DB", t));
        ASSERT_TRUE(std::filesystem::exists(dir / "PL.PX"));
        Engine e(dir.path());
        dbe_cursor c;
        ASSERT_EQ(e.Open("PL.DB", c), DBE_OK) << ErrorStack();
        for (const Case& k : cases) {
            SCOPED_TRACE("field " + std::to_string(k.field) + " = " + std::to_string(k.value));
            ASSERT_EQ(dbe_cursor_last(c), DBE_OK);
            dbe_value v{};
            v.type = k.field == 1 ? DBE_FT_SHORT : DBE_FT_LONG;
            v.integer = k.value;
            const dbe_status st = dbe_cursor_locate_value(c, k.field, &v, nullptr, 0);
            if (k.track) {
                ASSERT_EQ(st, DBE_OK) << ErrorStack();
                EXPECT_EQ(Text(c, 3), k.track);
            } else {
                EXPECT_EQ(st, DBE_E_RECORD_NOT_FOUND);
                EXPECT_EQ(Text(c, 3), "6/100");  // not moved
            }
        }
    }
}

const uint32_t kPrefixNoCase = DBE_MATCH_PREFIX | DBE_MATCH_NOCASE;

TEST(Locate, TextPrefixWithoutRegardToCaseIn1251) {
    ScratchDir dir;
    fixtures::TableSpec t;
    t.codePage = 1251;
    t.fields = {{"Nom", 'I'}, {"Track", 'A', 40}};
    t.keyFields = 1;
    // Ёлка, привет, Привал, abc, ABD (cp1251 bytes)
    t.rows = {{fixtures::Int(1), fixtures::Text("\xA8\xEB\xEA\xE0")},
              {fixtures::Int(2), fixtures::Text("\xEF\xF0\xE8\xE2\xE5\xF2")},
              {fixtures::Int(3), fixtures::Text("\xCF\xF0\xE8\xE2\xE0\xEB")},
              {fixtures::Int(4), fixtures::Text("abc")},
              {fixtures::Int(5), fixtures::Text("ABD")}};
    ASSERT_EQ(fixtures::WritePxlibTable(dir / "PL.DB", t), "");
    Engine e(dir.path());
    dbe_cursor c;
    ASSERT_EQ(e.Open("PL.DB", c), DBE_OK);
    dbe_table_info info;
    ASSERT_EQ(dbe_cursor_table_info(c, &info), DBE_OK);
    EXPECT_EQ(info.code_page, 1251);
    LocateTextCases(c, {
                           {"\xCF\xD0\xC8\xC2\xC0", 1251, kPrefixNoCase, "3"},  // ПРИВА
                           {"\xCF\xD0\xC8", 1251, kPrefixNoCase, "2"},          // ПРИ: the first of two
                           {"\xB8\xCB", 0, kPrefixNoCase, "1"},                 // ёЛ: Ё folds too
                           {"\x8F\x90\x88", 866, kPrefixNoCase, "2"},           // ПРИ typed in 866
                           {"\xCF\xD0\xC8", 1251, DBE_MATCH_PREFIX, nullptr},   // case matters without the flag
                           {"ab", 0, kPrefixNoCase, "4"},
                           {"abd", 0, kPrefixNoCase, "5"},
                           {"abc", 0, DBE_MATCH_NOCASE, "4"},  // whole text
                           {"ab", 0, DBE_MATCH_NOCASE, nullptr},
                           {"", 0, kPrefixNoCase, "1"},
                           {"abcd", 0, kPrefixNoCase, nullptr},
                       });
}

TEST(Locate, TextPrefixIn866Table) {
    ScratchDir dir;
    fixtures::TableSpec t;
    t.version = 4;  // 3.5: the code page comes from the sort order
    t.sortOrder = 0xC0;
    t.fields = {{"Nom", 'S'}, {"Track", 'A', 20}};
    t.keyFields = 1;
    t.rows = {{fixtures::Int(1), fixtures::Text("\xAF\xE0\xA8\xA2\xA5\xE2")},  // привет
              {fixtures::Int(2), fixtures::Text("\x8F\x80\x8F\x80")}};         // ПАПА
    ASSERT_TRUE(fixtures::WriteOwnTable(dir / "PL.DB", t));
    Engine e(dir.path());
    dbe_cursor c;
    ASSERT_EQ(e.Open("PL.DB", c), DBE_OK) << ErrorStack();
    dbe_table_info info;
    ASSERT_EQ(dbe_cursor_table_info(c, &info), DBE_OK);
    EXPECT_EQ(info.code_page, 866);
    LocateTextCases(c, {
                           {"\x8F\x90\x88", 0, kPrefixNoCase, "1"},     // ПРИ in 866
                           {"\xCF\xD0\xC8", 1251, kPrefixNoCase, "1"},  // ПРИ in 1251
                           {"\xEF\xE0", 1251, kPrefixNoCase, "2"},      // па in 1251
                       });
    // A caller may say the header's code page is wrong.
    ASSERT_EQ(dbe_cursor_set_code_page(c, 1251), DBE_OK);
    ASSERT_EQ(dbe_cursor_table_info(c, &info), DBE_OK);
    EXPECT_EQ(info.code_page, 1251);
    EXPECT_EQ(info.file_code_page, 866);
}

TEST(Locate, MultiLevelIndexFromOurWriter) {
    ScratchDir dir;
    fixtures::TableSpec t = Keyed(20000, 3);
    t.blockKiB = 1;  // 15 records a block: 1334 data blocks, a two-level index
    fixtures::OwnLayout layout;
    layout.primaryIndex = true;
    ASSERT_TRUE(fixtures::WriteOwnTable(dir / "PL.DB", t, layout));
    Engine e(dir.path());
    dbe_cursor c;
    ASSERT_EQ(e.Open("PL.DB", c), DBE_OK) << ErrorStack();
    for (int64_t value : {3, 30000, 60000, 45003, 44999, 60003}) {
        SCOPED_TRACE(value);
        uint64_t before = BlocksRead(c);
        dbe_value v = LongValue(value);
        dbe_status st = dbe_cursor_locate_value(c, 1, &v, nullptr, 0);
        EXPECT_LE(BlocksRead(c) - before, 5u);
        if (value % 3 == 0 && value <= 60000) {
            ASSERT_EQ(st, DBE_OK) << ErrorStack();
            EXPECT_EQ(Text(c, 1), std::to_string(value));
        } else {
            EXPECT_EQ(st, DBE_E_RECORD_NOT_FOUND);
        }
    }
}

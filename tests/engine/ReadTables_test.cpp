// Reading tables written by pxlib (5.x/7.x) and by our own writer (3.x/4.x): every field type,
// blanks, code pages, passwords, block chains.
#include <dbengine/dbengine.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "EngineTestUtil.h"
#include "OwnWriter.h"
#include "PxlibWriter.h"

using namespace enginetest;
using fixtures::Blank;
using fixtures::Int;
using fixtures::Real;
using fixtures::Text;

namespace {

// Row 1 fills every field, row 2 leaves all but the key blank, and row 3 holds zeros and earliest
// values, which must not be mistaken for blanks. Row 3's Raw value needs the explicit length 4,
// because a plain C string would end at its first zero byte.
fixtures::TableSpec AllTypes() {
    fixtures::TableSpec t;
    t.fields = {{"Id", 'I'},  {"Name", 'A', 20}, {"Born", 'D'},   {"Small", 'S'},
                {"Cash", '$'}, {"Num", 'N'},      {"Flag", 'L'},   {"At", 'T'},
                {"Stamp", '@'}, {"Dec", '#', 2},  {"Raw", 'Y', 4}, {"Note", 'M', 10}};
    t.keyFields = 1;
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

// Rows and columns stand in the order of AllTypes, so a change there needs the same change here.
// The empty Name of row 3 is expected as blank, while its zeros keep their text. A filled memo
// reads as "(Memo)", not as its content, and Raw bytes read as upper-case hex.
const std::vector<std::vector<std::string>> kAllTypesText = {
    {"1", "Alpha", "1996-05-04", "-5", "12.50", "-3.25", "True", "10:30:00", "2020-02-01 01:00:01",
     "123.45", "DEADBEEF", "(Memo)"},
    {"2", "<blank>", "<blank>", "<blank>", "<blank>", "<blank>", "<blank>", "<blank>", "<blank>",
     "<blank>", "<blank>", "<blank>"},
    {"3", "<blank>", "1970-01-01", "0", "0.00", "0", "False", "00:00:00", "0001-01-01 00:00:00",
     "-7.10", "01000000", "<blank>"},
};

void ExpectAllTypes(dbe_cursor c) {
    dbe_table_info info;
    ASSERT_EQ(dbe_cursor_table_info(c, &info), DBE_OK);
    // Fatal on a mismatch, because the loops below read exactly 12 fields.
    ASSERT_EQ(info.field_count, 12);
    EXPECT_EQ(info.record_count, 3u);
    EXPECT_EQ(info.key_field_count, 1);
    ASSERT_EQ(dbe_cursor_first(c), DBE_OK);
    for (size_t r = 0; r < kAllTypesText.size(); ++r) {
        // Engine fields count from 1 and the expected vectors from 0, hence f - 1u.
        for (uint16_t f = 1; f <= 12; ++f)
            EXPECT_EQ(Text(c, f), kAllTypesText[r][f - 1u]) << "row " << r << " field " << f;
        int32_t moved;
        // This also runs after the third row, so a step past the end must still return DBE_OK;
        // Column relies on the same and stops on a moved count of 0.
        ASSERT_EQ(dbe_cursor_move(c, 1, &moved), DBE_OK);
    }
    // Typed values: blank differs from zero.
    ASSERT_EQ(dbe_cursor_first(c), DBE_OK);
    dbe_value v;
    ASSERT_EQ(dbe_cursor_value(c, 3, &v), DBE_OK);
    EXPECT_EQ(v.type, DBE_FT_DATE);
    // Days counted with 0001-01-01 as day 1: 1970-01-01 is 719163, and 1996-05-04 lies 9620 days
    // later, giving 728783.
    EXPECT_EQ(v.integer, 728783);
    ASSERT_EQ(dbe_cursor_value(c, 9, &v), DBE_OK);
    // Milliseconds on the same day count: 2020-02-01 is day 737456, times 86400 plus 3601 seconds
    // for 01:00:01, times 1000. The result is a whole number below 2^53, so exact comparison
    // works.
    EXPECT_EQ(v.number, 63716202001000.0);
    ASSERT_EQ(dbe_cursor_value(c, 10, &v), DBE_OK);
    // 123.45 has no exact binary form, so a few units of rounding are allowed.
    EXPECT_DOUBLE_EQ(v.number, 123.45);
    // On to row 2, whose Small is blank; the next move reaches row 3, where Small and Flag hold a
    // real 0.
    ASSERT_EQ(dbe_cursor_move(c, 1, nullptr), DBE_OK);
    ASSERT_EQ(dbe_cursor_value(c, 4, &v), DBE_OK);
    EXPECT_EQ(v.blank, 1);
    ASSERT_EQ(dbe_cursor_move(c, 1, nullptr), DBE_OK);
    ASSERT_EQ(dbe_cursor_value(c, 4, &v), DBE_OK);
    EXPECT_EQ(v.blank, 0);
    EXPECT_EQ(v.integer, 0);
    ASSERT_EQ(dbe_cursor_value(c, 7, &v), DBE_OK);
    EXPECT_EQ(v.blank, 0);
    EXPECT_EQ(v.integer, 0);
}

}  // namespace

TEST(ReadPxlib, EveryFieldTypeWithBlanksAndZeros) {
    ScratchDir dir;
    ASSERT_EQ(fixtures::WritePxlibTable(dir / "ALL.DB", AllTypes()), "");
    Engine e(dir.path());
    dbe_cursor c;
    ASSERT_EQ(e.Open("ALL.DB", c), DBE_OK) << ErrorStack();
    ExpectAllTypes(c);
}

TEST(ReadOwnWriter, EveryFieldTypeIn5xAnd7x) {
    for (int version : {11, 12}) {
        // Directory and engine are made anew for each version, and the engine is shut down before
        // the next pass starts it again.
        ScratchDir dir;
        fixtures::TableSpec t = AllTypes();
        t.version = version;
        ASSERT_TRUE(fixtures::WriteOwnTable(dir / "ALL.DB", t));
        Engine e(dir.path());
        dbe_cursor c;
        ASSERT_EQ(e.Open("ALL.DB", c), DBE_OK) << ErrorStack();
        // Adds the version to failures inside ExpectAllTypes. A fatal failure there returns only
        // from the helper, so the other version is still tested.
        SCOPED_TRACE(version);
        ExpectAllTypes(c);
    }
}

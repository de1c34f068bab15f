// Reading tables written by pxlib (5.x/7.x) and by our own writer (3.x/4.x): every field type,
// blanks, code pages, passwords, block chains.
#include <dbengine/dbengine.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "EngineRig.h"
#include "OwnWriter.h"
#include "PxlibWriter.h"

using namespace enginetest;
using fixtures::Blank;
using fixtures::Int;
using fixtures::Real;
using fixtures::Text;

namespace {

// Expected display text, one row per record and one entry per field, the same whichever writer
// made the table. Record 2 is blank in everything but its key, while record 3 holds zeros, so a
// reader that confuses the two fails on one of these rows.
const std::vector<std::vector<std::string>> kAllTypesText = {
    {"1", "Alpha", "1996-05-04", "-5", "12.50", "-3.25", "True", "10:30:00", "2020-02-01 01:00:01",
     "123.45", "DEADBEEF", "(Memo)"},
    {"2", "<blank>", "<blank>", "<blank>", "<blank>", "<blank>", "<blank>", "<blank>", "<blank>",
     "<blank>", "<blank>", "<blank>"},
    {"3", "<blank>", "1970-01-01", "0", "0.00", "0", "False", "00:00:00", "0001-01-01 00:00:00",
     "-7.10", "01000000", "<blank>"},
};

// Walks the three records comparing display texts, then goes back to the first and spot-checks
// typed values. A failed ASSERT leaves only this helper, not the calling test, so callers should
// not rely on the cursor's position afterwards.
void ExpectAllTypes(dbe_cursor c) {
    dbe_table_info info;
    ASSERT_EQ(dbe_cursor_table_info(c, &info), DBE_OK);
    ASSERT_EQ(info.field_count, 12);
    EXPECT_EQ(info.record_count, 3u);
    EXPECT_EQ(info.key_field_count, 1);
    ASSERT_EQ(dbe_cursor_first(c), DBE_OK);
    for (size_t r = 0; r < kAllTypesText.size(); ++r) {
        // Field numbers start at 1 in the API but at 0 in the expected rows, hence f - 1.
        for (uint16_t f = 1; f <= 12; ++f)
            EXPECT_EQ(Text(c, f), kAllTypesText[r][f - 1u]) << "row " << r << " field " << f;
        int32_t moved;
        // The third pass moves on from the last record and must still get DBE_OK: running off the
        // end is not an error status.
        ASSERT_EQ(dbe_cursor_move(c, 1, &moved), DBE_OK);
    }
    // Typed values: blank differs from zero.
    ASSERT_EQ(dbe_cursor_first(c), DBE_OK);
    dbe_value v;
    ASSERT_EQ(dbe_cursor_value(c, 3, &v), DBE_OK);
    EXPECT_EQ(v.type, DBE_FT_DATE);
    // Dates count days with 0001-01-01 as day 1: 1970-01-01 is day 719163, and 1996-05-04 comes
    // 9620 days later, giving 728783.
    EXPECT_EQ(v.integer, 728783);
    ASSERT_EQ(dbe_cursor_value(c, 9, &v), DBE_OK);
    // A timestamp is in milliseconds on the same day count: 2020-02-01 is day 737456, so 737456 *
    // 86400 + 3601 seconds = 63716202001, times 1000.
    EXPECT_EQ(v.number, 63716202001000.0);
    ASSERT_EQ(dbe_cursor_value(c, 10, &v), DBE_OK);
    EXPECT_DOUBLE_EQ(v.number, 123.45);
    ASSERT_EQ(dbe_cursor_move(c, 1, nullptr), DBE_OK);
    // Field 4 is read on record 2 and again on record 3, where the number is a real 0. Only the
    // blank flag is checked on record 2, so the test does not pin down what integer holds for a
    // blank.
    ASSERT_EQ(dbe_cursor_value(c, 4, &v), DBE_OK);
    EXPECT_EQ(v.blank, 1);
    ASSERT_EQ(dbe_cursor_move(c, 1, nullptr), DBE_OK);
    ASSERT_EQ(dbe_cursor_value(c, 4, &v), DBE_OK);
    EXPECT_EQ(v.blank, 0);
    EXPECT_EQ(v.integer, 0);
    // A logical False is also a stored value: integer 0 with the blank flag clear.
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

// Runs the same table and expectations as the pxlib test through the other writer, once per file
// version. Each version gets its own directory and engine, so the second ALL.DB never meets a
// cursor or cached state from the first.
TEST(ReadOwnWriter, EveryFieldTypeIn5xAnd7x) {
    for (int version : {11, 12}) {
        ScratchDir dir;
        fixtures::TableSpec t = AllTypes();
        t.version = version;
        ASSERT_TRUE(fixtures::WriteOwnTable(dir / "ALL.DB", t));
        Engine e(dir.path());
        dbe_cursor c;
        ASSERT_EQ(e.Open("ALL.DB", c), DBE_OK) << ErrorStack();
        // The checks fail at lines inside the shared helper, so the trace is what tells which
        // version was being read.
        SCOPED_TRACE(version);
        ExpectAllTypes(c);
    }
}

// Display texts at the edges of each type: milliseconds, the ends of the integer ranges,
// rounding, exponents, BCD without places and negative zero, and each kind of blob.
TEST(ReadOwnWriter, DisplayTextOfEveryTypeAtItsEdges) {
    fixtures::TableSpec t;
    t.fields = {{"Long", 'I'}, {"Auto", '+'}, {"Small", 'S'}, {"At", 'T'}, {"Stamp", '@'}, {"Cash", '$'}, {"Num", 'N'}};
    t.fields.insert(t.fields.end(), {{"Dec", '#', 2}, {"Whole", '#', 0}, {"Raw", 'Y', 3}, {"Memo", 'M', 10}});
    t.fields.insert(t.fields.end(), {{"Blob", 'B', 10}, {"Fmt", 'F', 10}, {"Ole", 'O', 10}, {"Pic", 'G', 10}});
    // Timestamps are doubles in milliseconds, so adding 5 or 250 below must show as .005 and .250.
    const double stamp = fixtures::Stamp(2020, 2, 1, 1, 0, 1).d;
    // The low ends are -2147483647 and -32767, one above the two's complement minimum. The raw
    // bytes need an explicit length of 3, since a plain C string would stop at the leading zero
    // byte.
    t.rows = {
        {Int(-2147483647), Int(1), Int(-32767), fixtures::Time(23, 59, 59, 999), Real(stamp + 5), Real(-12.5),
         Real(1e20), Text("-0.00"), Text("42"), Text(std::string("\x00\x0A\xFF", 3)), Text("memo"), Text("b"),
         Text("f"), Text("o"), Text("g")},
        {Int(2147483647), Int(2147483647), Int(32767), fixtures::Time(0, 0, 0, 5), Real(stamp + 250),
         Real(1234567.891), Real(-1234.5678), Text("0.05"), Text("-42"), Text("\xAB\xCD\xEF"), Blank(), Blank(),
         Blank(), Blank(), Blank()},
    };
    // Milliseconds appear only when they are not zero, and are padded to three digits. Money is
    // rounded to two places (1234567.891 gives 1234567.89), plain numbers keep their digits, and
    // BCD -0.00 loses its sign.
    const std::vector<std::vector<std::string>> expected = {
        {"-2147483647", "1", "-32767", "23:59:59.999", "2020-02-01 01:00:01.005", "-12.50", "1e+20", "0.00", "42",
         "000AFF", "(Memo)", "(Blob)", "(Formatted memo)", "(OLE)", "(Graphic)"},
        {"2147483647", "2147483647", "32767", "00:00:00.005", "2020-02-01 01:00:01.250", "1234567.89", "-1234.5678",
         "0.05", "-42", "ABCDEF", "<blank>", "<blank>", "<blank>", "<blank>", "<blank>"},
    };
    ScratchDir dir;
    ASSERT_TRUE(fixtures::WriteOwnTable(dir / "T.DB", t));
    Engine e(dir.path());
    dbe_cursor c;
    ASSERT_EQ(e.Open("T.DB", c), DBE_OK) << ErrorStack();
    ASSERT_EQ(dbe_cursor_first(c), DBE_OK);
    for (size_t r = 0; r < expected.size(); ++r) {
        for (uint16_t f = 1; f <= t.fields.size(); ++f) {
            EXPECT_EQ(Text(c, f), expected[r][f - 1u]) << "row " << r << " field " << t.fields[f - 1u].name;
        }
        if (r + 1 < expected.size()) {
            ASSERT_EQ(dbe_cursor_move(c, 1, nullptr), DBE_OK);
        }
    }
}

// Writes the same 90 records in several versions, block sizes and block arrangements. Layout must
// never show through: each case has to give the same records in the same order.
TEST(ReadOwnWriter, OlderVersionsAndUnusualLayouts) {
    fixtures::TableSpec t;
    t.fields = {{"Nom", 'S'}, {"Track", 'A', 25}, {"Day", 'D'}, {"Price", '$'}, {"Rate", 'N'}};
    t.keyFields = 1;
    // The values follow from i so that single records can be checked by arithmetic; the rate is
    // blank in every fifth record.
    for (int i = 1; i <= 90; ++i)
        t.rows.push_back({Int(i), Text("Song " + std::to_string(i)), fixtures::Date(1990, 1, i % 28 + 1),
                          Real(i * 0.25), i % 5 ? Real(-i) : Blank()});
    struct Case {
        const char* what;
        int version;
        int blockKiB;
        fixtures::OwnLayout layout;
    };
    fixtures::OwnLayout exactHeader;
    // Comes to 88 + 10 + 4 + 20 + 79 + 29 = 230 bytes, so the first block does not start on a 1
    // KiB boundary. The sum depends on the field list above and must be redone if a field is added
    // or renamed.
    exactHeader.headerSize = 0x58 + 5 * 2 + 4 + 5 * 4 + 79 + 29;  // data right after the names
    fixtures::OwnLayout shuffled;
    shuffled.physicalOrder = {3, 1, 5, 4, 2};  // chain 3 -> 1 -> 5 -> 4 -> 2
    // At 20 records a block, 90 records fill four blocks and half of a fifth, matching the five
    // entries of physicalOrder. Reading in file order instead of along the chain would start with
    // block 1, and so with Song 21.
    shuffled.recordsPerBlock = 20;
    fixtures::OwnLayout unpadded;
    unpadded.padLastBlock = false;
    fixtures::OwnLayout spare;
    // The two empty blocks must add no records; the count of 90 below would reveal them.
    spare.emptyBlocksAtEnd = 2;
    const Case cases[] = {
        {"3.0 exact header", 3, 1, exactHeader},
        {"3.0 shuffled chain", 3, 1, shuffled},
        {"3.5 unpadded", 4, 2, unpadded},
        {"4.x spare blocks", 9, 4, spare},
        {"5.x 16K blocks", 11, 16, {}},
        {"7.x 32K blocks", 12, 32, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ScratchDir dir;
        // Each case changes its own copy, so version and block size do not carry over to the next.
        fixtures::TableSpec spec = t;
        spec.version = k.version;
        spec.blockKiB = k.blockKiB;
        ASSERT_TRUE(fixtures::WriteOwnTable(dir / "PL.DB", spec, k.layout));
        Engine e(dir.path());
        dbe_cursor c;
        ASSERT_EQ(e.Open("PL.DB", c), DBE_OK) << ErrorStack();
        dbe_table_info info;
        ASSERT_EQ(dbe_cursor_table_info(c, &info), DBE_OK);
        EXPECT_EQ(info.version, k.version);
        auto names = Column(c, 2);
        ASSERT_EQ(names.size(), 90u);
        for (int i = 0; i < 90; ++i) EXPECT_EQ(names[static_cast<size_t>(i)], "Song " + std::to_string(i + 1));
        // Jumping to the end and stepping back tests the chain from its other side. Record 90
        // costs 90 * 0.25 = 22.50 and has a blank rate, as 90 is divisible by 5.
        ASSERT_EQ(dbe_cursor_last(c), DBE_OK);
        EXPECT_EQ(Text(c, 4), "22.50");
        EXPECT_EQ(Text(c, 5), "<blank>");
        ASSERT_EQ(dbe_cursor_move(c, -1, nullptr), DBE_OK);
        // Record 89 has day 89 % 28 + 1 = 6 and rate -89.
        EXPECT_EQ(Text(c, 3), "1990-01-06");
        EXPECT_EQ(Text(c, 5), "-89");
    }
}

TEST(ReadOwnWriter, FourXBlobLeadersAndFieldLookupByName) {
    ScratchDir dir;
    fixtures::TableSpec t;
    t.version = 9;
    t.codePage = 866;
    // The second name is a capitalised Cyrillic word in code page 866. The lookup below passes its
    // first letter in lower case, 0xE2 for 0x92, which matches only if case is folded by the
    // table's code page and not just for ASCII.
    t.fields = {{"NOM", 'S'}, {"\x92\xE0\xA5\xAA", 'A', 10}, {"Memo", 'M', 20}, {"Bin", 'B', 8}};
    t.rows = {{Int(1), Text("x"), Text("inline memo"), Text("\x01\x02")}, {Int(2), Blank(), Blank(), Blank()}};
    ASSERT_TRUE(fixtures::WriteOwnTable(dir / "PL.DB", t));
    Engine e(dir.path());
    dbe_cursor c;
    ASSERT_EQ(e.Open("PL.DB", c), DBE_OK) << ErrorStack();
    uint16_t n = 0;
    ASSERT_EQ(dbe_cursor_find_field(c, "nom", &n), DBE_OK);
    EXPECT_EQ(n, 1);
    ASSERT_EQ(dbe_cursor_find_field(c, "\xE2\xE0\xA5\xAA", &n), DBE_OK);  // "трек" in 866
    EXPECT_EQ(n, 2);
    EXPECT_EQ(dbe_cursor_find_field(c, "Track", &n), DBE_E_NO_SUCH_FIELD);
    dbe_field_desc d;
    ASSERT_EQ(dbe_cursor_field_desc(c, 3, &d), DBE_OK);
    EXPECT_EQ(d.type, DBE_FT_MEMO);
    // The field was declared with 20 bytes, but the descriptor reports 30: the size there covers
    // 10 bytes beyond the declared leader.
    EXPECT_EQ(d.size, 30);
    ASSERT_EQ(dbe_cursor_first(c), DBE_OK);
    char buf[64];
    uint32_t copied = 0, length = 0;
    ASSERT_EQ(dbe_cursor_bytes(c, 3, 0, buf, sizeof buf, &copied, &length), DBE_OK) << ErrorStack();
    EXPECT_EQ(std::string(buf, copied), "inline memo");
    // Offset 7 of "inline memo" is the m of "memo", and room for two bytes yields "me". The length
    // stays that of the whole value, 11, so a caller can tell that more remains.
    ASSERT_EQ(dbe_cursor_bytes(c, 3, 7, buf, 2, &copied, &length), DBE_OK);
    EXPECT_EQ(std::string(buf, copied), "me");
    EXPECT_EQ(length, 11u);
    ASSERT_EQ(dbe_cursor_bytes(c, 4, 0, buf, sizeof buf, &copied, &length), DBE_OK);
    EXPECT_EQ(length, 2u);
    EXPECT_EQ(Text(c, 4), "(Blob)");
    ASSERT_EQ(dbe_cursor_move(c, 1, nullptr), DBE_OK);
    EXPECT_EQ(Text(c, 3), "<blank>");
    // Reading bytes is refused for a short integer field by its type.
    EXPECT_EQ(dbe_cursor_bytes(c, 1, 0, buf, sizeof buf, &copied, &length), DBE_E_TYPE_MISMATCH);
}

// Mixes values of 4, 40 and 100 bytes, which pxlib packs into shared blocks, with one of 5000
// bytes in blocks of its own, so both ways of locating a value in the memo file are read.
TEST(ReadPxlib, MemoFileValuesAndCyrillicText) {
    ScratchDir dir;
    fixtures::TableSpec t;
    t.codePage = 1251;
    t.fields = {{"Nom", 'I'}, {"Track", 'A', 40}, {"Note", 'M', 10}, {"Pic", 'B', 10}};
    std::string big(5000, 'z');
    // Distinct first and last bytes make a shifted or truncated value visible among identical
    // letters.
    big[0] = 'A';
    big[4999] = 'Z';
    t.rows = {{Int(1), Text("\xCF\xE5\xF1\xED\xFF"), Text("tiny"), Text(std::string(100, '\x7F'))},  // Песня
              {Int(2), Text("Second"), Text(big), Blank()},
              {Int(3), Text("Third"), Text(std::string(40, 'm')), Blank()}};
    ASSERT_EQ(fixtures::WritePxlibTable(dir / "PL.DB", t), "");
    Engine e(dir.path());
    dbe_cursor c;
    ASSERT_EQ(e.Open("PL.DB", c), DBE_OK) << ErrorStack();
    dbe_table_info info;
    ASSERT_EQ(dbe_cursor_table_info(c, &info), DBE_OK);
    EXPECT_EQ(info.code_page, 1251);
    EXPECT_EQ(info.has_memo_file, 1);
    ASSERT_EQ(dbe_cursor_first(c), DBE_OK);
    // Text comes back as the table's own code page bytes, with no conversion to UTF-8.
    EXPECT_EQ(Text(c, 2), "\xCF\xE5\xF1\xED\xFF");
    // The buffer is larger than the longest value and is reused, so later comparisons take only
    // the copied bytes; the rest may be left from an earlier read.
    std::string out(6000, '\0');
    uint32_t copied = 0, length = 0;
    ASSERT_EQ(dbe_cursor_bytes(c, 3, 0, out.data(), 6000, &copied, &length), DBE_OK) << ErrorStack();
    EXPECT_EQ(out.substr(0, copied), "tiny");
    ASSERT_EQ(dbe_cursor_bytes(c, 4, 0, out.data(), 6000, &copied, &length), DBE_OK) << ErrorStack();
    EXPECT_EQ(out.substr(0, copied), std::string(100, '\x7F'));
    ASSERT_EQ(dbe_cursor_move(c, 1, nullptr), DBE_OK);
    ASSERT_EQ(dbe_cursor_bytes(c, 3, 0, out.data(), 6000, &copied, &length), DBE_OK) << ErrorStack();
    EXPECT_EQ(length, 5000u);
    EXPECT_EQ(out.substr(0, copied), big);
    ASSERT_EQ(dbe_cursor_move(c, 1, nullptr), DBE_OK);
    ASSERT_EQ(dbe_cursor_bytes(c, 3, 0, out.data(), 6000, &copied, &length), DBE_OK) << ErrorStack();
    EXPECT_EQ(out.substr(0, copied), std::string(40, 'm'));
}

// Code pages beyond the five built in: described by the system, folded and converted; the
// five agree with the system byte for byte; two-byte pages never fold a trail byte.
#include <dbengine/dbengine.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "CodePage.h"
#include "EngineRig.h"
#include "OwnWriter.h"
#include "textconv/TextConv.h"

using namespace enginetest;

namespace {

const uint32_t kPrefixNoCase = DBE_MATCH_PREFIX | DBE_MATCH_NOCASE;

// A table in `codePage` with the given Track texts, Nom 1, 2, ...; each case located in turn.
void LocateIn(uint16_t codePage, const std::vector<std::string>& tracks, const std::vector<TextCase>& cases) {
    ScratchDir dir;
    fixtures::TableSpec t;
    t.codePage = codePage;
    t.sortOrder = 0;
    t.fields = {{"Nom", 'I'}, {"Track", 'A', 40}};
    for (size_t i = 0; i < tracks.size(); ++i)
        t.rows.push_back({fixtures::Int(static_cast<int64_t>(i + 1)), fixtures::Text(tracks[i])});
    ASSERT_TRUE(fixtures::WriteOwnTable(dir / "PL.DB", t));
    Engine e(dir.path());
    dbe_cursor c;
    ASSERT_EQ(e.Open("PL.DB", c), DBE_OK) << ErrorStack();
    dbe_table_info info;
    ASSERT_EQ(dbe_cursor_table_info(c, &info), DBE_OK);
    ASSERT_EQ(info.code_page, codePage);
    SCOPED_TRACE(codePage);
    LocateTextCases(c, cases);
}

}  // namespace

// The built-in tables and the system's description of the same pages say the same.
TEST(CodePages, TheFiveBuiltInAgreeWithTheSystem) {
    for (uint16_t id : {437, 850, 866, 1251, 1252}) {
        SCOPED_TRACE(id);
        textconv::ByteTable system;
        ASSERT_TRUE(textconv::DescribeBytes(id, system));
        const dbe::CodePage& builtIn = dbe::CodePageOf(id);
        ASSERT_TRUE(builtIn.known);
        EXPECT_TRUE(builtIn.singleByte);
        for (unsigned b = 1; b < 256; ++b) EXPECT_EQ(builtIn.unicode[b], system.ch[b]) << "byte " << b;
    }
}

TEST(CodePages, OtherSingleBytePagesFoldAndConvert) {
    // Central European 1250: ŽLUŤOUČKÝ / žluťoučký, Łódź
    LocateIn(1250, {"\x9Elu\x9Dou\xE8k\xFD", "\xA3\xF3\x64\x9F"},
             {
                 {"\x8ELU\x8DOU\xC8K\xDD", 0, DBE_MATCH_NOCASE, "1"},
                 {"\x8ELU\x8D", 0, DBE_MATCH_PREFIX, nullptr},
                 {"\xB3\xD3\x44\x8F", 0, DBE_MATCH_NOCASE, "2"},  // łÓDŹ
                 {"\xC5\xBD"
                  "lu",
                  65001, kPrefixNoCase, "1"},          // "Žlu" in UTF-8
                 {"\x8El", 1252, kPrefixNoCase, "1"},  // Ž in 1252 is 0x8E too
             });
    // Greek 1253 with accents: Άλφα, and KOI8-R (20866): привет
    LocateIn(1253, {"\xA2\xEB\xF6\xE1"}, {{"\xDC\xCB\xD6\xC1", 0, DBE_MATCH_NOCASE, "1"}});
    LocateIn(20866, {"\xD0\xD2\xC9\xD7\xC5\xD4"},
             {
                 {"\xF0\xF2\xE9", 0, kPrefixNoCase, "1"},     // ПРИ in KOI8-R
                 {"\xCF\xD0\xC8", 1251, kPrefixNoCase, "1"},  // ПРИ in 1251
                 {"\x8F\x90\x88", 866, kPrefixNoCase, "1"},   // ПРИ in 866
             });
}

TEST(CodePages, TwoBytePagesCompareTheirCharactersExactly) {
    // Shift-JIS: 0x83 0x61 (a katakana) has a trail byte that reads as 'a'; 0x83 0x41 is
    // another katakana. Only the ASCII letters around them fold.
    LocateIn(932, {"ab\x83\x61z", "AB\x83\x41Z"},
             {
                 {"AB\x83\x61Z", 0, DBE_MATCH_NOCASE, "1"},
                 {"ab\x83\x41z", 0, DBE_MATCH_NOCASE, "2"},
                 {"aB\x83\x61", 0, kPrefixNoCase, "1"},
                 {"ab\x83", 0, kPrefixNoCase, nullptr},  // ends inside a character
             });
    std::string out;
    ASSERT_TRUE(dbe::ConvertText("\x83\x41", 932, 65001, out));
    EXPECT_EQ(out, "\xE3\x82\xA2");  // ア
}

TEST(CodePages, UnknownPagesCompareBytesAndFoldOnlyAscii) {
    LocateIn(4242, {"Abc\xE0", "x"},
             {
                 {"aBC\xE0", 0, DBE_MATCH_NOCASE, "1"},
                 {"ABC\xC0", 0, DBE_MATCH_NOCASE, nullptr},
                 {"Abc\xE0", 1251, 0, "1"},  // no conversion from or to a page nobody knows
             });
    std::string out;
    EXPECT_FALSE(dbe::ConvertText("x", 4242, 1251, out));
    // Characters the target lacks become '?'.
    ASSERT_TRUE(dbe::ConvertText("\xCF\xF0\xE8 \xEF\xF0\xE8", 1251, 1252, out));
    EXPECT_EQ(out, "??? ???");
    ASSERT_TRUE(dbe::ConvertText("\xC5\xBD!", 65001, 1251, out));
    EXPECT_EQ(out, "?!");
}

namespace {

// What the engine says of table `t` once the writer has written it.
dbe_table_info InfoOf(const fixtures::TableSpec& t) {
    dbe_table_info info{};
    ScratchDir dir;
    if (!fixtures::WriteOwnTable(dir / "PL.DB", t)) {
        ADD_FAILURE() << "the table was not written";
        return info;
    }
    Engine e(dir.path());
    dbe_cursor c;
    EXPECT_EQ(e.Open("PL.DB", c), DBE_OK) << ErrorStack();
    EXPECT_EQ(dbe_cursor_table_info(c, &info), DBE_OK);
    return info;
}

}  // namespace

// The published language drivers: sort-order byte, id and code page. The engine and the table
// writer take these facts from one header, so this table, copied from the format's description,
// is what checks them.
TEST(CodePages, SortOrdersGiveThePublishedPagesAndIds) {
    const struct {
        int order;
        const char* id;
        uint16_t codePage;
    } drivers[] = {
        {0x00, "ascii", 437},
        {0x4C, "DBWINUS0", 1252},
        {0x62, "ANSIINTL", 1252},
        {0x11, "ANSII850", 1252},
        {0xB7, "intl", 437},
        {0xC0, "cyrr", 866},
        {0x8F, "ancyrr", 1251},
        {0xE6, "BGPD1251", 1251},
        {0x03, "china", 936},
    };
    for (const auto& d : drivers) {
        SCOPED_TRACE(d.id);
        fixtures::TableSpec t;
        t.sortOrder = d.order;
        t.codePage = d.codePage;
        t.fields = {{"Nom", 'S'}, {"Track", 'A', 20}};
        t.version = 4;  // 3.5: the page comes from the byte
        EXPECT_EQ(InfoOf(t).code_page, d.codePage);
        t.version = 12;  // 7.x: the id is stored
        EXPECT_STREQ(InfoOf(t).sort_order, d.id);
    }
}

// A 3.5 table has no code page of its own: the sort order the writer picks for a page must
// bring the same page back.
TEST(CodePages, A35TableReadsBackInThePageItWasWrittenIn) {
    for (const uint16_t page : {437, 866, 936, 1251, 1252}) {
        fixtures::TableSpec t;
        t.version = 4;
        t.codePage = page;
        t.fields = {{"Nom", 'S'}, {"Track", 'A', 20}};
        EXPECT_EQ(InfoOf(t).code_page, page);
    }
}

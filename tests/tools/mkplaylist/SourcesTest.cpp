// Reading lists and tables of titles, the text rules, and the order of a folder's files.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Sources.h"
#include "Text.h"

namespace {

using namespace mkplaylist;

// Stands in for the list's code page. The prefix shows that the decoder fell back to it, and with
// which bytes.
std::string Legacy(std::string_view b) { return "legacy:" + std::string(b); }

TEST(ListText, ByteOrderMarksThenUtf8ThenTheListsCodePage) {
    struct Case {
        const char* what;
        std::string bytes;
        bool utf8;
        std::string expected;
    };
    // The UTF-16 texts contain zero bytes, so their length is given: 2 for the mark, 2 for "a" and
    // 2 for U+041A make 6. That character is 1A 04 or 04 1A by byte order and comes out as D0 9A
    // in both. A mark decides first; without one, bytes that are not UTF-8 go to the code page
    // unless the flag forbids it.
    const Case cases[] = {
        {"UTF-8 mark",
         "\xEF\xBB\xBF"
         "a\xC3\xA9",
         false, "a\xC3\xA9"},
        {"UTF-16LE mark", std::string("\xFF\xFE"
                                      "a\0\x1A\x04",
                                      6),
         false, "a\xD0\x9A"},
        {"UTF-16BE mark", std::string("\xFE\xFF\0a\x04\x1A", 6), false, "a\xD0\x9A"},
        {"valid UTF-8 without a mark", "\xD0\x9A", false, "\xD0\x9A"},
        {"8-bit text", "\xCA\xE8\xED\xEE", false, "legacy:\xCA\xE8\xED\xEE"},
        {".m3u8 is UTF-8 even when broken", "a\xCA", true, "a\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DecodeListText(c.bytes, c.utf8, Legacy), c.expected);
    }
}

TEST(M3u, EntriesWithTheirExtinfTitles) {
    const std::string list =
        "#EXTM3U\r\n"
        "#EXTINF:123,Кино - Группа крови\r\n"
        "music\\01 Группа крови.mp3\r\n"
        "\r\n"
        "# a comment\n"
        "#EXTINF:-1 tvg-name=\"a, b\" group=\"x\",Radio, live\n"
        "http://radio.example/stream?x=1\n"
        "#EXTINF:0\n"      // no comma: no title
        "  plain.wav  \r"  // a lone CR ends a line too
        "#EXTGRP:ignored\n"
        "last.ogg";
    std::vector<ListEntry> e;
    std::string error;
    ASSERT_TRUE(ParseM3u(list, e, error)) << error;
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0].title, "Кино - Группа крови");
    EXPECT_EQ(e[0].location, "music\\01 Группа крови.mp3");
    EXPECT_EQ(e[0].line, 3u);
    // The title starts after the first comma outside quotes: the one in "a, b" is passed over, and
    // the later one in "Radio, live" belongs to the title.
    EXPECT_EQ(e[1].title, "Radio, live");
    EXPECT_EQ(e[1].location, "http://radio.example/stream?x=1");
    EXPECT_EQ(e[2].title, "");
    EXPECT_EQ(e[2].location, "plain.wav");
    EXPECT_EQ(e[2].line, 9u);
    EXPECT_EQ(e[3].title, "") << "a title belongs to the next entry only";
    EXPECT_EQ(e[3].line, 11u);
}

TEST(M3u, RefusesWhatIsNoTextList) {
    std::vector<ListEntry> e;
    std::string error;
    // The length is given because the text holds a zero byte: 6 bytes for the first line and 7 for
    // the second.
    EXPECT_FALSE(ParseM3u(std::string("a.mp3\nb\0.mp3\n", 13), e, error));
    EXPECT_NE(error.find("NUL"), std::string::npos);
    EXPECT_FALSE(ParseM3u("a.mp3\n" + std::string(70000, 'x') + "\n", e, error));
    EXPECT_EQ(error, "line 2: longer than 65536 bytes");
}

// With `error` set, `rows` is not looked at. `error` need only be the beginning of the message.
struct TableCase {
    const char* what;
    std::string text;
    bool tabs;
    std::vector<TitleRow> rows;  // expected
    std::string error;           // expected instead
};

TEST(TitleTable, RowsHeadersKeysAndErrors) {
    const TableCase cases[] = {
        {"one title a row",
         "Песня\nHello, World\n\n\"Quoted, \"\"x\"\"\"\n",
         false,
         {{{}, "Песня", "", 1}, {{}, "Hello, World", "", 2}, {{}, "Quoted, \"x\"", "", 4}},
         ""},
        {"keys in the first column",
         "3,Three\r\n-1,Minus, one\r\n",
         false,
         {{3, "Three", "", 1}, {-1, "Minus, one", "", 2}},
         ""},
        {"a header names the columns",
         "Path;Nom;Track;Other\r\na.mp3;7;Seven;x\r\n;8;\"Eight\r\nlines\";y\r\n",
         false,
         {{7, "Seven", "a.mp3", 2}, {8, "Eight lines", "", 3}},
         ""},
        {"tabs, no quoting", "track\tnom\n\"Q\"\t2\n", true, {{2, "\"Q\"", "", 2}}, ""},
        {"a header without keys", "TRACK\nOne\nTwo\n", true, {{{}, "One", "", 2}, {{}, "Two", "", 3}}, ""},
        {"keyed, then not", "1,One\nTwo\n", false, {}, "line 2: no key in the first column, but line 1 has one"},
        {"not, then keyed", "One\n2,Two\n", false, {}, "line 2: a key in the first column, but line 1 has none"},
        {"a key that is no long",
         "Nom,Track\n2147483648,x\n",
         false,
         {},
         "line 2: the key '2147483648' is not a whole number"},
        // without a header, a number that is no key is refused rather than taken into the title
        {"no header, a key past the long",
         "2147483648,x\n",
         false,
         {},
         "line 1: the key '2147483648' is not a whole number"},
        {"no header, the blank long", "-2147483648,x\n", false, {}, "line 1: the key '-2147483648' is not"},
        {"no header, a fraction", "1,a\n1.5,x\n", false, {}, "line 2: the key '1.5' is not a whole number"},
        {"no header, hexadecimal", "0x10,x\n", false, {}, "line 1: the key '0x10' is not a whole number"},
        {"no header, an exponent", " 1e3 ,x\n", false, {}, "line 1: the key '1e3' is not a whole number"},
        {"numbers inside titles",
         "99 Luftballons,Nena\n3.14\n1.5 Degrees, x\n",
         false,
         {{{}, "99 Luftballons,Nena", "", 1}, {{}, "3.14", "", 2}, {{}, "1.5 Degrees, x", "", 3}},
         ""},
        {"an unclosed quote", "a\n\"open,\nmore\n", false, {}, "line 2: a quote that is never closed"},
    };
    for (const TableCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<TitleRow> rows;
        std::string error;
        const bool ok = ParseTitleTable(c.text, c.tabs, rows, error);
        if (!c.error.empty()) {
            EXPECT_FALSE(ok);
            // Compared only as far as the expected text goes, which lets a case leave out the end
            // of a long message.
            EXPECT_EQ(error.substr(0, c.error.size()), c.error);
            continue;
        }
        ASSERT_TRUE(ok) << error;
        ASSERT_EQ(rows.size(), c.rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].key, c.rows[i].key) << i;
            EXPECT_EQ(rows[i].title, c.rows[i].title) << i;
            EXPECT_EQ(rows[i].path, c.rows[i].path) << i;
            EXPECT_EQ(rows[i].line, c.rows[i].line) << i;
        }
    }
}

TEST(Text, CleaningDropsControlsAndTrims) {
    // The tab becomes a space, while 01, 7F and U+0085 (C2 85) vanish without leaving one.
    EXPECT_EQ(CleanText("  a\tb\x01\x7F c\xC2\x85  "), "a b c");
    EXPECT_EQ(CleanText("\xFF"
                        "ok"),
              "\xEF\xBF\xBD"
              "ok");
    // Two characters of 2 bytes each against a limit of 3 bytes: the second would be cut in half,
    // so it is left out and 2 bytes remain.
    EXPECT_EQ(CleanText("\xD0\x9A\xD0\x9A", 3), "\xD0\x9A") << "cut at a character";
    // The units are D83D, DE00 and D800, low byte first. The first two make U+1F600; the last has
    // no partner and becomes U+FFFD.
    EXPECT_EQ(Utf16ToUtf8(std::string("\x3D\xD8\x00\xDE\x00\xD8", 6), false), "\xF0\x9F\x98\x80\xEF\xBF\xBD")
        << "a surrogate pair, then a lone surrogate";
    EXPECT_FALSE(IsValidUtf8("\xC0\xAF")) << "overlong";
    EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80")) << "surrogate";
}

TEST(Text, FolderOrderIsNaturalAndTotal) {
    std::vector<std::string> names = {"10 b.mp3", "2 a.mp3", "B.wav", "a.mp3", "02 a.mp3", "track 9.ogg",
                                      "Track 10.ogg", "A.mp3", "b.wav"};
    // Digits compare by value, so 2 comes before 10, and letters without regard to case. Ties are
    // then broken, 02 before 2 and A before a, so the result does not depend on the order the
    // names came in.
    std::sort(names.begin(), names.end(), NaturalLess);
    const std::vector<std::string> expected = {"02 a.mp3", "2 a.mp3", "10 b.mp3", "A.mp3", "a.mp3",
                                               "B.wav", "b.wav", "track 9.ogg", "Track 10.ogg"};
    EXPECT_EQ(names, expected);
    // The pairs include each name with itself, so this also checks that no name is less than
    // itself, which std::sort relies on.
    for (const std::string& a : names)
        for (const std::string& b : names)
            EXPECT_FALSE(NaturalLess(a, b) && NaturalLess(b, a)) << a << " / " << b;
}

}  // namespace

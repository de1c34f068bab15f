// One table of cases for both halves of the service: natively it runs on iconv, in the Windows
// tree on the system's conversion calls; the expectations are the same.
#include <gtest/gtest.h>

#include <string>

#include "textconv/TextConv.h"

namespace {

using textconv::Fit;

std::string Hex(std::string_view s) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : s) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7F) {
            out += c;
        } else {
            out += "\\x";
            out += digits[b >> 4];
            out += digits[b & 15];
        }
    }
    return out;
}

// Every page the product meets, including those iconv names otherwise than "CPnnnn".
TEST(TextConv, PagesTheProductMeetsAreKnown) {
    const struct {
        unsigned page, size;
    } pages[] = {
        {437, 1},
        {850, 1},
        {866, 1},
        {1250, 1},
        {1251, 1},
        {1252, 1},
        {1253, 1},
        {1255, 1},
        {1258, 1},
        {20127, 1},
        {20866, 1},
        {21866, 1},
        {28591, 1},
        {28592, 1},
        {28595, 1},
        {28597, 1},
        {28599, 1},
        {28603, 1},
        {28605, 1},
        {10000, 1},
        {10007, 1},
        {932, 2},
        {936, 2},
        {949, 2},
        {950, 2},
        {65001, 4},
    };
    for (const auto& p : pages) EXPECT_EQ(textconv::MaxCharSize(p.page), p.size) << p.page;
    for (const unsigned unknown : {1u, 2000u, 28600u, 12345u, 65500u})
        EXPECT_FALSE(textconv::Known(unknown)) << unknown;
}

// Bytes of a page read as text: letters, and bytes the page does not define as U+FFFD.
TEST(TextConv, BytesReadAsText) {
    const struct {
        unsigned page;
        std::string bytes, utf8;
    } cases[] = {
        {1251, "\xCA\xE8\xED\xEE", "Кино"},
        {866, "\x8A\xA8\xAD\xAE", "Кино"},
        {20866, "\xEB\xC9\xCE\xCF", "Кино"},
        {21866, "\xA4\xB4", "єЄ"},
        {1252, "Caf\xE9 \x93q\x94 \x97", "Café “q” —"},
        {28591, "Caf\xE9", "Café"},
        {28595, "\xBA\xD8\xDD\xDE", "Кино"},
        {28597, "\xC5\xEB\xEB\xE7\xED\xE9\xEA\xDC", "Ελληνικά"},
        {28605, "\xA4", "€"},
        {10000, "Caf\x8E", "Café"},
        {932, "\x93\xFA\x96\x7B", "日本"},
        {65001, "Caf\xC3\xA9 \xFF", "Café \xEF\xBF\xBD"},
        {1253,
         "a\xAA"
         "b",
         "a\xEF\xBF\xBD"
         "b"},                            // 0xAA is not a character of 1253
        {932, "a\x93", "a\xEF\xBF\xBD"},  // a lead byte with nothing after it
    };
    for (const auto& c : cases) {
        std::string out;
        ASSERT_TRUE(textconv::ToUtf8(c.page, c.bytes, out)) << c.page;
        EXPECT_EQ(out, c.utf8) << c.page << " " << Hex(c.bytes);
    }
    std::string out = "x";
    EXPECT_FALSE(textconv::ToUtf8(12345, "\xE9", out));
    EXPECT_EQ(out, "");
}

// Text written into a page exactly, with the page's near forms, or with '?'.
TEST(TextConv, TextWrittenIntoPages) {
    const struct {
        unsigned page;
        std::string utf8;
        Fit fit;
        bool ok, lossy;
        std::string bytes;
    } cases[] = {
        {1251, "Кино — Кукушка", Fit::kExact, true, false, "\xCA\xE8\xED\xEE \x97 \xCA\xF3\xEA\xF3\xF8\xEA\xE0"},
        {20866, "Кино", Fit::kExact, true, false, "\xEB\xC9\xCE\xCF"},
        {28597, "Ελληνικά", Fit::kExact, true, false, "\xC5\xEB\xEB\xE7\xED\xE9\xEA\xDC"},
        {932, "日本.wav", Fit::kExact, true, false, "\x93\xFA\x96\x7B.wav"},
        {65001, "日本", Fit::kExact, true, false, "日本"},
        {1251, "Café", Fit::kExact, false, true, ""},
        {1251, "Café", Fit::kReplace, true, true, "Caf?"},
        {1251, "Café", Fit::kBestFit, true, true, "Cafe"},
        {1251, "日本", Fit::kBestFit, true, true, "??"},
        // an em dash the page lacks becomes one hyphen, as the system's near forms have it
        {28591, "a — b", Fit::kBestFit, true, true, "a - b"},
        {866, "Кино — Кукушка", Fit::kBestFit, true, true, "\x8A\xA8\xAD\xAE - \x8A\xE3\xAA\xE3\xE8\xAA\xA0"},
        {1251, "a — b", Fit::kBestFit, true, false, "a \x97 b"},
        {1252, "Кино", Fit::kReplace, true, true, "????"},
        {1252, "Ελ", Fit::kReplace, true, true, "??"},
        // one '?' for a character past the BMP, whatever the UTF-16 calls see
        {1251, "a\xF0\x9F\x8E\xB5z", Fit::kReplace, true, true, "a?z"},
        {1251, "a\xF0\x9F\x8E\xB5z", Fit::kBestFit, true, true, "a?z"},
        // a combining mark the page lacks is a character of its own
        {1251, "e\xCC\x81", Fit::kReplace, true, true, "e?"},
        {65001, "bad \xFF", Fit::kReplace, true, true, "bad \xEF\xBF\xBD"},
        {12345, "x\xC3\xA9", Fit::kReplace, false, false, ""},
    };
    for (const auto& c : cases) {
        std::string out = "junk";
        bool lossy = !c.lossy;
        EXPECT_EQ(textconv::FromUtf8(c.page, c.utf8, out, c.fit, &lossy), c.ok) << c.page << " " << c.utf8;
        EXPECT_EQ(Hex(out), Hex(c.bytes)) << c.page << " " << c.utf8;
        if (c.ok) {
            EXPECT_EQ(lossy, c.lossy) << c.page << " " << c.utf8;
        }
    }
}

TEST(TextConv, BetweenPages) {
    std::string out;
    ASSERT_TRUE(textconv::Convert(20866, 1251, "\xEB\xC9\xCE\xCF", out));
    EXPECT_EQ(out, "\xCA\xE8\xED\xEE");
    ASSERT_TRUE(textconv::Convert(1252, 1251, "Caf\xE9", out, Fit::kBestFit));
    EXPECT_EQ(out, "Cafe");
    EXPECT_FALSE(textconv::Convert(1252, 12345, "Caf\xE9", out));
}

// What each byte stands for alone: KOI8-R's letters where CP1251 has others, lead bytes of 932.
TEST(TextConv, BytesOfAPage) {
    textconv::ByteTable koi, sjis, utf8;
    ASSERT_TRUE(textconv::DescribeBytes(20866, koi));
    EXPECT_EQ(koi.ch[0xC1], U'а');
    EXPECT_EQ(koi.ch[0xE1], U'А');
    EXPECT_EQ(koi.ch['A'], U'A');
    EXPECT_FALSE(koi.lead[0xC1]);
    ASSERT_TRUE(textconv::DescribeBytes(932, sjis));
    EXPECT_TRUE(sjis.lead[0x93]);
    EXPECT_FALSE(sjis.lead[0xB1]);
    EXPECT_EQ(sjis.ch[0xB1], U'ｱ');
    ASSERT_TRUE(textconv::DescribeBytes(65001, utf8));
    EXPECT_TRUE(utf8.lead[0xE6]);
    EXPECT_EQ(utf8.ch[0x80], 0u);
    EXPECT_FALSE(textconv::DescribeBytes(12345, koi));
}

TEST(TextConv, Utf16BothWays) {
    EXPECT_EQ(textconv::ToUtf16("Aж日\xF0\x9F\x8E\xB5"), u"Aж日\U0001F3B5");
    EXPECT_EQ(textconv::FromUtf16(u"Aж日\U0001F3B5"), "Aж日\xF0\x9F\x8E\xB5");
    // a lone surrogate (a damaged UTF-16 tag) and bad UTF-8 each become U+FFFD
    EXPECT_EQ(textconv::FromUtf16(std::u16string(u"a") + char16_t(0xD800) + u"b"),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(textconv::FromUtf16(std::u16string(1, char16_t(0xDC00))), "\xEF\xBF\xBD");
    EXPECT_EQ(textconv::ToUtf16("a\xC3"), u"a\uFFFD");
    EXPECT_EQ(textconv::SanitizeUtf8("\xC0\xAF"
                                     "ok"),
              "\xEF\xBF\xBD\xEF\xBF\xBD"
              "ok");
}

}  // namespace

// Values as tabledump writes them: forms that read back, and the escaping of each output form.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "Format.h"

namespace format = tabledump::format;

namespace {

// The formatters write into a string they are given; this hands them an empty one and returns it,
// so that a check fits in one expression.
template <class F>
std::string Out(F f) {
    std::string s;
    f(s);
    return s;
}

}  // namespace

// Years 1 to 9999 have four digits and no sign, all others a sign and at least four digits. Day 0
// is the last day of year 0, whose 366 days run down to -365, so -366 is the last day of year -1.
// The two extremes check that the year arithmetic does not overflow near the 32-bit limits.
TEST(TableDumpFormat, DatesWithExpandedYearsOutsideOneToNineThousand) {
    // Day numbers as the engine gives them: 1 = 0001-01-01; year 0 is a leap year.
    const std::pair<int64_t, const char*> cases[] = {
        {1, "0001-01-01"},
        {719163, "1970-01-01"},
        {730179, "2000-02-29"},
        {3652059, "9999-12-31"},
        {3652060, "+10000-01-01"},
        {0, "+0000-12-31"},
        {-365, "+0000-01-01"},
        {-366, "-0001-12-31"},
        {-730, "-0001-01-01"},
        {-2147483647, "-5879610-06-23"},
        {2147483647, "+5879611-07-11"},
    };
    for (const auto& [day, text] : cases)
        EXPECT_EQ(Out([&](std::string& s) { format::Date(s, day); }), text) << day;
}

TEST(TableDumpFormat, TimesAndTimestamps) {
    // Milliseconds; the fraction appears only when it is not zero. 9:05:07 is 32,707 seconds,
    // given as 32707000. Hours do not wrap at 24, and a negative value gets one sign in front of
    // the whole.
    const std::pair<int64_t, const char*> times[] = {
        {0, "00:00:00"},
        {(9 * 3600 + 5 * 60 + 7) * 1000, "09:05:07"},
        {250, "00:00:00.250"},
        {86399999, "23:59:59.999"},
        {100 * 3600000LL, "100:00:00"},  // not a time of day, still shown as it is
        {-1000, "-00:00:01"},
    };
    for (const auto& [ms, text] : times)
        EXPECT_EQ(Out([&](std::string& s) { format::Time(s, ms); }), text) << ms;

    // A timestamp is the day number times this many milliseconds, plus the time of day, held in a
    // double.
    const double day = 86400000.0;
    EXPECT_EQ(Out([&](std::string& s) { format::Timestamp(s, 730179 * day + 1, ' '); }),
              "2000-02-29 00:00:00.001");
    // One millisecond before midnight belongs to the day before, with a time of day counted up
    // from its start.
    EXPECT_EQ(Out([&](std::string& s) { format::Timestamp(s, 730179 * day - 1, 'T'); }),
              "2000-02-28T23:59:59.999");
    EXPECT_EQ(Out([&](std::string& s) { format::Timestamp(s, -366 * day, 'T'); }),
              "-0001-12-31T00:00:00");
    // NaN compares false with everything, so a plain "too large" test would let it through. 2e17
    // ms is about 2.3 billion days, past the largest 32-bit day number.
    for (const double bad : {std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(), 2e17}) {
        std::string s;
        EXPECT_FALSE(format::Timestamp(s, bad, ' ')) << bad;
        // A refused value leaves the output as it was, with no half-written date.
        EXPECT_EQ(s, "");
    }
}

TEST(TableDumpFormat, Numbers) {
    struct Case {
        double v;
        const char* display;
        const char* money;
        const char* exact;
    };
    // Display keeps 15 significant digits, so 0.1 + 0.2 shows as 0.3; exact keeps as many as are
    // needed to read the same double back. Money has two decimals and no exponent, even for 1e20.
    // -0.005 becomes -0.01 because the nearest double lies slightly beyond -0.005.
    const Case cases[] = {
        {0, "0", "0.00", "0"},
        {4.5, "4.5", "4.50", "4.5"},
        {-3, "-3", "-3.00", "-3"},
        {0.1 + 0.2, "0.3", "0.30", "0.30000000000000004"},
        {1e20, "1e+20", "100000000000000000000.00", "1e+20"},
        {-0.005, "-0.005", "-0.01", "-0.005"},
        {123456789012345678.0, "1.23456789012346e+17", "123456789012345680.00", "123456789012345680"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Out([&](std::string& s) { format::Number(s, c.v, format::NumberForm::kDisplay); }), c.display);
        EXPECT_EQ(Out([&](std::string& s) { format::Number(s, c.v, format::NumberForm::kMoney); }), c.money);
        EXPECT_EQ(Out([&](std::string& s) { format::Number(s, c.v, format::NumberForm::kExact); }), c.exact);
    }
    // The smallest value has no positive counterpart in int64_t, so it cannot be written by
    // negating it first.
    EXPECT_EQ(Out([](std::string& s) { format::Int(s, INT64_MIN); }), "-9223372036854775808");
}

TEST(TableDumpFormat, BcdKeepsItsLeadingZero) {
    // Only the missing zero before the point is added, after the sign if there is one: "-.25"
    // becomes "-0.25". Trailing zeros stay, since they show the field's decimals.
    const std::pair<const char*, const char*> cases[] = {
        {"0.123", "0.123"},
        {".5000", "0.5000"},
        {"-.25", "-0.25"},
        {"-12.500", "-12.500"},
        {"7", "7"},
        {"-7", "-7"},
    };
    for (const auto& [engine, shown] : cases)
        EXPECT_EQ(Out([&](std::string& s) { format::Bcd(s, engine); }), shown) << engine;
}

TEST(TableDumpFormat, BinaryAsHexAndBase64) {
    // Lengths of one, two and three bytes give two, one and no padding signs. The last case
    // reaches the end of the alphabet: 01 AB FF splits into 0, 26, 47 and 63, which is "Aav/".
    const std::pair<std::string, const char*> base64[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {std::string("\x00\xFF\x10", 3), "AP8Q"},
        {"\x01\xAB\xFF", "Aav/"},
    };
    for (const auto& [bytes, text] : base64)
        EXPECT_EQ(Out([&](std::string& s) { format::Base64(s, bytes); }), text) << text;
    // The length is given because the bytes start with a zero, at which a plain literal would end.
    EXPECT_EQ(Out([](std::string& s) { format::Hex(s, std::string("\x00\xAB\x7F", 3)); }), "00AB7F");
}

TEST(TableDumpFormat, CellsOfEachForm) {
    struct Case {
        std::string value, tsv, csv, json;
    };
    // Nine bytes, counting the zero in the middle and the bell at the end.
    const std::string nul("nul\0bell\a", 9);
    const Case cases[] = {
        {"", "", "", R"("")"},
        {"plain text", "plain text", "plain text", R"("plain text")"},
        {"a,b", "a,b", R"("a,b")", R"("a,b")"},
        {"say \"hi\"", "say \"hi\"", R"("say ""hi""")", R"("say \"hi\"")"},
        {"two\r\nlines", R"(two\r\nlines)", "\"two\r\nlines\"", R"("two\r\nlines")"},
        {"tab\there", R"(tab\there)", "tab\there", R"("tab\there")"},
        // a backslash in TSV is doubled, so that C:\new reads back as it was, not with a line break
        {"C:\\new\\x.mp3", R"(C:\\new\\x.mp3)", R"(C:\new\x.mp3)", R"("C:\\new\\x.mp3")"},
        {"\\n", R"(\\n)", R"(\n)", R"("\\n")"},
        // no control character reaches a terminal raw, in any form
        {nul, R"(nul\u0000bell\u0007)", R"(nul\u0000bell\u0007)", R"("nul\u0000bell\u0007")"},
        {"\x1B]0;title\x07\x1B[2J\x7F", R"(\u001b]0;title\u0007\u001b[2J\u007f)",
         R"(\u001b]0;title\u0007\u001b[2J\u007f)", R"("\u001b]0;title\u0007\u001b[2J\u007f")"},
        {"\x1B,\b\f", R"(\u001b,\u0008\u000c)", R"("\u001b,\u0008\u000c")", R"("\u001b,\b\f")"},
        {"\x1F\x20\x7E", R"(\u001f ~)", R"(\u001f ~)", R"("\u001f ~")"},
        {"Ёж", "Ёж", "Ёж", R"("Ёж")"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Out([&](std::string& s) { format::TsvCell(s, c.value); }), c.tsv) << c.value;
        EXPECT_EQ(Out([&](std::string& s) { format::CsvCell(s, c.value); }), c.csv) << c.value;
        EXPECT_EQ(Out([&](std::string& s) { format::JsonString(s, c.value); }), c.json) << c.value;
    }
}

// In UTF-8 text the C1 controls (U+0080..U+009F, 0xC2 0x80..0x9F) are escaped too; other
// characters led by 0xC2, and the same bytes in text that is not UTF-8, are not.
TEST(TableDumpFormat, C1ControlsInUtf8Text) {
    struct Case {
        std::string value;
        bool utf8;
        std::string tsv, csv, json;
    };
    // U+0080 and U+009F are the two ends of the range, and U+00A0 just past it stays. A 0xC2 that
    // ends the value has no second byte to look at and is copied as it is.
    const Case cases[] = {
        {"a\xC2\x9Bmb", true, R"(a\u009bmb)", R"(a\u009bmb)", R"("a\u009bmb")"},
        {"\xC2\x80\xC2\x9F\xC2", true, "\\u0080\\u009f\xC2", "\\u0080\\u009f\xC2", "\"\\u0080\\u009f\xC2\""},
        {"\xC2\xA0\xC2\xA9 \xC3\x80", true, "\xC2\xA0\xC2\xA9 \xC3\x80", "\xC2\xA0\xC2\xA9 \xC3\x80",
         "\"\xC2\xA0\xC2\xA9 \xC3\x80\""},
        {"\xC2\x9B,", true, R"(\u009b,)", R"("\u009b,")", R"("\u009b,")"},
        {"\xC2\x9B", false, "\xC2\x9B", "\xC2\x9B", "\"\xC2\x9B\""},  // e.g. 1251: "В›"
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Out([&](std::string& s) { format::TsvCell(s, c.value, c.utf8); }), c.tsv) << c.value;
        EXPECT_EQ(Out([&](std::string& s) { format::CsvCell(s, c.value, c.utf8); }), c.csv) << c.value;
        EXPECT_EQ(Out([&](std::string& s) { format::JsonString(s, c.value, c.utf8); }), c.json) << c.value;
    }
}

// Long values are scanned a word of eight bytes at a time: a special byte at any place in a
// long value must be escaped as it is in a short one, among text and high bytes that are not.
TEST(TableDumpFormat, SpecialBytesAtEveryPlaceOfALongValue) {
    // 23 bytes, so a special can fall at every offset within a word. It holds 0xC2 0xA0, which
    // begins like a C1 control but is none.
    const std::string filler = "Title \xE9\xD0 \xC2\xA0 of a song ~";
    // The zero byte is built by count, since the literal "\0" would give an empty string.
    const std::string specials[] = {"\\", "\t", "\r", "\n", ",", "\"", std::string(1, '\0'), "\x1F",
                                    "\x1B", "\x7F", "\xC2\x9B"};
    // A value's text inside its quotes, if any; whether it was quoted.
    auto unquote = [](const std::string& v, bool& quoted) {
        // The size check keeps a single quote character from counting as both the opening and the
        // closing one.
        quoted = v.size() > 1 && v.front() == '"' && v.back() == '"';
        return quoted ? v.substr(1, v.size() - 2) : v;
    };
    for (const bool utf8 : {false, true}) {
        // Runs up to and including size(), so that the special also comes last, with an empty
        // tail.
        for (std::size_t at = 0; at <= filler.size(); ++at) {
            for (const std::string& one : specials) {
                const std::string head = filler.substr(0, at), tail = filler.substr(at);
                const std::string value = head + one + tail;
                auto tsv = [utf8](const std::string& v) {
                    return Out([&](std::string& s) { format::TsvCell(s, v, utf8); });
                };
                // Escaping the parts and joining them must equal escaping the whole. This holds
                // even where the cut falls between 0xC2 and 0xA0, because no special starts with a
                // byte from 0x80 to 0x9F that would complete a C1 control.
                EXPECT_EQ(tsv(value), tsv(head) + tsv(one) + tsv(tail)) << at << " " << one << " " << utf8;
                auto csv = [utf8](const std::string& v) {
                    return Out([&](std::string& s) { format::CsvCell(s, v, utf8); });
                };
                bool quoted = false, q1 = false, q2 = false, q3 = false;
                const std::string whole = unquote(csv(value), quoted);
                // Quotes go around a whole cell, so they are taken off each part before joining.
                // For a lone quote the cell is four quotes, and the two inside are what the whole
                // must contain.
                EXPECT_EQ(whole, unquote(csv(head), q1) + unquote(csv(one), q2) + unquote(csv(tail), q3))
                    << at << " " << one << " " << utf8;
                // Comes after the comparison above, which sets q1 to q3. One part that needs
                // quotes is enough to have the whole cell quoted.
                EXPECT_EQ(quoted, q1 || q2 || q3) << at << " " << one << " " << utf8;
                auto json = [utf8](const std::string& v) {
                    // JSON text always has its quotes, so they are cut off without a check.
                    const std::string quotedText = Out([&](std::string& s) { format::JsonString(s, v, utf8); });
                    return quotedText.substr(1, quotedText.size() - 2);
                };
                EXPECT_EQ(json(value), json(head) + json(one) + json(tail)) << at << " " << one << " " << utf8;
            }
        }
    }
}

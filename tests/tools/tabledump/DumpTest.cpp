// tabledump's own rules: exit codes, arguments (the password among them) and the text
// conversion.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "Args.h"
#include "Dump.h"
#include "TextOut.h"
#include "tablewriter/TableWriter.h"

using namespace tabledump;

// ExitCodeFor folds many engine statuses into a few exit codes. A missing table and a missing
// directory share one, the three damage statuses share one, and a wrong password and insufficient
// rights share one. Locked, no access, is-a-directory and unsupported type all end as the general
// failure.
TEST(TableDumpErrors, ExitCodesTellTheKindOfFailure) {
    const std::pair<dbe_status, int> cases[] = {
        {DBE_OK, kExitOk},
        {DBE_E_NO_SUCH_TABLE, kExitNoSuchTable},
        {DBE_E_NO_SUCH_DIRECTORY, kExitNoSuchTable},
        {DBE_E_DAMAGED_HEADER, kExitDamaged},
        {DBE_E_DAMAGED_CHAIN_LOOP, kExitDamaged},
        {DBE_E_DAMAGED_INDEX, kExitDamaged},
        {DBE_E_INSUFFICIENT_RIGHTS, kExitPassword},
        {DBE_E_WRONG_PASSWORD, kExitPassword},
        {DBE_E_IS_DIRECTORY, kExitFailure},
        {DBE_E_LOCKED, kExitFailure},
        {DBE_E_NO_ACCESS, kExitFailure},
        {DBE_E_UNSUPPORTED_TYPE, kExitFailure},
    };
    for (const auto& [status, code] : cases)
        EXPECT_EQ(ExitCodeFor(status), code) << std::hex << status;
}

namespace {

// Arguments as main gets them: writable copies.
struct Args {
    // ptrs holds addresses inside the strings of storage, so it is filled only once storage has
    // its final size. A short string can keep its characters inside the string object itself:
    // adding to storage later, or copying an Args, would leave ptrs pointing at the wrong strings.
    explicit Args(std::vector<std::string> a) : storage(std::move(a)) {
        // By reference on purpose: data() of a loop copy would dangle after each pass.
        for (std::string& s : storage)
            ptrs.push_back(s.data());
    }
    // There is no program name here, so argv()[0] is already the first argument. Unlike main's
    // array, ptrs has no null pointer after its last entry, so ParseArgs has to stop by argc.
    int argc() const { return static_cast<int>(ptrs.size()); }
    char** argv() { return ptrs.data(); }
    std::vector<std::string> storage;
    std::vector<char*> ptrs;
};

}  // namespace

// A value may follow its option as the next argument (--limit 12) or be joined to it
// (--codepage=866); both spellings are mixed here in one call.
TEST(TableDumpArgs, OptionsAndPath) {
    Args a({"--fields", "--csv", "--memo", "--limit", "12", "--codepage=866", "x/PL.DB"});
    Options o;
    std::string error;
    ASSERT_TRUE(ParseArgs(a.argc(), a.argv(), o, error)) << error;
    EXPECT_TRUE(o.fieldsOnly);
    EXPECT_TRUE(o.memo);
    EXPECT_EQ(o.form, OutputForm::kCsv);
    EXPECT_EQ(o.limit, 12);
    EXPECT_EQ(o.codePage, 866u);
    EXPECT_EQ(o.path, "x/PL.DB");
    EXPECT_EQ(o.passwordSource, PasswordSource::kNone);

    // A limit of 0 is a real value, not a missing one. After "--" nothing is read as an option, so
    // a name that begins with a dash becomes the path.
    Args b({"--limit=0", "--json", "--", "-odd name.db"});
    Options p;
    ASSERT_TRUE(ParseArgs(b.argc(), b.argv(), p, error)) << error;
    EXPECT_EQ(p.limit, 0);
    EXPECT_EQ(p.form, OutputForm::kJson);
    EXPECT_EQ(p.path, "-odd name.db");

    // These two are accepted without a path, while an empty argument list is a usage error in the
    // test below.
    for (const char* alone : {"--help", "--version"}) {
        Args h({alone});
        Options q;
        ASSERT_TRUE(ParseArgs(h.argc(), h.argv(), q, error)) << alone;
        EXPECT_TRUE(q.help || q.version) << alone;
    }
}

TEST(TableDumpArgs, UsageErrors) {
    // Numbers must be whole and in range: "12x" catches a parser that stops at the first
    // non-digit, and the long run of nines is past any 64-bit integer. Code pages 0 and 65536 lie
    // just outside 1..65535. "--passwordX" must not pass for "--password" by its prefix, and two
    // output forms together are refused rather than the last one winning.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"a.db", "b.db"},
        {"--limit"},
        {"--limit", "-1", "a.db"},
        {"--limit", "ten", "a.db"},
        {"--limit", "12x", "a.db"},
        {"--limit", "", "a.db"},
        {"--limit", "99999999999999999999999", "a.db"},
        {"--codepage", "0", "a.db"},
        {"--codepage", "65536", "a.db"},
        {"--codepage", "cp1251", "a.db"},
        {"--codepage", "1", "a.db"},  // a number, but no code page
        {"--csv", "--json", "a.db"},
        {"--password"},
        {"--password", "", "a.db"},
        {"--passwordX", "a.db"},
        {"--verbose", "a.db"},
    };
    for (const auto& c : cases) {
        Args a(c);
        Options o;
        std::string error;
        EXPECT_FALSE(ParseArgs(a.argc(), a.argv(), o, error)) << ::testing::PrintToString(c);
        // A refusal has to come with a message to show the user.
        EXPECT_FALSE(error.empty());
    }
}

TEST(TableDumpArgs, PasswordArgumentIsTakenAndWipedFromTheArguments) {
    Args a({"--password", "Tajna-7", "PL.DB"});
    Options o;
    std::string error;
    ASSERT_TRUE(ParseArgs(a.argc(), a.argv(), o, error)) << error;
    EXPECT_EQ(o.passwordSource, PasswordSource::kArgument);
    EXPECT_EQ(o.password, "Tajna-7");
    // Built with an explicit length, so all seven bytes are compared. Read as a C string it would
    // look empty as soon as the first byte was zero.
    EXPECT_EQ(std::string(a.argv()[1], 7), std::string(7, '\0'));

    Args b({"--password=Tajna-7", "PL.DB"});
    Options p;
    ASSERT_TRUE(ParseArgs(b.argc(), b.argv(), p, error)) << error;
    EXPECT_EQ(p.password, "Tajna-7");
    // Here the C string form is used: it ends at the first zero byte, so the option's name and "="
    // are still there and the value after them starts with zero.
    EXPECT_EQ(std::string(b.argv()[0]), "--password=");

    // A lone "-" is not a password but names standard input as the source. ParseArgs only records
    // that and leaves the password empty.
    Args c({"--password", "-", "PL.DB"});
    Options q;
    ASSERT_TRUE(ParseArgs(c.argc(), c.argv(), q, error)) << error;
    EXPECT_EQ(q.passwordSource, PasswordSource::kStdin);
    EXPECT_TRUE(q.password.empty());
}

// Longer than the engine takes: not a usage error but a password that opens nothing, kept
// only to one byte past the limit (enough to be refused as too long); the 255-byte one is an
// ordinary password.
TEST(TableDumpArgs, PasswordLongerThanTheEngineTakes) {
    // 255 and 256 bytes are kept whole and 1000 is cut to 256, which is what the min below
    // computes.
    for (const std::size_t n : {255u, 256u, 1000u}) {
        Args a({"--password", std::string(n, 'p'), "PL.DB"});
        Options o;
        std::string error;
        ASSERT_TRUE(ParseArgs(a.argc(), a.argv(), o, error)) << n;
        EXPECT_EQ(o.password, std::string(std::min<std::size_t>(n, 256), 'p')) << n;
        // The whole argument is wiped, with the part past 256 bytes that was never kept.
        EXPECT_EQ(std::string(a.argv()[1], n), std::string(n, '\0')) << n;
    }
}

#ifndef _WIN32
TEST(TableDumpText, CodePagesToUtf8) {
    struct Case {
        unsigned codePage;
        std::string bytes;
        std::string utf8;
    };
    // The same byte differs between pages, so a mixed-up page shows: 0xF0 is "р" in 1251 but "Ё"
    // in 866. Page 0 reads 0xE9 as "é", as 1252 does.
    const Case cases[] = {
        {1251, "\xC3\xF0\xF3\xEF\xEF\xE0 \xA8\xB8", "Группа Ёё"},
        {866, "\x8A\xA8\xAD\xAE \xF0\xF1", "Кино Ёё"},
        {437, "\x82\xE1\xC4", "éß─"},
        {850, "\x82\x9D", "éØ"},
        {1252, "caf\xE9 \x80", "café €"},
        {0, "caf\xE9", "café"},
        {1251, "plain ASCII", "plain ASCII"},
        {1251, "\x98", "\xEF\xBF\xBD"},  // no character in the page
        {932, "\x82\xA0 ok", "あ ok"},   // a double-byte page goes through whole-text conversion
    };
    for (const Case& c : cases) {
        TextConverter conv(c.codePage, kUtf8);
        // The buffer starts non-empty to check that Append adds to the text and does not replace
        // it.
        std::string out = "[";
        conv.Append(out, c.bytes);
        EXPECT_EQ(out, "[" + c.utf8) << c.codePage;
    }
}
#endif

// Table text is converted while it is escaped where the page allows: the result must be that
// of converting first and escaping the converted text, in every form, specials next to
// converted bytes included.
TEST(TableDumpText, ConvertingWhileEscapingEqualsConvertingFirst) {
    namespace format = tabledump::format;
    // The second value sets a tab, a backslash, a quote, a comma and a line break among high
    // bytes, so switching between plain, converted and escaped output is tried at neighbouring
    // bytes. The empty value tries the buffer arithmetic with no input at all.
    const std::string values[] = {
        "\xC3\xF0\xF3\xEF\xEF\xE0",
        "a\t\xC3\\\xE9\"q,\r\n\x01\xFF",
        "\"\xA8\"",
        "\x98 plain, \x80",
        "\x1B[31m\x9Bm\x07\x7F\x85\xC2\x9B",  // C0, DEL and bytes that are C1 in some pages
        "",
    };
    using Writer = char* (*)(char*, std::string_view, const format::HighBytes*, bool);
    // The three writers share one signature: they write into the caller's buffer and return the
    // end of what they wrote.
    const std::pair<const char*, Writer> forms[] = {
        {"tsv", format::TsvCell}, {"csv", format::CsvCell}, {"json", format::JsonString}};
    for (const unsigned codePage : {1251u, 866u, 437u, 1252u, 0u, 932u, 819u, 28591u}) {
        const TextConverter conv(codePage, kUtf8);
        // Without this check the test could pass idly: if Escaping() gave null for every page, the
        // comparison below would only set converting first against itself.
        if (codePage == 437) {  // every byte has a character, none of them ASCII
            EXPECT_NE(conv.Escaping(), nullptr);
        }
        for (const std::string& value : values) {
            std::string converted, scratch;
            conv.Append(converted, value);
            EXPECT_EQ(conv.Convert(value, scratch), converted) << codePage;
            for (const auto& [name, write] : forms) {
                // The buffer is first sized for the worst case, then cut to what was written. The
                // writer's returned pointer and data() are both used before resize runs, so they
                // still belong to the same buffer.
                std::string expected(format::EscapedMax(converted.size()), '\0');
                expected.resize(static_cast<std::size_t>(
                    write(expected.data(), converted, nullptr, true) - expected.data()));
                // Null means that this page cannot be converted byte by byte while escaping; the
                // writer then gets text that is already converted.
                const format::HighBytes* high = conv.Escaping();
                // Sized by the longer of the two texts, because conversion can lengthen a value:
                // byte 0xC3 of page 1251 becomes two bytes of UTF-8, and an undefined byte becomes
                // the three of U+FFFD.
                std::string fused(format::EscapedMax(std::max(value.size(), converted.size())), '\0');
                fused.resize(static_cast<std::size_t>(
                    write(fused.data(), high ? value : converted, high, true) - fused.data()));
                EXPECT_EQ(fused, expected) << name << " " << codePage << " " << value;
            }
        }
    }
}

#ifndef _WIN32
// Terminal control characters from a table never reach the output raw: C0 and DEL, and the
// bytes a page turns into C1 controls (ISO 8859-1: 0x80..0x9F), whichever way the text goes.
TEST(TableDumpText, ControlCharactersFromATableAreEscaped) {
    namespace format = tabledump::format;
    const std::string value = "\x1B]0;x\x07\x9BJ\x85\xE9\x7F";
    // Of the high bytes only 0xE9 is a printable character, "é", and comes out as its two UTF-8
    // bytes; 0x9B and 0x85 become escapes of six plain characters.
    const std::string escaped = "\\u001b]0;x\\u0007\\u009bJ\\u0085\xC3\xA9\\u007f";
    for (const unsigned codePage : {819u, 65001u}) {
        const TextConverter conv(codePage, kUtf8);
        // The same characters spelt for each page: 0x9B in 819 is 0xC2 0x9B in UTF-8. One expected
        // text therefore serves both.
        const std::string text = codePage == kUtf8 ? "\x1B]0;x\x07\xC2\x9BJ\xC2\x85\xC3\xA9\x7F" : value;
        std::string scratch;
        const format::HighBytes* high = conv.Escaping();
        const std::string_view in = high ? std::string_view(text) : conv.Convert(text, scratch);
        using Writer = char* (*)(char*, std::string_view, const format::HighBytes*, bool);
        auto out = [&](Writer write) {
            std::string s(format::EscapedMax(in.size()), '\0');
            s.resize(static_cast<std::size_t>(write(s.data(), in, high, true) - s.data()));
            return s;
        };
        // The value has no comma, quote or line break, so CSV leaves it unquoted and equals TSV;
        // JSON differs only by its quotes.
        EXPECT_EQ(out(format::TsvCell), escaped) << codePage;
        EXPECT_EQ(out(format::CsvCell), escaped) << codePage;
        EXPECT_EQ(out(format::JsonString), "\"" + escaped + "\"") << codePage;
    }
}

// Records are read in batches (1,024 at a time for two fields): every record is shown once and
// in order whether the table or the limit ends at a batch's edge, before it, or just after it.
TEST(TableDumpRecords, EveryRecordOnceAcrossBatchesAndLimits) {
    // The process id keeps test runs going on at the same time from writing to each other's table.
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("tabledump-batches-" + std::to_string(getpid()) + ".DB"))
                                 .string();
    // Returns nothing, as the ASSERT macros require; a failed one leaves this lambda, not the
    // whole test.
    auto write = [&path](int records) {
        tablewriter::Layout layout;
        layout.fields = {{"Nom", tablewriter::FieldType::kLong},
                         {"Track", tablewriter::FieldType::kAlpha, 20}};
        layout.keyFields = 1;
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        tablewriter::FileSink sink(f);
        tablewriter::TableWriter writer(layout, sink, nullptr);
        tablewriter::Record record(writer);
        for (int i = 1; i <= records; ++i) {
            record.SetInt(0, i);
            record.SetText(1, "Track " + std::to_string(i));
            ASSERT_EQ(writer.Append(record), tablewriter::Status::kOk);
        }
        // The order matters: the writer finishes into the sink, the sink is flushed into the file,
        // and only then is the file closed.
        ASSERT_EQ(writer.Finish(), tablewriter::Status::kOk);
        ASSERT_TRUE(sink.Flush());
        std::fclose(f);
    };
    // Nom of each record line after the column names.
    auto noms = [&path](int64_t limit) {
        Options options;
        options.path = path;
        options.limit = limit;
        std::string password;
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        // EXPECT and not ASSERT, because this lambda returns a value.
        EXPECT_EQ(Dump(options, password, out, err), kExitOk);
        // A stream that was written to must be repositioned before it is read.
        std::rewind(out);
        std::vector<int> result;
        char line[256];
        bool records = false;
        while (std::fgets(line, sizeof line, out)) {
            // Tested before the flag is set, so the line of column names is not taken for a
            // record. atoi stops at the tab: "17\tTrack 17" gives 17. A stray line after the
            // records would add a 0 and fail the comparison.
            if (records)
                result.push_back(std::atoi(line));
            records = records || std::string(line) == "Nom\tTrack\n";
        }
        std::fclose(out);
        std::fclose(err);
        return result;
    };
    auto firsts = [](int n) {
        std::vector<int> v(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            v[static_cast<std::size_t>(i)] = i + 1;
        return v;
    };
    // With batches of 1,024 these end one record short of the edge, on it, one record into the
    // second batch and one record into the third.
    for (const int records : {1023, 1024, 1025, 2049}) {
        write(records);
        // -1 stands for no limit.
        EXPECT_EQ(noms(-1), firsts(records)) << records;
        // A limit beyond the table's end shows the whole table: 1023 records with limit 2048 give
        // 1023 lines.
        for (const int limit : {1, 1023, 1024, 1025, 2048})
            EXPECT_EQ(noms(limit), firsts(std::min(limit, records))) << records << " limit " << limit;
    }
    std::remove(path.c_str());
}
#endif

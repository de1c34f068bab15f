// tabledump's own rules: error lines as the player's error box shows them, exit codes, cells,
// arguments (the password among them) and the text conversion.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Dump.h"
#include "TextOut.h"

using namespace tabledump;

namespace {

// The entry starts as all zeros and strncpy stops one byte short of each array, so the last byte
// stays zero and an overlong text is cut but still terminated. Without the minus one, a text that
// fills the array would have no terminator.
dbe_error_entry Entry(dbe_status code, const char* text, const char* context = "") {
    dbe_error_entry e{};
    e.code = code;
    std::strncpy(e.text, text, sizeof e.text - 1);
    std::strncpy(e.context, context, sizeof e.context - 1);
    return e;
}

using Lines = std::vector<std::string>;

}  // namespace

// The first line is chosen by fallback: the first entry's text, else "BDE error $" with that
// entry's code, else the same with the call's status when there is no entry. The code is written
// as four lower-case hex digits, so 0x031A gives $031a.
TEST(TableDumpErrors, LinesAreFirstTextThenEachDistinctFurtherLine) {
    struct Case {
        const char* what;
        dbe_status status;
        std::vector<dbe_error_entry> entries;
        Lines expected;
    };
    // In the last case the third entry has a code but no text, and its context has already been
    // shown, so it adds nothing. The "BDE error" fallback therefore serves the first line alone
    // and is not repeated for further entries.
    const Case cases[] = {
        {"no stack at all", 0x0201, {}, {"BDE error $0201"}},
        {"no text: the code in lower-case hex", 0x031A, {Entry(0x031A, "", "File: /t/PL.DB")},
         {"BDE error $031a", "File: /t/PL.DB"}},
        {"no text: the entry's code wins over the call's", 0x0201, {Entry(0x0314, "")},
         {"BDE error $0314"}},
        {"text, context, then the further entries",
         0x0401,
         {Entry(0x0401, "Insufficient rights: the table needs a password", "File: /t/PL.DB"),
          Entry(0x0206, "The table file cannot be read", "Block: 3")},
         {"Insufficient rights: the table needs a password", "File: /t/PL.DB",
          "The table file cannot be read", "Block: 3"}},
        {"repeated lines once",
         0x0314,
         {Entry(0x0314, "The table is damaged: the file is cut short", "File: /t/PL.DB"),
          Entry(0x0314, "The table is damaged: the file is cut short", "File: /t/PL.DB"),
          Entry(0x0206, "", "File: /t/PL.DB")},
         {"The table is damaged: the file is cut short", "File: /t/PL.DB"}},
    };
    // Whole vectors are compared, so a line that is missing, extra or out of order fails the case.
    for (const Case& c : cases)
        EXPECT_EQ(EngineErrorLines(c.status, c.entries), c.expected) << c.what;
}

// Several engine codes share one exit code: a missing directory counts as a missing table, and the
// three kinds of damage count as one. Locks, lack of access and unsupported types fall to the
// general failure code.
TEST(TableDumpErrors, ExitCodesTellTheKindOfFailure) {
    const std::pair<dbe_status, int> cases[] = {
        {DBE_OK, kExitOk},
        {DBE_E_NO_SUCH_TABLE, kExitNoSuchTable},
        {DBE_E_NO_SUCH_DIRECTORY, kExitNoSuchTable},
        {DBE_E_DAMAGED_HEADER, kExitDamaged},
        {DBE_E_DAMAGED_CHAIN_LOOP, kExitDamaged},
        {DBE_E_DAMAGED_INDEX, kExitDamaged},
        {DBE_E_INSUFFICIENT_RIGHTS, kExitPassword},
        {DBE_E_LOCKED, kExitFailure},
        {DBE_E_NO_ACCESS, kExitFailure},
        {DBE_E_UNSUPPORTED_TYPE, kExitFailure},
    };
    for (const auto& [status, code] : cases)
        EXPECT_EQ(ExitCodeFor(status), code) << std::hex << status;
    // Every code differs from the others and from success and usage errors.
    const int distinct[] = {kExitOk, kExitFailure, kExitUsage, kExitNoSuchTable, kExitDamaged,
                            kExitPassword};
    // Starting j just after i compares each pair once and never a code with itself; six codes give
    // 15 pairs.
    for (std::size_t i = 0; i < std::size(distinct); ++i)
        for (std::size_t j = i + 1; j < std::size(distinct); ++j)
            EXPECT_NE(distinct[i], distinct[j]);
}

// The third argument of AppendCell picks CSV over tab-separated output, and the fourth marks the
// first cell of a row, which gets no separator before it.
TEST(TableDumpCells, TabSeparatedAndCsvQuoting) {
    struct Case {
        std::string value;
        const char* tsv;
        const char* csv;
    };
    // Tab-separated cells turn tab, CR and LF into backslash forms so that a row stays on one
    // line, while a backslash already in the value is left as it is. CSV keeps the value's
    // characters and adds quotes only for a comma, a quote or a line break, doubling inner quotes:
    // say "hi" becomes "say ""hi""". A tab or an outer space brings no quotes.
    const Case cases[] = {
        {"", "", ""},
        {"plain text", "plain text", "plain text"},
        {"a,b", "a,b", "\"a,b\""},
        {"say \"hi\"", "say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\r\nlines", "two\\r\\nlines", "\"two\r\nlines\""},
        {"tab\there", "tab\\there", "tab\there"},
        {" padded ", " padded ", " padded "},
        {"C:\\Music\\a.mp3", "C:\\Music\\a.mp3", "C:\\Music\\a.mp3"},
    };
    for (const Case& c : cases) {
        // Both strings start with "x", so the check sees the separator and also that the earlier
        // content is kept.
        std::string tsv = "x", csv = "x";
        AppendCell(tsv, c.value, false, false);
        AppendCell(csv, c.value, true, false);
        EXPECT_EQ(tsv, std::string("x\t") + c.tsv) << c.value;
        EXPECT_EQ(csv, std::string("x,") + c.csv) << c.value;
        std::string first;
        AppendCell(first, c.value, true, true);
        EXPECT_EQ(first, c.csv);
    }
}

namespace {

// Arguments as main gets them: writable copies.
struct Args {
    // The pointers lead into the strings held in storage, so storage must not change after
    // construction. A copied Args would still point into the source's strings. The loop takes each
    // string by reference because pointers to loop copies would dangle.
    explicit Args(std::vector<std::string> a) : storage(std::move(a)) {
        for (std::string& s : storage)
            ptrs.push_back(s.data());
    }
    // The program's name is not among the arguments: index 0 is already the first real one, which
    // is how ParseArgs is called here.
    int argc() const { return static_cast<int>(ptrs.size()); }
    // Unlike main's array, this one has no null pointer at its end, so a reader has to stop at
    // argc.
    char** argv() { return ptrs.data(); }
    std::vector<std::string> storage;
    std::vector<char*> ptrs;
};

}  // namespace

TEST(TableDumpArgs, OptionsAndPath) {
    Args a({"--fields", "--csv", "--limit", "12", "x/PL.DB"});
    Options o;
    std::string error;
    ASSERT_TRUE(ParseArgs(a.argc(), a.argv(), o, error)) << error;
    EXPECT_TRUE(o.fieldsOnly);
    EXPECT_TRUE(o.csv);
    EXPECT_EQ(o.limit, 12);
    EXPECT_EQ(o.path, "x/PL.DB");
    EXPECT_EQ(o.passwordSource, PasswordSource::kNone);

    // A value may also be joined with "=", and 0 is a valid limit. After "--" nothing is read as
    // an option, which is how a path that begins with a dash gets through.
    Args b({"--limit=0", "--", "-odd name.db"});
    Options p;
    ASSERT_TRUE(ParseArgs(b.argc(), b.argv(), p, error)) << error;
    EXPECT_EQ(p.limit, 0);
    EXPECT_EQ(p.path, "-odd name.db");

    // Help is accepted without a path, although an empty argument list is a usage error.
    Args h({"--help"});
    Options q;
    ASSERT_TRUE(ParseArgs(h.argc(), h.argv(), q, error));
    EXPECT_TRUE(q.help);
}

TEST(TableDumpArgs, UsageErrors) {
    // A limit has to be a whole non-negative number that fits: "12x" fails for its tail and the
    // 23-digit number for its size. An option at the end without its value fails, and so does an
    // empty password.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"a.db", "b.db"},
        {"--limit"},
        {"--limit", "-1", "a.db"},
        {"--limit", "ten", "a.db"},
        {"--limit", "12x", "a.db"},
        {"--limit", "", "a.db"},
        {"--limit", "99999999999999999999999", "a.db"},
        {"--password"},
        {"--password", "", "a.db"},
        {"--verbose", "a.db"},
    };
    // Options and error are fresh for each case, so a message left by an earlier case cannot
    // satisfy the check for a non-empty one.
    for (const auto& c : cases) {
        Args a(c);
        Options o;
        std::string error;
        EXPECT_FALSE(ParseArgs(a.argc(), a.argv(), o, error)) << ::testing::PrintToString(c);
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
    // The length is given because, read as a C string, the wiped argument would end at its first
    // zero and the other six bytes would go unchecked.
    EXPECT_EQ(std::string(a.argv()[1], 7), std::string(7, '\0'));

    Args b({"--password=Tajna-7", "PL.DB"});
    Options p;
    ASSERT_TRUE(ParseArgs(b.argc(), b.argv(), p, error)) << error;
    EXPECT_EQ(p.password, "Tajna-7");
    // In the joined form only the value is wiped, so as a C string the argument now ends right
    // after the equals sign.
    EXPECT_EQ(std::string(b.argv()[0]), "--password=");

    // A lone dash is not taken as the password itself; parsing only records standard input as the
    // source and leaves the password empty.
    Args c({"--password", "-", "PL.DB"});
    Options q;
    ASSERT_TRUE(ParseArgs(c.argc(), c.argv(), q, error)) << error;
    EXPECT_EQ(q.passwordSource, PasswordSource::kStdin);
    EXPECT_TRUE(q.password.empty());

    Wipe(o.password);
    EXPECT_TRUE(o.password.empty());
}

#ifndef _WIN32
TEST(TableDumpText, CodePagesToUtf8) {
    struct Case {
        unsigned codePage;
        std::string bytes;
        std::string utf8;
    };
    // The letters Ё and ё are tested because they lie outside the main run of Cyrillic letters in
    // 1251 and 866, so a plain offset from А would miss them. Page 0 is accepted too and reads
    // 0xE9 as é.
    const Case cases[] = {
        {1251, "\xC3\xF0\xF3\xEF\xEF\xE0 \xA8\xB8", "Группа Ёё"},
        {866, "\x8A\xA8\xAD\xAE \xF0\xF1", "Кино Ёё"},
        {437, "\x82\xE1\xC4", "éß─"},
        {850, "\x82\x9D", "éØ"},
        {1252, "caf\xE9 \x80", "café €"},
        {0, "caf\xE9", "café"},
        {1251, "plain ASCII", "plain ASCII"},
        {932, "\x82\xA0 ok", "あ ok"},  // a double-byte page goes through whole-text conversion
    };
    for (const Case& c : cases) {
        TextConverter conv(c.codePage);
        // The opening bracket shows that Append adds to the output instead of replacing it.
        std::string out = "[";
        conv.Append(out, c.bytes);
        EXPECT_EQ(out, "[" + c.utf8) << c.codePage;
    }
}
#endif

// tabledump's own rules: exit codes, arguments (the password among them) and the text
// conversion.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Args.h"
#include "Dump.h"
#include "TextOut.h"

using namespace tabledump;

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
    explicit Args(std::vector<std::string> a) : storage(std::move(a)) {
        for (std::string& s : storage)
            ptrs.push_back(s.data());
    }
    int argc() const { return static_cast<int>(ptrs.size()); }
    char** argv() { return ptrs.data(); }
    std::vector<std::string> storage;
    std::vector<char*> ptrs;
};

}  // namespace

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

    Args b({"--limit=0", "--json", "--", "-odd name.db"});
    Options p;
    ASSERT_TRUE(ParseArgs(b.argc(), b.argv(), p, error)) << error;
    EXPECT_EQ(p.limit, 0);
    EXPECT_EQ(p.form, OutputForm::kJson);
    EXPECT_EQ(p.path, "-odd name.db");

    for (const char* alone : {"--help", "--version"}) {
        Args h({alone});
        Options q;
        ASSERT_TRUE(ParseArgs(h.argc(), h.argv(), q, error)) << alone;
        EXPECT_TRUE(q.help || q.version) << alone;
    }
}

TEST(TableDumpArgs, UsageErrors) {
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
    EXPECT_FALSE(o.passwordTooLong);
    EXPECT_EQ(std::string(a.argv()[1], 7), std::string(7, '\0'));

    Args b({"--password=Tajna-7", "PL.DB"});
    Options p;
    ASSERT_TRUE(ParseArgs(b.argc(), b.argv(), p, error)) << error;
    EXPECT_EQ(p.password, "Tajna-7");
    EXPECT_EQ(std::string(b.argv()[0]), "--password=");

    Args c({"--password", "-", "PL.DB"});
    Options q;
    ASSERT_TRUE(ParseArgs(c.argc(), c.argv(), q, error)) << error;
    EXPECT_EQ(q.passwordSource, PasswordSource::kStdin);
    EXPECT_TRUE(q.password.empty());
}

// Longer than the engine takes: not a usage error but a password that opens nothing, and
// not kept; the 255-byte one is an ordinary password.
TEST(TableDumpArgs, PasswordLongerThanTheEngineTakes) {
    for (const std::size_t n : {255u, 256u, 1000u}) {
        Args a({"--password", std::string(n, 'p'), "PL.DB"});
        Options o;
        std::string error;
        ASSERT_TRUE(ParseArgs(a.argc(), a.argv(), o, error)) << n;
        EXPECT_EQ(o.passwordTooLong, n > 255) << n;
        EXPECT_EQ(o.password.size(), n > 255 ? 0 : n);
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
    const Case cases[] = {
        {1251, "\xC3\xF0\xF3\xEF\xEF\xE0 \xA8\xB8", "Группа Ёё"},
        {866, "\x8A\xA8\xAD\xAE \xF0\xF1", "Кино Ёё"},
        {437, "\x82\xE1\xC4", "éß─"},
        {850, "\x82\x9D", "éØ"},
        {1252, "caf\xE9 \x80", "café €"},
        {0, "caf\xE9", "café"},
        {1251, "plain ASCII", "plain ASCII"},
        {1251, "\x98", "\xEF\xBF\xBD"},  // no character in the page
        {932, "\x82\xA0 ok", "あ ok"},  // a double-byte page goes through whole-text conversion
    };
    for (const Case& c : cases) {
        TextConverter conv(c.codePage, kUtf8);
        std::string out = "[";
        conv.Append(out, c.bytes);
        EXPECT_EQ(out, "[" + c.utf8) << c.codePage;
    }
}
#endif

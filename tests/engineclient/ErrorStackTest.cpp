// Engine failures as clients report them: the error stack copied through a function table,
// and the message lines made of it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <engineclient/ErrorStack.h>

using engineclient::ErrorLine;

namespace {

// A function table whose error stack is whatever the test puts there.
std::vector<dbe_error_entry> g_stack;

// Both fakes read g_stack at call time, so a test can change the stack without building a new
// table.
uint16_t DBE_CALL FakeCount() { return static_cast<uint16_t>(g_stack.size()); }

// An index past the end fails and leaves *out untouched.
dbe_status DBE_CALL FakeGet(uint16_t i, dbe_error_entry* out) {
    if (i >= g_stack.size())
        return DBE_E_INVALID_ARGUMENT;
    *out = g_stack[i];
    return DBE_OK;
}

// Value-initialising leaves the other entries null, so code under test that calls anything beyond
// these two functions would crash here.
dbe_api FakeApi() {
    dbe_api api{};
    api.error_count = FakeCount;
    api.error_get = FakeGet;
    return api;
}

// The entry starts zeroed and strncpy stops one byte short of the array, so both strings stay
// terminated and longer input is cut.
dbe_error_entry Entry(dbe_status code, const char* text, const char* context) {
    dbe_error_entry e{};
    e.code = code;
    std::strncpy(e.text, text, sizeof e.text - 1);
    std::strncpy(e.context, context, sizeof e.context - 1);
    return e;
}

}  // namespace

TEST(EngineClientErrors, MessageIsTheTextThenEachDistinctFurtherLine) {
    struct Case {
        dbe_status code;
        std::vector<ErrorLine> stack;
        const char* message;
    };
    // In the three-entry case the second "Damaged" and the last "File: PL.DB" are dropped, though
    // the latter does not directly follow its first appearance; four distinct lines remain, joined
    // by CRLF. In the final case the entry's code is 0, so the call's 0x031A is used instead.
    const Case cases[] = {
        {0x0201,
         {{0x0201, "The table does not exist", "File: C:\\X\\PL.DB"}},
         "The table does not exist\r\nFile: C:\\X\\PL.DB"},
        {0x0313,
         {{0x0313, "Damaged", "File: PL.DB"}, {0x0313, "Damaged", "Block: 7"}, {0x0206, "Cannot read", "File: PL.DB"}},
         "Damaged\r\nFile: PL.DB\r\nBlock: 7\r\nCannot read"},
        // no text: the code in lower-case hex, the first entry's code over the call's
        {0x0201, {{0x0201, "", ""}}, "BDE error $0201"},
        {0xBEEF, {}, "BDE error $beef"},
        {0x0201, {{0x0314, "", "File: PL.DB"}}, "BDE error $0314\r\nFile: PL.DB"},
        {0x031A, {{0, "", ""}}, "BDE error $031a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(engineclient::ErrorMessage(c.code, c.stack), c.message) << c.message;
    // The hex digits are upper case here, $2B05, whereas ErrorMessage writes $beef.
    EXPECT_EQ(engineclient::InitErrorMessage(0x2B05),
              "An error occurred while the database engine was being initialised (error $2B05)");
}

TEST(EngineClientErrors, StackIsCopiedWithoutTheEnginesDebugLineNumbers) {
    struct Case {
        const char* context;
        const char* kept;
    };
    // The note is cut only when it ends the context and has at least one digit, with nothing but
    // digits before the bracket. The space in front goes too, and a context made of the note alone
    // becomes empty. The same words in the middle of a path stay, since they may belong to a real
    // name.
    const Case cases[] = {
        {"Block: 3, record count (engine line 212)", "Block: 3, record count"},
        {"(engine line 77)", ""},
        {"File: /t/PL.DB", "File: /t/PL.DB"},
        {"File: /t/a (engine line x)", "File: /t/a (engine line x)"},
        {"File: /t/a (engine line )", "File: /t/a (engine line )"},
        {"File: /t/(engine line 5)/PL.DB", "File: /t/(engine line 5)/PL.DB"},
    };
    const dbe_api api = FakeApi();
    for (const Case& c : cases) {
        g_stack = {Entry(0x0316, "The table is damaged: bad block header", c.context)};
        const std::vector<ErrorLine> stack = engineclient::TakeErrorStack(api);
        ASSERT_EQ(stack.size(), 1u);
        EXPECT_EQ(stack[0].code, 0x0316);
        EXPECT_EQ(stack[0].text, "The table is damaged: bad block header");
        EXPECT_EQ(stack[0].context, c.kept) << c.context;
    }

    // A line that fills its whole array without a terminator is still read within it.
    dbe_error_entry full = Entry(0x0206, "", "");
    // Overwrites the terminator that Entry left, so reading up to a zero byte would run beyond
    // text. The expected string has exactly as many characters as the array.
    std::memset(full.text, 'x', sizeof full.text);
    g_stack = {full};
    const std::vector<ErrorLine> stack = engineclient::TakeErrorStack(api);
    ASSERT_EQ(stack.size(), 1u);
    EXPECT_EQ(stack[0].text, std::string(sizeof full.text, 'x'));

    // With a count of 0 the result is an empty vector, the input for which ErrorMessage falls back
    // on the call's own code, as in the 0xBEEF case above.
    g_stack.clear();
    EXPECT_TRUE(engineclient::TakeErrorStack(api).empty());
}

// Title derivation, the two "." rules and the start-up error text.
#include <gtest/gtest.h>

#include <cctype>

#include "core/Strings.h"

namespace {

// Checks the text helpers as pure functions on byte strings. The title helper is given its
// lower-casing as a callback, which lets one test use this ASCII version and another record what
// the callback is handed. The other cases cover the two rules for a closing point and the start-up
// message that uses the stricter one.
void AsciiLower(std::string& s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

TEST(Title, DerivedFromTheExecutablePath) {
    struct Case {
        const char* path;
        const char* title;
    };
    // The name runs from the last backslash to the first point after it, so "My.Player.exe" gives
    // "My". The first character stays as it is and is not raised: "player" remains lower case.
    const Case cases[] = {
        {"C:\\Apps\\MYPLAYER.EXE", "Myplayer"},
        {"C:\\Apps\\player.exe", "player"},
        {"C:\\Apps\\My.Player.exe", "My"},
        {"C:\\My.Apps\\player.exe", "player"},  // a point in a directory has no effect
        {"Z:\\x.y\\z.w\\PLAYER", "Player"},
        {"PLAYER.EXE", "Player"},
        {"C:\\dir\\.exe", ""},
        {"C:\\dir\\X.EXE", "X"},
    };
    for (const Case& c : cases) EXPECT_EQ(TitleFromExePath(c.path, AsciiLower), c.title) << c.path;
}

TEST(Title, LowerCasingStartsAfterTheFirstCharacter) {
    std::string seen;
    // The callback records its input and changes nothing; it sees the bytes after \xC0 and before
    // the point.
    TitleFromExePath("C:\\A\\\xC0\xC1\xC2.exe", [&](std::string& s) { seen = s; });
    EXPECT_EQ(seen, "\xC1\xC2");
}

TEST(Period, LoopBoxAddsOneOnlyAfterACharacterThatSortsAfterThePoint) {
    struct Case {
        const char* in;
        const char* out;
    };
    // The last byte is compared with '.', 0x2E: '-' is 0x2D and gets nothing, '/' is 0x2F and gets
    // a point. Bytes must compare as unsigned, or 0xE0 would be negative and sort before it.
    const Case cases[] = {
        {"", ""},
        {"File not found", "File not found."},
        {"Done.", "Done."},
        {"Stop!", "Stop!"},  // '!' sorts before '.'
        {"Code -", "Code -"},
        {"(x)", "(x)"},             // ')' sorts before '.'
        {"Error 42", "Error 42."},  // digits sort after '.'
        {"path/", "path/."},
        {"\xCE\xF8\xE8\xE1\xEA\xE0", "\xCE\xF8\xE8\xE1\xEA\xE0."},  // 8-bit letters count as after
    };
    for (const Case& c : cases) EXPECT_EQ(WithLoopPeriod(c.in), c.out) << c.in;
}

TEST(Period, StartUpBoxAddsOneUnlessEmptyOrEndingInAPoint) {
    // Returns just the ending to append, not the whole text as WithLoopPeriod does.
    EXPECT_EQ(LastChancePeriod(""), "");
    EXPECT_EQ(LastChancePeriod("Done."), "");
    EXPECT_EQ(LastChancePeriod("Stop!"), ".");
    EXPECT_EQ(LastChancePeriod("Table not found"), ".");
}

TEST(LastChance, TextHasClassModuleEightDigitAddressMessageAndPoint) {
    // "exist!" still gets a point, since this text follows the start-up rule and not the loop
    // rule.
    EXPECT_EQ(FormatLastChance("EDBEngineError", "Player.exe", 0x1a2b, "Table does not exist!"),
              "Exception EDBEngineError in module Player.exe at 00001A2B.\r\nTable does not exist!.\r\n");
    EXPECT_EQ(FormatLastChance("EAbort", "x.dll", 0xFFFFFFFFu, "Done."),
              "Exception EAbort in module x.dll at FFFFFFFF.\r\nDone.\r\n");
    // An empty message keeps its line, hence the two line breaks in a row.
    EXPECT_EQ(FormatLastChance("Exception", "p.exe", 0, ""),
              "Exception Exception in module p.exe at 00000000.\r\n\r\n");
}

}  // namespace

// The message of an engine failure built from its error stack.
#include <gtest/gtest.h>

#include "core/Engine.h"

TEST(EngineError, MessageIsTheTextThenEachDistinctFurtherLine) {
    struct Case {
        dbe_status code;
        std::vector<TEngineErrorLine> lines;
        const char* message;
    };
    // In the second case the repeated "Damaged" and "File: PL.DB" are dropped, so six strings give
    // four lines. An empty text is replaced by the code in hex, and an empty context adds no line.
    const Case cases[] = {
        {0x0201, {{0x0201, "The table does not exist", "File: C:\\X\\PL.DB"}},
         "The table does not exist\r\nFile: C:\\X\\PL.DB"},
        {0x0313,
         {{0x0313, "Damaged", "File: PL.DB"}, {0x0313, "Damaged", "Block: 7"},
          {0x0206, "Cannot read", "File: PL.DB"}},
         "Damaged\r\nFile: PL.DB\r\nBlock: 7\r\nCannot read"},
        {0x0201, {{0x0201, "", ""}}, "BDE error $0201"},
        {0xBEEF, {}, "BDE error $beef"},
        {0x0201, {{0x0201, "", "File: PL.DB"}}, "BDE error $0201\r\nFile: PL.DB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EngineErrorMessage(c.code, c.lines), c.message);
    // This message writes its hex digits in upper case, $2B05, where the one above gives $beef.
    EXPECT_EQ(EngineInitErrorMessage(0x2B05),
              "An error occurred while the database engine was being initialised (error $2B05)");
}

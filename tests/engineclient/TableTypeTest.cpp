/*
 * Checks that the driver is chosen from a table name's extension, whatever its case.
 */
#include <gtest/gtest.h>

#include <engineclient/TableType.h>

TEST(EngineClientTableType, DriverFromTheExtension) {
    // Both kinds of slash end a folder part, and an empty name or an unknown extension such as
    // .bak gives PARADOX.
    const std::pair<const char*, const char*> cases[] = {
        {"PL.DB", "PARADOX"},
        {"pl.db", "PARADOX"},
        {"PL", "PARADOX"},
        {"notes.TXT", "ASCIIDRV"},
        {"notes.txt", "ASCIIDRV"},
        {"data.Dbf", "DBASE"},
        {"C:\\x.dbf\\PL", "PARADOX"},  // the dot belongs to a folder
        {"dir.txt/PL.DB", "PARADOX"},
        {"/a/b.dbf", "DBASE"},
        {"PL.DB.bak", "PARADOX"},
        {"", "PARADOX"},
    };
    for (const auto& [name, driver] : cases)
        EXPECT_STREQ(engineclient::DriverName(engineclient::TableTypeFromName(name)), driver) << name;
}

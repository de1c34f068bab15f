// The engine driver for a table, chosen from the name's extension as the player's table does.
#pragma once

#include <string_view>

namespace engineclient {

enum class TableType { kParadox,
                       kDBase,
                       kAscii };

// ".DBF" dBASE, ".TXT" ASCII (any case); any other extension, or none, is our table type.
TableType TableTypeFromName(std::string_view name);
// The name the engine's table_open takes: "PARADOX", "DBASE", "ASCIIDRV".
const char* DriverName(TableType type);

}  // namespace engineclient

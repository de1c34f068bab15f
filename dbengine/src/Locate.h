// Finding the first record (in table order) whose field holds a value or a text; the found
// record becomes the cursor's current one.
#pragma once
#include <cstdint>

#include "Cursor.h"

namespace dbe {

// Field `field` (a field of the cursor's table) equal to `value` (bytes/length for Alpha and
// Bytes). The primary index serves the first key field when it can.
Status LocateValue(Cursor& cursor, const Field& field, uint16_t number, const dbe_value& value,
                   const void* bytes, uint32_t length);

// The field's display text equal to, or with DBE_MATCH_PREFIX starting with, `text` (in code
// page `codePage`, 0 = the table's); DBE_MATCH_NOCASE folds case in the table's code page.
Status LocateText(Cursor& cursor, const Field& field, uint16_t number, const char* text,
                  uint32_t length, uint16_t codePage, uint32_t flags);

}  // namespace dbe

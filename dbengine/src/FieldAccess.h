// A field of a record as the C interface hands it out: looked up by number, its bytes copied,
// its display text written into the caller's buffer.
#pragma once
#include <cstdint>

#include "Cursor.h"

namespace dbe {

// Field `number` (1-based) of the table; DBE_E_NO_SUCH_FIELD with the number as context.
Status FieldOf(Table& table, uint16_t number, const Field*& out);

// Bytes [offset, offset + capacity) of an Alpha, Bytes or blob value; other types answer
// DBE_E_TYPE_MISMATCH.
Status CopyBytes(Table& table, const Field& field, const uint8_t* rec, uint32_t offset, void* buffer,
                 uint32_t capacity, uint32_t& copied, uint32_t& length);

// The display text, NUL-terminated, as much as fits; DBE_E_BUFFER_TOO_SMALL when cut.
Status CopyText(const Field& field, const uint8_t* rec, char* buffer, uint32_t capacity,
                uint32_t& length, bool& blank);

}  // namespace dbe

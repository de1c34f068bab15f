// Field values in records: the sort-friendly big-endian forms decoded to typed values and
// display texts. Nothing here allocates.
#pragma once
#include <cstdint>
#include <string_view>

#include "Table.h"

namespace dbe {

// Room for any display text: Bytes give two hex digits a byte, Money of the largest double
// about 310 characters.
struct TextBuffer {
    char data[520];
};

// Types whose value is dbe_value.integer (stored in the integer form), and those whose value
// is dbe_value.number.
bool IsIntegerType(uint16_t type);
bool IsFloatType(uint16_t type);

// Decodes one field; `rec` points at the record.
void DecodeValue(const Field& field, const uint8_t* rec, dbe_value& out);
// Display text (blank gives ""): Alpha points into the record, anything else into `buf`.
// Blob fields give a placeholder such as "(Memo)".
std::string_view FormatText(const Field& field, const uint8_t* rec, TextBuffer& buf, bool& blank);
// Bytes before the first NUL of an Alpha field.
uint32_t AlphaLength(const Field& field, const uint8_t* rec);
// Exact decimal text of a BCD field ("-12.50"); false for a blank one. `out` holds 40 bytes.
bool BcdText(const Field& field, const uint8_t* rec, char* out, uint32_t& length);

// Civil date of a day number (1 = 0001-01-01); any 64-bit input is handled.
void CivilFromDayNumber(int64_t day, int64_t& year, unsigned& month, unsigned& dayOfMonth);
int64_t DayNumberFromCivil(int64_t year, unsigned month, unsigned day);

struct BlobRef {
    uint32_t leaderSize = 0;
    const uint8_t* leader = nullptr;
    uint32_t offsetIndex = 0;
    uint32_t length = 0;
    uint16_t modNumber = 0;
};
BlobRef DecodeBlobRef(const Field& field, const uint8_t* rec);

}  // namespace dbe

// Field values in records: the sort-friendly big-endian forms decoded to typed values and
// display texts.
#pragma once
#include <cstdint>
#include <string>

#include "Table.h"

namespace dbe {

// Decodes one field; `rec` points at the record.
void DecodeValue(const Field& field, const uint8_t* rec, dbe_value& out);
// Display text (blank gives ""). Blob fields give a placeholder such as "(Memo)".
void FormatText(const Field& field, const uint8_t* rec, std::string& out, bool& blank);
// Bytes before the first NUL of an Alpha field.
uint32_t AlphaLength(const Field& field, const uint8_t* rec);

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

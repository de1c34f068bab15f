/*
 * Finds a field by number and copies its raw bytes or display text out of a record into the
 * caller's buffer, leaving blobs to the table and text to FormatText.
 */
#include "FieldAccess.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "FieldDecode.h"

namespace dbe {

Status FieldOf(Table& table, uint16_t number, const Field*& out) {
    const auto& fields = table.fields();
    if (number == 0 || number > fields.size())
        return Fail(DBE_E_NO_SUCH_FIELD, "Field number: " + std::to_string(number));
    out = &fields[number - 1u];
    return DBE_OK;
}

Status CopyBytes(Table& table, const Field& field, const uint8_t* rec, uint32_t offset, void* buffer,
                 uint32_t capacity, uint32_t& copied, uint32_t& length) {
    copied = length = 0;
    if (field.type == DBE_FT_ALPHA || field.type == DBE_FT_BYTES) {
        length = field.type == DBE_FT_ALPHA ? AlphaLength(field, rec) : field.size;
        // An offset at or past the end copies nothing and succeeds, with `length` still the full
        // size, so a caller can read in pieces.
        if (offset < length) {
            copied = std::min(capacity, length - offset);
            if (copied) std::memcpy(buffer, rec + field.offset + offset, copied);
        }
        return DBE_OK;
    }
    if (field.type >= DBE_FT_MEMO && field.type <= DBE_FT_GRAPHIC)
        return table.ReadBlob(field, rec, offset, static_cast<uint8_t*>(buffer), capacity, copied, length);
    return Fail(DBE_E_TYPE_MISMATCH);
}

Status CopyText(const Field& field, const uint8_t* rec, char* buffer, uint32_t capacity,
                uint32_t& length, bool& blank) {
    TextBuffer scratch;
    std::string_view text = FormatText(field, rec, scratch, blank);
    length = static_cast<uint32_t>(text.size());
    // `capacity` must be at least 1, for the NUL. Five characters into 4 bytes write three and the
    // NUL, report length 5 and fail.
    size_t n = std::min<size_t>(text.size(), capacity - 1);
    if (n) std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
    return n < text.size() ? Fail(DBE_E_BUFFER_TOO_SMALL) : Status{DBE_OK};
}

}  // namespace dbe

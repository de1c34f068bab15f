/*
 * Finds a record by one field, given as a typed value or as display text. Both functions build a
 * test on the raw record and pass it to the cursor's LocateScan. LocateValue tries LocateByIndex
 * first for a numeric field 1 of a keyed table.
 */
#include "Locate.h"

#include <cmath>
#include <cstring>
#include <string>

#include "CodePage.h"
#include "FieldDecode.h"

namespace dbe {

Status LocateValue(Cursor& cur, const Field& field, uint16_t number, const dbe_value& value,
                   const void* bytes, uint32_t length) {
    const uint16_t ft = static_cast<uint16_t>(field.type);
    // A blank value matches any blank field, whatever type the value carries.
    if (value.blank) {
        return cur.LocateScan(number, [&](const uint8_t* rec) {
            dbe_value v;
            DecodeValue(field, rec, v);
            return v.blank != 0;
        });
    }
    if (ft == DBE_FT_ALPHA || ft == DBE_FT_BYTES) {
        if (length && !bytes) return Fail(DBE_E_INVALID_ARGUMENT);
        // A value longer than the field cannot match, and refusing it keeps memcmp inside the
        // field.
        if (length > field.size) return Fail(DBE_E_RECORD_NOT_FOUND);
        const auto* want = static_cast<const uint8_t*>(bytes);
        return cur.LocateScan(number, [&](const uint8_t* rec) {
            const uint8_t* p = rec + field.offset;
            if (ft == DBE_FT_ALPHA)
                return AlphaLength(field, rec) == length && (length == 0 || std::memcmp(p, want, length) == 0);
            if (length && std::memcmp(p, want, length) != 0) return false;
            // The rest of a Bytes field must be zero: 01 02 finds 01 02 00 00 but not 01 02 03 00.
            for (uint32_t i = length; i < field.size; ++i)
                if (p[i]) return false;
            return true;
        });
    }
    if (!IsIntegerType(ft) && !IsFloatType(ft)) return Fail(DBE_E_TYPE_MISMATCH);
    // Compare as numbers; the value may come in either numeric member.
    const bool valueIsFloat = IsFloatType(value.type);
    const double wantNumber = valueIsFloat ? value.number : static_cast<double>(value.integer);
    // No integer equals a fraction; without this, 2.5 would be cut to 2 below and find records
    // holding 2.
    if (IsIntegerType(ft) && valueIsFloat && std::floor(wantNumber) != wantNumber)
        return Fail(DBE_E_RECORD_NOT_FOUND);
    const int64_t wantInt = valueIsFloat ? static_cast<int64_t>(wantNumber) : value.integer;
    // Negative when the record sorts before the wanted value. The index search gets this order,
    // while the scan only tests for 0.
    auto compare = [&](const uint8_t* rec) -> int {
        dbe_value v;
        DecodeValue(field, rec, v);
        if (v.blank) return -1;  // blanks sort first
        if (IsIntegerType(ft)) return v.integer < wantInt ? -1 : v.integer > wantInt ? 1
                                                                                     : 0;
        return v.number < wantNumber ? -1 : v.number > wantNumber ? 1
                                                                  : 0;
    };
    const Header& h = cur.table().header();
    const bool keyField = h.fileType == 0 && h.keyFields > 0 && number == 1 && ft != DBE_FT_BCD;
    if (keyField) {
        bool used = false;
        Status s = cur.LocateByIndex({}, compare, used);
        // Once the index was used its status is final, even a failure. Otherwise the scan decides.
        if (used || s != DBE_OK) return s;
    }
    return cur.LocateScan(number, [&](const uint8_t* rec) { return compare(rec) == 0; });
}

Status LocateText(Cursor& cur, const Field& field, uint16_t number, const char* text,
                  uint32_t length, uint16_t codePage, uint32_t flags) {
    const uint16_t tableCp = cur.table().codePage();
    std::string want(text ? text : "", length);
    // Between pages nobody knows, the bytes are compared as given.
    if (codePage != 0 && tableCp != 0 && codePage != tableCp) {
        std::string converted;
        // If the conversion fails, the text is compared in its original bytes.
        if (ConvertText(want, codePage, tableCp, converted)) want = converted;
    }
    const bool prefix = flags & DBE_MATCH_PREFIX;
    const bool nocase = flags & DBE_MATCH_NOCASE;
    const CodePage& page = CodePageOf(tableCp);
    // The wanted text is folded once, before the scan, not for each record.
    if (nocase) page.Fold(want.data(), want.size());
    auto matches = [&](std::string_view s) {
        if (nocase) return page.MatchesFolded(s, want, prefix);
        // "Ann" finds "Anna" only with the prefix flag; an empty prefix matches every record.
        if (prefix ? s.size() < want.size() : s.size() != want.size()) return false;
        return want.empty() || std::memcmp(s.data(), want.data(), want.size()) == 0;
    };
    // One buffer serves the whole scan, as each text is compared before the next record overwrites
    // it.
    TextBuffer scratch;
    return cur.LocateScan(number, [&](const uint8_t* rec) {
        bool blank;
        // The blank flag is not needed: a blank field gives "", so an empty wanted text finds it.
        return matches(FormatText(field, rec, scratch, blank));
    });
}

}  // namespace dbe

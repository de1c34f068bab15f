/*
 * Turns the stored bytes of a record's field into a number, a length or display text. DecodeValue
 * picks the decoding by field type and sets `blank`; FormatText calls it first, returns an empty
 * view for a blank and otherwise formats by type. BCD digits go through BcdText in both, and dates
 * and timestamps are printed through CivilFromDayNumber. No state is kept between calls.
 */
#include "FieldDecode.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ByteReader.h"

namespace dbe {

namespace {

bool AllZero(const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (p[i]) return false;
    return true;
}

// Integer form: big-endian two's complement with the top bit flipped; all zero = blank.
int64_t DecodeInt(const uint8_t* p, size_t n) {
    // Bytes 80 05 give 5 and 7F FF give -1. All zero bytes would decode as the lowest value, so
    // DecodeValue tests for blank first.
    uint64_t v = static_cast<uint64_t>(p[0] ^ 0x80);
    for (size_t i = 1; i < n; ++i) v = v << 8 | p[i];
    // sign-extend from n bytes
    unsigned shift = static_cast<unsigned>(64 - 8 * n);
    // For two bytes the shift is 48: the value's sign bit goes up to bit 63, and the signed shift
    // back copies it down.
    return static_cast<int64_t>(v << shift) >> shift;
}

// Float form: big-endian IEEE double; positive values have the sign bit set on disk, negative
// ones are stored with every bit inverted.
double DecodeDouble(const uint8_t* p) {
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits = bits << 8 | p[i];
    // 1.0 is stored as BF F0 00 and so on, and loses its top bit; -1.0 is stored as 40 0F FF and
    // so on, and is inverted back to BF F0 00.
    bits = (bits >> 63) ? bits & ~(uint64_t{1} << 63) : ~bits;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// Appends to a text in a fixed buffer; the buffers are sized for the longest text.
struct Out {
    char* p;
    char* end;
    void Put(char c) {
        if (p < end) *p++ = c;
    }
    void Put(std::string_view s) {
        for (char c : s) Put(c);
    }
    // printf's "%0<width>lld": zeros between the sign and the digits up to `width` in all.
    void Int(int64_t v, int width = 0) {
        // Int(-5, 4) gives -005: the sign counts towards the width, so `n` includes it and two
        // zeros are added.
        char digits[24];
        auto r = std::to_chars(digits, digits + sizeof digits, v);
        const char* d = digits;
        int n = static_cast<int>(r.ptr - digits);
        if (v < 0) {
            Put('-');
            ++d;
        }
        for (int pad = width - n; pad > 0; --pad) Put('0');
        Put(std::string_view(d, static_cast<size_t>(r.ptr - d)));
    }
    // printf for doubles: the floating-point std::to_chars would make the DLL half as large again.
    void Double(const char* format, double v) {
        int n = std::snprintf(p, static_cast<size_t>(end - p), format, v);
        // snprintf returns the length it wanted, even when cut, and uses the last byte for the
        // NUL; the cap keeps `p` inside the buffer.
        if (n > 0) p += std::min<ptrdiff_t>(n, end - p - 1);
    }
};

void PutDate(Out& out, int64_t day) {
    int64_t y;
    unsigned m, d;
    CivilFromDayNumber(day, y, m, d);
    out.Int(y, 4);
    out.Put('-');
    out.Int(m, 2);
    out.Put('-');
    out.Int(d, 2);
}

// 3723004 becomes 01:02:03.004; whole seconds show no fraction.
void PutTime(Out& out, int64_t ms) {
    int64_t s = ms / 1000, rest = ms % 1000;
    out.Int(s / 3600, 2);
    out.Put(':');
    out.Int(s / 60 % 60, 2);
    out.Put(':');
    out.Int(s % 60, 2);
    if (rest) {
        out.Put('.');
        out.Int(rest, 3);
    }
}

const char* BlobPlaceholder(dbe_field_type t) {
    switch (t) {
    case DBE_FT_MEMO: return "(Memo)";
    case DBE_FT_FMTMEMO: return "(Formatted memo)";
    case DBE_FT_OLE: return "(OLE)";
    case DBE_FT_GRAPHIC: return "(Graphic)";
    default: return "(Blob)";
    }
}

}  // namespace

// BCD: byte 0 = sign (bit 7 set = positive), bit 6 set in every value, low 6 bits the decimal
// places; then 32 digit nibbles, complemented for negative values.
bool BcdText(const Field& field, const uint8_t* rec, char* out, uint32_t& length) {
    // Writes at most 34 characters (sign, 32 digits, point) and no NUL, so a caller needing one
    // adds it.
    const uint8_t* p = rec + field.offset;
    length = 0;
    if (!(p[0] & 0x40)) return false;  // blank
    const bool positive = (p[0] & 0x80) != 0;
    const int places = field.length;  // at most 32, checked when the header was read
    char digits[32];
    bool isZero = true;
    for (int i = 0; i < 32; ++i) {
        uint8_t byte = p[1 + i / 2];
        uint8_t nib = (i % 2 == 0) ? byte >> 4 : byte & 0x0F;
        if (!positive) nib ^= 0x0F;
        if (nib > 9) nib = 9;  // garbage nibbles clamp to 9
        digits[i] = static_cast<char>('0' + nib);
        if (nib) isZero = false;
    }
    // With 2 places and digits ending in 1234 the text is 12.34. One zero before the point is
    // kept, as in 0.05, unless all 32 digits are decimals.
    const int intDigits = 32 - places;
    int first = 0;
    while (first < intDigits - 1 && digits[first] == '0') ++first;
    char* o = out;
    if (!positive && !isZero) *o++ = '-';
    if (intDigits > 0) {
        std::memcpy(o, digits + first, static_cast<size_t>(intDigits - first));
        o += intDigits - first;
    }
    if (places) {
        *o++ = '.';
        std::memcpy(o, digits + intDigits, static_cast<size_t>(places));
        o += places;
    }
    length = static_cast<uint32_t>(o - out);
    return true;
}

// Days since 1970-01-01 <-> civil date (proleptic Gregorian), after H. Hinnant's algorithms.
void CivilFromDayNumber(int64_t dayNumber, int64_t& year, unsigned& month, unsigned& dayOfMonth) {
    // Day 719163 is 1970-01-01; the shift counts from 1 March of year 0 instead, so that a leap
    // day ends its year. For that day z = 719468, era 4, doe 135080, yoe 369 and doy 306 give mp
    // 10: 1 January, still in the March-based year 1969, hence the final year + 1.
    int64_t z = dayNumber - 719163 + 719468;
    // Rounds down for negative days too: z = -1 must fall in era -1, where plain division would
    // give 0.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    dayOfMonth = doy - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    year = y + (month <= 2);
}

// Inverse of CivilFromDayNumber: 1970-01-01 becomes y 1969, era 4, doy 306 and doe 135080, and so
// 719163 again.
int64_t DayNumberFromCivil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468 + 719163;
}

bool IsIntegerType(uint16_t t) {
    return t == DBE_FT_SHORT || t == DBE_FT_LONG || t == DBE_FT_AUTOINC || t == DBE_FT_LOGICAL ||
           t == DBE_FT_DATE || t == DBE_FT_TIME;
}

bool IsFloatType(uint16_t t) {
    return t == DBE_FT_NUMBER || t == DBE_FT_MONEY || t == DBE_FT_TIMESTAMP || t == DBE_FT_BCD;
}

// The text ends at the first NUL, or fills the whole field when there is none.
uint32_t AlphaLength(const Field& field, const uint8_t* rec) {
    const void* nul = std::memchr(rec + field.offset, 0, field.size);
    return nul ? static_cast<uint32_t>(static_cast<const uint8_t*>(nul) - (rec + field.offset))
               : field.size;
}

BlobRef DecodeBlobRef(const Field& field, const uint8_t* rec) {
    BlobRef b;
    const uint8_t* p = rec + field.offset;
    // The last 10 bytes are the reference (4 + 4 + 2) and what precedes them is the leader; a
    // field size below 10 would wrap around.
    b.leaderSize = field.size - 10u;
    b.leader = p;
    const uint8_t* tail = p + b.leaderSize;
    b.offsetIndex = LoadU32(tail);
    b.length = LoadU32(tail + 4);
    b.modNumber = LoadU16(tail + 8);
    return b;
}

void DecodeValue(const Field& field, const uint8_t* rec, dbe_value& v) {
    // Cleared first, so a blank leaves `integer` and `number` at 0.
    v = dbe_value{};
    v.type = static_cast<uint16_t>(field.type);
    const uint8_t* p = rec + field.offset;
    switch (field.type) {
    case DBE_FT_ALPHA:
        v.length = AlphaLength(field, rec);
        v.blank = v.length == 0;
        break;
    case DBE_FT_BYTES:
        v.length = field.size;
        v.blank = AllZero(p, field.size);
        break;
    case DBE_FT_SHORT:
    case DBE_FT_LONG:
    case DBE_FT_AUTOINC:
    case DBE_FT_DATE:
    case DBE_FT_TIME:
    case DBE_FT_LOGICAL:
        if (AllZero(p, field.size)) {
            v.blank = 1;
        } else {
            v.integer = DecodeInt(p, field.size);
            v.number = static_cast<double>(v.integer);
        }
        break;
    case DBE_FT_NUMBER:
    case DBE_FT_MONEY:
    case DBE_FT_TIMESTAMP:
        if (AllZero(p, 8)) {
            v.blank = 1;
        } else {
            v.number = DecodeDouble(p);
            // Converting a double outside the int64_t range is undefined, and 9.2e18 lies just
            // below 2^63. NaN and larger values leave `integer` at 0.
            if (std::isfinite(v.number) && std::fabs(v.number) < 9.2e18)
                v.integer = static_cast<int64_t>(v.number);
        }
        break;
    case DBE_FT_BCD: {
        char text[40];
        uint32_t n;
        if (!BcdText(field, rec, text, n)) {
            v.blank = 1;
        } else {
            text[n] = 0;
            // A double holds fewer digits than the 32 stored, so `number` can be rounded;
            // FormatText shows the digits themselves.
            v.number = std::strtod(text, nullptr);
            if (std::fabs(v.number) < 9.2e18) v.integer = static_cast<int64_t>(v.number);
        }
        break;
    }
    case DBE_FT_MEMO:
    case DBE_FT_BLOB:
    case DBE_FT_FMTMEMO:
    case DBE_FT_OLE:
    case DBE_FT_GRAPHIC: {
        BlobRef b = DecodeBlobRef(field, rec);
        v.length = b.length;
        v.blank = b.length == 0;
        break;
    }
    case DBE_FT_UNKNOWN:
        v.blank = 1;
        break;
    }
}

// The view may point into `rec` (Alpha), into `buf` or to a constant, so it holds only as long as
// both stay unchanged.
std::string_view FormatText(const Field& field, const uint8_t* rec, TextBuffer& buf, bool& blank) {
    dbe_value v;
    DecodeValue(field, rec, v);
    blank = v.blank != 0;
    if (blank) return {};
    const uint8_t* p = rec + field.offset;
    Out out{buf.data, buf.data + sizeof buf.data};
    switch (field.type) {
    case DBE_FT_ALPHA:
        return {reinterpret_cast<const char*>(p), v.length};
    case DBE_FT_BYTES: {
        static const char hex[] = "0123456789ABCDEF";
        for (uint16_t i = 0; i < field.size; ++i) {
            out.Put(hex[p[i] >> 4]);
            out.Put(hex[p[i] & 15]);
        }
        break;
    }
    case DBE_FT_SHORT:
    case DBE_FT_LONG:
    case DBE_FT_AUTOINC:
        out.Int(v.integer);
        break;
    case DBE_FT_LOGICAL:
        out.Put(v.integer ? "True" : "False");
        break;
    case DBE_FT_DATE:
        PutDate(out, v.integer);
        break;
    case DBE_FT_TIME:
        PutTime(out, v.integer);
        break;
    case DBE_FT_TIMESTAMP: {
        // Values too far out to show as a date appear as plain numbers; the cast below also needs
        // a finite value.
        if (!std::isfinite(v.number) || std::fabs(v.number) > 1e17) {
            out.Double("%.17g", v.number);
            break;
        }
        int64_t ms = static_cast<int64_t>(std::floor(v.number));
        // Days round down for times before day 0: ms = -1 gives day -1 and a rest of 86399999,
        // shown as 23:59:59.999.
        int64_t day = ms >= 0 ? ms / 86400000 : -((-ms + 86399999) / 86400000);
        PutDate(out, day);
        out.Put(' ');
        PutTime(out, ms - day * 86400000);
        break;
    }
    case DBE_FT_NUMBER:
        out.Double("%.15g", v.number);
        break;
    case DBE_FT_MONEY:
        out.Double("%.2f", v.number);
        break;
    case DBE_FT_BCD: {
        uint32_t n = 0;
        // Written straight into the buffer, past `out`, so the length has to come from `n`.
        BcdText(field, rec, buf.data, n);
        return {buf.data, n};
    }
    case DBE_FT_MEMO:
    case DBE_FT_BLOB:
    case DBE_FT_FMTMEMO:
    case DBE_FT_OLE:
    case DBE_FT_GRAPHIC:
        return BlobPlaceholder(field.type);
    case DBE_FT_UNKNOWN:
        return {};
    }
    return {buf.data, static_cast<size_t>(out.p - buf.data)};
}

}  // namespace dbe

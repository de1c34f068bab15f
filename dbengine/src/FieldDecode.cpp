#include "FieldDecode.h"

#include <cmath>
#include <cstdio>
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
    uint64_t v = static_cast<uint64_t>(p[0] ^ 0x80);
    for (size_t i = 1; i < n; ++i) v = v << 8 | p[i];
    // sign-extend from n bytes
    unsigned shift = static_cast<unsigned>(64 - 8 * n);
    return static_cast<int64_t>(v << shift) >> shift;
}

// Float form: big-endian IEEE double; positive values have the sign bit set on disk, negative
// ones are stored with every bit inverted.
double DecodeDouble(const uint8_t* p) {
    uint8_t b[8];
    if (p[0] & 0x80) {
        std::memcpy(b, p, 8);
        b[0] &= 0x7F;
    } else {
        for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(~p[i]);
    }
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits = bits << 8 | b[i];
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// BCD: byte 0 = sign (bit 7 set = positive), bit 6 set in every value, low 6 bits the decimal
// places; then 32 digit nibbles, complemented for negative values.
bool DecodeBcd(const Field& field, const uint8_t* p, std::string& text) {
    if (!(p[0] & 0x40)) return false;  // blank
    const bool positive = (p[0] & 0x80) != 0;
    unsigned places = field.length;
    char digits[32];
    for (int i = 0; i < 32; ++i) {
        uint8_t byte = p[1 + i / 2];
        uint8_t nib = (i % 2 == 0) ? byte >> 4 : byte & 0x0F;
        if (!positive) nib ^= 0x0F;
        digits[i] = static_cast<char>('0' + (nib > 9 ? 9 : nib));  // garbage nibbles clamp to 9
    }
    int intDigits = 32 - static_cast<int>(places);
    int firstNonZero = 0;
    while (firstNonZero < intDigits - 1 && digits[firstNonZero] == '0') ++firstNonZero;
    text.clear();
    std::string body(digits + firstNonZero, digits + intDigits);
    if (places) {
        body.push_back('.');
        body.append(digits + intDigits, digits + 32);
    }
    bool isZero = true;
    for (char c : body)
        if (c != '0' && c != '.') isZero = false;
    if (!positive && !isZero) text.push_back('-');
    text += body;
    return true;
}

void FormatDate(int64_t day, char* buf, size_t cap) {
    int64_t y;
    unsigned m, d;
    CivilFromDayNumber(day, y, m, d);
    std::snprintf(buf, cap, "%04lld-%02u-%02u", static_cast<long long>(y), m, d);
}

void FormatTime(int64_t ms, char* buf, size_t cap) {
    int64_t s = ms / 1000, rest = ms % 1000;
    if (rest)
        std::snprintf(buf, cap, "%02lld:%02lld:%02lld.%03lld", static_cast<long long>(s / 3600),
                      static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60),
                      static_cast<long long>(rest));
    else
        std::snprintf(buf, cap, "%02lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                      static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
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

// Days since 1970-01-01 <-> civil date (proleptic Gregorian), after H. Hinnant's algorithms.
void CivilFromDayNumber(int64_t dayNumber, int64_t& year, unsigned& month, unsigned& dayOfMonth) {
    int64_t z = dayNumber - 719163 + 719468;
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

int64_t DayNumberFromCivil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468 + 719163;
}

uint32_t AlphaLength(const Field& field, const uint8_t* rec) {
    const void* nul = std::memchr(rec + field.offset, 0, field.size);
    return nul ? static_cast<uint32_t>(static_cast<const uint8_t*>(nul) - (rec + field.offset))
               : field.size;
}

BlobRef DecodeBlobRef(const Field& field, const uint8_t* rec) {
    BlobRef b;
    const uint8_t* p = rec + field.offset;
    b.leaderSize = field.size - 10u;
    b.leader = p;
    const uint8_t* tail = p + b.leaderSize;
    b.offsetIndex = LoadU32(tail);
    b.length = LoadU32(tail + 4);
    b.modNumber = LoadU16(tail + 8);
    return b;
}

void DecodeValue(const Field& field, const uint8_t* rec, dbe_value& v) {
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
            if (std::isfinite(v.number) && std::fabs(v.number) < 9.2e18)
                v.integer = static_cast<int64_t>(v.number);
        }
        break;
    case DBE_FT_BCD: {
        std::string text;
        if (!DecodeBcd(field, p, text)) {
            v.blank = 1;
        } else {
            v.number = std::strtod(text.c_str(), nullptr);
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

void FormatText(const Field& field, const uint8_t* rec, std::string& out, bool& blank) {
    out.clear();
    dbe_value v;
    DecodeValue(field, rec, v);
    blank = v.blank != 0;
    if (blank) return;
    const uint8_t* p = rec + field.offset;
    char buf[80];
    switch (field.type) {
    case DBE_FT_ALPHA:
        out.assign(reinterpret_cast<const char*>(p), v.length);
        return;
    case DBE_FT_BYTES: {
        static const char hex[] = "0123456789ABCDEF";
        for (uint16_t i = 0; i < field.size; ++i) {
            out.push_back(hex[p[i] >> 4]);
            out.push_back(hex[p[i] & 15]);
        }
        return;
    }
    case DBE_FT_SHORT:
    case DBE_FT_LONG:
    case DBE_FT_AUTOINC:
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v.integer));
        break;
    case DBE_FT_LOGICAL:
        std::snprintf(buf, sizeof buf, "%s", v.integer ? "True" : "False");
        break;
    case DBE_FT_DATE:
        FormatDate(v.integer, buf, sizeof buf);
        break;
    case DBE_FT_TIME:
        FormatTime(v.integer, buf, sizeof buf);
        break;
    case DBE_FT_TIMESTAMP: {
        if (!std::isfinite(v.number) || std::fabs(v.number) > 1e17) {
            std::snprintf(buf, sizeof buf, "%.17g", v.number);
            break;
        }
        int64_t ms = static_cast<int64_t>(std::floor(v.number));
        int64_t day = ms >= 0 ? ms / 86400000 : -((-ms + 86399999) / 86400000);
        int64_t rest = ms - day * 86400000;
        char d[40], t[40];
        FormatDate(day, d, sizeof d);
        FormatTime(rest, t, sizeof t);
        std::snprintf(buf, sizeof buf, "%s %s", d, t);
        break;
    }
    case DBE_FT_NUMBER:
        std::snprintf(buf, sizeof buf, "%.15g", v.number);
        break;
    case DBE_FT_MONEY:
        std::snprintf(buf, sizeof buf, "%.2f", v.number);
        break;
    case DBE_FT_BCD:
        DecodeBcd(field, p, out);
        return;
    case DBE_FT_MEMO:
    case DBE_FT_BLOB:
    case DBE_FT_FMTMEMO:
    case DBE_FT_OLE:
    case DBE_FT_GRAPHIC:
        out = BlobPlaceholder(field.type);
        return;
    case DBE_FT_UNKNOWN:
        return;
    }
    out = buf;
}

}  // namespace dbe

#include "Format.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace tabledump::format {

namespace {

// "00" to "99", two characters each.
const char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// `width` digits at least, zero-padded, written backwards ending at `end`; returns the start.
char* DigitsBefore(char* end, uint64_t v, int width) {
    char* p = end;
    do {
        *--p = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    while (end - p < width)
        *--p = '0';
    return p;
}

// Day number (1 = 0001-01-01) -> civil date, after H. Hinnant's days-from-civil inverse.
void Civil(int64_t dayNumber, int64_t& year, unsigned& month, unsigned& day) {
    const int64_t z = dayNumber - 1 - 719162 + 719468;  // days since 0000-03-01
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = doy - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    year = static_cast<int64_t>(yoe) + era * 400 + (month <= 2);
}

// Bytes that need care in each output form.
struct Specials {
    bool tsv[256] = {};   // written as an escape
    bool csv[256] = {};   // make the value quoted
    bool json[256] = {};  // written as an escape
    constexpr Specials() {
        tsv['\\'] = tsv['\t'] = tsv['\r'] = tsv['\n'] = true;
        csv[','] = csv['"'] = csv['\r'] = csv['\n'] = true;
        for (int c = 0; c < 0x20; ++c)
            json[c] = true;
        json['"'] = json['\\'] = true;
    }
};
constexpr Specials kSpecial;

// Length of the leading run of `value` that holds none of `special`.
std::size_t PlainRun(std::string_view value, const bool (&special)[256]) {
    std::size_t n = 0;
    while (n < value.size() && !special[static_cast<unsigned char>(value[n])])
        ++n;
    return n;
}

}  // namespace

void Int(std::string& out, int64_t v) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

void Date(std::string& out, int64_t dayNumber) {
    int64_t y = 0;
    unsigned m = 0, d = 0;
    Civil(dayNumber, y, m, d);
    if (y >= 1 && y <= 9999) {  // nearly every date: ten characters in one go
        const auto year = static_cast<unsigned>(y);
        char text[10];
        std::memcpy(text, kPairs + 2 * (year / 100), 2);
        std::memcpy(text + 2, kPairs + 2 * (year % 100), 2);
        text[4] = '-';
        std::memcpy(text + 5, kPairs + 2 * m, 2);
        text[7] = '-';
        std::memcpy(text + 8, kPairs + 2 * d, 2);
        out.append(text, sizeof text);
        return;
    }
    char buf[32];
    char* end = buf + sizeof buf;
    char* p = DigitsBefore(end, d, 2);
    *--p = '-';
    p = DigitsBefore(p, m, 2);
    *--p = '-';
    p = DigitsBefore(p, y < 0 ? 0 - static_cast<uint64_t>(y) : static_cast<uint64_t>(y), 4);
    *--p = y < 0 ? '-' : '+';
    out.append(p, end);
}

void Time(std::string& out, int64_t ms) {
    uint64_t u = static_cast<uint64_t>(ms);
    if (ms < 0)  // not a time of day; shown, not hidden
        u = 0 - u;
    const uint64_t s = u / 1000;
    char buf[40];
    char* end = buf + sizeof buf;
    char* p = end;
    if (u % 1000) {
        p = DigitsBefore(p, u % 1000, 3);
        *--p = '.';
    }
    p = DigitsBefore(p, s % 60, 2);
    *--p = ':';
    p = DigitsBefore(p, s / 60 % 60, 2);
    *--p = ':';
    p = DigitsBefore(p, s / 3600, 2);
    if (ms < 0)
        *--p = '-';
    out.append(p, end);
}

bool Timestamp(std::string& out, double ms, char separator) {
    if (!std::isfinite(ms) || std::fabs(ms) > 1e17)
        return false;
    const auto whole = static_cast<int64_t>(std::floor(ms));
    const int64_t day = whole >= 0 ? whole / 86400000 : -((-whole + 86399999) / 86400000);
    Date(out, day);
    out += separator;
    Time(out, whole - day * 86400000);
    return true;
}

void Number(std::string& out, double v, NumberForm form) {
    char buf[400];  // two decimals of the largest double
    std::to_chars_result r{};
    switch (form) {
    case NumberForm::kDisplay:
        r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
        break;
    case NumberForm::kMoney:
        r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
        break;
    case NumberForm::kExact:
        r = std::to_chars(buf, buf + sizeof buf, v);
        break;
    }
    out.append(buf, r.ptr);
}

void Bcd(std::string& out, std::string_view text) {
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) {
        out += '-';
        text.remove_prefix(1);
    }
    if (!text.empty() && text.front() == '.')
        out += '0';
    out += text;
}

void Hex(std::string& out, std::string_view bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
}

void Base64(std::string& out, std::string_view bytes) {
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::size_t i = 0;
    auto at = [&bytes](std::size_t k) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[k])); };
    for (; i + 3 <= bytes.size(); i += 3) {
        const uint32_t n = at(i) << 16 | at(i + 1) << 8 | at(i + 2);
        out += kAlphabet[n >> 18];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += kAlphabet[n & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest == 0)
        return;
    const uint32_t n = at(i) << 16 | (rest == 2 ? at(i + 1) << 8 : 0);
    out += kAlphabet[n >> 18];
    out += kAlphabet[(n >> 12) & 63];
    out += rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
    out += '=';
}

void TsvCell(std::string& out, std::string_view value) {
    for (;;) {
        const std::size_t plain = PlainRun(value, kSpecial.tsv);
        out.append(value.data(), plain);  // nearly every value is copied in one go
        if (plain == value.size())
            return;
        switch (value[plain]) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default: out += "\\n"; break;
        }
        value.remove_prefix(plain + 1);
    }
}

void CsvCell(std::string& out, std::string_view value) {
    if (PlainRun(value, kSpecial.csv) == value.size()) {
        out += value;
        return;
    }
    out += '"';
    for (std::size_t quote; (quote = value.find('"')) != std::string_view::npos;) {
        out.append(value.data(), quote + 1);
        out += '"';
        value.remove_prefix(quote + 1);
    }
    out += value;
    out += '"';
}

void JsonString(std::string& out, std::string_view value) {
    static const char kHex[] = "0123456789abcdef";
    out += '"';
    for (;;) {
        const std::size_t plain = PlainRun(value, kSpecial.json);
        out.append(value.data(), plain);
        if (plain == value.size())
            break;
        const char c = value[plain];
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default: {
            const auto b = static_cast<unsigned char>(c);
            const char escape[] = {'\\', 'u', '0', '0', kHex[b >> 4], kHex[b & 15]};
            out.append(escape, sizeof escape);
        }
        }
        value.remove_prefix(plain + 1);
    }
    out += '"';
}

}  // namespace tabledump::format

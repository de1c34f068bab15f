#include "Format.h"

#include <charconv>
#include <cmath>

namespace tabledump::format {

namespace {

// `width` digits at least, zero-padded.
void Digits(std::string& out, uint64_t v, int width) {
    char buf[24];
    char* end = buf + sizeof buf;
    char* p = end;
    do {
        *--p = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    while (end - p < width)
        *--p = '0';
    out.append(p, end);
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

bool Special(char c) { return c == '\\' || c == '\t' || c == '\r' || c == '\n'; }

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
    if (y < 1 || y > 9999)
        out += y < 0 ? '-' : '+';
    Digits(out, y < 0 ? 0 - static_cast<uint64_t>(y) : static_cast<uint64_t>(y), 4);
    out += '-';
    Digits(out, m, 2);
    out += '-';
    Digits(out, d, 2);
}

void Time(std::string& out, int64_t ms) {
    uint64_t u = static_cast<uint64_t>(ms);
    if (ms < 0) {  // not a time of day; shown, not hidden
        out += '-';
        u = 0 - u;
    }
    const uint64_t s = u / 1000;
    Digits(out, s / 3600, 2);
    out += ':';
    Digits(out, s / 60 % 60, 2);
    out += ':';
    Digits(out, s % 60, 2);
    if (u % 1000) {
        out += '.';
        Digits(out, u % 1000, 3);
    }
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
    std::size_t plain = 0;
    while (plain < value.size() && !Special(value[plain]))
        ++plain;
    out.append(value.data(), plain);  // nearly every value is copied in one go
    for (std::size_t i = plain; i < value.size(); ++i) {
        switch (value[i]) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        default: out += value[i];
        }
    }
}

void CsvCell(std::string& out, std::string_view value) {
    if (value.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += value;
        return;
    }
    out += '"';
    for (const char c : value) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

void JsonString(std::string& out, std::string_view value) {
    static const char kHex[] = "0123456789abcdef";
    out += '"';
    for (const char c : value) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && c != '"' && c != '\\') {
            out += c;
            continue;
        }
        out += '\\';
        switch (c) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '\n': out += 'n'; break;
        case '\r': out += 'r'; break;
        case '\t': out += 't'; break;
        case '\b': out += 'b'; break;
        case '\f': out += 'f'; break;
        default:
            out += "u00";
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
    }
    out += '"';
}

}  // namespace tabledump::format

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

// The same for day numbers of years 1..9999 in 32-bit unsigned arithmetic, which is cheaper.
constexpr uint32_t kLastFourDigitDay = 3652059;  // 9999-12-31
struct DayDate {
    uint32_t year, month, day;
};
DayDate CivilFourDigit(uint32_t dayNumber) {
    const uint32_t z = dayNumber + 305;  // days since 0000-03-01
    const uint32_t era = z / 146097;
    const uint32_t doe = z - era * 146097;
    const uint32_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const uint32_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const uint32_t mp = (5 * doy + 2) / 153;
    const uint32_t month = mp < 10 ? mp + 3 : mp - 9;
    return {yoe + era * 400 + (month <= 2), month, doy - (153 * mp + 2) / 5 + 1};
}

// Bytes that need care in each output form: every control character (C0 and DEL) and at most
// two printable characters; in UTF-8 text also the lead byte 0xC2 of the C1 controls
// (U+0080..U+009F). Four bytes besides C0 let a word of eight bytes be cleared at once.
struct Special {
    bool byte[256] = {};
    unsigned char others[4] = {};
};
struct Specials {
    Special tsv, tsvUtf8;    // written as an escape
    Special csv, csvUtf8;    // make the value quoted (, " CR LF) or written as an escape
    Special json, jsonUtf8;  // written as an escape
    constexpr Specials() {
        Set(tsv, '\\', '\\', false);
        Set(tsvUtf8, '\\', '\\', true);
        Set(csv, ',', '"', false);
        Set(csvUtf8, ',', '"', true);
        // In CSV a tab is data like any other; CR and LF are data inside quotes.
        csv.byte['\t'] = csvUtf8.byte['\t'] = false;
        Set(json, '"', '\\', false);
        Set(jsonUtf8, '"', '\\', true);
    }
    static constexpr void Set(Special& s, char a, char b, bool utf8) {
        for (int c = 0; c < 0x20; ++c)
            s.byte[c] = true;
        s.byte[0x7F] = true;
        s.byte[static_cast<unsigned char>(a)] = s.byte[static_cast<unsigned char>(b)] = true;
        s.others[0] = static_cast<unsigned char>(a);
        s.others[1] = static_cast<unsigned char>(b);
        s.others[2] = s.others[3] = 0x7F;
        if (utf8) {
            s.byte[0xC2] = true;
            s.others[3] = 0xC2;
        }
    }
};
constexpr Specials kSpecial;

// Raw table bytes (converted while escaped, `high` given) are never UTF-8: 0xC2 is a character.
const Special& Pick(const Special& plain, const Special& utf8, const HighBytes* high, bool utf8Text) {
    return utf8Text && !high ? utf8 : plain;
}

constexpr uint64_t kOnes = 0x0101010101010101u;
constexpr uint64_t kHighs = 0x8080808080808080u;

uint64_t Word(const char* p) {
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// Whether some byte of `w` is zero.
constexpr uint64_t HasZero(uint64_t w) { return (w - kOnes) & ~w & kHighs; }

// Whether some byte of `w` may be special: a C0 control or one of the others.
bool MaybeSpecial(uint64_t w, const Special& special) {
    const uint64_t control = (w - kOnes * 0x20) & ~w & kHighs;
    return control | HasZero(w ^ (kOnes * special.others[0])) | HasZero(w ^ (kOnes * special.others[1])) |
           HasZero(w ^ (kOnes * special.others[2])) | HasZero(w ^ (kOnes * special.others[3]));
}

// Length of the leading run of `value` that holds no special byte.
std::size_t PlainRun(std::string_view value, const Special& special) {
    std::size_t n = 0;
    while (n + 8 <= value.size() && !MaybeSpecial(Word(value.data() + n), special))
        n += 8;
    while (n < value.size() && !special.byte[static_cast<unsigned char>(value[n])])
        ++n;
    return n;
}

// A control character as \u00hh, the form every output uses for the ones it has no name for.
char* ControlEscape(char* p, unsigned char code) {
    static const char kHex[] = "0123456789abcdef";
    const char escape[] = {'\\', 'u', '0', '0', kHex[code >> 4], kHex[code & 15]};
    std::memcpy(p, escape, sizeof escape);
    return p + sizeof escape;
}

// At a special byte that has no escape of its own in the form: a control is escaped; 0xC2
// is one (a C1 control, two bytes) only when a byte of 0x80..0x9F follows, else copied.
// Returns the end of the output; `used` is set to the bytes of `rest` consumed.
char* Control(char* p, std::string_view rest, std::size_t& used) {
    const auto b = static_cast<unsigned char>(rest[0]);
    used = 1;
    if (b != 0xC2)
        return ControlEscape(p, b);
    const auto next = rest.size() > 1 ? static_cast<unsigned char>(rest[1]) : 0;
    if (next < 0x80 || next > 0x9F) {
        *p++ = rest[0];
        return p;
    }
    used = 2;
    return ControlEscape(p, next);
}

char* Copy(char* p, std::string_view text) {
    if (!text.empty())
        std::memcpy(p, text.data(), text.size());
    return p + text.size();
}

// A run that needs no escaping, converted when `high` is given. Words of eight ASCII bytes
// are copied whole.
char* Run(char* p, std::string_view run, const HighBytes* high) {
    if (!high)
        return Copy(p, run);
    std::size_t i = 0;
    while (i < run.size()) {
        if (i + 8 <= run.size()) {
            const uint64_t w = Word(run.data() + i);
            if (!(w & kHighs)) {
                std::memcpy(p, &w, sizeof w);
                p += 8;
                i += 8;
                continue;
            }
        }
        const auto b = static_cast<unsigned char>(run[i++]);
        if (b < 0x80) {
            *p++ = static_cast<char>(b);
        } else if (const HighBytes::Entry& e = high->high[b - 0x80]; e.control) {
            p = ControlEscape(p, e.control);
        } else {
            std::memcpy(p, e.text, sizeof e.text);  // fixed size: one move, no loop
            p += e.size;
        }
    }
    return p;
}

// `value` written with its special bytes escaped: `named(c)` is the form's own escape for a byte
// (null: a control, written \u00hh); plain runs are copied, converted when `high` is given.
template <class Named>
char* Escaped(char* p, std::string_view value, const Special& special, const HighBytes* high, Named named) {
    for (;;) {
        const std::size_t plain = PlainRun(value, special);
        p = Run(p, value.substr(0, plain), high);  // nearly every value is copied in one go
        if (plain == value.size())
            return p;
        std::size_t used = 1;
        if (const char* text = named(value[plain]))
            p = Copy(p, text);
        else
            p = Control(p, value.substr(plain), used);
        value.remove_prefix(plain + used);
    }
}

// The string form of a writer: room for the most it writes, then cut to what it wrote.
template <class Write>
void AppendWith(std::string& out, std::size_t most, Write write) {
    const std::size_t at = out.size();
    out.resize(at + most);
    char* end = write(out.data() + at);
    out.resize(static_cast<std::size_t>(end - out.data()));
}

}  // namespace

char* Int(char* p, int64_t v) { return std::to_chars(p, p + kIntMax, v).ptr; }

void Int(std::string& out, int64_t v) {
    char buf[kIntMax];
    out.append(buf, Int(buf, v));
}

char* Date(char* p, int64_t dayNumber) {
    if (dayNumber >= 1 && dayNumber <= kLastFourDigitDay) {  // nearly every date
        const DayDate c = CivilFourDigit(static_cast<uint32_t>(dayNumber));
        std::memcpy(p, kPairs + 2 * (c.year / 100), 2);
        std::memcpy(p + 2, kPairs + 2 * (c.year % 100), 2);
        p[4] = '-';
        std::memcpy(p + 5, kPairs + 2 * c.month, 2);
        p[7] = '-';
        std::memcpy(p + 8, kPairs + 2 * c.day, 2);
        return p + 10;
    }
    int64_t y = 0;
    unsigned m = 0, d = 0;
    Civil(dayNumber, y, m, d);
    if (y >= 1 && y <= 9999) {
        const auto year = static_cast<unsigned>(y);
        std::memcpy(p, kPairs + 2 * (year / 100), 2);
        std::memcpy(p + 2, kPairs + 2 * (year % 100), 2);
        p[4] = '-';
        std::memcpy(p + 5, kPairs + 2 * m, 2);
        p[7] = '-';
        std::memcpy(p + 8, kPairs + 2 * d, 2);
        return p + 10;
    }
    char buf[kDateMax];
    char* end = buf + sizeof buf;
    char* q = DigitsBefore(end, d, 2);
    *--q = '-';
    q = DigitsBefore(q, m, 2);
    *--q = '-';
    q = DigitsBefore(q, y < 0 ? 0 - static_cast<uint64_t>(y) : static_cast<uint64_t>(y), 4);
    *--q = y < 0 ? '-' : '+';
    return Copy(p, std::string_view(q, static_cast<std::size_t>(end - q)));
}

void Date(std::string& out, int64_t dayNumber) {
    char buf[kDateMax];
    out.append(buf, Date(buf, dayNumber));
}

char* Time(char* p, int64_t ms) {
    uint64_t u = static_cast<uint64_t>(ms);
    if (ms < 0)  // not a time of day; shown, not hidden
        u = 0 - u;
    const uint64_t s = u / 1000;
    char buf[kTimeMax];
    char* end = buf + sizeof buf;
    char* q = end;
    if (u % 1000) {
        q = DigitsBefore(q, u % 1000, 3);
        *--q = '.';
    }
    q = DigitsBefore(q, s % 60, 2);
    *--q = ':';
    q = DigitsBefore(q, s / 60 % 60, 2);
    *--q = ':';
    q = DigitsBefore(q, s / 3600, 2);
    if (ms < 0)
        *--q = '-';
    return Copy(p, std::string_view(q, static_cast<std::size_t>(end - q)));
}

void Time(std::string& out, int64_t ms) {
    char buf[kTimeMax];
    out.append(buf, Time(buf, ms));
}

char* Timestamp(char* p, double ms, char separator) {
    if (!std::isfinite(ms) || std::fabs(ms) > 1e17)
        return nullptr;
    const auto whole = static_cast<int64_t>(std::floor(ms));
    const int64_t day = whole >= 0 ? whole / 86400000 : -((-whole + 86399999) / 86400000);
    p = Date(p, day);
    *p++ = separator;
    return Time(p, whole - day * 86400000);
}

bool Timestamp(std::string& out, double ms, char separator) {
    char buf[kTimestampMax];
    const char* end = Timestamp(buf, ms, separator);
    if (!end)
        return false;
    out.append(buf, static_cast<std::size_t>(end - buf));
    return true;
}

char* Number(char* p, double v, NumberForm form) {
    char* const end = p + kNumberMax;
    switch (form) {
    case NumberForm::kDisplay: return std::to_chars(p, end, v, std::chars_format::general, 15).ptr;
    case NumberForm::kMoney: return std::to_chars(p, end, v, std::chars_format::fixed, 2).ptr;
    case NumberForm::kExact: break;
    }
    return std::to_chars(p, end, v).ptr;
}

void Number(std::string& out, double v, NumberForm form) {
    char buf[kNumberMax];
    out.append(buf, Number(buf, v, form));
}

char* Bcd(char* p, std::string_view text) {
    if (!text.empty() && text.front() == '-') {
        *p++ = '-';
        text.remove_prefix(1);
    }
    if (!text.empty() && text.front() == '.')
        *p++ = '0';
    return Copy(p, text);
}

void Bcd(std::string& out, std::string_view text) {
    AppendWith(out, BcdMax(text.size()), [&](char* p) { return Bcd(p, text); });
}

char* Hex(char* p, std::string_view bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *p++ = kDigits[b >> 4];
        *p++ = kDigits[b & 15];
    }
    return p;
}

void Hex(std::string& out, std::string_view bytes) {
    AppendWith(out, HexMax(bytes.size()), [&](char* p) { return Hex(p, bytes); });
}

char* Base64(char* p, std::string_view bytes) {
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::size_t i = 0;
    auto at = [&bytes](std::size_t k) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[k])); };
    for (; i + 3 <= bytes.size(); i += 3) {
        const uint32_t n = at(i) << 16 | at(i + 1) << 8 | at(i + 2);
        *p++ = kAlphabet[n >> 18];
        *p++ = kAlphabet[(n >> 12) & 63];
        *p++ = kAlphabet[(n >> 6) & 63];
        *p++ = kAlphabet[n & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest == 0)
        return p;
    const uint32_t n = at(i) << 16 | (rest == 2 ? at(i + 1) << 8 : 0);
    *p++ = kAlphabet[n >> 18];
    *p++ = kAlphabet[(n >> 12) & 63];
    *p++ = rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
    *p++ = '=';
    return p;
}

void Base64(std::string& out, std::string_view bytes) {
    AppendWith(out, Base64Max(bytes.size()), [&](char* p) { return Base64(p, bytes); });
}

char* TsvCell(char* p, std::string_view value, const HighBytes* high, bool utf8) {
    return Escaped(p, value, Pick(kSpecial.tsv, kSpecial.tsvUtf8, high, utf8), high, [](char c) -> const char* {
        switch (c) {
        case '\\': return "\\\\";
        case '\t': return "\\t";
        case '\r': return "\\r";
        case '\n': return "\\n";
        default: return nullptr;
        }
    });
}

void TsvCell(std::string& out, std::string_view value, bool utf8) {
    AppendWith(out, EscapedMax(value.size()), [&](char* p) { return TsvCell(p, value, nullptr, utf8); });
}

char* CsvCell(char* p, std::string_view value, const HighBytes* high, bool utf8) {
    const Special& special = Pick(kSpecial.csv, kSpecial.csvUtf8, high, utf8);
    if (PlainRun(value, special) == value.size())
        return Run(p, value, high);
    const bool quoted = value.find_first_of(",\"\r\n") != std::string_view::npos;
    if (quoted)
        *p++ = '"';
    p = Escaped(p, value, special, high, [](char c) -> const char* {
        switch (c) {
        case '"': return "\"\"";
        case ',': return ",";
        case '\r': return "\r";
        case '\n': return "\n";
        default: return nullptr;
        }
    });
    if (quoted)
        *p++ = '"';
    return p;
}

void CsvCell(std::string& out, std::string_view value, bool utf8) {
    AppendWith(out, EscapedMax(value.size()), [&](char* p) { return CsvCell(p, value, nullptr, utf8); });
}

char* JsonString(char* p, std::string_view value, const HighBytes* high, bool utf8) {
    *p++ = '"';
    p = Escaped(p, value, Pick(kSpecial.json, kSpecial.jsonUtf8, high, utf8), high, [](char c) -> const char* {
        switch (c) {
        case '"': return "\\\"";
        case '\\': return "\\\\";
        case '\n': return "\\n";
        case '\r': return "\\r";
        case '\t': return "\\t";
        case '\b': return "\\b";
        case '\f': return "\\f";
        default: return nullptr;
        }
    });
    *p++ = '"';
    return p;
}

void JsonString(std::string& out, std::string_view value, bool utf8) {
    AppendWith(out, EscapedMax(value.size()), [&](char* p) { return JsonString(p, value, nullptr, utf8); });
}

}  // namespace tabledump::format

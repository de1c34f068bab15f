// Values as text, appended to an output buffer without the printf family: numbers through
// std::to_chars, dates and times digit by digit, and the escaping of each output form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tabledump::format {

// Each value has two forms: appended to a string, and written at `p` with the end returned,
// for callers that write into room they made beforehand. The k...Max constants and the
// ...Max() functions bound what the second form writes.

constexpr std::size_t kIntMax = 20;
constexpr std::size_t kDateMax = 32;
constexpr std::size_t kTimeMax = 32;
constexpr std::size_t kTimestampMax = kDateMax + 1 + kTimeMax;
constexpr std::size_t kNumberMax = 400;  // two decimals of the largest double

void Int(std::string& out, int64_t v);
char* Int(char* p, int64_t v);

// The date of a day number (1 = 0001-01-01, proleptic Gregorian) as YYYY-MM-DD; a year outside
// 1..9999 in the expanded form: sign and at least four digits (-0001-12-31, +10000-01-01).
void Date(std::string& out, int64_t dayNumber);
char* Date(char* p, int64_t dayNumber);
// Milliseconds since midnight as HH:MM:SS, with .mmm when they are not whole seconds.
void Time(std::string& out, int64_t ms);
char* Time(char* p, int64_t ms);
// A timestamp (milliseconds; number / 86400000 is the day number) as date, `separator`, time.
// False (nothing appended) when the value is no moment at all (not finite, or too large).
bool Timestamp(std::string& out, double ms, char separator);
// The same at `p`: null when the value is no moment at all.
char* Timestamp(char* p, double ms, char separator);

enum class NumberForm {
    kDisplay,  // 15 significant digits, as the engine's display text
    kMoney,    // two decimals
    kExact,    // the shortest text that reads back as the same double
};
void Number(std::string& out, double v, NumberForm form);
char* Number(char* p, double v, NumberForm form);

// A BCD display text with a leading zero before a bare point (".5" -> "0.5", "-.5" -> "-0.5").
void Bcd(std::string& out, std::string_view text);
char* Bcd(char* p, std::string_view text);
constexpr std::size_t BcdMax(std::size_t n) { return n + 1; }

// The conversion of a single-byte code page: the output of each byte 0x80..0xFF.
struct HighBytes {
    static constexpr std::size_t kMost = 6;  // bytes of output for one byte at most
    struct Entry {
        char text[kMost];
        unsigned char size;
        unsigned char control;  // the C1 control (0x80..0x9F) the byte becomes, escaped; 0 = none
    };
    Entry high[128] = {};
};

void Hex(std::string& out, std::string_view bytes);
char* Hex(char* p, std::string_view bytes);
constexpr std::size_t HexMax(std::size_t n) { return 2 * n; }
void Base64(std::string& out, std::string_view bytes);
char* Base64(char* p, std::string_view bytes);
constexpr std::size_t Base64Max(std::size_t n) { return (n + 2) / 3 * 4; }

// The escaping writers below take `high` (or null): bytes 0x80 and above are then written as it
// says, converting while escaping. Its outputs must hold no ASCII, which could need escaping.
// Control characters never reach the output raw: those without an escape of the form's own
// (C0 and DEL, and with `utf8` text the C1 controls U+0080..U+009F) are written \u00hh, as in
// JSON. `utf8`: `value` is UTF-8 (it is not looked at when `high` is given: the value is then
// table bytes, whose C1 controls `high` marks).
constexpr std::size_t EscapedMax(std::size_t n) { return HighBytes::kMost * n + 2; }

// A value in tab-separated output: backslash, tab, CR and LF written as \\, \t, \r, \n.
void TsvCell(std::string& out, std::string_view value, bool utf8 = false);
char* TsvCell(char* p, std::string_view value, const HighBytes* high = nullptr, bool utf8 = false);
// A value in CSV (RFC 4180): quoted when it holds a comma, a quote, CR or LF; quotes doubled.
// Tab, CR and LF are data here; the other controls are escaped as above.
void CsvCell(std::string& out, std::string_view value, bool utf8 = false);
char* CsvCell(char* p, std::string_view value, const HighBytes* high = nullptr, bool utf8 = false);
// A JSON string, quotes included; bytes of 0x80 and above are copied as they are, C1 controls aside.
void JsonString(std::string& out, std::string_view value, bool utf8 = false);
char* JsonString(char* p, std::string_view value, const HighBytes* high = nullptr, bool utf8 = false);

}  // namespace tabledump::format

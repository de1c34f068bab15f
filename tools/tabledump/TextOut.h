// Text on its way out: table text (in the table's code page) and system text (file names in
// error context lines) converted to what the output expects: UTF-8 natively, the console's
// output code page on Windows.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace tabledump {

class TextConverter {
public:
    // `codePage` is the table's (0 = unknown: the system's ANSI code page on Windows, 1252
    // natively).
    explicit TextConverter(unsigned codePage);
    void Append(std::string& out, std::string_view text) const;

private:
    unsigned m_codePage;
    bool m_byByte = false;                 // single-byte page: one table lookup per byte
    std::array<std::string, 128> m_high;   // output for bytes 0x80..0xFF
};

// Converts system text (file names as the engine got them) for output.
std::string SystemTextForOutput(std::string_view text);

namespace platform {
// The output for each byte 0x80..0xFF of a single-byte code page; false when the page is not
// single-byte or cannot be converted that way.
bool BuildByteTable(unsigned codePage, std::array<std::string, 128>& high);
// Whole-text conversion for other pages; bytes that cannot be converted become U+FFFD (or the
// output code page's default character).
std::string ConvertText(unsigned codePage, std::string_view text);
std::string SystemText(std::string_view text);
}  // namespace platform

}  // namespace tabledump

// Text on its way out: table text (in the table's code page) and system text (file names in
// error context lines) converted to what each output stream expects. Natively that is UTF-8.
// On Windows a console gets its own output code page; a file or a pipe gets UTF-8.
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <string_view>

#include "Format.h"

namespace tabledump {

constexpr unsigned kUtf8 = 65001;

// The code page text written to `stream` must be in (TextOut_posix.cpp, TextOut_win.cpp).
unsigned OutputCodePage(std::FILE* stream);

// The line end of text meant for reading on this system (tab-separated rows, help): "\r\n" on
// Windows, where stdout is raw (RawStdout in Terminal.h), else "\n".
extern const char kTextEol[];

// Whether text in `codePage` can be converted on this system.
bool CodePageKnown(unsigned codePage);

class TextConverter {
public:
    // `from`: the table's code page (0 = unknown: the system's ANSI code page on Windows,
    // 1252 natively); `to`: the output's.
    TextConverter(unsigned from, unsigned to);
    void Append(std::string& out, std::string_view text) const;
    // The text converted: `text` itself when it is ASCII, else a view of `scratch`, which holds
    // the result (and may be longer than it: it is kept large for the next call).
    std::string_view Convert(std::string_view text, std::string& scratch) const;
    // The byte table for the escaping writers, which then convert while they escape; null when
    // the page is not single-byte or some byte becomes ASCII.
    const format::HighBytes* Escaping() const { return m_escaping ? &m_high : nullptr; }

private:
    static constexpr std::size_t kMostPerByte = format::HighBytes::kMost;
    static std::size_t AsciiRun(std::string_view text);
    // Single-byte pages: the conversion written at `p` (room for kMostPerByte a byte).
    char* ByByte(char* p, std::string_view text) const;

    unsigned m_from;
    unsigned m_to;
    bool m_byByte = false;     // single-byte page: one table lookup per byte
    bool m_escaping = false;   // no byte 0x80..0xFF becomes ASCII
    format::HighBytes m_high;  // output for bytes 0x80..0xFF
};

// System text (messages and the file names in them, UTF-8) for a stream of code page `to`.
std::string SystemText(std::string_view text, unsigned to);

}  // namespace tabledump

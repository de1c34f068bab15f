#include "TextOut.h"

#include <textconv/TextConv.h>

#include <cstring>

namespace tabledump {

namespace {

// 0 (unknown) reads as the system's ANSI page on Windows, elsewhere as Windows' Western page,
// the one most tables without a stated page use.
unsigned SourcePage(unsigned codePage) {
    if (codePage != 0)
        return codePage;
    const unsigned ansi = textconv::SystemAnsiCodePage();
    return ansi != 0 ? ansi : 1252;
}

// Text of `from` for the output page `to`: bytes with no character become U+FFFD, or '?' where
// the output page has none; a page the system does not know keeps ASCII only.
std::string ConvertText(unsigned from, unsigned to, std::string_view text) {
    std::string utf8, out;
    if (!textconv::ToUtf8(from, text, utf8))
        return std::string(text.size(), '?');
    textconv::FromUtf8(to, utf8, out);
    return out;
}

// The output of each byte 0x80..0xFF of a single-byte page; false when `from` is not one.
bool BuildByteTable(unsigned from, unsigned to, std::array<std::string, 128>& high) {
    textconv::ByteTable bytes;
    if (!textconv::DescribeBytes(from, bytes)) {
        high.fill(ConvertText(textconv::kUtf8, to, "\xEF\xBF\xBD"));
        return true;
    }
    for (unsigned b = 0x80; b <= 0xFF; ++b) {
        if (bytes.lead[b])
            return false;
        high[b - 0x80] = ConvertText(from, to, std::string(1, static_cast<char>(b)));
    }
    return true;
}

}  // namespace

bool CodePageKnown(unsigned codePage) { return textconv::Known(codePage); }

TextConverter::TextConverter(unsigned from, unsigned to) : m_from(SourcePage(from)), m_to(to) {
    std::array<std::string, 128> high;
    m_byByte = BuildByteTable(m_from, to, high);
    if (!m_byByte)
        return;
    m_escaping = true;
    for (std::size_t i = 0; i < high.size(); ++i) {
        format::HighBytes::Entry& e = m_high.high[i];
        const std::string& s = high[i].empty() || high[i].size() > sizeof e.text ? "?" : high[i];
        std::memcpy(e.text, s.data(), s.size());
        e.size = static_cast<unsigned char>(s.size());
        // A byte that becomes a C1 control in UTF-8 output is escaped, not written.
        if (to == kUtf8 && s.size() == 2 && s[0] == '\xC2' && static_cast<unsigned char>(s[1]) <= 0x9F)
            e.control = static_cast<unsigned char>(s[1]);
        for (const char c : s)
            m_escaping = m_escaping && static_cast<unsigned char>(c) >= 0x80;
    }
}

std::size_t TextConverter::AsciiRun(std::string_view text) {
    std::size_t plain = 0;
    while (plain < text.size() && static_cast<unsigned char>(text[plain]) < 0x80)
        ++plain;
    return plain;
}

char* TextConverter::ByByte(char* p, std::string_view text) const {
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            *p++ = c;
        } else {
            const format::HighBytes::Entry& e = m_high.high[b - 0x80];
            std::memcpy(p, e.text, sizeof e.text);  // fixed size: one move, no loop
            p += e.size;
        }
    }
    return p;
}

void TextConverter::Append(std::string& out, std::string_view text) const {
    const std::size_t plain = AsciiRun(text);
    out.append(text.data(), plain);  // ASCII is the same in every page we meet
    if (plain == text.size())
        return;
    text.remove_prefix(plain);
    if (!m_byByte) {
        out += ConvertText(m_from, m_to, text);
        return;
    }
    // Room for the longest output of every byte, written in place, then cut to what was used.
    const std::size_t at = out.size();
    out.resize(at + text.size() * kMostPerByte);
    char* p = ByByte(out.data() + at, text);
    out.resize(static_cast<std::size_t>(p - out.data()));
}

std::string_view TextConverter::Convert(std::string_view text, std::string& scratch) const {
    if (AsciiRun(text) == text.size())
        return text;
    if (!m_byByte) {
        scratch.clear();
        Append(scratch, text);
        return scratch;
    }
    if (scratch.size() < text.size() * kMostPerByte)
        scratch.resize(text.size() * kMostPerByte);
    const char* end = ByByte(scratch.data(), text);
    return std::string_view(scratch.data(), static_cast<std::size_t>(end - scratch.data()));
}

std::string SystemText(std::string_view text, unsigned to) { return ConvertText(textconv::kUtf8, to, text); }

}  // namespace tabledump

#include "TextOut.h"

#include <cstring>

namespace tabledump {

unsigned OutputCodePage(std::FILE* stream) { return platform::OutputCodePage(stream); }

bool CodePageKnown(unsigned codePage) { return platform::CodePageKnown(codePage); }

TextConverter::TextConverter(unsigned from, unsigned to) : m_from(from), m_to(to) {
    std::array<std::string, 128> high;
    m_byByte = platform::BuildByteTable(from, to, high);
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
        out += platform::ConvertText(m_from, m_to, text);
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

std::string SystemText(std::string_view text, unsigned to) { return platform::SystemText(text, to); }

}  // namespace tabledump

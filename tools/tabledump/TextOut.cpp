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
    for (std::size_t i = 0; i < high.size(); ++i) {
        const std::string& s = high[i].empty() || high[i].size() > sizeof m_high[i].text ? "?" : high[i];
        std::memcpy(m_high[i].text, s.data(), s.size());
        m_high[i].size = static_cast<unsigned char>(s.size());
    }
}

void TextConverter::Append(std::string& out, std::string_view text) const {
    std::size_t plain = 0;
    while (plain < text.size() && static_cast<unsigned char>(text[plain]) < 0x80)
        ++plain;
    out.append(text.data(), plain);  // ASCII is the same in every page we meet
    if (plain == text.size())
        return;
    if (!m_byByte) {
        out += platform::ConvertText(m_from, m_to, text.substr(plain));
        return;
    }
    for (std::size_t i = plain; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
        } else {
            const Bytes& e = m_high[b - 0x80];
            out.append(e.text, e.size);
        }
    }
}

std::string SystemText(std::string_view text, unsigned to) { return platform::SystemText(text, to); }

}  // namespace tabledump

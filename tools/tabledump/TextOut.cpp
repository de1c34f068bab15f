#include "TextOut.h"

namespace tabledump {

TextConverter::TextConverter(unsigned codePage) : m_codePage(codePage) {
    m_byByte = platform::BuildByteTable(codePage, m_high);
}

void TextConverter::Append(std::string& out, std::string_view text) const {
    std::size_t plain = 0;
    while (plain < text.size() && static_cast<unsigned char>(text[plain]) < 0x80)
        ++plain;
    out.append(text.data(), plain);  // ASCII is the same in every page we meet
    if (plain == text.size())
        return;
    if (!m_byByte) {
        out += platform::ConvertText(m_codePage, text.substr(plain));
        return;
    }
    for (std::size_t i = plain; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80)
            out += static_cast<char>(b);
        else
            out += m_high[b - 0x80];
    }
}

std::string SystemTextForOutput(std::string_view text) { return platform::SystemText(text); }

}  // namespace tabledump

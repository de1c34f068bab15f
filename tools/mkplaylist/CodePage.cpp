// The table's code page, through the product's one text conversion (textconv).
#include <textconv/TextConv.h>

#include <cstdint>
#include <vector>

#include "Platform.h"
#include "Text.h"

namespace mkplaylist {

namespace {

class TextCodePage final : public CodePage {
public:
    explicit TextCodePage(unsigned number) : CodePage(number) {
        // a single-byte page is encoded from the inverse of its byte table, without a call
        // per text into the system's conversion
        textconv::ByteTable t;
        if (!textconv::DescribeBytes(number, t)) return;
        for (bool lead : t.lead)
            if (lead) return;
        m_inverse.assign(0x10000, -1);
        for (int b = 255; b > 0; --b)  // the lowest byte wins where two read the same
            if (t.ch[b] && t.ch[b] < 0x10000) m_inverse[t.ch[b]] = static_cast<int16_t>(b);
    }
    bool Encode(std::string_view utf8, std::string& out) const override {
        if (!m_inverse.empty() && EncodeByTable(utf8, out)) return true;
        return textconv::FromUtf8(number(), SanitizeUtf8(utf8), out, textconv::Fit::kExact);
    }
    std::string EncodeNearest(std::string_view utf8) const override {
        std::string out;
        textconv::FromUtf8(number(), SanitizeUtf8(utf8), out, textconv::Fit::kBestFit);
        return out;
    }
    std::string Decode(std::string_view bytes) const override {
        std::string out;
        textconv::ToUtf8(number(), bytes, out);
        return out;
    }

private:
    // False where a character is not in the table (or the text is not valid): the system then decides.
    bool EncodeByTable(std::string_view s, std::string& out) const {
        out.resize(s.size());
        size_t o = 0;
        for (size_t i = 0; i < s.size();) {
            const auto b = static_cast<unsigned char>(s[i]);
            if (b < 0x80 && m_inverse[b] == b) {
                out[o++] = static_cast<char>(b);
                ++i;
                continue;
            }
            char32_t cp = 0;
            const size_t n = textconv::Utf8Sequence(s, i, cp);
            if (!n || cp >= 0x10000 || m_inverse[cp] < 0) return false;
            out[o++] = static_cast<char>(m_inverse[cp]);
            i += n;
        }
        out.resize(o);
        return true;
    }

    std::vector<int16_t> m_inverse;  // code point -> byte; -1: none
};

}  // namespace

std::unique_ptr<CodePage> OpenCodePage(unsigned number, std::string& error) {
    const unsigned size = number == 0 || number > 65535 ? 0 : textconv::MaxCharSize(number);
    if (size == 0 && number != 0 && number <= 65535) {
        error = "code page " + std::to_string(number) + " is not known to this system";
        return nullptr;
    }
    // UTF-8 and UTF-16 pages have no place in this table format
    if (size == 0 || size > 2) {
        error = "code page " + std::to_string(number) + " is not one this table format can hold";
        return nullptr;
    }
    return std::make_unique<TextCodePage>(number);
}

}  // namespace mkplaylist

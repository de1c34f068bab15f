// The table's code page, through the product's one text conversion (textconv).
#include <textconv/TextConv.h>

#include "Platform.h"
#include "Text.h"

namespace mkplaylist {

namespace {

class TextCodePage final : public CodePage {
public:
    using CodePage::CodePage;
    bool Encode(std::string_view utf8, std::string& out) const override {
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

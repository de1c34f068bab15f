// Code pages through the system's conversion calls: the page's lead bytes from GetCPInfo, each
// other byte converted on its own, whole texts converted through UTF-16.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>

#include "../src/CodePage.h"

namespace dbe::sys {

bool DescribeCodePage(uint16_t codePage, CodePage& out) {
    CPINFO info{};
    if (!GetCPInfo(codePage, &info)) return false;
    if (info.MaxCharSize == 2)
        for (int i = 0; i + 1 < MAX_LEADBYTES && (info.LeadByte[i] || info.LeadByte[i + 1]); i += 2)
            for (unsigned b = info.LeadByte[i]; b <= info.LeadByte[i + 1]; ++b) out.lead[b] = true;
    if (info.MaxCharSize > 2) {
        // Longer sequences (UTF-8): only ASCII bytes stand for themselves.
        for (unsigned b = 0; b < 0x80; ++b) out.unicode[b] = static_cast<uint16_t>(b);
        for (unsigned b = 0xC0; b < 0x100; ++b) out.lead[b] = true;
        return true;
    }
    for (unsigned b = 0; b < 256; ++b) {
        if (out.lead[b]) continue;
        const char in = static_cast<char>(b);
        wchar_t wc = 0;
        if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, &in, 1, &wc, 1) == 1)
            out.unicode[b] = static_cast<uint16_t>(wc);
    }
    return true;
}

bool ConvertCodePage(std::string_view in, uint16_t from, uint16_t to, std::string& out) {
    out.clear();
    if (in.empty()) return true;
    const int n = static_cast<int>(in.size());
    const int wide = MultiByteToWideChar(from, 0, in.data(), n, nullptr, 0);
    if (wide <= 0) return false;
    std::wstring w(static_cast<size_t>(wide), L'\0');
    MultiByteToWideChar(from, 0, in.data(), n, w.data(), wide);
    // UTF-8 and UTF-7 take no replacement character.
    const bool utf = to == CP_UTF8 || to == CP_UTF7;
    const int bytes = WideCharToMultiByte(to, 0, w.data(), wide, nullptr, 0, utf ? nullptr : "?", nullptr);
    if (bytes <= 0) return false;
    out.resize(static_cast<size_t>(bytes));
    WideCharToMultiByte(to, 0, w.data(), wide, out.data(), bytes, utf ? nullptr : "?", nullptr);
    return true;
}

}  // namespace dbe::sys

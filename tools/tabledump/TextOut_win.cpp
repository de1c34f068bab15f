// Windows output is in the console's output code page (the ANSI one when there is no console).
#ifdef _WIN32

#include <windows.h>

#include <string>
#include <vector>

#include "TextOut.h"

namespace tabledump::platform {

namespace {

UINT OutputCodePage() {
    const UINT cp = GetConsoleOutputCP();
    return cp != 0 ? cp : GetACP();
}

UINT SourceCodePage(unsigned codePage) { return codePage != 0 ? codePage : CP_ACP; }

std::string FromWide(const wchar_t* w, int n) {
    if (n <= 0)
        return {};
    const UINT out = OutputCodePage();
    const int size = WideCharToMultiByte(out, 0, w, n, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return std::string(static_cast<std::size_t>(n), '?');
    std::string s(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(out, 0, w, n, s.data(), size, nullptr, nullptr);
    return s;
}

std::string Convert(UINT from, std::string_view text) {
    if (text.empty())
        return {};
    const int len = static_cast<int>(text.size());
    const int n = MultiByteToWideChar(from, 0, text.data(), len, nullptr, 0);
    if (n <= 0)
        return std::string(text.size(), '?');
    std::vector<wchar_t> w(static_cast<std::size_t>(n));
    MultiByteToWideChar(from, 0, text.data(), len, w.data(), n);
    return FromWide(w.data(), n);
}

}  // namespace

bool BuildByteTable(unsigned codePage, std::array<std::string, 128>& high) {
    CPINFO info{};
    const UINT from = SourceCodePage(codePage);
    if (!GetCPInfo(from, &info)) {
        high.fill("?");
        return true;
    }
    if (info.MaxCharSize != 1)
        return false;
    for (unsigned b = 0x80; b <= 0xFF; ++b) {
        const char in = static_cast<char>(b);
        wchar_t w[2];
        const int n = MultiByteToWideChar(from, 0, &in, 1, w, 2);
        high[b - 0x80] = n > 0 ? FromWide(w, n) : std::string("?");
    }
    return true;
}

std::string ConvertText(unsigned codePage, std::string_view text) {
    return Convert(SourceCodePage(codePage), text);
}

// File names reach the engine in the ANSI code page.
std::string SystemText(std::string_view text) { return Convert(CP_ACP, text); }

}  // namespace tabledump::platform

#endif

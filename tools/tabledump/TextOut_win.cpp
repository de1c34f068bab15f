// Windows: a console shows text in its output code page; a file or a pipe gets UTF-8, which
// any reader of the output can rely on whatever the system's code pages are.
#ifdef _WIN32

#include <io.h>
#include <windows.h>

#include <string>
#include <vector>

#include "TextOut.h"

namespace tabledump::platform {

namespace {

UINT SourceCodePage(unsigned codePage) { return codePage != 0 ? codePage : CP_ACP; }

std::string FromWide(UINT to, const wchar_t* w, int n) {
    if (n <= 0)
        return {};
    const int size = WideCharToMultiByte(to, 0, w, n, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return std::string(static_cast<std::size_t>(n), '?');
    std::string s(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(to, 0, w, n, s.data(), size, nullptr, nullptr);
    return s;
}

std::string Convert(UINT from, UINT to, std::string_view text) {
    if (text.empty())
        return {};
    const int len = static_cast<int>(text.size());
    const int n = MultiByteToWideChar(from, 0, text.data(), len, nullptr, 0);
    if (n <= 0)
        return std::string(text.size(), '?');
    std::vector<wchar_t> w(static_cast<std::size_t>(n));
    MultiByteToWideChar(from, 0, text.data(), len, w.data(), n);
    return FromWide(to, w.data(), n);
}

}  // namespace

bool BuildByteTable(unsigned from, unsigned to, std::array<std::string, 128>& high) {
    CPINFO info{};
    const UINT source = SourceCodePage(from);
    if (!GetCPInfo(source, &info)) {
        high.fill("?");
        return true;
    }
    if (info.MaxCharSize != 1)
        return false;
    for (unsigned b = 0x80; b <= 0xFF; ++b) {
        const char in = static_cast<char>(b);
        wchar_t w[2];
        const int n = MultiByteToWideChar(source, 0, &in, 1, w, 2);
        high[b - 0x80] = n > 0 ? FromWide(to, w, n) : std::string("?");
    }
    return true;
}

std::string ConvertText(unsigned from, unsigned to, std::string_view text) {
    return Convert(SourceCodePage(from), to, text);
}

// File names reach the engine in the ANSI code page.
std::string SystemText(std::string_view text, unsigned to) { return Convert(CP_ACP, to, text); }

unsigned OutputCodePage(std::FILE* stream) {
    const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (h != INVALID_HANDLE_VALUE && GetFileType(h) == FILE_TYPE_CHAR && GetConsoleMode(h, &mode)) {
        const UINT cp = GetConsoleOutputCP();
        return cp != 0 ? cp : GetOEMCP();
    }
    return kUtf8;
}

bool CodePageKnown(unsigned codePage) { return IsValidCodePage(codePage) != 0; }

}  // namespace tabledump::platform

#endif

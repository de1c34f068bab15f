// The Windows half of textconv: the system's conversion calls, through UTF-16.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>

#include "System.h"

namespace textconv::sys {

namespace {

// One character of `codePage` at `bytes` strictly: false when the page does not define it.
bool DecodeStrict(unsigned codePage, const char* bytes, int n, std::wstring& out) {
    // A result longer than four units makes the call fail, and the bytes then count as undefined.
    // `out` is left as it was on failure, so Decode can try and then append U+FFFD instead.
    wchar_t w[4];
    const int got = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes, n, w, 4);
    if (got <= 0) return false;
    out.append(w, static_cast<size_t>(got));
    return true;
}

// Joins surrogate pairs into one character; a half without its partner becomes U+FFFD, so no
// surrogate gets into `out`.
void Append(std::u32string& out, std::wstring_view w) {
    for (size_t i = 0; i < w.size(); ++i) {
        const char32_t u = w[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < w.size() && w[i + 1] >= 0xDC00 && w[i + 1] <= 0xDFFF) {
            out += 0x10000 + ((u - 0xD800) << 10) + (w[i + 1] - 0xDC00);
            ++i;
        } else {
            out += u >= 0xD800 && u <= 0xDFFF ? kReplacement : u;
        }
    }
}

}  // namespace

// 0..3 name the system's current pages (CP_ACP...), not a page: they count as unknown.
unsigned MaxCharSize(unsigned codePage) {
    CPINFO info{};
    // A failed GetCPInfo also gives 0, which callers read as an unknown page.
    return codePage > CP_THREAD_ACP && GetCPInfo(codePage, &info) ? info.MaxCharSize : 0;
}

unsigned AnsiCodePage() { return GetACP(); }

}  // namespace textconv::sys

namespace textconv {

unsigned ThreadAnsiCodePage() {
    DWORD page = 0;
    // With LOCALE_RETURN_NUMBER the call writes a DWORD instead of digits, yet the size is still
    // counted in wchar_t: 4 / 2 = 2. A failure or a page of 0 falls back to the system's page.
    if (GetLocaleInfoW(GetThreadLocale(), LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                       reinterpret_cast<LPWSTR>(&page), sizeof page / sizeof(wchar_t)) &&
        page != 0)
        return page;
    return GetACP();
}

std::wstring Wide(std::string_view utf8) {
    const std::u16string w = ToUtf16(utf8);
    return std::wstring(w.begin(), w.end());
}

std::string FromWide(std::wstring_view wide) {
    // wchar_t has 16 bits on Windows, so the same units are viewed in place, without a copy.
    return FromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
}

std::string AnsiToUtf8(std::string_view ansi) {
    std::string out;
    // When the page cannot be converted, the text is taken for UTF-8 and repaired, so the result
    // is valid UTF-8 either way.
    if (!ToUtf8(SystemAnsiCodePage(), ansi, out)) out = SanitizeUtf8(ansi);
    return out;
}

}  // namespace textconv

namespace textconv::sys {

// Only sets entries: `out` has to arrive cleared, as DescribeBytes passes it.
bool Describe(unsigned codePage, ByteTable& out) {
    CPINFO info{};
    if (MaxCharSize(codePage) == 0 || !GetCPInfo(codePage, &info)) return false;
    // LeadByte holds pairs of first and last byte, both included, ended by two zeros: 81 9F E0 FC
    // 00 00 marks 81..9F and E0..FC.
    if (info.MaxCharSize == 2)
        for (int i = 0; i + 1 < MAX_LEADBYTES && (info.LeadByte[i] || info.LeadByte[i + 1]); i += 2)
            for (unsigned b = info.LeadByte[i]; b <= info.LeadByte[i + 1]; ++b) out.lead[b] = true;
    for (unsigned b = 0; b < 256; ++b) {
        if (out.lead[b]) continue;
        const char in = static_cast<char>(b);
        std::wstring w;
        // A byte that is undefined or gives more than one unit keeps its cleared entry.
        if (DecodeStrict(codePage, &in, 1, w) && w.size() == 1) out.ch[b] = w[0];
    }
    return true;
}

bool Decode(unsigned codePage, std::string_view bytes, std::u32string& out) {
    out.clear();
    CPINFO info{};
    if (!GetCPInfo(codePage, &info)) return false;
    std::wstring w;
    const int n = static_cast<int>(bytes.size());
    // Strict conversion of the whole text comes first; a single undefined byte makes it fail and
    // leads to the slow loop below. Empty input fails here too, but the loop then does nothing and
    // the result is empty.
    const int whole = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), n, nullptr, 0);
    if (whole > 0) {
        w.resize(static_cast<size_t>(whole));
        MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), n, w.data(), whole);
    } else if (GetLastError() == ERROR_INVALID_FLAGS) {
        // Pages that take no strictness (ISO-2022 and the like) convert as they can.
        const int loose = MultiByteToWideChar(codePage, 0, bytes.data(), n, nullptr, 0);
        w.resize(static_cast<size_t>(loose > 0 ? loose : 0));
        if (loose > 0) MultiByteToWideChar(codePage, 0, bytes.data(), n, w.data(), loose);
    } else {
        // Character by character: each byte the page does not define becomes U+FFFD.
        for (size_t i = 0; i < bytes.size();) {
            const bool lead = info.MaxCharSize == 2 && IsDBCSLeadByteEx(codePage, static_cast<BYTE>(bytes[i]));
            if (lead && i + 1 < bytes.size() && DecodeStrict(codePage, bytes.data() + i, 2, w)) {
                i += 2;
            } else {
                // A lead byte without a valid partner is replaced alone, and the byte after it is
                // then tried on its own, so a good character there is not swallowed.
                if (lead || !DecodeStrict(codePage, bytes.data() + i, 1, w)) w += static_cast<wchar_t>(kReplacement);
                ++i;
            }
        }
    }
    Append(out, w);
    return true;
}

bool Encode(unsigned codePage, std::u32string_view text, bool bestFit, std::string& out, bool& missing) {
    out.clear();
    std::wstring w;
    w.reserve(text.size());
    for (const char32_t c : text) {
        if (c < 0x10000) {
            w += static_cast<wchar_t>(c);
        } else {
            w += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
            w += static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    // WideCharToMultiByte fails on a length of 0, so for empty text only the page itself is
    // checked.
    if (w.empty()) return MaxCharSize(codePage) != 0;
    DWORD flags = bestFit ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    const int len = static_cast<int>(w.size());
    int n = WideCharToMultiByte(codePage, flags, w.data(), len, nullptr, 0, "?", &usedDefault);
    if (n <= 0 && GetLastError() == ERROR_INVALID_FLAGS) {
        // Some pages accept no flags. Best fits can then slip in unreported, which FromUtf8 finds
        // by reading the result back.
        flags = 0;
        n = WideCharToMultiByte(codePage, flags, w.data(), len, nullptr, 0, "?", &usedDefault);
    }
    if (n <= 0) return false;
    out.resize(static_cast<size_t>(n));
    // The flags must be those of the measuring call, or the length `n` might not fit.
    WideCharToMultiByte(codePage, flags, w.data(), len, out.data(), n, "?", &usedDefault);
    // Only ever set, never reset: the caller may already have put true there for characters past
    // the BMP.
    if (usedDefault) missing = true;
    return true;
}

}  // namespace textconv::sys

// Text between Windows code pages (by number) and Unicode, the same on every platform: iconv
// underneath on POSIX (which names some pages differently from "CPnnnn"), the system's
// conversion calls on Windows. UTF-8 is the inner form; UTF-16 for the Windows wide calls.
// Nothing here throws for bad input: bytes a page does not define read as U+FFFD, characters a
// page lacks become '?' (or fail, when exactness is asked for).
#pragma once
#include <array>
#include <string>
#include <string_view>

namespace textconv {

constexpr unsigned kUtf8 = 65001;
constexpr char32_t kReplacement = 0xFFFD;

// The longest character of a page in bytes: 1 single-byte, 2 double-byte, 4 UTF-8; 0 when the
// system does not know the page.
unsigned MaxCharSize(unsigned codePage);
inline bool Known(unsigned codePage) { return MaxCharSize(codePage) != 0; }
// The system's ANSI code page (Windows); 0 where there is none.
unsigned SystemAnsiCodePage();

// What each byte of a page stands for on its own.
struct ByteTable {
    std::array<char32_t, 256> ch{};  // 0: none (undefined, or a lead byte)
    std::array<bool, 256> lead{};    // starts a longer character
};
// False when the page is unknown.
bool DescribeBytes(unsigned codePage, ByteTable& out);

// Bytes of `codePage` to UTF-8; bytes it does not define become U+FFFD. False when the page is
// unknown (`out` then empty).
bool ToUtf8(unsigned codePage, std::string_view bytes, std::string& out);

enum class Fit {
    kExact,    // fail when a character has no form in the page
    kBestFit,  // the page's near forms (é -> e where there is no é), '?' for the rest
    kReplace,  // '?' for each character the page lacks
};
// UTF-8 to bytes of `codePage`. False when the page is unknown, or with kExact when some
// character has no form. `lossy` (optional): whether the bytes read back differ from the text.
bool FromUtf8(unsigned codePage, std::string_view utf8, std::string& out, Fit fit = Fit::kReplace,
              bool* lossy = nullptr);
// Between two pages through Unicode.
bool Convert(unsigned from, unsigned to, std::string_view in, std::string& out, Fit fit = Fit::kReplace);

// UTF-8 and UTF-16; invalid sequences and lone surrogates become U+FFFD.
std::u16string ToUtf16(std::string_view utf8);
std::string FromUtf16(std::u16string_view utf16);
// Invalid UTF-8 sequences each become U+FFFD.
std::string SanitizeUtf8(std::string_view utf8);
// The length of the valid UTF-8 sequence at `at` and its character; 0 when it is not one
// (overlong forms, surrogates and values past U+10FFFF are not).
size_t Utf8Sequence(std::string_view utf8, size_t at, char32_t& cp);
// A character in UTF-8; a surrogate or a value past U+10FFFF as U+FFFD.
void AppendUtf8(std::string& out, char32_t cp);

#ifdef _WIN32
// For the wide calls (wchar_t is UTF-16 there).
std::wstring Wide(std::string_view utf8);
std::string FromWide(std::wstring_view wide);
// The ANSI code page of the calling thread's locale (what CP_THREAD_ACP stands for).
unsigned ThreadAnsiCodePage();
// Text in the ANSI code page (the A calls' text) and UTF-8.
std::string AnsiToUtf8(std::string_view ansi);
#endif

}  // namespace textconv

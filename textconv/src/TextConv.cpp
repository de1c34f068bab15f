// The portable part of textconv: the Unicode forms, UTF-8 as a page, and what both system
// halves share (characters past the BMP, the read-back check).
#include "textconv/TextConv.h"

#include "System.h"

namespace textconv {

// Returns the length of the well-formed sequence at `at`, or 0 when there is none; `cp` may then
// hold a partial value. `at` must lie inside `s`, since the first byte is read before any check of
// the size.
size_t Utf8Sequence(std::string_view s, size_t at, char32_t& cp) {
    const auto b = [&](size_t i) { return static_cast<unsigned char>(s[at + i]); };
    const unsigned char c = b(0);
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    size_t n;
    // The smallest value that needs this length. It exposes overlong forms: C0 80 decodes to 0,
    // which is below 0x80.
    char32_t min;
    if ((c & 0xE0) == 0xC0) {
        n = 2;
        min = 0x80;
        cp = c & 0x1Fu;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3;
        min = 0x800;
        cp = c & 0x0Fu;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4;
        min = 0x10000;
        cp = c & 0x07u;
    } else {
        return 0;
    }
    // Must come before the loop, which would otherwise read past the end of a sequence cut short.
    if (s.size() - at < n) return 0;
    for (size_t i = 1; i < n; ++i) {
        if ((b(i) & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 82 AC goes from 2 to 0x82 to 0x20AC.
        cp = cp << 6 | (b(i) & 0x3Fu);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | cp >> 18);
        out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

namespace {

// A malformed sequence costs one byte and one U+FFFD, then decoding starts again at the next byte.
// So E2 82 41 gives two U+FFFD and still keeps the 'A'.
std::u32string Utf32(std::string_view utf8) {
    std::u32string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp = 0;
        const size_t n = Utf8Sequence(utf8, i, cp);
        out += n ? cp : kReplacement;
        i += n ? n : 1;
    }
    return out;
}

std::string Utf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char32_t cp : text) AppendUtf8(out, cp);
    return out;
}

bool IsAscii(std::string_view s) {
    for (const char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

}  // namespace

// Zero stands for a page the system does not know; FromUtf8 relies on that.
unsigned MaxCharSize(unsigned codePage) { return codePage == kUtf8 ? 4 : sys::MaxCharSize(codePage); }

unsigned SystemAnsiCodePage() { return sys::AnsiCodePage(); }

bool DescribeBytes(unsigned codePage, ByteTable& out) {
    // Cleared here because the Windows half only sets entries and takes the rest as empty.
    out = ByteTable{};
    if (codePage != kUtf8) return sys::Describe(codePage, out);
    // Only ASCII stands for itself; every byte from 0xC0 on starts a longer character.
    for (unsigned b = 0; b < 0x80; ++b) out.ch[b] = b;
    for (unsigned b = 0xC0; b < 0x100; ++b) out.lead[b] = true;
    return true;
}

// Bytes the page does not define are no failure, they become U+FFFD. `bytes` must not view `out`,
// which is emptied first.
bool ToUtf8(unsigned codePage, std::string_view bytes, std::string& out) {
    out.clear();
    if (codePage == kUtf8) {
        out = SanitizeUtf8(bytes);
        return true;
    }
    // Asked before the ASCII shortcut, so that a page that is not known fails for plain ASCII text
    // too.
    if (!Known(codePage)) return false;
    if (IsAscii(bytes)) {  // the same in every page we meet
        out = bytes;
        return true;
    }
    std::u32string text;
    if (!sys::Decode(codePage, bytes, text)) return false;
    out = Utf8(text);
    return true;
}

// On failure `out` is empty. `lossy` is set on failure as well: true when kExact refuses the text,
// false when the page is unknown.
bool FromUtf8(unsigned codePage, std::string_view utf8, std::string& out, Fit fit, bool* lossy) {
    out.clear();
    if (lossy) *lossy = false;
    if (codePage == kUtf8) {
        out = SanitizeUtf8(utf8);
        if (lossy) *lossy = out != utf8;
        return true;
    }
    const unsigned size = MaxCharSize(codePage);
    if (size == 0) return false;
    if (IsAscii(utf8)) {
        out = utf8;
        return true;
    }
    std::u32string text = Utf32(utf8);
    bool missing = false;
    // No single- or double-byte page holds a character past the BMP: one '?' for each, on both
    // halves (the system's UTF-16 calls would see two halves of a pair).
    if (size <= 2)
        for (char32_t& c : text)
            if (c > 0xFFFF) {
                // The read-back below compares with this already changed text, where '?' would
                // match itself, so the loss has to be recorded here.
                c = U'?';
                missing = true;
            }
    if (!sys::Encode(codePage, text, fit == Fit::kBestFit, out, missing)) return false;
    // What reads back differently was not held exactly (this also catches a page's one-way
    // mappings, which the system does not report as missing).
    bool changed = missing;
    if (!changed) {
        std::string back;
        // A best fit such as e for é reads back as e and so counts as changed.
        changed = !ToUtf8(codePage, out, back) || back != Utf8(text);
    }
    // Malformed input makes the result lossy even when its U+FFFD was held exactly; kExact looks
    // at `changed` alone.
    if (lossy) *lossy = changed || SanitizeUtf8(utf8) != utf8;
    if (fit == Fit::kExact && changed) {
        out.clear();
        return false;
    }
    return true;
}

// Goes through UTF-8 in a local string, so `in` is fully read before `out` is touched.
bool Convert(unsigned from, unsigned to, std::string_view in, std::string& out, Fit fit) {
    std::string utf8;
    if (!ToUtf8(from, in, utf8) || !Known(to)) {
        out.clear();
        return false;
    }
    return FromUtf8(to, utf8, out, fit);
}

std::u16string ToUtf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    for (const char32_t cp : Utf32(utf8)) {
        if (cp < 0x10000) {
            out += static_cast<char16_t>(cp);
        } else {
            // U+1F600 less 0x10000 is 0xF600: its upper ten bits 0x3D give D83D, its lower ten
            // 0x200 give DE00.
            out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        }
    }
    return out;
}

std::string FromUtf16(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (size_t i = 0; i < utf16.size(); ++i) {
        const char32_t u = utf16[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
            AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (utf16[i + 1] - 0xDC00));
            // The low half went into the pair and must not be read again as a lone one.
            ++i;
        } else {
            AppendUtf8(out, u);  // a lone surrogate becomes U+FFFD there
        }
    }
    return out;
}

// Well-formed text comes back byte for byte, because the decoder takes only the shortest form and
// the encoder writes the same. That is why FromUtf8 can find malformed input by comparing the
// result with its source.
std::string SanitizeUtf8(std::string_view utf8) { return Utf8(Utf32(utf8)); }


}  // namespace textconv

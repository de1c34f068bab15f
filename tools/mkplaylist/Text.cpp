/*
 * Converts UTF-16 and Latin-1 bytes to UTF-8, filters control characters for display, storage or
 * messages, and orders file names. The textconv library decodes, encodes and repairs; the scanning
 * functions step through a string with ValidSequence, whose result of 0 marks a byte that starts
 * no valid sequence, and each decides for itself what becomes of that byte. CleanText and
 * WithoutControls first test whether the string can be returned unchanged and rebuild it only if
 * not. No state is kept between calls.
 */
#include "Text.h"

#include <algorithm>

#include <textconv/TextConv.h>

namespace mkplaylist {

namespace {


// `cp` counts only when the result is not 0, so callers test the length first.
size_t ValidSequence(std::string_view s, size_t at, uint32_t& cp) {
    char32_t c = 0;
    const size_t n = textconv::Utf8Sequence(s, at, c);
    cp = c;
    return n;
}

// Folding to upper case puts '_' (0x5F) after the letters; bytes from 0x80 up are left alone, so
// only ASCII letters lose their case.
unsigned char Fold(unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void AppendUtf8(std::string& out, uint32_t cp) { textconv::AppendUtf8(out, cp); }

bool IsValidUtf8(std::string_view s) {
    uint32_t cp;
    for (size_t i = 0; i < s.size();) {
        const size_t n = ValidSequence(s, i, cp);
        if (!n) return false;
        i += n;
    }
    return true;
}

std::string SanitizeUtf8(std::string_view s) { return textconv::SanitizeUtf8(s); }

size_t NextCharLength(std::string_view s, size_t at) {
    uint32_t cp;
    const size_t n = ValidSequence(s, at, cp);
    // A bad byte counts as one character, so a caller that adds the result moves on.
    return n ? n : 1;
}

std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
    std::string out;
    const size_t units = bytes.size() / 2;  // an odd last byte is dropped
    auto unit = [&](size_t i) -> uint32_t {
        // Through unsigned char: a negative char would spread its sign bits over the other half of
        // the unit.
        const auto a = static_cast<unsigned char>(bytes[2 * i]), b = static_cast<unsigned char>(bytes[2 * i + 1]);
        return bigEndian ? (a << 8 | b) : (b << 8 | a);
    };
    for (size_t i = 0; i < units; ++i) {
        const uint32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
            const uint32_t low = unit(i + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        AppendUtf8(out, u);  // a lone surrogate turns into U+FFFD there
    }
    return out;
}

std::string Latin1ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    // Each Latin-1 byte is its own code point; those from 0x80 up take two bytes, so the reserved
    // size is a lower bound.
    for (char c : bytes) AppendUtf8(out, static_cast<unsigned char>(c));
    return out;
}

std::string CleanText(std::string_view in, size_t maxBytes) {
    // most titles are valid text without controls and with nothing to trim: taken as they are
    bool plain = in.size() <= maxBytes && (in.empty() || (in.front() != ' ' && in.back() != ' '));
    for (size_t i = 0; plain && i < in.size();) {
        const auto b = static_cast<unsigned char>(in[i]);
        if (b >= 0x20 && b < 0x7F) {
            ++i;
            continue;
        }
        uint32_t cp = 0;
        // A control byte or DEL gets length 0, which ends the loop as not plain; C1 controls
        // decode but fail the test above 0x9F.
        const size_t n = b < 0x80 ? 0 : ValidSequence(in, i, cp);
        plain = n != 0 && cp > 0x9F;
        i += n;
    }
    if (plain) return std::string(in);
    const std::string s = SanitizeUtf8(in);
    std::string out;
    uint32_t cp = 0;
    for (size_t i = 0; i < s.size();) {
        const size_t n = std::max<size_t>(1, ValidSequence(s, i, cp));  // always valid: sanitized
        // C0 and C1 controls and DEL go; a tab or line break (CR LF as one) becomes a space
        const bool afterCr = cp == '\n' && i > 0 && s[i - 1] == '\r';
        // The LF of a CR LF pair fails this test and is dropped below as a control, so the pair
        // leaves one space.
        if (cp == '\t' || cp == '\r' || (cp == '\n' && !afterCr)) {
            out += ' ';
        } else if (!(cp < 0x20 || (cp >= 0x7F && cp <= 0x9F))) {
            // Stops before a character that does not fit whole. The spaces added above skip this
            // check, but whatever they add past the limit is at the end and is trimmed off.
            if (out.size() + n > maxBytes) break;
            out.append(s, i, n);
        }
        i += n;
    }
    const size_t first = out.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    const size_t last = out.find_last_not_of(' ');
    return out.substr(first, last - first + 1);
}

bool HasUndecodable(std::string_view utf8) { return utf8.find("\xEF\xBF\xBD") != std::string_view::npos; }

namespace {

bool IsControl(uint32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

}  // namespace

std::string WithoutControls(std::string_view s) {
    bool plain = true;  // no byte that starts a control character
    for (size_t i = 0; plain && i < s.size(); ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        // 0xC2 starts U+0080 to U+00BF, so it sends harmless characters such as U+00A9 through the
        // slower loop too, which keeps them.
        plain = b >= 0x20 && b != 0x7F && b != 0xC2;
    }
    if (plain) return std::string(s);
    std::string out;
    uint32_t cp = 0;
    for (size_t i = 0; i < s.size();) {
        const size_t n = ValidSequence(s, i, cp);
        // Bytes that are not UTF-8 are copied as they are, so a path in another encoding keeps
        // them.
        if (!n || !IsControl(cp)) out.append(s.substr(i, n ? n : 1));
        i += n ? n : 1;
    }
    return out;
}

std::string Printable(std::string_view s) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    uint32_t cp = 0;
    for (size_t i = 0; i < s.size();) {
        const size_t n = ValidSequence(s, i, cp);
        // Readable characters are copied whole; an ESC comes out as \x1B and a stray byte FF as
        // \xFF.
        if (n && !IsControl(cp)) {
            out.append(s.substr(i, n));
            i += n;
            continue;
        }
        // a C1 control is two bytes in UTF-8: each is shown
        for (size_t k = 0; k < (n ? n : 1); ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            out += "\\x";
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
        i += n ? n : 1;
    }
    return out;
}

bool NaturalLess(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            size_t ie = i, je = j;
            while (ie < a.size() && IsDigit(a[ie])) ++ie;
            while (je < b.size() && IsDigit(b[je])) ++je;
            size_t is = i, js = j;  // leading zeros do not change the value
            while (is + 1 < ie && a[is] == '0') ++is;
            while (js + 1 < je && b[js] == '0') ++js;
            // With leading zeros gone, the longer run is the larger number: "2" sorts before "10"
            // as 1 < 2. Nothing is converted, so long runs cannot overflow; "000" keeps its last
            // zero.
            if (ie - is != je - js) return ie - is < je - js;
            const int c = a.substr(is, ie - is).compare(b.substr(js, je - js));
            if (c != 0) return c < 0;
            i = ie;
            j = je;
            continue;
        }
        const unsigned char x = Fold(static_cast<unsigned char>(a[i])), y = Fold(static_cast<unsigned char>(b[j]));
        if (x != y) return x < y;
        ++i;
        ++j;
    }
    // When one name is used up first, it sorts first.
    if ((i < a.size()) != (j < b.size())) return j < b.size();
    // Reached by names equal so far, such as "01" and "1" or "A" and "a".
    return a < b;
}

std::string Counted(uint64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace mkplaylist

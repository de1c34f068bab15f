// The POSIX half of textconv: glibc iconv, which names some Windows pages otherwise than
// "CPnnnn". Pages are converted through UTF-32 so that a character a page lacks is skipped whole.
#include <errno.h>
#include <iconv.h>
#include <locale.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <string>

#include "System.h"

namespace textconv::sys {

namespace {

constexpr const char* kWide = "UTF-32LE";

std::string IconvName(unsigned codePage) {
    switch (codePage) {
    case 20127: return "ASCII";
    case 20866: return "KOI8-R";
    case 21866: return "KOI8-U";
    case 10000: return "MACINTOSH";
    case 10007: return "MAC-CYRILLIC";
    case 28603: return "ISO-8859-13";
    case 28605: return "ISO-8859-15";
    default: break;
    }
    // 28591..28599 are ISO-8859-1..9; Windows has no other of the series.
    if (codePage >= 28591 && codePage <= 28599) return "ISO-8859-" + std::to_string(codePage - 28590);
    return "CP" + std::to_string(codePage);
}

// Throws std::bad_alloc when iconv runs out of memory: a page is not unknown for that.
class Iconv {
public:
    Iconv(const std::string& to, const std::string& from) : m_cd(iconv_open(to.c_str(), from.c_str())) {
        if (!ok() && errno == ENOMEM) throw std::bad_alloc();
    }
    ~Iconv() {
        if (ok()) iconv_close(m_cd);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return m_cd; }
    void Reset() const { iconv(m_cd, nullptr, nullptr, nullptr, nullptr); }

    // Converts as much of `in` as it can into `out`; returns how it stopped: 0 when all of it
    // went, else errno (EILSEQ, or EINVAL for a sequence cut short). Output still held back by
    // the converter (a base letter waiting for a combining mark) is flushed when `flush`.
    int Run(const char*& in, size_t& left, std::string& out, bool flush) const {
        char buf[512];
        int stop = 0;
        while (left > 0) {
            char* dst = buf;
            size_t room = sizeof buf;
            char* src = const_cast<char*>(in);
            const size_t r = iconv(m_cd, &src, &left, &dst, &room);
            in = src;
            out.append(buf, static_cast<size_t>(dst - buf));
            if (r != static_cast<size_t>(-1)) break;
            if (errno != E2BIG) {
                stop = errno;
                break;
            }
        }
        if (flush) {
            char* dst = buf;
            size_t room = sizeof buf;
            iconv(m_cd, nullptr, nullptr, &dst, &room);
            out.append(buf, static_cast<size_t>(dst - buf));
        }
        return stop;
    }

private:
    iconv_t m_cd;
};

// glibc's transliteration tables come with the thread's LC_CTYPE; C.UTF-8 has the general
// ones (letters with diacritics to their base letter, typographic quotes and dashes).
class TranslitLocale {
public:
    TranslitLocale() : m_old(s_locale ? uselocale(s_locale) : nullptr) {}
    ~TranslitLocale() {
        if (m_old) uselocale(m_old);
    }
    TranslitLocale(const TranslitLocale&) = delete;
    TranslitLocale& operator=(const TranslitLocale&) = delete;

private:
    static inline locale_t s_locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    locale_t m_old;
};

char32_t Char32(const std::string& le, size_t at) {
    return static_cast<char32_t>(static_cast<unsigned char>(le[at]) | static_cast<unsigned char>(le[at + 1]) << 8 |
                                 static_cast<unsigned char>(le[at + 2]) << 16 |
                                 static_cast<unsigned char>(le[at + 3]) << 24);
}

struct Described {
    bool known = false;
    unsigned size = 0;
    ByteTable table;
};

Described DescribeNow(unsigned codePage) {
    Described d;
    Iconv cv(kWide, IconvName(codePage));
    if (!cv.ok()) return d;
    d.known = true;
    d.size = 1;
    for (unsigned b = 0; b < 256; ++b) {
        cv.Reset();
        const char in = static_cast<char>(b);
        const char* p = &in;
        size_t left = 1;
        std::string out;
        const int stop = cv.Run(p, left, out, true);
        if (stop == EINVAL) {
            d.table.lead[b] = true;  // incomplete on its own: starts a longer character
            d.size = 2;
        } else if (stop == 0 && out.size() == 4) {
            d.table.ch[b] = Char32(out, 0);
        }
    }
    return d;
}

const Described& DescribeCached(unsigned codePage) {
    static std::mutex lock;
    static std::map<unsigned, Described> pages;
    std::lock_guard<std::mutex> hold(lock);
    auto it = pages.find(codePage);
    if (it == pages.end()) it = pages.emplace(codePage, DescribeNow(codePage)).first;
    return it->second;
}

}  // namespace

unsigned MaxCharSize(unsigned codePage) { return DescribeCached(codePage).size; }

unsigned AnsiCodePage() { return 0; }

bool Describe(unsigned codePage, ByteTable& out) {
    const Described& d = DescribeCached(codePage);
    if (d.known) out = d.table;
    return d.known;
}

bool Decode(unsigned codePage, std::string_view bytes, std::u32string& out) {
    out.clear();
    Iconv cv(kWide, IconvName(codePage));
    if (!cv.ok()) return false;
    const char* p = bytes.data();
    size_t left = bytes.size();
    std::string wide;
    while (true) {
        const int stop = cv.Run(p, left, wide, true);
        for (size_t i = 0; i + 4 <= wide.size(); i += 4) out += Char32(wide, i);
        wide.clear();
        if (stop == 0) break;
        out += kReplacement;  // a byte the page does not define, or a sequence cut short
        ++p;
        --left;
        cv.Reset();
    }
    return true;
}

namespace {

// Whether the page holds the character exactly.
bool Holds(unsigned codePage, char32_t c) {
    Iconv cv(IconvName(codePage), kWide);
    std::string le, out;
    for (int i = 0; i < 4; ++i) le += static_cast<char>(c >> (8 * i) & 0xFF);
    const char* p = le.data();
    size_t left = le.size();
    return cv.ok() && cv.Run(p, left, out, true) == 0;
}

}  // namespace

bool Encode(unsigned codePage, std::u32string_view text, bool bestFit, std::string& out, bool& missing) {
    out.clear();
    std::string name = IconvName(codePage);
    std::optional<TranslitLocale> translit;
    std::u32string dashed;
    if (bestFit) {
        // glibc writes an em dash as "--"; the system's near form is one '-', and a fit must not
        // make text longer than its characters.
        constexpr char32_t kEmDash = 0x2014;
        if (text.find(kEmDash) != std::u32string_view::npos && !Holds(codePage, kEmDash)) {
            dashed.assign(text);
            std::replace(dashed.begin(), dashed.end(), kEmDash, U'-');
            text = dashed;
        }
        name += "//TRANSLIT";
        translit.emplace();
    }
    Iconv cv(name, kWide);
    if (!cv.ok()) return false;
    std::string le;
    le.reserve(text.size() * 4);
    for (const char32_t c : text)
        for (int i = 0; i < 4; ++i) le += static_cast<char>(c >> (8 * i) & 0xFF);
    const char* p = le.data();
    size_t left = le.size();
    while (cv.Run(p, left, out, true) != 0) {
        out += '?';
        missing = true;
        p += 4;
        left = left >= 4 ? left - 4 : 0;
        cv.Reset();
    }
    return true;
}

}  // namespace textconv::sys

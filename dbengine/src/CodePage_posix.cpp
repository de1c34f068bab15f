// Code pages through iconv: the page's name as iconv knows it, each byte converted on its own
// to learn the page, whole texts converted through UTF-16.
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <string>

#include "CodePage.h"

namespace dbe::sys {

namespace {

std::string IconvName(uint16_t codePage) {
    switch (codePage) {
    case 20127: return "ASCII";
    case 20866: return "KOI8-R";
    case 21866: return "KOI8-U";
    case 10000: return "MACINTOSH";
    case 10007: return "MAC-CYRILLIC";
    case 65001: return "UTF-8";
    default: break;
    }
    if (codePage >= 28591 && codePage <= 28606) return "ISO-8859-" + std::to_string(codePage - 28590);
    return "CP" + std::to_string(codePage);
}

// Throws std::bad_alloc when iconv runs out of memory: a page is not unknown for that.
class Converter {
public:
    Converter(const std::string& to, const std::string& from)
        : m_cd(iconv_open(to.c_str(), from.c_str())) {
        if (!ok() && errno == ENOMEM) throw std::bad_alloc();
    }
    ~Converter() {
        if (ok()) iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return m_cd; }

private:
    iconv_t m_cd;
};

}  // namespace

bool DescribeCodePage(uint16_t codePage, CodePage& out) {
    Converter cv("UTF-16LE", IconvName(codePage));
    if (!cv.ok()) return false;
    for (unsigned b = 0; b < 256; ++b) {
        iconv(cv.get(), nullptr, nullptr, nullptr, nullptr);
        char in = static_cast<char>(b);
        char* inp = &in;
        size_t inLeft = 1;
        unsigned char utf16[8];
        char* outp = reinterpret_cast<char*>(utf16);
        size_t outLeft = sizeof utf16;
        if (iconv(cv.get(), &inp, &inLeft, &outp, &outLeft) != static_cast<size_t>(-1)) {
            // One BMP character only; anything longer (or nothing) counts as no character.
            if (sizeof utf16 - outLeft == 2) out.unicode[b] = static_cast<uint16_t>(utf16[0] | utf16[1] << 8);
        } else if (errno == EINVAL) {
            out.lead[b] = true;  // incomplete on its own: starts a longer character
        }
    }
    return true;
}

namespace {

// Runs `in` through `cv`; input it cannot take is skipped `skip` bytes at a time, each time
// leaving `bad` in the output.
void Run(const Converter& cv, std::string_view in, size_t skip, std::string_view bad, std::string& out) {
    std::string buffer(in.size() * 4 + 16, '\0');
    char* inp = const_cast<char*>(in.data());
    size_t inLeft = in.size();
    while (inLeft > 0) {
        char* outp = buffer.data();
        size_t outLeft = buffer.size();
        size_t r = iconv(cv.get(), &inp, &inLeft, &outp, &outLeft);
        out.append(buffer.data(), buffer.size() - outLeft);
        if (r != static_cast<size_t>(-1) || errno == E2BIG) continue;
        out.append(bad);
        const size_t n = std::min(skip, inLeft);
        inp += n;
        inLeft -= n;
        iconv(cv.get(), nullptr, nullptr, nullptr, nullptr);
    }
}

}  // namespace

bool ConvertCodePage(std::string_view in, uint16_t from, uint16_t to, std::string& out) {
    // Through UTF-16, so that a character the target lacks is skipped whole.
    Converter decode("UTF-16LE", IconvName(from));
    Converter encode(IconvName(to), "UTF-16LE");
    if (!decode.ok() || !encode.ok()) return false;
    std::string wide;
    Run(decode, in, 1, std::string_view("?\0", 2), wide);
    out.clear();
    Run(encode, wide, 2, "?", out);  // (a character past the BMP the target lacks gives "??")
    return true;
}

}  // namespace dbe::sys

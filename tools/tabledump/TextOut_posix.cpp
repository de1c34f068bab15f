// Native output is UTF-8, converted with iconv.
#ifndef _WIN32

#include <errno.h>
#include <iconv.h>

#include <string>

#include "TextOut.h"

namespace tabledump::platform {

namespace {

const char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// 0 (unknown) reads as Windows' Western page, the one most tables without a stated page use.
std::string CharsetName(unsigned codePage) {
    if (codePage == kUtf8)
        return "UTF-8";
    return "CP" + std::to_string(codePage == 0 ? 1252 : codePage);
}

class Iconv {
public:
    Iconv(unsigned from, unsigned to)
        : m_cd(iconv_open(CharsetName(to).c_str(), CharsetName(from).c_str())) {}
    ~Iconv() {
        if (ok())
            iconv_close(m_cd);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Converts all of `in`; each byte that cannot be converted becomes U+FFFD.
    std::string Convert(std::string_view in) {
        std::string out;
        char* src = const_cast<char*>(in.data());
        std::size_t left = in.size();
        char buf[256];
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        while (left > 0) {
            char* dst = buf;
            std::size_t room = sizeof buf;
            const std::size_t r = iconv(m_cd, &src, &left, &dst, &room);
            out.append(buf, static_cast<std::size_t>(dst - buf));
            if (r == static_cast<std::size_t>(-1)) {
                if (errno == E2BIG)
                    continue;
                out += kReplacement;  // EILSEQ or a sequence cut short at the end
                ++src;
                --left;
                iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
            }
        }
        return out;
    }

    // One byte on its own: false when the page needs more bytes for it (not single-byte).
    bool ConvertByte(unsigned char b, std::string& out) {
        char in = static_cast<char>(b);
        char* src = &in;
        std::size_t left = 1;
        char buf[8];
        char* dst = buf;
        std::size_t room = sizeof buf;
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(m_cd, &src, &left, &dst, &room) == static_cast<std::size_t>(-1)) {
            if (errno == EINVAL)
                return false;
            out = kReplacement;
            return true;
        }
        out.assign(buf, static_cast<std::size_t>(dst - buf));
        return true;
    }

private:
    iconv_t m_cd;
};

}  // namespace

bool BuildByteTable(unsigned from, unsigned to, std::array<std::string, 128>& high) {
    Iconv cv(from, to);
    if (!cv.ok()) {
        high.fill(kReplacement);
        return true;
    }
    for (unsigned b = 0x80; b <= 0xFF; ++b)
        if (!cv.ConvertByte(static_cast<unsigned char>(b), high[b - 0x80]))
            return false;
    return true;
}

std::string ConvertText(unsigned from, unsigned to, std::string_view text) {
    Iconv cv(from, to);
    if (!cv.ok())
        return std::string(text.size(), '?');
    return cv.Convert(text);
}

// File names are bytes on POSIX; they go out as they came.
std::string SystemText(std::string_view text, unsigned) { return std::string(text); }

unsigned OutputCodePage(std::FILE*) { return kUtf8; }

bool CodePageKnown(unsigned codePage) { return Iconv(codePage, kUtf8).ok(); }

}  // namespace tabledump::platform

#endif

#include "toolcommon/OutsidePath.h"

#include <algorithm>

#include "toolcommon/Ascii.h"

namespace toolcommon {

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }
bool IsLetter(char c) { return AsciiUpper(c) >= 'A' && AsciiUpper(c) <= 'Z'; }

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (AsciiUpper(c) >= 'A' && AsciiUpper(c) <= 'F') return AsciiUpper(c) - 'A' + 10;
    return -1;
}

// What follows a namespace prefix (\\?\, \\.\, \??\): another machine through UNC, else a
// device or a volume by its internal name.
PathReach AfterNamespace(std::string_view rest) {
    // UNC must be a whole component: "UNC\server" is another machine, "UNCLE" is not.
    const bool unc = StartsNoCase(rest, "UNC") && (rest.size() == 3 || IsSeparator(rest[3]));
    return unc ? PathReach::kNetwork : PathReach::kDevice;
}

// Names that Windows gives to devices in any folder and with any extension ("nul.mp3").
bool IsDosDeviceName(std::string_view path) {
    const size_t sep = path.find_last_of("/\\");
    std::string_view name = sep == std::string_view::npos ? path : path.substr(sep + 1);
    // Without a separator a drive may stand right before the name: "C:nul" is checked as "nul".
    if (sep == std::string_view::npos && name.size() >= 2 && IsLetter(name[0]) && name[1] == ':') name.remove_prefix(2);
    // Cuts at the first dot or colon, so "nul.tar.gz" and "con:" are both caught.
    name = name.substr(0, name.find_first_of(".:"));
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
        if (EqualsNoCase(name, device)) return true;
    if (!StartsNoCase(name, "COM") && !StartsNoCase(name, "LPT")) return false;
    // The prefix test ensures three characters, so substr cannot throw. "com1" leaves "1" and
    // matches; "com" and "com10" do not.
    const std::string_view number = name.substr(3);
    // a digit, or a superscript one, two or three (U+00B9, U+00B2, U+00B3)
    return (number.size() == 1 && number[0] >= '0' && number[0] <= '9') ||
           number == "\xC2\xB9" || number == "\xC2\xB2" || number == "\xC2\xB3";
}

}  // namespace

std::string PercentDecoded(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // An incomplete or malformed escape such as "%2" or "%zz" stays as written.
        if (s[i] == '%' && i + 2 < s.size() && HexDigit(s[i + 1]) >= 0 && HexDigit(s[i + 2]) >= 0) {
            const char c = static_cast<char>(HexDigit(s[i + 1]) * 16 + HexDigit(s[i + 2]));
            if (c != '\0') out += c;
            // Decoded output is not looked at again: "%2541" gives "%41", not "A".
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

bool IsUrl(std::string_view text) {
    const size_t colon = text.find(':');
    // At least two characters before the colon keep "C:/x" from being taken for a URL.
    if (colon == std::string_view::npos || colon < 2) return false;
    if (colon + 1 >= text.size() || text[colon + 1] != '/') return false;
    if (!IsLetter(text[0])) return false;
    for (size_t i = 1; i < colon; ++i) {
        const char c = text[i];
        if (!IsLetter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

std::optional<std::string> FileUrlPath(std::string_view url) {
    if (!StartsNoCase(url, "file:/")) return std::nullopt;
    // Keeps the slash after the colon, so "file:/x" gives "/x".
    std::string_view rest = url.substr(5);
    if (rest.size() >= 2 && rest[1] == '/') {
        const size_t end = rest.find('/', 2);
        const std::string_view host = rest.substr(2, end == std::string_view::npos ? std::string_view::npos : end - 2);
        // For "//server/share" the host is "server" and the rest "/share"; with no further slash
        // the rest is empty.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
        if (!host.empty() && !EqualsNoCase(host, "localhost"))
            return "//" + PercentDecoded(host) + PercentDecoded(rest);
    }
    // Decoded before the drive test, so "/C%3A/x" is seen as a drive too.
    std::string path = PercentDecoded(rest);
    // file:///C:/x and the old file:///C|/x name a drive
    if (path.size() >= 3 && path[0] == '/' && IsLetter(path[1]) && (path[2] == ':' || path[2] == '|')) {
        path.erase(0, 1);
        // After the erase the colon or bar is at index 1: "/C|/x" became "C|/x" and now "C:/x".
        path[1] = ':';
    }
    return path;
}

PathReach Reach(std::string_view p, PathRules rules) {
    if (IsUrl(p)) {
        const std::optional<std::string> local = FileUrlPath(p);
        if (!local) return PathReach::kUrl;
        if (local->size() >= 2 && IsSeparator((*local)[0]) && IsSeparator((*local)[1])) return PathReach::kNetwork;
        // Goes one level deep at most: the path is empty or starts with a slash or a drive, and
        // none of these is a URL.
        return Reach(*local, rules);
    }
    if (p.size() >= 2 && IsSeparator(p[0]) && IsSeparator(p[1])) {
        // \\?\ and \\.\ open the system's namespaces; anything else after two separators is a server
        if (p.size() >= 3 && (p[2] == '?' || p[2] == '.') && (p.size() == 3 || IsSeparator(p[3])))
            return AfterNamespace(p.substr(std::min<size_t>(p.size(), 4)));
        return PathReach::kNetwork;
    }
    if (p.size() >= 3 && IsSeparator(p[0]) && p[1] == '?' && p[2] == '?' && (p.size() == 3 || IsSeparator(p[3])))
        return AfterNamespace(p.substr(std::min<size_t>(p.size(), 4)));
    if (rules == PathRules::kWindows && IsDosDeviceName(p)) return PathReach::kDevice;
    return PathReach::kLocal;
}

}  // namespace toolcommon

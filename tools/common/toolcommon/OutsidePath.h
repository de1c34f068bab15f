// Paths that arrive from outside (a list's entries, a table of titles) may name another machine,
// a device or a URL; opening them would make the system reach out over the network or block on
// a device. Every tool asks this one check before it opens such a path.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace toolcommon {

enum class PathReach {
    kLocal,    // an ordinary name of a file on this machine
    kNetwork,  // another machine: \\server, //server, \\?\UNC\, \??\UNC\, file://server/
    kDevice,   // a device or an object namespace: \\.\, \\?\, \??\, and on Windows CON, NUL, COM1, ...
    kUrl,      // a URL of any other scheme
};

enum class PathRules { kWindows,
                       kPosix };
// The rules of the system the tool runs on.
constexpr PathRules kHostRules =
#ifdef _WIN32
    PathRules::kWindows;
#else
    PathRules::kPosix;
#endif

// Where the path leads. Both slashes count as separators under both rules (lists are written on
// either system), letters in prefixes in any case; a file: URL is judged by its host and the
// path it decodes to. Only kLocal may be opened.
PathReach Reach(std::string_view path, PathRules rules = kHostRules);

// Whether the text starts with a URL scheme ("http://", "file:/"); a drive letter is none.
bool IsUrl(std::string_view text);

// The path a file: URL names, percent escapes decoded: "file:///C:/a%20b" gives "C:/a b",
// "file://localhost/x" gives "/x", "file://server/share/x" gives "//server/share/x" (which
// Reach() calls kNetwork). Nothing for other text.
std::optional<std::string> FileUrlPath(std::string_view url);

// %XX escapes decoded (an escaped NUL is dropped: no name holds one).
std::string PercentDecoded(std::string_view text);

}  // namespace toolcommon

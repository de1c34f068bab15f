/*
 * Compares and upper-cases ASCII text, words the two kinds of error message and derives a title
 * from a program path, all without shared state.
 */
#include "core/Strings.h"

#include <cstdio>

namespace {
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
}  // namespace

bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
    return true;
}

std::string UpperCaseAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = UpperAscii(c);
    return out;
}

// Compared as unsigned bytes: letters of the upper half of a code page sort after '.'.
std::string WithLoopPeriod(std::string message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > static_cast<unsigned char>('.'))
        message += '.';
    return message;
}

// Looks for the period alone, so text ending in "!" gets one here but not from WithLoopPeriod,
// where "!" sorts before ".".
std::string LastChancePeriod(std::string_view message) {
    return (!message.empty() && message.back() != '.') ? "." : "";
}

std::string FormatLastChance(std::string_view className, std::string_view moduleName,
                             std::uint32_t relativeAddress, std::string_view message) {
    // Eight hex digits and the terminator fit in the 16 bytes.
    char address[16];
    std::snprintf(address, sizeof address, "%08X", static_cast<unsigned>(relativeAddress));
    std::string out = "Exception ";
    out.append(className).append(" in module ").append(moduleName).append(" at ").append(address);
    out.append(".\r\n").append(message).append(LastChancePeriod(message)).append("\r\n");
    return out;
}

std::string TitleFromExePath(std::string_view path, const std::function<void(std::string&)>& lower) {
    auto slash = path.rfind('\\');
    std::string title(slash == std::string_view::npos ? path : path.substr(slash + 1));
    // With a lower-casing callback, "C:\APPS\ORDERS.V2.EXE" becomes "ORDERS" here and "Orders" at
    // the end.
    auto dot = title.find('.');
    if (dot != std::string::npos) title.resize(dot);
    // The callback is not called for a title of one character or none.
    if (title.size() > 1) {
        std::string rest = title.substr(1);
        lower(rest);
        title = title.substr(0, 1) + rest;
    }
    return title;
}

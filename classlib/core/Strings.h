// Small text helpers shared by the library.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// ASCII case-insensitive comparison, as used for component, class and property names.
bool SameText(std::string_view a, std::string_view b);
std::string UpperCaseAscii(std::string_view s);

// Message-loop error box: "." added unless the text is empty or its last character (as an
// unsigned byte) sorts at or before ".".
std::string WithLoopPeriod(std::string message);
// Start-up error box: "." added when the text is not empty and does not end in ".".
std::string LastChancePeriod(std::string_view message);
// "Exception %s in module %s at %p.\r\n%s%s\r\n" with the address as 8 upper-case hex digits.
std::string FormatLastChance(std::string_view className, std::string_view moduleName,
                             std::uint32_t relativeAddress, std::string_view message);

// Application title from the executable's path (already OEM->ANSI converted): drop up to the
// last '\', cut at the first '.', then `lower` (CharLowerA on Windows) on all after the first
// character.
std::string TitleFromExePath(std::string_view path,
                             const std::function<void(std::string&)>& lower);

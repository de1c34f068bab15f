// Text helpers of the playlist maker: UTF-8 is the inner form; tags and lists arrive as UTF-16,
// Latin-1 or bytes of some code page. Bad sequences become U+FFFD, never an error.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "toolcommon/Ascii.h"

namespace mkplaylist {

bool IsValidUtf8(std::string_view s);
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian);
std::string Latin1ToUtf8(std::string_view bytes);
// Invalid sequences each become U+FFFD.
std::string SanitizeUtf8(std::string_view s);
void AppendUtf8(std::string& out, uint32_t codePoint);

// A display string: control characters dropped, runs of white space kept as they are,
// surrounding white space trimmed, at most `maxBytes` bytes (cut at a character boundary).
std::string CleanText(std::string_view utf8, size_t maxBytes = 4096);

// Text that came out of a decoder with characters it could not read (U+FFFD in their place).
bool HasUndecodable(std::string_view utf8);
// A path as the table stores it: C0 and C1 control characters and DEL taken out (they would
// reach a terminal through any tool that shows the table).
std::string WithoutControls(std::string_view utf8);
// A name for a message: control characters and bytes that are not UTF-8 as \xNN.
std::string Printable(std::string_view text);

// The code points of a UTF-8 string, one string each (for cutting at character boundaries).
size_t NextCharLength(std::string_view utf8, size_t at);

// "1 record", "2 records": a count with the noun in its number.
std::string Counted(uint64_t n, const char* one, const char* many);

using toolcommon::EqualsNoCase;

// File names in a folder: runs of digits compare by value ("2" before "10"), letters without
// regard to ASCII case; equal-looking names fall back to their bytes, so the order is total.
bool NaturalLess(std::string_view a, std::string_view b);

}  // namespace mkplaylist

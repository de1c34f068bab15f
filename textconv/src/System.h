// The system half of textconv: TextConv_posix.cpp (iconv) or TextConv_win.cpp (the system's
// conversion calls), chosen by the build. Only pages other than UTF-8 reach it.
#pragma once
#include <string>
#include <string_view>

#include "textconv/TextConv.h"

namespace textconv::sys {

unsigned MaxCharSize(unsigned codePage);
unsigned AnsiCodePage();
bool Describe(unsigned codePage, ByteTable& out);
// Undefined bytes and sequences become U+FFFD.
bool Decode(unsigned codePage, std::string_view bytes, std::u32string& out);
// Characters of the Basic Multilingual Plane only; one the page lacks becomes '?' and sets
// `missing`, after the page's near form when `bestFit`.
bool Encode(unsigned codePage, std::u32string_view text, bool bestFit, std::string& out, bool& missing);

}  // namespace textconv::sys

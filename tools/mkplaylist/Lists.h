// Playlist formats beside M3U: PLS (version 2), WPL (the Windows media library's own lists)
// and XSPF, read into the entries an M3U list gives, so that one set of path rules (relative
// to the list, URLs and network paths never opened) serves them all.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "Sources.h"

namespace mkplaylist {

enum class ListFormat { kNone,
                        kM3u,
                        kM3u8,  // UTF-8 whatever its bytes
                        kPls,
                        kWpl,
                        kXspf };
// By the extension (any letter case); kNone for a name that is no list.
ListFormat ListFormatOf(std::string_view fileName);

// A list's bytes as UTF-8 text: as DecodeListText, and for the XML formats also UTF-16
// without a byte-order mark (told by its first '<').
std::string DecodeListBytes(ListFormat format, std::string_view bytes, const LegacyDecoder& legacy);

// The entries of a list in its format, in the list's order. False with `error` ("line N: ...")
// when the text is not such a list. An entry without a location has an empty one (the caller
// tells it); XSPF locations are URIs: a relative one is percent-decoded into a path.
bool ParseList(ListFormat format, std::string_view utf8, std::vector<ListEntry>& out, std::string& error);
bool ParsePls(std::string_view utf8, std::vector<ListEntry>& out, std::string& error);
bool ParseWpl(std::string_view utf8, std::vector<ListEntry>& out, std::string& error);
bool ParseXspf(std::string_view utf8, std::vector<ListEntry>& out, std::string& error);

}  // namespace mkplaylist

// The Cyrillic test playlist: record n (from 1) is titled with title (n - 1) % 8 of
// playlist-titles.txt, a space and n ("Песня о родине 1", "Вечерний вальс 2", ...).
#pragma once
#include <string>
#include <string_view>

#include "PlaylistTitles.h"
#include "TableSpec.h"
#include "textconv/TextConv.h"

namespace test_support {

inline std::string PlaylistTitle(int n) {
    return std::string(kPlaylistTitles[(n - 1) % kPlaylistTitleCount]) + " " + std::to_string(n);
}

// UTF-8 text in a code page; characters it lacks become '?'.
inline std::string ToCodePage(std::string_view utf8, int codePage) {
    std::string out;
    textconv::FromUtf8(static_cast<unsigned>(codePage), utf8, out);
    return out;
}

inline std::string PlaylistTitle(int n, int codePage) { return ToCodePage(PlaylistTitle(n), codePage); }

// The playlist table: Nom long (the key unless `keyed` is false), Track alpha 60; records 1..n
// titled as above in `codePage`.
inline fixtures::TableSpec PlaylistTable(int n, int codePage = 1251, bool keyed = true) {
    fixtures::TableSpec t;
    t.fields = {{"Nom", 'I'}, {"Track", 'A', 60}};
    t.keyFields = keyed ? 1 : 0;
    t.codePage = static_cast<uint16_t>(codePage);
    for (int i = 1; i <= n; ++i)
        t.rows.push_back({fixtures::Int(i), fixtures::Text(PlaylistTitle(i, codePage))});
    return t;
}

}  // namespace test_support

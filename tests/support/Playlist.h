// The Cyrillic test playlist: record n (from 1) is titled with title (n - 1) % 8 of
// playlist-titles.txt, a space and n ("Песня о родине 1", "Вечерний вальс 2", ...).
#pragma once
#include <string>
#include <string_view>

#include "PlaylistTitles.h"
#include "TableSpec.h"

namespace test_support {

inline std::string PlaylistTitle(int n) {
    return std::string(kPlaylistTitles[(n - 1) % kPlaylistTitleCount]) + " " + std::to_string(n);
}

// UTF-8 text of ASCII and Cyrillic letters in code page 1251 or 866 (what the fixtures need on
// both platforms, without a conversion library); any other character becomes '?'.
inline std::string ToCodePage(std::string_view utf8, int codePage) {
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        unsigned u = 0;
        if ((c & 0xE0) == 0xC0 && i + 1 < utf8.size())
            u = (c & 0x1Fu) << 6 | (static_cast<unsigned char>(utf8[++i]) & 0x3Fu);
        else
            while (i + 1 < utf8.size() && (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) ++i;
        unsigned b = '?';
        if (codePage == 1251) {
            if (u >= 0x410 && u <= 0x44F) b = 0xC0 + (u - 0x410);
            else if (u == 0x401) b = 0xA8;
            else if (u == 0x451) b = 0xB8;
        } else if (codePage == 866) {
            if (u >= 0x410 && u <= 0x43F) b = 0x80 + (u - 0x410);
            else if (u >= 0x440 && u <= 0x44F) b = 0xE0 + (u - 0x440);
            else if (u == 0x401) b = 0xF0;
            else if (u == 0x451) b = 0xF1;
        }
        out += static_cast<char>(b);
    }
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

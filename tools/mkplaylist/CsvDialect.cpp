/*
 * Works out the layout of a delimited text in two independent steps. SniffDelimiter counts the
 * candidate delimiters row by row and lets the rows vote; MapHeader takes the cells of a first
 * row, already split, folds each to a bare lower-case name and looks it up to learn which column
 * holds what. Neither keeps state between calls apart from the constant name table.
 */
#include "CsvDialect.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>

#include "Text.h"

namespace mkplaylist {

namespace {

// Rows that take part in the vote; blank ones are not counted.
constexpr size_t kSniffRows = 32;
// The order settles full ties in favour of the earlier one. The arrays and the loop in
// SniffDelimiter have the size 4 written out and must follow a change here.
const char kDelimiters[] = {',', ';', '\t', '|'};

// Lower case for ASCII and Cyrillic, without spaces and the punctuation names differ by
// ("Track No.", "track_number", "Имя файла").
std::string Folded(std::string_view cell) {
    std::string out;
    for (size_t i = 0; i < cell.size(); ++i) {
        const auto c = static_cast<unsigned char>(cell[i]);
        if (c == ' ' || c == '_' || c == '-' || c == '.' || c == '\t') continue;
        if (c >= 'A' && c <= 'Z') {
            out += static_cast<char>(c + 32);
        } else if ((c == 0xD0 || c == 0xD1) && i + 1 < cell.size()) {
            // U+0400..U+047F: А-Я (D0 90..D0 AF) and Ё (D0 81) to their small forms
            uint32_t cp = (c & 0x1Fu) << 6 | (static_cast<unsigned char>(cell[++i]) & 0x3Fu);
            // The lead byte can change with the case: Р (D0 A0, U+0420) becomes р (D1 80, U+0440).
            // That is why the code point is encoded anew.
            if (cp >= 0x410 && cp <= 0x42F) cp += 0x20;
            else if (cp >= 0x400 && cp <= 0x40F) cp += 0x50;
            AppendUtf8(out, cp);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// kTrack is kept apart from kTitle because its meaning depends on the other columns; MapHeader
// decides.
enum class Role { kTitle,
                  kTrack,
                  kArtist,
                  kPath,
                  kKey,
                  kOther };

// Expects a name from Folded, so the keys below must be in folded form or they never match. known
// tells a recognised but unused name ("year") from a foreign word, as both return kOther.
Role RoleOf(const std::string& folded, bool& known) {
    static const std::map<std::string, Role> kNames = {
        {"title", Role::kTitle},
        {"name", Role::kTitle},
        {"songtitle", Role::kTitle},
        {"tracktitle", Role::kTitle},
        {"song", Role::kTitle},
        {"название", Role::kTitle},
        {"заголовок", Role::kTitle},
        {"названиетрека", Role::kTitle},
        {"названиепесни", Role::kTitle},
        {"песня", Role::kTitle},
        {"track", Role::kTrack},
        {"трек", Role::kTrack},
        {"artist", Role::kArtist},
        {"artists", Role::kArtist},
        {"performer", Role::kArtist},
        {"исполнитель", Role::kArtist},
        {"исполнители", Role::kArtist},
        {"артист", Role::kArtist},
        {"path", Role::kPath},
        {"file", Role::kPath},
        {"filename", Role::kPath},
        {"filepath", Role::kPath},
        {"fullpath", Role::kPath},
        {"pathname", Role::kPath},
        {"location", Role::kPath},
        {"путь", Role::kPath},
        {"файл", Role::kPath},
        {"имяфайла", Role::kPath},
        {"путькфайлу", Role::kPath},
        {"полныйпуть", Role::kPath},
        {"nom", Role::kKey},
        // known, and not used: a track number restarts with each album, so it is no key
        {"tracknumber", Role::kOther},
        {"trackno", Role::kOther},
        {"tracknum", Role::kOther},
        {"track#", Role::kOther},
        {"#", Role::kOther},
        {"no", Role::kOther},
        {"№", Role::kOther},
        {"номер", Role::kOther},
        {"номертрека", Role::kOther},
        {"номердорожки", Role::kOther},
        {"№трека", Role::kOther},
        {"дорожка", Role::kOther},
        {"album", Role::kOther},
        {"альбом", Role::kOther},
        {"albumartist", Role::kOther},
        {"year", Role::kOther},
        {"date", Role::kOther},
        {"год", Role::kOther},
        {"genre", Role::kOther},
        {"жанр", Role::kOther},
        {"comment", Role::kOther},
        {"комментарий", Role::kOther},
        {"length", Role::kOther},
        {"duration", Role::kOther},
        {"time", Role::kOther},
        {"длительность", Role::kOther},
        {"время", Role::kOther},
        {"bitrate", Role::kOther},
        {"size", Role::kOther},
        {"размер", Role::kOther},
        {"disc", Role::kOther},
        {"discnumber", Role::kOther},
        {"диск", Role::kOther},
        {"composer", Role::kOther},
        {"композитор", Role::kOther},
    };
    const auto it = kNames.find(folded);
    known = it != kNames.end();
    return known ? it->second : Role::kOther;
}

}  // namespace

// For "1;a, b;x.mp3" and "2;c;y.mp3" the comma has one row with one, the semicolon two rows with
// two each, so the semicolon wins.
char SniffDelimiter(std::string_view text, bool* enough) {
    // the count of each delimiter outside quotes, row by row
    std::vector<std::array<size_t, 4>> rows;
    std::array<size_t, 4> counts{};
    bool quoted = false, fieldStart = true, any = false;
    for (size_t i = 0; i < text.size() && rows.size() < kSniffRows; ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') ++i;
            else if (c == '"') quoted = false;
            continue;
        }
        // A quote opens a quoted part only at a field's start or after a space; in 7" it is an
        // ordinary character. Line breaks inside quotes do not end the row.
        if (c == '"' && fieldStart) {
            quoted = true;
            continue;
        }
        // With CRLF the \r closes the row, and the \n then finds nothing to add.
        if (c == '\r' || c == '\n') {
            if (any) rows.push_back(counts);
            counts = {};
            any = false;
            fieldStart = true;
            continue;
        }
        const char* d = std::find(std::begin(kDelimiters), std::end(kDelimiters), c);
        fieldStart = d != std::end(kDelimiters) || c == ' ';
        if (d != std::end(kDelimiters)) ++counts[static_cast<size_t>(d - kDelimiters)];
        any = any || c != ' ';
    }
    // Taken before the unfinished last row is added, since more text could still change that row.
    if (enough) *enough = rows.size() >= kSniffRows;
    if (any && rows.size() < kSniffRows) rows.push_back(counts);
    char best = ',';
    size_t bestRows = 0, bestCount = 0;
    for (size_t d = 0; d < 4; ++d) {
        // Rows without the delimiter are not entered, so absence never wins. On equal numbers of
        // rows the higher count wins: "a,b;c;d" alone gives the semicolon.
        std::map<size_t, size_t> often;  // a count -> the rows that have it
        for (const auto& r : rows)
            if (r[d]) ++often[r[d]];
        for (const auto& [count, n] : often)
            if (n > bestRows || (n == bestRows && count > bestCount)) {
                best = kDelimiters[d];
                bestRows = n;
                bestCount = count;
            }
    }
    return best;
}

bool MapHeader(const std::vector<std::string>& cells, char delimiter, CsvColumns& out, std::string& error) {
    out = {};
    std::vector<Role> roles;
    // Cells that fold to nothing are left out of filled, so trailing delimiters do not weigh
    // against a header. Two known names among three filled cells make a header (4 > 3), two among
    // four do not.
    size_t known = 0, filled = 0;
    for (const std::string& cell : cells) {
        bool isKnown = false;
        const std::string name = Folded(cell);
        roles.push_back(RoleOf(name, isKnown));
        known += isKnown;
        filled += !name.empty();
    }
    // Titles may be words such names are made of ("Time", "Песня"): a row is a header when more
    // than half its cells are names, and a lone cell only when it is a field of the table.
    if (known == 0 || (known * 2 <= filled && filled > 1)) return true;
    // A single "Title" is therefore read as data, a single "Path" as a header.
    if (filled == 1) {
        std::string lone;
        for (const std::string& cell : cells) lone += Folded(cell);
        if (lone != "track" && lone != "nom" && lone != "path") return true;
    }
    out.header = true;
    // "Track;Artist" takes its titles from column 0, "Track;Title" from column 1.
    const bool titleNamed = std::find(roles.begin(), roles.end(), Role::kTitle) != roles.end();
    for (size_t c = 0; c < roles.size(); ++c) {
        int* column = roles[c] == Role::kTitle || (roles[c] == Role::kTrack && !titleNamed) ? &out.title
                      : roles[c] == Role::kArtist                                           ? &out.artist
                      : roles[c] == Role::kPath                                             ? &out.path
                      : roles[c] == Role::kKey                                              ? &out.key
                                                                                            : nullptr;
        if (column && *column < 0) *column = static_cast<int>(c);  // the first of a name counts
    }
    // A key column alone does not suffice: "Nom;Year" ends here, with the cells quoted as they
    // were written.
    if (out.title < 0 && out.artist < 0 && out.path < 0) {
        std::string named;
        for (size_t c = 0; c < cells.size(); ++c) named += (c ? std::string(1, delimiter) : "") + cells[c];
        error = "the header \"" + named +
                "\" names no column of titles, artists or files (Title, Artist, Path, File, Название, "
                "Исполнитель, Путь, Файл, ...)";
        return false;
    }
    return true;
}

}  // namespace mkplaylist

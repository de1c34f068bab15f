// What a playlist is made from, read from bytes: M3U/M3U8 lists and CSV/TSV tables of titles.
// Both are untrusted text; a line or a file the maker cannot read as meant is an error that
// names the line.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CsvDialect.h"

namespace mkplaylist {

// Text of a list as UTF-8: a UTF-8 or UTF-16 byte-order mark decides; without one, text that is
// valid UTF-8 is taken as such (always when `utf8` is set, bad sequences then become U+FFFD),
// anything else goes through `legacy` (the list's 8-bit code page).
using LegacyDecoder = std::function<std::string(std::string_view)>;
std::string DecodeListText(std::string_view bytes, bool utf8, const LegacyDecoder& legacy);

struct ListEntry {
    std::string title;        // from #EXTINF; empty when the list gives none
    std::string location;     // the line as written: a path (absolute or relative) or a URL
    size_t line = 0;          // 1-based
    std::string artist = {};  // where a list names it apart from the title (XSPF, WPL)
};

// An M3U list (plain or extended). False with `error` on a NUL character or a line longer
// than 64 KiB.
bool ParseM3u(std::string_view utf8, std::vector<ListEntry>& out, std::string& error);

// Source text arrives in pieces: a reader takes the whole lines (rows) at the start of a piece,
// says how many bytes it used and keeps what it learnt (a pending title, the header's columns)
// for the next piece; the unused rest comes again at the start of the next one. `take` returns
// false to stop the reading: Feed then returns false with `error` empty.
class M3uReader {
public:
    bool Feed(std::string_view utf8, bool atEnd, size_t& used, const std::function<bool(ListEntry&&)>& take,
              std::string& error);

private:
    std::string m_pending;
    size_t m_line = 0;
};

struct TitleRow {
    std::optional<int64_t> key;
    std::string title;
    std::string path;
    size_t line = 0;
    std::string artist = {};  // from a header's artist column; the caller joins it to the title
};

// A CSV (the delimiter told by SniffDelimiter from the first rows; fields may be quoted) or TSV
// (tabs, no quoting) table of titles. The first row that is not empty is a header when it names
// known columns (MapHeader): titles, artists, paths, "Nom" the keys; other columns are ignored.
// Without one, a row whose first cell is a whole number is a key and a title, any other row is
// a title, and a last cell that names an audio file is its path; either all rows have keys or
// none. A first cell that is a number but no key (1.5, 0x10, 2147483648) is an error, not the
// start of a title. Empty rows are skipped.
bool ParseTitleTable(std::string_view utf8, bool tabs, std::vector<TitleRow>& out, std::string& error);

// ParseTitleTable's rules, piece by piece (as M3uReader). A row may span lines inside quotes;
// one longer than kMaxRowBytes is an error.
class TitleTableReader {
public:
    static constexpr size_t kMaxRowBytes = 1u << 20;
    explicit TitleTableReader(bool tabs) : m_tabs(tabs) {}
    bool Feed(std::string_view utf8, bool atEnd, size_t& used, const std::function<bool(TitleRow&&)>& take,
              std::string& error);
    // Whether the rows fed so far began with a header.
    bool hasHeader() const { return m_columns.header; }

private:
    // The cells of one row from its start; false when it does not end inside the text (more is
    // needed) or on an error (`error` set).
    bool SplitRow(std::string_view text, bool atEnd, size_t& at, std::string& error);
    bool TakeRow(size_t line, const std::function<bool(TitleRow&&)>& take, std::string& error);

    bool m_tabs;
    char m_delimiter = 0;  // 0: not known before the first line
    bool m_headerSeen = false;
    CsvColumns m_columns;
    std::optional<size_t> m_keyedLine, m_plainLine;
    size_t m_line = 1;  // the line the next row starts on
    std::vector<std::string> m_cells;
    size_t m_cellCount = 0;
};

// Without surrounding spaces and tabs.
std::string_view Trim(std::string_view s);

// Whole numbers a long key field holds.
bool ParseKey(std::string_view text, int64_t& key);
// Text written as a number of any kind: decimal, with a fraction or an exponent, hexadecimal.
bool LooksLikeANumber(std::string_view text);

}  // namespace mkplaylist

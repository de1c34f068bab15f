/*
 * Reads M3U lists and tables of titles piece by piece, so that a source need not be in memory
 * whole. Both Feed methods take the complete lines or rows from the text, hand the entries to
 * `take` and set `used` to the bytes done with; the caller passes the rest again with more text
 * behind it, and sets `atEnd` with the last piece. What must last between pieces, such as the line
 * count, a waiting title or the delimiter, lives in the readers' members. When `take` stops the
 * reading, Feed returns false without setting an error.
 */
#include "Sources.h"

#include <functional>

#include "CsvDialect.h"
#include "Junk.h"
#include "Text.h"

namespace mkplaylist {

namespace {

// The limit for a list line, a line of a tabbed table and a cell of a delimited one; it keeps a
// source without line breaks from piling up in memory.
constexpr size_t kMaxLine = 64 * 1024;

std::string LineError(size_t line, const std::string& what) { return "line " + std::to_string(line) + ": " + what; }

}  // namespace

// Strips spaces and tabs only, not line breaks. The result points into the argument's bytes, so it
// must not outlive them.
std::string_view Trim(std::string_view s) {
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

std::string DecodeListText(std::string_view b, bool utf8, const LegacyDecoder& legacy) {
    auto at = [&](size_t i) { return static_cast<unsigned char>(b[i]); };
    // Byte-order marks come before `utf8` and the validity test, since a mark tells the encoding
    // outright. FF and FE cannot occur in UTF-8, so the UTF-16 marks are not mistaken for it.
    if (b.size() >= 3 && at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF) return SanitizeUtf8(b.substr(3));
    if (b.size() >= 2 && at(0) == 0xFF && at(1) == 0xFE) return Utf16ToUtf8(b.substr(2), false);
    if (b.size() >= 2 && at(0) == 0xFE && at(1) == 0xFF) return Utf16ToUtf8(b.substr(2), true);
    // With `utf8` set, bad sequences are repaired; otherwise one bad sequence sends the whole text
    // to the legacy page, as the lone E9 in "Caf\xE9" does. Plain ASCII is valid UTF-8 and stops
    // here.
    if (utf8 || IsValidUtf8(b)) return SanitizeUtf8(b);
    return legacy(b);
}

bool M3uReader::Feed(std::string_view text, bool atEnd, size_t& used, const std::function<bool(ListEntry&&)>& take,
                     std::string& error) {
    used = 0;
    // The whole piece is searched before any line is taken, so a piece with a NUL yields no
    // entries.
    if (text.find('\0') != std::string_view::npos) {
        error = "a NUL character: not a text list";
        return false;
    }
    while (used < text.size()) {
        size_t end = text.find_first_of("\r\n", used);
        // A CR that ends the piece may be half of a CR LF. Taken as a break at once, "a\r"
        // followed by "\nb" would count an empty line between the two and shift later line
        // numbers.
        if (end == std::string_view::npos || (text[end] == '\r' && end + 1 == text.size() && !atEnd)) {
            if (!atEnd) {
                // An unfinished line is measured too, or one without an end would grow with every
                // piece. It is not counted yet, hence m_line + 1.
                if (text.size() - used > kMaxLine) {
                    error = LineError(m_line + 1, "longer than " + std::to_string(kMaxLine) + " bytes");
                    return false;
                }
                return true;  // the line goes on in the next piece
            }
            if (end == std::string_view::npos) end = text.size();
        }
        ++m_line;
        if (end - used > kMaxLine) {
            error = LineError(m_line, "longer than " + std::to_string(kMaxLine) + " bytes");
            return false;
        }
        const std::string_view s = Trim(text.substr(used, end - used));
        // Moved on before `take` is called, so an entry at which the taker stops counts as used.
        used = end;
        if (used < text.size()) used += text[used] == '\r' && used + 1 < text.size() && text[used + 1] == '\n' ? 2 : 1;
        if (s.empty()) continue;
        if (s[0] == '#') {
            if (s.substr(0, 8) == "#EXTINF:") {
                // the title follows the first comma outside quotes (attributes may hold commas)
                bool quoted = false;
                // A new #EXTINF line drops the title before it even if it brings none of its own.
                // Other comments and blank lines leave the title waiting for the next path.
                m_pending.clear();
                for (size_t i = 8; i < s.size(); ++i) {
                    if (s[i] == '"') quoted = !quoted;
                    if (s[i] == ',' && !quoted) {
                        m_pending = CleanText(s.substr(i + 1));
                        break;
                    }
                }
            }
            continue;
        }
        ListEntry e{std::move(m_pending), std::string(s), m_line};
        // A moved-from string has no certain content; without the clear a title could stick to the
        // next entry.
        m_pending.clear();
        if (!take(std::move(e))) return false;
    }
    return true;
}

// Entries read before an error stay in `out`.
bool ParseM3u(std::string_view text, std::vector<ListEntry>& out, std::string& error) {
    M3uReader reader;
    size_t used = 0;
    return reader.Feed(
        text, true, used, [&](ListEntry&& e) {
            out.push_back(std::move(e));
            return true;
        },
        error);
}

bool ParseKey(std::string_view text, int64_t& key) {
    text = Trim(text);
    size_t i = 0;
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        i = 1;
    }
    // Ten digits at most keep `v` far from overflow. Leading zeros count, so "00000000001" is
    // refused.
    if (i >= text.size() || text.size() - i > 10) return false;
    int64_t v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        v = v * 10 + (text[i] - '0');
    }
    // Tested before the sign is applied, so -2147483648 is refused as well; `key` is untouched on
    // failure.
    if (v > 2147483647) return false;  // the smallest long is the blank value
    key = negative ? -v : v;
    return true;
}

// Wider than ParseKey on purpose of its use in TakeRow: it finds first cells that are numbers but
// no valid keys, such as "1.5" or "0x1F". "12 Monkeys" is none, because of its space and letters.
bool LooksLikeANumber(std::string_view text) {
    text = Trim(text);
    size_t i = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
    if (text.size() > i + 2 && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X'))
        return text.find_first_not_of("0123456789abcdefABCDEF", i + 2) == std::string_view::npos;
    // digits, a decimal point or comma, an exponent: 1.5, 1,5, 1e3, 2147483648
    return text.find_first_not_of("0123456789.,eE+-", i) == std::string_view::npos;
}

// False with `error` empty means the row is not complete yet. `at` and m_line change only on
// success, so the row can be split afresh from its start once more text is there.
bool TitleTableReader::SplitRow(std::string_view text, bool atEnd, size_t& at, std::string& error) {
    m_cellCount = 0;
    // Cells are reused from row to row to keep their memory, so only the first m_cellCount are
    // this row's. A call may enlarge m_cells and move its strings, which makes earlier references
    // invalid.
    auto cell = [&]() -> std::string& {
        if (m_cellCount == m_cells.size()) m_cells.emplace_back();
        std::string& c = m_cells[m_cellCount++];
        c.clear();
        return c;
    };
    size_t i = at;
    const size_t n = text.size();
    // Quotes mean nothing in a tabbed table: a row is one line, cut at each tab, and "a\t\tb"
    // gives "a", an empty cell and "b".
    if (m_tabs) {
        size_t end = text.find_first_of("\r\n", i);
        if (end == std::string_view::npos || (text[end] == '\r' && end + 1 == n && !atEnd)) {
            if (!atEnd) return false;
            end = n;
        }
        if (end - i > kMaxLine) {
            error = LineError(m_line, "longer than " + std::to_string(kMaxLine) + " bytes");
            return false;
        }
        const std::string_view line = text.substr(i, end - i);
        for (size_t pos = 0;;) {
            const size_t tab = line.find('\t', pos);
            cell().assign(line.substr(pos, tab == std::string_view::npos ? std::string_view::npos : tab - pos));
            if (tab == std::string_view::npos) break;
            pos = tab + 1;
        }
        if (end < n) end += text[end] == '\r' && end + 1 < n && text[end + 1] == '\n' ? 2 : 1;
        at = end;
        m_line += 1;
        return true;
    }
    const char d = m_delimiter;
    size_t lines = 0;
    std::string* c = &cell();
    size_t cellStart = i;
    bool quoted = false;
    for (;;) {
        // Measured in source bytes from the cell's start, quotes included. The `continue`
        // statements below come back here, so the length and the end of the text are dealt with in
        // one place.
        if (i - cellStart > kMaxLine) {
            error = LineError(m_line, "a cell longer than " + std::to_string(kMaxLine) + " bytes");
            return false;
        }
        if (i >= n) {
            if (!atEnd) return false;
            // m_line still holds the row's first line, so the message points to where the row
            // began, not to the end of the text.
            if (quoted) {
                error = LineError(m_line, "a quote that is never closed");
                return false;
            }
            break;
        }
        if (quoted) {
            // a run up to the next quote or line break, appended at once
            size_t j = i;
            while (j < n && text[j] != '"' && text[j] != '\n' && text[j] != '\r') ++j;
            c->append(text.data() + i, j - i);
            i = j;
            if (i - cellStart > kMaxLine) continue;
            if (i >= n) continue;
            const char ch = text[i];
            if (ch == '"') {
                // A quote at the end of a piece may close the cell or be the first of a doubled
                // one, so the next byte is needed. Inside quotes "" stands for one quote.
                if (i + 1 >= n && !atEnd) return false;
                if (i + 1 < n && text[i + 1] == '"') {
                    *c += '"';
                    i += 2;
                } else {
                    // Text after the closing quote still joins the cell, up to the delimiter: "a"b
                    // gives ab.
                    quoted = false;
                    ++i;
                }
            } else {
                if (ch == '\r' && i + 1 >= n && !atEnd) return false;
                *c += ch;
                // Counts a CR LF once, at its LF, and a lone CR or LF once each; the break itself
                // stays in the cell.
                if (ch == '\n' || i + 1 >= n || text[i + 1] != '\n') ++lines;
                ++i;
            }
            continue;
        }
        size_t j = i;
        while (j < n && text[j] != d && text[j] != '\n' && text[j] != '\r' && text[j] != '"') ++j;
        c->append(text.data() + i, j - i);
        i = j;
        if (i - cellStart > kMaxLine || i >= n) continue;
        const char ch = text[i];
        if (ch == '"') {
            // A quote opens a quoted cell only when nothing but blanks came before it, and those
            // are dropped. In a cell such as 7" single it is an ordinary character.
            if (Trim(*c).empty()) {
                quoted = true;
                c->clear();
            } else {
                *c += '"';
            }
            ++i;
        } else if (ch == d) {
            c = &cell();
            ++i;
            // The length limit starts anew with each cell; the row as a whole is limited in Feed.
            cellStart = i;
        } else {
            if (ch == '\r' && i + 1 >= n && !atEnd) return false;
            i += (ch == '\r' && i + 1 < n && text[i + 1] == '\n') ? 2 : 1;
            ++lines;
            break;
        }
    }
    at = i;
    // Breaks inside quoted cells count too, so the next row gets its true line number.
    m_line += lines;
    return true;
}

bool TitleTableReader::TakeRow(size_t line, const std::function<bool(TitleRow&&)>& take, std::string& error) {
    const std::vector<std::string>& cells = m_cells;
    const size_t count = m_cellCount;
    bool empty = true;
    for (size_t c = 0; c < count && empty; ++c) empty = Trim(cells[c]).empty();
    // A row of blank cells, such as ",,", is skipped, but its lines have been counted.
    if (empty) return true;
    if (!m_headerSeen) {
        // the first row that is not empty may name the columns
        m_headerSeen = true;
        const std::vector<std::string> head(cells.begin(), cells.begin() + static_cast<std::ptrdiff_t>(count));
        if (!MapHeader(head, m_tabs ? '\t' : m_delimiter, m_columns, error)) {
            error = LineError(line, error);
            return false;
        }
        // A first row that names no columns falls through and is read as data.
        if (m_columns.header) return true;
    }
    TitleRow t;
    t.line = line;
    // A column that is not there, or lies beyond a short row, reads as empty. The test is against
    // `count`, not cells.size(), as m_cells may still hold longer rows' leftovers.
    auto cell = [&](int c) -> std::string_view {
        return c >= 0 && static_cast<size_t>(c) < count ? std::string_view(cells[static_cast<size_t>(c)])
                                                        : std::string_view();
    };
    if (m_columns.header) {
        t.title = CleanText(cell(m_columns.title));
        t.artist = CleanText(cell(m_columns.artist));
        t.path = std::string(Trim(cell(m_columns.path)));
        if (m_columns.key >= 0) {
            int64_t k;
            // With a key column every row needs a key: an empty cell fails here too.
            if (!ParseKey(cell(m_columns.key), k)) {
                error = LineError(line, "the key '" + std::string(Trim(cell(m_columns.key))) +
                                            "' is not a whole number from -2147483647 to 2147483647");
                return false;
            }
            t.key = k;
        }
    } else {
        int64_t k;
        size_t from = 0;
        // One cell alone is a title even if it is a number, so a row "1999" has no key, while
        // "7,Song" has key 7.
        if (count >= 2 && ParseKey(cells[0], k)) {
            t.key = k;
            from = 1;
        } else if (count >= 2 && LooksLikeANumber(cells[0])) {
            // meant as a key, not as the start of a title
            error = LineError(line, "the key '" + std::string(Trim(cells[0])) +
                                        "' is not a whole number from -2147483647 to 2147483647");
            return false;
        }
        size_t to = count;
        // A path is split off only if a cell remains for the title: "7,Song,a.mp3" gives the title
        // "Song" and the path, but "7,a.mp3" gives the title "a.mp3".
        if (to - from >= 2 && IsAudioName(Trim(cells[to - 1]))) t.path = std::string(Trim(cells[--to]));
        if (to == from + 1) {
            t.title = CleanText(cells[from]);
        } else {
            std::string joined;
            for (size_t c = from; c < to; ++c) {
                // Puts back the delimiter that cut an unquoted title: "7,Hello, Goodbye" in a
                // comma file becomes "Hello, Goodbye".
                if (c > from) joined += m_delimiter ? m_delimiter : '\t';
                joined += cells[c];
            }
            t.title = CleanText(joined);
        }
        // The first line of each kind is remembered across pieces, so a table without a header has
        // keys in all rows or in none, and the message can name the line that differs.
        std::optional<size_t>& seen = t.key ? m_keyedLine : m_plainLine;
        if (!seen) seen = line;
        if (m_keyedLine && m_plainLine) {
            error = LineError(line, t.key ? "a key in the first column, but line " + std::to_string(*m_plainLine) +
                                                " has none"
                                          : "no key in the first column, but line " + std::to_string(*m_keyedLine) +
                                                " has one");
            return false;
        }
    }
    return take(std::move(t));
}

bool TitleTableReader::Feed(std::string_view text, bool atEnd, size_t& used,
                            const std::function<bool(TitleRow&&)>& take, std::string& error) {
    used = 0;
    if (text.find('\0') != std::string_view::npos) {
        error = "a NUL character: not a text table";
        return false;
    }
    if (!m_tabs && !m_delimiter) {
        // told from the first rows: they are waited for, up to the bytes a row may take
        bool enough = false;
        const char delimiter = SniffDelimiter(text, &enough);
        // Nothing is used while waiting, so the same bytes come again with more behind them; once
        // chosen, the delimiter holds for the whole table.
        if (!enough && !atEnd && text.size() <= kMaxRowBytes) return true;
        m_delimiter = delimiter;
    }
    while (used < text.size()) {
        const size_t line = m_line;
        size_t at = used;
        if (!SplitRow(text, atEnd, at, error)) {
            // This is how a broken row is told from an unfinished one, so `error` must be empty
            // when Feed is called.
            if (!error.empty()) return false;
            m_line = line;
            if (text.size() - used > kMaxRowBytes) {
                error = LineError(line, "a row longer than " + std::to_string(kMaxRowBytes) + " bytes");
                return false;
            }
            return true;  // the row goes on in the next piece
        }
        used = at;
        if (!TakeRow(line, take, error)) return false;
    }
    return true;
}

// Rows read before an error stay in `out`.
bool ParseTitleTable(std::string_view text, bool tabs, std::vector<TitleRow>& out, std::string& error) {
    TitleTableReader reader(tabs);
    size_t used = 0;
    return reader.Feed(
        text, true, used, [&](TitleRow&& r) {
            out.push_back(std::move(r));
            return true;
        },
        error);
}

}  // namespace mkplaylist

#include "Sources.h"

#include "CsvDialect.h"
#include "Junk.h"
#include "Text.h"

namespace mkplaylist {

namespace {

constexpr size_t kMaxLine = 64 * 1024;

std::string LineError(size_t line, const std::string& what) { return "line " + std::to_string(line) + ": " + what; }

// Splits at LF, CR LF or a lone CR.
template <typename F>
bool ForEachLine(std::string_view text, std::string& error, F&& take) {
    size_t line = 0;
    for (size_t pos = 0; pos < text.size();) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = text.size();
        ++line;
        if (end - pos > kMaxLine) {
            error = LineError(line, "longer than " + std::to_string(kMaxLine) + " bytes");
            return false;
        }
        if (!take(text.substr(pos, end - pos), line)) return false;
        pos = end;
        if (pos < text.size()) pos += text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n' ? 2 : 1;
    }
    return true;
}

}  // namespace

std::string_view Trim(std::string_view s) {
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

std::string DecodeListText(std::string_view b, bool utf8, const LegacyDecoder& legacy) {
    auto at = [&](size_t i) { return static_cast<unsigned char>(b[i]); };
    if (b.size() >= 3 && at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF) return SanitizeUtf8(b.substr(3));
    if (b.size() >= 2 && at(0) == 0xFF && at(1) == 0xFE) return Utf16ToUtf8(b.substr(2), false);
    if (b.size() >= 2 && at(0) == 0xFE && at(1) == 0xFF) return Utf16ToUtf8(b.substr(2), true);
    if (utf8 || IsValidUtf8(b)) return SanitizeUtf8(b);
    return legacy(b);
}

bool ParseM3u(std::string_view text, std::vector<ListEntry>& out, std::string& error) {
    if (text.find('\0') != std::string_view::npos) {
        error = "a NUL character: not a text list";
        return false;
    }
    std::string pending;
    return ForEachLine(text, error, [&](std::string_view raw, size_t line) {
        const std::string_view s = Trim(raw);
        if (s.empty()) return true;
        if (s[0] == '#') {
            if (s.substr(0, 8) == "#EXTINF:") {
                // the title follows the first comma outside quotes (attributes may hold commas)
                bool quoted = false;
                pending.clear();
                for (size_t i = 8; i < s.size(); ++i) {
                    if (s[i] == '"') quoted = !quoted;
                    if (s[i] == ',' && !quoted) {
                        pending = CleanText(s.substr(i + 1));
                        break;
                    }
                }
            }
            return true;
        }
        out.push_back({pending, std::string(s), line});
        pending.clear();
        return true;
    });
}

bool ParseKey(std::string_view text, int64_t& key) {
    text = Trim(text);
    size_t i = 0;
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        i = 1;
    }
    if (i >= text.size() || text.size() - i > 10) return false;
    int64_t v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        v = v * 10 + (text[i] - '0');
    }
    if (v > 2147483647) return false;  // the smallest long is the blank value
    key = negative ? -v : v;
    return true;
}

bool LooksLikeANumber(std::string_view text) {
    text = Trim(text);
    size_t i = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
    if (text.size() > i + 2 && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X'))
        return text.find_first_not_of("0123456789abcdefABCDEF", i + 2) == std::string_view::npos;
    // digits, a decimal point or comma, an exponent: 1.5, 1,5, 1e3, 2147483648
    return text.find_first_not_of("0123456789.,eE+-", i) == std::string_view::npos;
}

bool ParseTitleTable(std::string_view text, bool tabs, std::vector<TitleRow>& out, std::string& error) {
    if (text.find('\0') != std::string_view::npos) {
        error = "a NUL character: not a text table";
        return false;
    }
    // Records as cell lists with the line each starts on; CSV quotes may span lines.
    struct Row {
        std::vector<std::string> cells;
        size_t line;
    };
    std::vector<Row> rows;
    char delimiter = '\t';
    if (!tabs) {
        delimiter = SniffDelimiter(text);
    }
    if (tabs) {
        if (!ForEachLine(text, error, [&](std::string_view line, size_t n) {
                Row r{{}, n};
                for (size_t pos = 0;;) {
                    const size_t tab = line.find('\t', pos);
                    r.cells.emplace_back(
                        line.substr(pos, tab == std::string_view::npos ? std::string_view::npos : tab - pos));
                    if (tab == std::string_view::npos) break;
                    pos = tab + 1;
                }
                rows.push_back(std::move(r));
                return true;
            }))
            return false;
    } else {
        size_t line = 1, i = 0;
        while (i < text.size()) {
            Row r{{}, line};
            std::string cell;
            bool quoted = false, endOfRow = false;
            size_t cellStart = i;
            while (i < text.size() && !endOfRow) {
                const char c = text[i];
                if (quoted) {
                    if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                        cell += '"';
                        i += 2;
                        continue;
                    }
                    if (c == '"') quoted = false;
                    else cell += c;
                    if (c == '\n' || (c == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) ++line;
                    ++i;
                } else if (c == '"' && Trim(cell).empty()) {
                    quoted = true;
                    cell.clear();
                    ++i;
                } else if (c == delimiter) {
                    r.cells.push_back(std::move(cell));
                    cell.clear();
                    ++i;
                    cellStart = i;
                } else if (c == '\r' || c == '\n') {
                    i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
                    ++line;
                    endOfRow = true;
                } else {
                    cell += c;
                    ++i;
                }
                if (i - cellStart > kMaxLine) {
                    error = LineError(r.line, "a cell longer than " + std::to_string(kMaxLine) + " bytes");
                    return false;
                }
            }
            if (quoted) {
                error = LineError(r.line, "a quote that is never closed");
                return false;
            }
            r.cells.push_back(std::move(cell));
            rows.push_back(std::move(r));
        }
    }

    // the first row that is not empty may be a header
    size_t first = 0;
    auto blank = [](const Row& r) {
        for (const std::string& c : r.cells)
            if (!Trim(c).empty()) return false;
        return true;
    };
    while (first < rows.size() && blank(rows[first])) ++first;
    CsvColumns columns;
    if (first < rows.size() && !MapHeader(rows[first].cells, delimiter, columns, error)) {
        error = LineError(rows[first].line, error);
        return false;
    }
    const int keyCol = columns.key, titleCol = columns.title, pathCol = columns.path;
    const size_t start = columns.header ? first + 1 : 0;
    const std::string sep(1, delimiter);
    std::optional<size_t> keyedLine, plainLine;
    for (size_t i = start; i < rows.size(); ++i) {
        const Row& r = rows[i];
        if (blank(r)) continue;
        TitleRow t;
        t.line = r.line;
        auto cell = [&](int c) {
            return c >= 0 && static_cast<size_t>(c) < r.cells.size() ? r.cells[static_cast<size_t>(c)] : std::string();
        };
        if (columns.header) {
            t.title = CleanText(cell(titleCol));
            t.artist = CleanText(cell(columns.artist));
            t.path = std::string(Trim(cell(pathCol)));
            if (keyCol >= 0) {
                int64_t k;
                if (!ParseKey(cell(keyCol), k)) {
                    error = LineError(r.line, "the key '" + std::string(Trim(cell(keyCol))) +
                                                  "' is not a whole number from -2147483647 to 2147483647");
                    return false;
                }
                t.key = k;
            }
        } else {
            int64_t k;
            size_t from = 0;
            if (r.cells.size() >= 2 && ParseKey(r.cells[0], k)) {
                t.key = k;
                from = 1;
            } else if (r.cells.size() >= 2 && LooksLikeANumber(r.cells[0])) {
                // meant as a key, not as the start of a title
                error = LineError(r.line, "the key '" + std::string(Trim(r.cells[0])) +
                                              "' is not a whole number from -2147483647 to 2147483647");
                return false;
            }
            size_t to = r.cells.size();
            if (to - from >= 2 && IsAudioName(Trim(r.cells[to - 1]))) t.path = std::string(Trim(r.cells[--to]));
            std::string joined;
            for (size_t c = from; c < to; ++c) joined += (c > from ? sep : "") + r.cells[c];
            t.title = CleanText(joined);
            std::optional<size_t>& seen = t.key ? keyedLine : plainLine;
            if (!seen) seen = r.line;
            if (keyedLine && plainLine) {
                error = LineError(
                    r.line, t.key ? "a key in the first column, but line " + std::to_string(*plainLine) + " has none"
                                  : "no key in the first column, but line " + std::to_string(*keyedLine) + " has one");
                return false;
            }
        }
        out.push_back(std::move(t));
    }
    return true;
}

}  // namespace mkplaylist

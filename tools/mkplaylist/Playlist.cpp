/*
 * Turns a folder, a playlist or a CSV or TSV table into records of a number, a title and a path,
 * and writes them to a table and its index. ScanSource comes first: it finds the files or the
 * text's encoding and a count of records, and GatherEntries needs its result to hand entries one
 * by one to a sink. A Fitter then brings titles and paths into the table's code page and field
 * sizes, PlaylistLayout picks a block size for the count, and RecordWriter stores the records.
 * Settings supplies the code pages and choices throughout, Warnings collects what was left out or
 * changed, and a failed Outcome ends a step early.
 */
#include "Playlist.h"

#include <algorithm>
#include <cstring>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "Junk.h"
#include "Lists.h"
#include "Sources.h"
#include <textconv/TextConv.h>

#include "Text.h"
#include "toolcommon/OutsidePath.h"

namespace mkplaylist {

namespace fs = std::filesystem;

namespace {

constexpr size_t kPiece = 1u << 20;  // bytes of a source read at once
// PLS, WPL and XSPF lists are read whole: a list a person keeps is far smaller
constexpr size_t kMaxListBytes = 64u << 20;
// Bytes the Path field holds. PlaylistLayout declares the field with it and Fitter::Fit measures
// encoded paths against it, so both must use the same value.
constexpr int kPathSize = 255;

// The char8_t string tells the library that the bytes are UTF-8. From a plain std::string, Windows
// would read them in the ANSI code page.
fs::path PathOf(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }
std::string Utf8Of(const fs::path& p) {
    const std::u8string s = p.u8string();
    return std::string(s.begin(), s.end());
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// The dot stays in the result: "a.b.mp3" gives ".mp3", and a name without a dot gives an empty
// string.
std::string Extension(const std::string& name) {
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

// Reads a whole folder first, sorts files and subfolders together, then goes down, so a
// subfolder's files stand where its name sorts. `ec` is shared by all levels: the first error ends
// the whole walk, with the files found so far still in `files`.
void ListFolder(const fs::path& dir, std::vector<std::string>& files, std::error_code& ec, int depth,
                Warnings& warnings) {
    std::vector<std::pair<std::string, bool>> names;  // name, is a folder
    // A folder that may not be read counts as empty instead of ending the walk. Other errors, at
    // the start or while stepping on, land in `ec`.
    for (fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::error_code typeError;
        // is_directory follows links and is_symlink does not, so a link to a folder answers true
        // to both. An entry whose type cannot be found out answers false and is left out.
        const bool link = it->is_symlink(typeError);
        const bool folder = it->is_directory(typeError);
        const bool file = !folder && it->is_regular_file(typeError);
        const std::string name = Utf8Of(it->path().filename());
        if (folder && link) {
            // a link may lead back up the tree or anywhere else on the system
            warnings.Add("folders reached through a link, not read", Printable(Utf8Of(it->path())));
        } else if (folder || (file && IsAudioName(name))) {
            names.emplace_back(name, folder);
        }
    }
    if (ec) return;
    std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return NaturalLess(a.first, b.first); });
    for (const auto& [name, folder] : names) {
        if (!folder) {
            files.push_back(Utf8Of(dir / PathOf(name)));
        } else if (depth >= 64) {  // deeper than any music collection: a loop of junctions
            // The source itself is depth 0, so a folder 64 levels down is still read and the
            // folders inside it are not.
            warnings.Add("folders more than 64 levels down, not read", Printable(Utf8Of(dir / PathOf(name))));
        } else {
            ListFolder(dir / PathOf(name), files, ec, depth + 1, warnings);
            if (ec) return;
        }
    }
}

// Where a file lies, as the table stores it: below the table's folder relative to it, else
// absolute.
std::string StoredPath(const fs::path& file, const Settings& s) {
    std::error_code ec;
    // lexically_normal works on the text alone, so "." and ".." go away without the disk being
    // asked and links stay as written.
    const fs::path abs = fs::absolute(file, ec).lexically_normal();
    if (ec) return Utf8Of(file);
    const fs::path base = fs::absolute(PathOf(s.tableFolder.empty() ? "." : s.tableFolder), ec).lexically_normal();
    if (!ec) {
        const fs::path rel = abs.lexically_relative(base);
        // From the base /m, the file /m/a/b.mp3 gives a/b.mp3 and is stored so. /n/b.mp3 gives
        // ../n/b.mp3, which leaves the folder, so the absolute path is stored. The result is empty
        // where no relative path exists, as between two drives.
        if (!rel.empty() && *rel.begin() != "..") return Utf8Of(rel);
    }
    return Utf8Of(abs);
}

// The file's stored path by its short name, where the system has one (else empty): relative
// to the table's folder's short name when it lies below it.
std::string StoredShortPath(const std::string& file, const Settings& s) {
    std::error_code ec;
    const std::string shortFile = ShortPathName(Utf8Of(fs::absolute(PathOf(file), ec)));
    if (shortFile.empty()) return {};
    // The base is shortened as well, because a short file path would not match the long spelling
    // of the same folder. When the base has no short name the file's absolute short path is used.
    const std::string shortBase =
        ShortPathName(Utf8Of(fs::absolute(PathOf(s.tableFolder.empty() ? "." : s.tableFolder), ec)));
    if (!shortBase.empty()) {
        const fs::path rel =
            PathOf(shortFile).lexically_normal().lexically_relative(PathOf(shortBase).lexically_normal());
        if (!rel.empty() && *rel.begin() != "..") return Utf8Of(rel);
    }
    return shortFile;
}

std::string NameWithoutExtension(const std::string& name) {
    const size_t dot = name.find_last_of('.');
    // A dot at the very start begins no extension: ".mp3" stays whole, while "a.b.mp3" becomes
    // "a.b".
    return dot == 0 || dot == std::string::npos ? name : name.substr(0, dot);
}

// A local file's content judged for its extension's format (when `judge`) and, unless it is
// junk, its tags (when `tags`): one open, and the head and the tail in one read each, which
// serve both. Nothing when it cannot be opened or is no regular file (`notAFile`).
struct Look {
    Junk junk = Junk::kNone;
    Tags tags;
};
Look LookAt(const std::string& path, const std::string& name, bool judge, bool tags, bool* notAFile = nullptr) {
    Look look;
    if (!judge && !tags) return look;
    std::unique_ptr<ByteSource> src = OpenByteSource(path, notAFile);
    // A file that cannot be opened is not taken for junk: it returns with empty tags, and its
    // title then comes from the file name.
    if (!src) return look;
    WindowedSource windows(*src);
    if (judge) look.junk = JunkByContent(Extension(name), windows);
    if (tags && look.junk == Junk::kNone) look.tags = ReadTags(windows);
    return look;
}

// A list entry's file: a URL or a path on another machine or a device is stored but never
// opened (a list from elsewhere must not make the system reach out over the network or wait
// on a device); a local path is read, relative ones from the list's folder.
struct Location {
    std::string stored;       // what the table keeps
    std::string local;        // a file to read tags from; empty when none
    std::string name;         // the last part of the path, for a title of last resort
    bool nameIsHost = false;  // a URL's host (a station's address): no extension to take off
    // Set for a path that Reach takes for a device, so that GatherEntries can warn of it. `local`
    // stays empty, which keeps the file from being opened.
    bool device = false;
};

// Trailing separators go first, so "a/b/" gives "b", and a text of separators alone gives an empty
// name. Both kinds count on either system, since lists travel between them.
std::string LastPart(std::string_view path) {
    while (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.remove_suffix(1);
    const size_t sep = path.find_last_of("/\\");
    return std::string(sep == std::string_view::npos ? path : path.substr(sep + 1));
}

Location Locate(std::string entry, const fs::path& listFolder, const Settings& s) {
    Location loc;
    if (toolcommon::IsUrl(entry)) {
        // A file URL that yields a path goes on below as if the list had held that path, so it
        // meets the same test for other machines and devices.
        const std::optional<std::string> path = toolcommon::FileUrlPath(entry);
        if (!path) {
            // the name is the last part of the URL's path, after its host
            const std::string_view url = std::string_view(entry).substr(0, entry.find_first_of("?#"));
            const size_t host = url.find("//");
            const size_t slash = url.find('/', host == std::string_view::npos ? url.find(':') + 1 : host + 2);
            loc.stored = entry;
            if (slash != std::string_view::npos) loc.name = toolcommon::PercentDecoded(LastPart(url.substr(slash)));
            if (loc.name.empty() && host != std::string_view::npos) {
                loc.name = std::string(url.substr(host + 2, slash - host - 2));
                loc.nameIsHost = true;
            }
            return loc;
        }
        entry = *path;
    }
    const toolcommon::PathReach reach = toolcommon::Reach(entry);
    loc.name = LastPart(entry);
    if (reach != toolcommon::PathReach::kLocal) {
        loc.stored = entry;
        loc.device = reach == toolcommon::PathReach::kDevice;
        return loc;
    }
    // Comes after Reach, which must judge the entry as it was written. The name is taken again
    // because it should come from the changed text.
    if (toolcommon::kHostRules == toolcommon::PathRules::kPosix) {
        std::replace(entry.begin(), entry.end(), '\\', '/');  // a list written on Windows
        loc.name = LastPart(entry);
    }
    if (loc.name.empty()) return loc;  // a folder, or nothing
    const fs::path p = PathOf(entry);
    // On Windows a path such as \a.mp3 has a root folder but no drive. Joined to a list folder on
    // D: it becomes D:\a.mp3, while a path that names its own drive is left alone.
    const fs::path full = p.is_absolute() || p.has_root_name() ? p : listFolder / p;
    loc.local = Utf8Of(full);
    loc.stored = StoredPath(full, s);
    return loc;
}

// A whole list in one of the formats read at once, as UTF-8 text.
Outcome ReadListText(const std::string& source, ListFormat format, const Settings& s, std::string& text) {
    std::string bytes, error;
    if (!ReadWholeFile(source, bytes, kMaxListBytes, error))
        return {kExitSource, "cannot read " + source + ": " + error};
    // The page for 8-bit lists: the one set for lists, else the table's. TextPieces makes the same
    // choice, so a list reads alike whether it comes whole or in pieces.
    const CodePage* legacy = s.list ? s.list : s.table;
    text = DecodeListBytes(format, bytes, [&](std::string_view b) { return legacy->Decode(b); });
    return {};
}

// Whether a list is read in pieces (M3U) or whole (the others).
bool ListInPieces(ListFormat format) { return format == ListFormat::kM3u || format == ListFormat::kM3u8; }

ListFormat ListFormatOfSource(const std::string& source) { return ListFormatOf(Utf8Of(PathOf(source).filename())); }

}  // namespace

SourceKind KindOf(const std::string& path, bool isFolder) {
    // A folder is a folder whatever its name, even one that ends in .m3u; the extension is looked
    // at for files alone.
    if (isFolder) return SourceKind::kFolder;
    const std::string ext = Extension(Utf8Of(PathOf(path).filename()));
    if (ListFormatOf(ext) != ListFormat::kNone) return SourceKind::kList;
    if (EqualsNoCase(ext, ".csv")) return SourceKind::kCsv;
    if (EqualsNoCase(ext, ".tsv") || EqualsNoCase(ext, ".tab")) return SourceKind::kTsv;
    return SourceKind::kUnknown;
}

Outcome ListAudioFiles(const std::string& folder, std::vector<std::string>& files, Warnings& warnings) {
    std::error_code ec;
    ListFolder(PathOf(folder), files, ec, 0, warnings);
    // `files` may already hold the names found before the error, so a caller must not take it for
    // the whole folder.
    if (ec) return {kExitSource, "cannot read the folder " + folder + ": " + ec.message()};
    return {};
}

namespace {

// How unlikely a reading of 8-bit text is as words of a language: characters that are controls,
// undefined or rare symbols, words that mix scripts, Latin words made mostly of accented letters
// (what Cyrillic bytes look like in Latin-1).
int Implausibility(std::string_view utf8) {
    int score = 0, ascii = 0, latin = 0, cyrillic = 0, other = 0;
    // Adds the cost of the word just ended and starts a new one. "Café" costs nothing with its
    // single accented letter, but the same byte read as Cyrillic gives "Cafй", which mixes scripts
    // and costs 4.
    auto endWord = [&] {
        if ((ascii || latin) && cyrillic) score += 4;
        if (other && (ascii || latin || cyrillic)) score += 4;
        // The bytes CC E8 F0 are "Ìèð" in Latin-1, three accented letters and no plain one, which
        // costs 2. In code page 1251 they are the Cyrillic word "Мир", which costs nothing and so
        // wins.
        if (latin >= 2 && latin > ascii) score += 2;
        ascii = latin = cyrillic = other = 0;
    };
    for (size_t at = 0; at < utf8.size();) {
        char32_t c = 0;
        const size_t n = textconv::Utf8Sequence(utf8, at, c);
        // An invalid sequence has length 0; one byte is stepped over so that the loop moves on.
        at += n ? n : 1;
        if (c < 0x80 && std::isalpha(static_cast<unsigned char>(c))) {
            ++ascii;
        } else if (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) {
            // 0xD7 and 0xF7, the signs for times and divided by, lie inside this range but are no
            // letters. They fall through to the symbols below.
            ++latin;
        } else if (c >= 0x400 && c <= 0x52F) {
            ++cyrillic;
        } else if (c >= 0x370 && c <= 0x3FF) {
            ++other;
        } else {
            endWord();
            // Marks that are common in titles, such as the no-break space, angle quotes, dashes
            // and curly quotes, cost nothing. They still end a word, as digits and spaces do.
            const bool punctuation = c == 0xA0 || c == 0xAB || c == 0xBB || (c >= 0x2010 && c <= 0x201F) ||
                                     c == 0x2026 || c == 0x2116;
            // Undecodable bytes and the controls from 0x80 to 0x9F weigh most, since proper text
            // hardly contains them: one outweighs two words of mixed scripts.
            if (n == 0 || c == textconv::kReplacement || (c >= 0x80 && c < 0xA0)) score += 10;
            else if (c >= 0xA0 && !punctuation) score += 2;
        }
    }
    // The last word has no character after it to end it, so it is counted here.
    endWord();
    return score;
}

// The page a file's 8-bit tag text (`evidence`) reads in; null: Latin-1.
const CodePage* LegacyPage(std::string_view evidence, const Settings& s, bool* guessed) {
    // A page the user set for input is taken without a comparison. Otherwise Latin-1 competes with
    // the legacy page, or with the table's page when no legacy page is set.
    if (s.input) return s.input;
    const CodePage* other = s.legacy ? s.legacy : s.table;
    const std::string latin1 = Latin1ToUtf8(evidence), read = other->Decode(evidence);
    // Both readings give the same text, as for plain ASCII, so there is nothing to choose and no
    // guess to report.
    if (latin1 == read) return nullptr;
    const int a = Implausibility(latin1), b = Implausibility(read);
    if (a != b) return a < b ? nullptr : other;
    // Set on a tie and not cleared elsewhere, so callers must start with false.
    if (guessed) *guessed = true;
    std::string ignored;
    // A tie goes to Latin-1 when the table's page can hold that reading in full, else to the other
    // page.
    return s.table->Encode(latin1, ignored) ? nullptr : other;
}

std::string DecodeIn(const TagText& t, const CodePage* page) {
    if (!t.legacy) return t.text;
    // Text that carries its own encoding has returned above unchanged; CleanText is applied here
    // to the 8-bit text alone.
    return CleanText(page ? page->Decode(t.text) : Latin1ToUtf8(t.text));
}

}  // namespace

std::string DecodeTagText(const TagText& t, const Settings& s, bool* guessed) {
    return t.legacy ? DecodeIn(t, LegacyPage(t.text, s, guessed)) : t.text;
}

std::string TitleOf(const Tags& tags, const std::string& fileName, const Settings& s, bool* brokenTags,
                    bool* guessed) {
    // one reading for the file: its title and artist were written by one tagger
    std::string evidence;
    // Both fields are joined because more text makes the choice of a page surer. The space ends a
    // word, so the title's last word and the artist's first are not judged as one.
    for (const TagText* t : {&tags.title, &tags.artist})
        if (t->legacy) evidence += t->text + " ";
    bool unsure = false;
    const CodePage* page = evidence.empty() ? nullptr : LegacyPage(evidence, s, &unsure);
    std::string title = DecodeIn(tags.title, page), artist = DecodeIn(tags.artist, page);
    const bool broken = HasUndecodable(title) || HasUndecodable(artist);
    if (brokenTags) *brokenTags = broken;
    // A guess matters only when the tag's title is really used, not when the file name takes its
    // place.
    if (guessed) *guessed = unsure && !broken && !title.empty();
    // An artist without a title is not enough: the file name is used then, as it is when either
    // field has undecodable text.
    if (broken || title.empty()) return CleanText(NameWithoutExtension(fileName));
    return ArtistAndTitle(artist, title, s);
}

std::string ArtistAndTitle(const std::string& artist, const std::string& title, const Settings& s) {
    if (artist.empty()) return title;
    std::string ignored;
    // The bytes are UTF-8 for an em dash. Where the table's page has none a hyphen is used, so the
    // separator alone does not make a title inexact, which would be an error in strict mode.
    const char* dash = s.table->Encode("\xE2\x80\x94", ignored) ? " \xE2\x80\x94 " : " - ";
    return artist + dash + title;
}

namespace {

// The warnings of gathering: each kind once, the items after it.
const char* const kBadName = "names that are not valid text, left out";
const char* const kBrokenTags = "tags with text that cannot be read, titled by the file name instead";
const char* const kBrokenTitle = "titles with text that cannot be read, titled by the file name instead";
const char* const kNoFile = "list entries that name no file, left out";
const char* const kMissingKept = "list entries whose files are not there, kept (--skip-missing leaves them out)";
const char* const kMissingSkipped = "list entries whose files are not there, left out";
const char* const kNotAFile = "list entries that are no regular file (a folder, a device, a pipe), tags not read";
const char* const kDevice = "list entries naming a device or a system namespace, not opened";
const char* const kNoTitle = "rows without a title or a file to name them, left out";
const char* const kControls = "control characters taken out of the stored paths";
const char* const kGuessed = "tags in 8-bit text that reads as well in two code pages, the code page guessed";

std::string GuessedItem(const std::string& file, const std::string& title) {
    return Printable(file) + ": " + Quoted(Printable(title));
}

// The path as stored: without control characters, which are told.
std::string Stored(const std::string& path, Warnings& w) {
    std::string clean = WithoutControls(path);
    if (clean != path) w.Add(kControls, Printable(path));
    return clean;
}

}  // namespace

namespace {

// A text source's pieces as UTF-8, each converted as a whole; a character split between two
// pieces waits for the next.
class TextPieces {
public:
    // Keeps a reference to the scan, which must outlive this object. The table of lead bytes is
    // filled just for 8-bit text, the one case of Next that looks at it.
    TextPieces(const SourceScan& scan, const Settings& s) : m_scan(scan), m_page(s.list ? s.list : s.table) {
        if (scan.text == SourceScan::Text::kLegacy) textconv::DescribeBytes(m_page->number(), m_bytes);
    }
    Outcome Open(const std::string& source) {
        m_source = source;
        m_src = OpenByteSource(source);
        if (!m_src) return {kExitSource, "cannot read " + source};
        // Starts behind the byte order mark that ScanSource found, so the mark does not become
        // part of the first line. Open must succeed before Next is called.
        m_at = m_scan.skip;
        return {};
    }
    // Appends the next piece to `text`; `atEnd` once the last is in.
    Outcome Next(std::string& text, bool& atEnd) {
        const uint64_t size = m_src->Size();
        // The test keeps the unsigned subtraction from wrapping if the file is now shorter than
        // the start position; n is then 0 and the reading ends.
        const size_t n = static_cast<size_t>(std::min<uint64_t>(kPiece, size > m_at ? size - m_at : 0));
        const size_t old = m_raw.size();
        // Bytes kept from the last piece stand in front and the new ones go behind them, so a
        // split character is whole again before it is converted.
        m_raw.resize(old + n);
        if (n && !m_src->Read(m_at, m_raw.data() + old, n)) return {kExitSource, "cannot read " + m_source};
        m_at += n;
        // On the last piece `keep` stays 0 in all the cases below, so an unfinished character at
        // the end of the file is converted with the rest rather than lost.
        atEnd = m_at >= size;
        size_t keep = 0;  // bytes of a character that goes on in the next piece
        switch (m_scan.text) {
        case SourceScan::Text::kUtf8:
            text += m_raw;
            break;
        case SourceScan::Text::kUtf8Repair:
            if (!atEnd) keep = IncompleteUtf8Tail(m_raw);
            text += SanitizeUtf8(std::string_view(m_raw).substr(0, m_raw.size() - keep));
            break;
        case SourceScan::Text::kUtf16Le:
        case SourceScan::Text::kUtf16Be: {
            const bool big = m_scan.text == SourceScan::Text::kUtf16Be;
            if (!atEnd) {
                // An odd byte is half a unit and waits. With 7 bytes `keep` is 1 and the last
                // whole unit starts at 4; if that is a high surrogate, `keep` becomes 3.
                keep = m_raw.size() % 2;
                if (m_raw.size() - keep >= 2) {
                    const size_t last = m_raw.size() - keep - 2;
                    // The high byte of a unit comes first in big-endian text and second in
                    // little-endian.
                    const auto hi = static_cast<unsigned char>(m_raw[last + (big ? 0 : 1)]);
                    if (hi >= 0xD8 && hi <= 0xDB) keep += 2;  // a high surrogate waits for its pair
                }
            }
            text += Utf16ToUtf8(std::string_view(m_raw).substr(0, m_raw.size() - keep), big);
            break;
        }
        case SourceScan::Text::kLegacy:
            if (!atEnd) {
                // The walk must start at the front, because a trail byte can have the value of a
                // lead byte. Three bytes that are all lead values make one pair, and the third
                // waits for its partner.
                for (size_t i = 0; i < m_raw.size();) {
                    const bool lead = m_bytes.lead[static_cast<unsigned char>(m_raw[i])];
                    if (lead && i + 1 == m_raw.size()) keep = 1;
                    i += lead ? 2 : 1;
                }
            }
            text += m_page->Decode(std::string_view(m_raw).substr(0, m_raw.size() - keep));
            break;
        }
        m_raw.erase(0, m_raw.size() - keep);
        return {};
    }

private:
    static size_t IncompleteUtf8Tail(std::string_view b) {
        // Looks back at most three bytes for the one that starts a character. A piece that ends in
        // E2 80 finds E2 at k = 2, which needs 3 bytes, so 2 are kept; with E2 80 94 the character
        // is complete and nothing is kept.
        for (size_t k = 1; k <= 3 && k <= b.size(); ++k) {
            const auto c = static_cast<unsigned char>(b[b.size() - k]);
            if ((c & 0xC0) == 0x80) continue;
            const size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3
                                            : c >= 0xC0   ? 2
                                                          : 1;
            return need > k ? k : 0;
        }
        return 0;
    }

    const SourceScan& m_scan;
    const CodePage* m_page;
    textconv::ByteTable m_bytes;
    std::string m_source;
    std::unique_ptr<ByteSource> m_src;
    uint64_t m_at = 0;
    std::string m_raw;
};

// Feeds a text source to a reader piece by piece, keeping what it did not use. A reader that
// stops because `take` said so (`stopped`) ends the reading without an error.
template <typename Reader, typename Take>
Outcome ReadPieces(Reader& reader, const std::string& source, const SourceScan& scan, const Settings& s, Take&& take,
                   const bool& stopped) {
    TextPieces pieces(scan, s);
    if (Outcome o = pieces.Open(source); !o) return o;
    std::string text, error;
    for (bool atEnd = false; !atEnd;) {
        if (Outcome o = pieces.Next(text, atEnd); !o) return o;
        size_t used = 0;
        // `stopped` is a reference because `take` changes it during this very call. A false return
        // with it set means the sink has had enough; without it the content is at fault and
        // `error` says why.
        if (!reader.Feed(text, atEnd, used, take, error))
            return stopped ? Outcome{} : Outcome{kExitContent, source + ", " + error};
        // What the reader did not use, such as an unfinished line, stays in front of the next
        // piece.
        text.erase(0, used);
    }
    return {};
}

// Valid UTF-8 up to the end, or up to a character cut off at the end (`tail` its bytes).
bool ValidUtf8Piece(std::string_view b, size_t& tail) {
    tail = 0;
    size_t i = 0;
    while (i < b.size()) {
        // eight ASCII bytes at a time
        while (i + 8 <= b.size()) {
            uint64_t w;
            // Copied rather than read through a cast pointer, which need not be aligned. The mask
            // picks the top bit of each of the eight bytes; if one is set, the slower steps below
            // take over.
            std::memcpy(&w, b.data() + i, 8);
            if (w & 0x8080808080808080ull) break;
            i += 8;
        }
        if (i >= b.size()) break;
        if (static_cast<unsigned char>(b[i]) < 0x80) {
            ++i;
            continue;
        }
        char32_t cp;
        const size_t n = textconv::Utf8Sequence(b, i, cp);
        if (n) {
            i += n;
            continue;
        }
        // a sequence cut by the end of the piece is judged with the next one
        const auto c = static_cast<unsigned char>(b[i]);
        // Bytes C0 and C1 start no valid character, so the two-byte range begins at C2 and they
        // are refused at once.
        const size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3
                                        : c >= 0xC2   ? 2
                                                      : 0;
        if (need && b.size() - i < need) {
            std::string padded(b.substr(i));
            bool prefixOk = true;
            // A piece that ends in E2 80 passes with a tail of 2, because 80 can continue a
            // character. One that ends in E2 41 is invalid whatever follows.
            for (size_t k = 1; k < padded.size(); ++k) prefixOk = prefixOk && (padded[k] & 0xC0) == 0x80;
            if (prefixOk) {
                tail = b.size() - i;
                return true;
            }
        }
        return false;
    }
    return true;
}

// Whether a table's first row that is not empty names its columns (a header row is no record),
// told by the reader itself from the head of the file. Where the head cannot tell (8-bit text,
// rows longer than it), there is none: the count stays an upper bound.
bool HasHeader(ByteSource& src, uint64_t skip, bool tabs) {
    // The smaller of the two is subtracted, so a skip past the end gives a size of 0 instead of
    // wrapping.
    const uint64_t size = src.Size() - std::min(skip, src.Size());
    std::string head(static_cast<size_t>(std::min<uint64_t>(size, 64 * 1024)), '\0');
    if (!src.Read(skip, head.data(), head.size())) return false;
    TitleTableReader reader(tabs);
    size_t used = 0;
    std::string error;
    reader.Feed(
        head, head.size() == size, used, [](TitleRow&&) { return false; }, error);
    // The callback refuses the first record, so the reader stops there, having by then met a
    // header row if there is one. An error in the head is not reported here.
    return reader.hasHeader();
}

}  // namespace

Outcome ScanSource(const std::string& source, SourceKind kind, const Settings& s, SourceScan& out, Warnings& w) {
    out = {};
    if (kind == SourceKind::kFolder) {
        if (Outcome o = ListAudioFiles(source, out.files, w); !o) return o;
        out.records = out.files.size();
        return {};
    }
    // Lists read whole are parsed here just to be counted, and GatherEntries parses them again.
    // The encoding fields of `out` keep their defaults and are not used for these formats.
    if (const ListFormat format = ListFormatOfSource(source); kind == SourceKind::kList && !ListInPieces(format)) {
        // an XML list may hold all its entries on one line: they are counted, not its lines
        std::string text, error;
        if (Outcome o = ReadListText(source, format, s, text); !o) return o;
        std::vector<ListEntry> entries;
        if (!ParseList(format, text, entries, error)) return {kExitContent, source + ", " + error};
        out.records = entries.size();
        return {};
    }
    bool notAFile = false;
    std::unique_ptr<ByteSource> src = OpenByteSource(source, &notAFile);
    if (!src) return {kExitSource, "cannot read " + source + (notAFile ? ": not a file" : ": it cannot be opened")};
    const bool list = kind == SourceKind::kList;
    const uint64_t size = src->Size();
    std::string piece;
    bool valid = true, lineStart = true;
    uint64_t lines = 0, units = 0;
    // Up to three bytes of a character that the end of the last piece cut off.
    std::string carry;
    for (uint64_t at = 0; at < size;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(kPiece, size - at));
        piece.resize(n);
        if (!src->Read(at, piece.data(), n))
            return {kExitSource, "cannot read " + source + ": it changed while it was read"};
        std::string_view b = piece;
        if (at == 0) {
            auto byte = [&](size_t i) { return static_cast<unsigned char>(b[i]); };
            if (b.size() >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) {
                out.skip = 3;
            } else if (b.size() >= 2 && byte(0) == 0xFF && byte(1) == 0xFE) {
                out.skip = 2;
                out.text = SourceScan::Text::kUtf16Le;
            } else if (b.size() >= 2 && byte(0) == 0xFE && byte(1) == 0xFF) {
                out.skip = 2;
                out.text = SourceScan::Text::kUtf16Be;
            }
            // The mark is taken off before the checks, so it counts neither as text nor as the
            // start of a line.
            b.remove_prefix(out.skip);
        }
        at += n;
        if (out.text != SourceScan::Text::kUtf8) {
            // UTF-16: an upper bound from its line feeds
            const bool big = out.text == SourceScan::Text::kUtf16Be;
            // Stepping by two stays in line with the units: the mark is 2 bytes long and a piece
            // has an even size, so no unit is split between pieces. Both bytes are compared, since
            // 0x0A can also be half of another character.
            for (size_t i = 0; i + 1 < b.size(); i += 2)
                if ((big ? b[i] == 0 && b[i + 1] == '\n' : b[i] == '\n' && b[i + 1] == 0)) ++units;
            continue;
        }
        if (valid) {
            size_t tail = 0;
            if (!carry.empty()) {
                // the character cut at the last piece's end, with its rest from this one
                std::string joined = carry + std::string(b.substr(0, std::min<size_t>(b.size(), 4 - carry.size())));
                char32_t cp;
                const size_t len = textconv::Utf8Sequence(joined, 0, cp);
                // Example: `carry` holds E2 80 and the next bytes are 94 41. The character found
                // is 3 bytes long, so one byte is taken off this piece. A length of 0 means that
                // the bytes do not make a character.
                if (len < carry.size() + 1) valid = false;
                else b.remove_prefix(len - carry.size());
                carry.clear();
            }
            if (valid && !ValidUtf8Piece(b, tail)) valid = false;
            if (valid && tail) carry.assign(b.substr(b.size() - tail));
            if (!valid) carry.clear();
        }
        // lines that are not blank (nor comments in a list): at most one record each; a piece
        // without a carriage return ends its lines at line feeds only
        const char ends = std::memchr(b.data(), '\r', b.size()) ? '\r' : '\n';
        // `lineStart` lasts from piece to piece, so a line split between two is counted once. A
        // carriage return with a line feed merely sets it twice.
        for (size_t i = 0; i < b.size(); ++i) {
            const char c = b[i];
            if (c == '\n' || c == '\r') {
                lineStart = true;
                continue;
            }
            if (!lineStart) {
                size_t next = b.size();
                if (ends == '\n') {
                    const void* nl = std::memchr(b.data() + i, '\n', b.size() - i);
                    if (nl) next = static_cast<size_t>(static_cast<const char*>(nl) - b.data());
                } else {
                    next = b.find_first_of("\r\n", i);
                    if (next == std::string_view::npos) next = b.size();
                }
                // One less than the line's end, because the loop adds 1 and should land on the
                // line break itself.
                i = next - 1;
                continue;
            }
            // Leaves `lineStart` set, so a line of blanks alone is not counted.
            if (c == ' ' || c == '\t') continue;
            lineStart = false;
            // In a list the lines "#x", an empty one and "  a.mp3" count as 1. In a table a line
            // that starts with # is a row like others.
            if (!(list && c == '#')) ++lines;
        }
    }
    if (out.text == SourceScan::Text::kUtf16Le || out.text == SourceScan::Text::kUtf16Be) {
        // One more than the line feeds, for a last line that has none.
        out.records = units + 1;
        return {};
    }
    // The file ends in the middle of a character.
    if (!carry.empty()) valid = false;
    if (!list && lines > 0 && HasHeader(*src, out.skip, kind == SourceKind::kTsv)) --lines;
    // The mark or the .m3u8 extension says that the text is meant as UTF-8. Bad bytes in it are
    // then repaired one by one instead of the whole file being read in an 8-bit page.
    const bool utf8 = out.skip == 3 || (list && EqualsNoCase(Extension(source), ".m3u8"));
    if (!valid) out.text = utf8 ? SourceScan::Text::kUtf8Repair : SourceScan::Text::kLegacy;
    out.records = lines;
    return {};
}

Outcome GatherEntries(const std::string& source, SourceKind kind, const SourceScan& scan, const Settings& s,
                      const EntrySink& take, Warnings& w) {
    auto withTags = [&](Entry& e, const Tags& tags) {
        if (!s.sortTags) return;
        // The album is decoded by its own text as evidence, apart from the page chosen for title
        // and artist.
        e.album = DecodeTagText(tags.album, s);
        e.disc = tags.disc;
        e.track = tags.track;
    };
    if (kind == SourceKind::kFolder) {
        std::error_code hereError;
        const fs::path here = fs::current_path(hereError);  // asked once, not for every file's absolute path
        for (const std::string& f : scan.files) {
            if (!IsValidUtf8(f)) {
                w.Add(kBadName, Printable(f));
                continue;
            }
            const fs::path p = PathOf(f);
            const std::string name = Utf8Of(p.filename());
            // The path is judged first because that needs no open; the content is read only when
            // the path raises no objection.
            Junk junk = JunkByPath(source, f);
            Look look;
            if (junk == Junk::kNone) {
                look = LookAt(f, name, true, true);
                junk = look.junk;
            }
            if (junk != Junk::kNone) {
                w.Add(JunkWarning(junk), Printable(f));
                continue;
            }
            bool broken = false, guessed = false;
            std::string title = TitleOf(look.tags, name, s, &broken, &guessed);
            if (broken) w.Add(kBrokenTags, Printable(f));
            if (guessed) w.Add(kGuessed, GuessedItem(f, title));
            // The entry has no key, so FitEntries numbers it by its place. If the current folder
            // could not be found, the path goes to StoredPath as it is.
            Entry e{std::move(title), Stored(StoredPath(p.is_absolute() || hereError ? p : here / p, s), w),
                    std::nullopt, f, f};
            withTags(e, look.tags);
            // A sink that returns false has had enough, which is no error.
            if (!take(std::move(e))) return {};
        }
        return {};
    }
    bool stopped = false;
    if (kind == SourceKind::kList) {
        const fs::path folder = PathOf(source).parent_path();
        // Handles one list entry. It returns true to go on, also when the entry is left out, and
        // false only when the sink has stopped.
        auto entry = [&](ListEntry&& e) {
            const std::string origin = source + ", line " + std::to_string(e.line);
            const Location loc = Locate(e.location, folder, s);
            // A host keeps its whole text, as a.b would otherwise lose its last part as if that
            // were an extension. An entry without a usable name is left out below even when the
            // list gives it a title.
            const std::string nameTitle = CleanText(loc.nameIsHost ? loc.name : NameWithoutExtension(loc.name));
            if (nameTitle.empty() || HasUndecodable(loc.name)) {
                w.Add(HasUndecodable(loc.name) ? kBadName : kNoFile, origin + ": " + Printable(e.location));
                return true;
            }
            if (loc.device) w.Add(kDevice, origin + ": " + Printable(e.location));
            std::error_code ec;
            // A check that fails counts as missing too. Entries without a local file, such as
            // URLs, are not checked.
            if (!loc.local.empty() && !fs::exists(PathOf(loc.local), ec)) {
                // a list from another machine or a drive not plugged in: the user says what becomes of them
                w.Add(s.skipMissing ? kMissingSkipped : kMissingKept, origin + ": " + Printable(e.location));
                if (s.skipMissing) return true;
            }
            std::string title = e.title;
            if (HasUndecodable(title)) {
                w.Add(kBrokenTitle, origin);
                title.clear();
            }
            // An artist that cannot be read is dropped and the title stands alone.
            if (!title.empty() && !e.artist.empty() && !HasUndecodable(e.artist))
                title = ArtistAndTitle(e.artist, title, s);
            Look look;
            if (!loc.local.empty()) {
                // an empty or renamed file is no track, named in a list or not
                bool notAFile = false;
                // Content is judged only under an audio name, and tags are read only when the list
                // gave no title or sorting needs them. If neither applies, LookAt does not open
                // the file.
                look = LookAt(loc.local, loc.name, IsAudioName(loc.name), title.empty() || s.sortTags, &notAFile);
                if (look.junk != Junk::kNone) {
                    w.Add(JunkWarning(look.junk), origin + ": " + Printable(e.location));
                    return true;
                }
                if (notAFile) w.Add(kNotAFile, origin + ": " + Printable(loc.local));
                if (title.empty()) {
                    bool broken = false, guessed = false;
                    title = TitleOf(look.tags, loc.name, s, &broken, &guessed);
                    if (broken) w.Add(kBrokenTags, Printable(loc.local));
                    if (guessed) w.Add(kGuessed, GuessedItem(loc.local, title));
                }
            }
            // Reached by entries without a title or a local file, such as a URL: the last part of
            // the path or the host serves.
            if (title.empty()) title = nameTitle;
            Entry out{title, Stored(loc.stored, w), std::nullopt, origin, loc.local, e.line};
            withTags(out, look.tags);
            // Recorded for ReadPieces, which must tell a sink that has had enough from a reader's
            // error.
            stopped = !take(std::move(out));
            return !stopped;
        };
        const ListFormat format = ListFormatOfSource(source);
        if (!ListInPieces(format)) {
            std::string text, error;
            if (Outcome o = ReadListText(source, format, s, text); !o) return o;
            std::vector<ListEntry> entries;
            if (!ParseList(format, text, entries, error)) return {kExitContent, source + ", " + error};
            for (ListEntry& e : entries)
                if (!entry(std::move(e))) break;
            return {};
        }
        M3uReader reader;
        return ReadPieces(reader, source, scan, s, entry, stopped);
    }
    TitleTableReader reader(kind == SourceKind::kTsv);
    auto row = [&](TitleRow&& r) {
        const std::string origin = source + ", line " + std::to_string(r.line);
        const bool broken = HasUndecodable(r.title);
        if (!r.title.empty() && !broken && !r.artist.empty() && !HasUndecodable(r.artist))
            r.title = ArtistAndTitle(r.artist, r.title, s);
        // Without a readable title the row is named after its path: a/b.mp3 gives "b". If that
        // gives nothing readable either, the row is left out.
        if (r.title.empty() || broken) r.title = CleanText(NameWithoutExtension(LastPart(r.path)));
        if (r.title.empty() || HasUndecodable(r.title)) {
            w.Add(broken ? kBadName : kNoTitle, origin);
            return true;
        }
        if (broken) w.Add(kBrokenTitle, origin);
        // The path is kept as the table wrote it, apart from control characters, and is not
        // resolved against a folder. The file stays empty, so Fit has no short name to try for
        // such a row.
        stopped = !take({std::move(r.title), Stored(r.path, w), r.key, origin, {}, r.line});
        return !stopped;
    };
    return ReadPieces(reader, source, scan, s, row, stopped);
}

Outcome GatherEntries(const std::string& source, SourceKind kind, const Settings& s, std::vector<Entry>& out,
                      Warnings& w) {
    SourceScan scan;
    if (Outcome o = ScanSource(source, kind, s, scan, w); !o) return o;
    return GatherEntries(
        source, kind, scan, s, [&](Entry&& e) {
            out.push_back(std::move(e));
            return true;
        },
        w);
}

Outcome FitEntries(std::vector<Entry> entries, const Settings& s, std::vector<PlaylistRecord>& out,
                   Warnings& warnings) {
    // The first entry decides for all: if it has a key, the others must have one too, because they
    // are read without a check.
    const bool keyed = !entries.empty() && entries.front().key.has_value();
    if (keyed) {
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry& a, const Entry& b) { return *a.key < *b.key; });
        // After sorting, equal keys are neighbours, so one pass finds them. The stable sort keeps
        // them in source order, and the message names the earlier one first.
        for (size_t i = 1; i < entries.size(); ++i)
            if (*entries[i].key == *entries[i - 1].key)
                return {kExitContent, "the key " + std::to_string(*entries[i].key) + " is given twice (" +
                                          entries[i - 1].origin + "; " + entries[i].origin + ")"};
    }
    Fitter fitter(s);
    out.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        PlaylistRecord r;
        // A refused entry does not end the loop, so one run can name several bad titles. Result()
        // then fails, and `out` is not to be used.
        if (!fitter.Fit(entries[i], r, warnings)) continue;
        r.key = keyed ? *entries[i].key : static_cast<int64_t>(i + 1);
        out.push_back(std::move(r));
    }
    return fitter.Result();
}

Fitter::Fitter(const Settings& s) : m_s(s), m_page("code page " + std::to_string(s.table->number())) {}

void Fitter::Error(std::string message) {
    // Counts all failures but keeps the text of just the first kMaxNamed, so the message stays
    // short for a large source.
    if (++m_failed <= kMaxNamed) m_errors.push_back(std::move(message));
}

Outcome Fitter::Result() const {
    if (m_failed == 1) return {kExitContent, m_errors[0]};
    if (m_failed == 0) return {};
    std::string message = std::to_string(m_failed) + " titles cannot be written:";
    for (const std::string& e : m_errors) message += "\n  " + e;
    // If 12 titles failed and 10 texts were kept, the last line says "and 2 more".
    if (m_failed > m_errors.size())
        message += "\n  and " + std::to_string(m_failed - m_errors.size()) + " more";
    return {kExitContent, message};
}

bool Fitter::Fit(const Entry& e, PlaylistRecord& r, Warnings& warnings) {
    const Settings& s = m_s;
    const std::string& page = m_page;
    const bool exact = s.table->Encode(e.title, r.title);
    if (!exact && s.strict) {
        // name the first character that has no form in the page
        std::string one, ignored;
        // Encodes one character at a time and moves on by its length in UTF-8. The loop leaves the
        // first one that the page lacks in `one`.
        for (size_t at = 0; at < e.title.size(); at += one.size()) {
            one = e.title.substr(at, NextCharLength(e.title, at));
            if (!s.table->Encode(one, ignored)) break;
        }
        Error("the title " + Quoted(e.title) + " (" + e.origin + ") cannot be written in " + page + ": it has no " +
              Quoted(one));
        return false;
    }
    // the title in the page: exactly, or with near forms
    auto encode = [&](std::string_view text, std::string& bytes) {
        // A prefix must be converted in the same way as the whole title, or its length would be
        // measured on different bytes.
        if (exact) return s.table->Encode(text, bytes);
        bytes = s.table->EncodeNearest(text);
        return true;
    };
    if (!exact) r.title = s.table->EncodeNearest(e.title);
    // The size counts bytes in the table's page, not characters; in a double-byte page one
    // character may take two.
    if (r.title.size() > static_cast<size_t>(s.titleSize)) {
        if (!s.cut) {
            Error("the title " + Quoted(e.title) + " (" + e.origin + ") takes " + std::to_string(r.title.size()) +
                  " bytes in " + page + ", the Track field holds " + std::to_string(s.titleSize) +
                  "; --cut shortens such titles, --title-size N (up to 255) widens the field");
            return false;
        }
        // the longest run of whole characters that fits
        std::string fitted, piece;
        // Lengthens the text by one character at a time while its encoded form still fits. With a
        // size of 5, "Anna B" stops at "Anna " and the space at the end is then removed, which
        // leaves "Anna".
        for (size_t at = 0; at < e.title.size();) {
            const size_t n = NextCharLength(e.title, at);
            if (!encode(std::string_view(e.title).substr(0, at + n), piece) ||
                piece.size() > static_cast<size_t>(s.titleSize))
                break;
            fitted = piece;
            at += n;
        }
        r.title = fitted;
        while (!r.title.empty() && r.title.back() == ' ') r.title.pop_back();
        // Nothing is left to store, so the entry is refused instead of becoming a record with an
        // empty title.
        if (r.title.empty()) {
            Error("the title " + Quoted(e.title) + " (" + e.origin + ") cannot be cut to fit the Track field (" +
                  Counted(static_cast<uint64_t>(s.titleSize), "byte", "bytes") + ") in " + page +
                  ": its first character takes more; --title-size N widens the field");
            return false;
        }
    }
    // Comes after the cut, so the message shows the text that is really stored, and titles refused
    // above are not warned of as well.
    if (!exact)
        warnings.Add("titles " + page + " cannot hold, written with the nearest characters it has",
                     Quoted(Printable(e.title)) + " \xE2\x86\x92 " + Quoted(Printable(s.table->Decode(r.title))));
    // Writes the encoded path to r.path as it tests, so a success leaves it in place. Near forms
    // are not tried: a path with changed letters would name another file.
    auto fits = [&](const std::string& path) {
        return s.table->Encode(path, r.path) && r.path.size() <= static_cast<size_t>(kPathSize);
    };
    r.path.clear();
    if (!e.path.empty() && !fits(e.path)) {
        const std::string shortName = e.file.empty() ? std::string() : StoredShortPath(e.file, s);
        if (!shortName.empty() && fits(shortName)) {
            warnings.Add("paths that do not fit the Path field in " + page + ", stored by their short names",
                         Quoted(Printable(e.path)) + " \xE2\x86\x92 " + Quoted(Printable(shortName)));
        } else {
            warnings.Add("paths that do not fit the Path field in " + page + ", their records have no path",
                         Quoted(Printable(e.path)));
            // A failed test may have left bytes here. The record itself is kept with its title and
            // an empty path.
            r.path.clear();
        }
    }
    return true;
}

Outcome PlaylistLayout(unsigned codePage, int titleSize, size_t records, tablewriter::Layout& out) {
    out = {};
    out.fields = {{"Nom", tablewriter::FieldType::kLong},
                  {"Track", tablewriter::FieldType::kAlpha, titleSize},
                  {"Path", tablewriter::FieldType::kAlpha, kPathSize}};
    out.keyFields = 1;
    out.version = 12;
    out.codePage = static_cast<uint16_t>(codePage);
    out.tableName = "PL";
    out.indexBlockKiB = 2;
    uint64_t most = 0;
    // Tries the block sizes from small to large and stops at the first that holds the records. A
    // writer on a memory sink is asked for the limit, so nothing reaches the disk. `out` keeps the
    // size last tried, also on failure.
    for (int kib : {4, 16, 32}) {
        out.blockKiB = kib;
        tablewriter::MemorySink probe;
        tablewriter::TableWriter w(out, probe);
        if (w.status() != tablewriter::Status::kOk) return {kExitUsage, w.message()};
        most = w.MaxRecords(true);
        if (records <= most) return {};
    }
    return {kExitContent,
            std::to_string(records) + " records do not fit one table (at most " + std::to_string(most) + ")"};
}

uint64_t MostRecords(unsigned codePage, int titleSize) {
    tablewriter::Layout layout;
    // No table holds this many records, so the search runs through to 32 KiB and leaves that in
    // `layout`. The outcome is not needed: a layout that the writer refuses gives 0 below.
    PlaylistLayout(codePage, titleSize, UINT64_MAX, layout);
    tablewriter::MemorySink probe;
    tablewriter::TableWriter w(layout, probe);
    return w.status() == tablewriter::Status::kOk ? w.MaxRecords(true) : 0;
}

RecordWriter::RecordWriter(const tablewriter::Layout& layout, tablewriter::Sink& table, tablewriter::Sink& index)
    : m_writer(layout, table, &index), m_record(m_writer) {}

Outcome RecordWriter::Failed(tablewriter::Status st, const std::string& message) const {
    // A failed write gets an exit code of its own; other failures are put down to the content.
    return {st == tablewriter::Status::kWriteFailed ? kExitWriteFailed : kExitContent,
            std::string(tablewriter::StatusText(st)) + (message.empty() ? "" : ": " + message)};
}

Outcome RecordWriter::Append(const PlaylistRecord& p) {
    // A writer that has failed once reports the same failure again instead of taking further
    // records.
    if (m_writer.status() != tablewriter::Status::kOk) return Failed(m_writer.status(), m_writer.message());
    // The numbers 0, 1 and 2 follow the order of the fields in PlaylistLayout and must change with
    // it. The record object is used again for the next call, so all three fields are set each
    // time.
    tablewriter::Status st = m_record.SetInt(0, p.key);
    if (st == tablewriter::Status::kOk) st = m_record.SetText(1, p.title);
    if (st == tablewriter::Status::kOk) st = m_record.SetText(2, p.path);
    if (st != tablewriter::Status::kOk) return Failed(st, m_record.message());
    if (m_writer.Append(m_record) != tablewriter::Status::kOk) return Failed(m_writer.status(), m_writer.message());
    return {};
}

Outcome RecordWriter::Finish(bool& wroteIndex) {
    if (m_writer.Finish() != tablewriter::Status::kOk) return Failed(m_writer.status(), m_writer.message());
    // Set only on success; after a failure the caller's value is unchanged.
    wroteIndex = m_writer.wroteIndex();
    return {};
}

Outcome WriteRecords(const std::vector<PlaylistRecord>& records, const tablewriter::Layout& layout,
                     tablewriter::Sink& table, tablewriter::Sink& index, bool& wroteIndex) {
    // The first failure returns without Finish, so what the sinks hold by then is no complete
    // table.
    RecordWriter w(layout, table, index);
    for (const PlaylistRecord& p : records)
        if (Outcome o = w.Append(p); !o) return o;
    return w.Finish(wroteIndex);
}

}  // namespace mkplaylist

/*
 * Tells a playlist's format from its file name, turns its bytes into UTF-8 and reads the text into
 * ListEntry values. ParseList takes text that DecodeListBytes has already made UTF-8, sends M3U on
 * to ParseM3u and the rest to the parsers below. These append to `out` without clearing it, and do
 * so only once the whole text has been accepted, so on failure they leave it as it was. PLS is
 * read line by line and ordered by entry number, while WPL and XSPF share ReadXml and keep
 * document order.
 */
#include "Lists.h"

#include <map>

#include "Text.h"
#include "Xml.h"
#include "toolcommon/OutsidePath.h"

namespace mkplaylist {

namespace {

constexpr size_t kMaxLine = 64 * 1024;

// The extension with its dot, or empty. Looking for the last dot or separator together keeps a
// folder's dot out of it: "a.b/list" stops at the slash and gives nothing, "a.b/list.pls" gives
// ".pls".
std::string Extension(std::string_view name) {
    const size_t dot = name.find_last_of("./\\");
    return dot == std::string_view::npos || name[dot] != '.' ? std::string() : std::string(name.substr(dot));
}

// The number after a key's name ("File12" -> 12); 0 when it is not that name and a number.
size_t Numbered(std::string_view key, std::string_view name) {
    // One to seven digits may follow the name, so the largest number is 9999999 and `n` cannot
    // overflow. "File0" also gives 0 and so is passed over like a foreign key.
    if (key.size() <= name.size() || key.size() > name.size() + 7 || !EqualsNoCase(key.substr(0, name.size()), name))
        return 0;
    size_t n = 0;
    for (char c : key.substr(name.size())) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + static_cast<size_t>(c - '0');
    }
    return n;
}

// Parses the XML and checks the root's name in any letter case; `format` serves only the error's
// wording.
bool ReadXml(std::string_view utf8, std::string_view root, const char* format, XmlDocument& doc,
             std::string& error) {
    if (!ParseXml(utf8, doc, error)) return false;
    if (!EqualsNoCase(doc.root().name, root)) {
        error = "the root element is <" + doc.root().name + ">, not <" + std::string(root) + ">: not " + format;
        return false;
    }
    return true;
}

}  // namespace

ListFormat ListFormatOf(std::string_view fileName) {
    const std::string ext = Extension(fileName);
    if (EqualsNoCase(ext, ".m3u")) return ListFormat::kM3u;
    if (EqualsNoCase(ext, ".m3u8")) return ListFormat::kM3u8;
    if (EqualsNoCase(ext, ".pls")) return ListFormat::kPls;
    if (EqualsNoCase(ext, ".wpl")) return ListFormat::kWpl;
    if (EqualsNoCase(ext, ".xspf")) return ListFormat::kXspf;
    return ListFormat::kNone;
}

std::string DecodeListBytes(ListFormat format, std::string_view b, const LegacyDecoder& legacy) {
    // The first '<' of UTF-16 text is the bytes 3C 00 in little-endian order and 00 3C in
    // big-endian; the flag passed on is true for the latter. Text that begins otherwise goes to
    // DecodeListText.
    if ((format == ListFormat::kWpl || format == ListFormat::kXspf) && b.size() >= 2) {
        if (b[0] == '<' && b[1] == '\0') return Utf16ToUtf8(b, false);
        if (b[0] == '\0' && b[1] == '<') return Utf16ToUtf8(b, true);
    }
    return DecodeListText(b, format == ListFormat::kM3u8, legacy);
}

bool ParseList(ListFormat format, std::string_view utf8, std::vector<ListEntry>& out, std::string& error) {
    switch (format) {
    case ListFormat::kM3u:
    case ListFormat::kM3u8: return ParseM3u(utf8, out, error);
    case ListFormat::kPls: return ParsePls(utf8, out, error);
    case ListFormat::kWpl: return ParseWpl(utf8, out, error);
    case ListFormat::kXspf: return ParseXspf(utf8, out, error);
    case ListFormat::kNone: break;
    }
    error = "not a list";
    return false;
}

bool ParsePls(std::string_view text, std::vector<ListEntry>& out, std::string& error) {
    if (text.find('\0') != std::string_view::npos) {
        error = "a NUL character: not a text list";
        return false;
    }
    std::map<size_t, ListEntry> entries;  // by their numbers, which give the order
    // Kept apart because a TitleN line may come before its FileN. A title whose number has no file
    // is dropped.
    std::map<size_t, std::string> titles;
    bool inPlaylist = false, sectionSeen = false;
    size_t line = 0;
    for (size_t pos = 0; pos < text.size();) {
        const size_t start = pos;
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = text.size();
        ++line;
        const std::string_view s = Trim(text.substr(pos, end - pos));
        // CR LF counts as one line break and a lone CR or LF as one too, which keeps the line
        // numbers in errors right. After an unended last line `pos` is one past the size, and the
        // loop ends.
        pos = end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? end + 2
                                                                                                       : end + 1;
        if (end - start > kMaxLine) {
            error = "line " + std::to_string(line) + ": longer than " + std::to_string(kMaxLine) + " bytes";
            return false;
        }
        if (s.empty() || s[0] == ';' || s[0] == '#') continue;
        if (s[0] == '[') {
            // Keys under another section are skipped until a [playlist] header comes again.
            inPlaylist = EqualsNoCase(s, "[playlist]");
            sectionSeen = true;
            continue;
        }
        if (!sectionSeen) {
            error = "line " + std::to_string(line) + ": no [playlist] section before it: not a PLS list";
            return false;
        }
        const size_t eq = s.find('=');
        if (!inPlaylist || eq == std::string_view::npos) continue;
        const std::string_view key = Trim(s.substr(0, eq)), value = Trim(s.substr(eq + 1));
        // Numbers are compared by value, so "File1" and "file01" are the same entry and the second
        // is refused.
        if (const size_t n = Numbered(key, "File")) {
            if (entries.count(n)) {
                error = "line " + std::to_string(line) + ": File" + std::to_string(n) + " is given twice";
                return false;
            }
            entries[n] = {"", std::string(value), line};
        } else if (const size_t t = Numbered(key, "Title")) {
            titles[t] = CleanText(value);
        }
    }
    if (!sectionSeen) {
        error = "no [playlist] section: not a PLS list";
        return false;
    }
    // The map runs in ascending numbers whatever the order of the lines: File10, File2, File5 come
    // out as 2, 5, 10, and gaps do no harm.
    for (auto& [n, e] : entries) {
        if (auto t = titles.find(n); t != titles.end()) e.title = t->second;
        out.push_back(std::move(e));
    }
    return true;
}

bool ParseWpl(std::string_view utf8, std::vector<ListEntry>& out, std::string& error) {
    XmlDocument doc;
    if (!ReadXml(utf8, "smil", "a WPL list", doc, error)) return false;
    // the media elements in document order, wherever the sequence puts them
    for (const XmlElement& e : doc.elements) {
        if (!EqualsNoCase(e.name, "media")) continue;
        ListEntry entry{CleanText(e.Attribute("trackTitle")), std::string(Trim(e.Attribute("src"))), e.line};
        entry.artist = CleanText(e.Attribute("trackArtist"));
        out.push_back(std::move(entry));
    }
    return true;
}

bool ParseXspf(std::string_view utf8, std::vector<ListEntry>& out, std::string& error) {
    XmlDocument doc;
    if (!ReadXml(utf8, "playlist", "an XSPF list", doc, error)) return false;
    const XmlElement* list = doc.Child(doc.root(), "trackList");
    // A playlist without a track list is an empty list, not an error.
    if (!list) return true;
    // `children` holds indexes into doc.elements, not the elements themselves.
    for (size_t i : list->children) {
        const XmlElement& track = doc.elements[i];
        if (!EqualsNoCase(track.name, "track")) continue;
        ListEntry entry{{}, {}, track.line};
        if (const XmlElement* location = doc.Child(track, "location")) {
            const std::string uri(Trim(CleanText(location->text)));
            // a relative reference is percent-encoded as the whole URI is; an absolute one is
            // decoded where it names a local file
            entry.location = toolcommon::IsUrl(uri) ? uri : toolcommon::PercentDecoded(uri);
        }
        if (const XmlElement* title = doc.Child(track, "title")) entry.title = CleanText(title->text);
        if (const XmlElement* creator = doc.Child(track, "creator")) entry.artist = CleanText(creator->text);
        out.push_back(std::move(entry));
    }
    return true;
}

}  // namespace mkplaylist

#include "Playlist.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "Sources.h"
#include "Text.h"

namespace mkplaylist {

namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxListBytes = 64u << 20;
constexpr int kPathSize = 255;
const char* const kPatterns[] = {".mp3", ".wav", ".ogg", ".acc", ".wma"};

fs::path PathOf(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }
std::string Utf8Of(const fs::path& p) {
    const std::u8string s = p.u8string();
    return std::string(s.begin(), s.end());
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

std::string Extension(const std::string& name) {
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

bool IsAudioName(const std::string& name) {
    const std::string ext = Extension(name);
    return std::any_of(std::begin(kPatterns), std::end(kPatterns), [&](const char* p) { return EqualsNoCase(ext, p); });
}

void ListFolder(const fs::path& dir, std::vector<std::string>& files, std::error_code& ec, int depth) {
    if (depth > 64) return;                           // deeper than any sane music folder: a loop of junctions
    std::vector<std::pair<std::string, bool>> names;  // name, is a folder
    for (fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::error_code typeError;
        const bool folder = it->is_directory(typeError) && !it->is_symlink(typeError);
        const bool file = !folder && it->is_regular_file(typeError);
        const std::string name = Utf8Of(it->path().filename());
        if (folder || (file && IsAudioName(name))) names.emplace_back(name, folder);
    }
    if (ec) return;
    std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return NaturalLess(a.first, b.first); });
    for (const auto& [name, folder] : names) {
        if (folder) {
            ListFolder(dir / PathOf(name), files, ec, depth + 1);
            if (ec) return;
        } else {
            files.push_back(Utf8Of(dir / PathOf(name)));
        }
    }
}

// Where a file lies, as the table stores it: below the table's folder relative to it, else
// absolute.
std::string StoredPath(const fs::path& file, const Settings& s) {
    std::error_code ec;
    const fs::path abs = fs::absolute(file, ec).lexically_normal();
    if (ec) return Utf8Of(file);
    const fs::path base = fs::absolute(PathOf(s.tableFolder.empty() ? "." : s.tableFolder), ec).lexically_normal();
    if (!ec) {
        const fs::path rel = abs.lexically_relative(base);
        if (!rel.empty() && *rel.begin() != "..") return Utf8Of(rel);
    }
    return Utf8Of(abs);
}

std::string NameWithoutExtension(const std::string& name) {
    const size_t dot = name.find_last_of('.');
    return dot == 0 || dot == std::string::npos ? name : name.substr(0, dot);
}

Tags TagsOf(const std::string& path) {
    std::unique_ptr<ByteSource> src = OpenByteSource(path);
    return src ? ReadTags(*src) : Tags{};
}

// A list entry's file: a URL (nothing to open), a network path (not opened: a list from
// elsewhere should not make the system reach out to other machines), or a local path
// (relative ones from the list's folder).
struct Location {
    std::string stored;  // what the table keeps
    std::string local;   // a file to read tags from; empty when none
    std::string name;    // the last part of the path, for a title of last resort
};

bool HasScheme(const std::string& s) {
    const size_t colon = s.find("://");
    if (colon == std::string::npos || colon < 2) return false;  // "C:/" is a drive
    return std::all_of(s.begin(), s.begin() + static_cast<long>(colon), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    });
}

std::string PercentDecoded(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            const char c = static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            if (c != '\0') out += c;
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

Location Locate(std::string entry, const fs::path& listFolder, const Settings& s) {
    Location loc;
    if (HasScheme(entry)) {
        if (!EqualsNoCase(entry.substr(0, 7), "file://")) {
            loc.stored = entry;
            const std::string pathPart = entry.substr(0, entry.find_first_of("?#"));
            loc.name = PercentDecoded(pathPart.substr(pathPart.find_last_of('/') + 1));
            return loc;
        }
        entry = PercentDecoded(entry.substr(7));
        if (entry.size() >= 3 && entry[0] == '/' && entry[2] == ':') entry.erase(0, 1);  // file:///C:/...
    }
#ifndef _WIN32
    std::replace(entry.begin(), entry.end(), '\\', '/');  // a list written on Windows
#endif
    const bool network =
        (entry.size() >= 2 && (entry[0] == '\\' || entry[0] == '/') && (entry[1] == '\\' || entry[1] == '/'));
    const fs::path p = PathOf(entry);
    loc.name = Utf8Of(p.filename());
    if (network) {
        loc.stored = entry;
        return loc;
    }
    const fs::path full = p.is_absolute() || p.has_root_name() ? p : listFolder / p;
    loc.local = Utf8Of(full);
    loc.stored = StoredPath(full, s);
    return loc;
}

Outcome ReadSourceText(const std::string& source, bool utf8, const Settings& s, std::string& text) {
    std::string bytes, error;
    if (!ReadWholeFile(source, bytes, kMaxListBytes, error))
        return {kExitSource, "cannot read " + source + ": " + error};
    const CodePage* legacy = s.list ? s.list : s.table;
    text = DecodeListText(bytes, utf8, [&](std::string_view b) { return legacy->Decode(b); });
    return {};
}

}  // namespace

SourceKind KindOf(const std::string& path, bool isFolder) {
    if (isFolder) return SourceKind::kFolder;
    const std::string ext = Extension(Utf8Of(PathOf(path).filename()));
    if (EqualsNoCase(ext, ".m3u") || EqualsNoCase(ext, ".m3u8")) return SourceKind::kList;
    if (EqualsNoCase(ext, ".csv")) return SourceKind::kCsv;
    if (EqualsNoCase(ext, ".tsv") || EqualsNoCase(ext, ".tab")) return SourceKind::kTsv;
    return SourceKind::kUnknown;
}

Outcome ListAudioFiles(const std::string& folder, std::vector<std::string>& files) {
    std::error_code ec;
    ListFolder(PathOf(folder), files, ec, 0);
    if (ec) return {kExitSource, "cannot read the folder " + folder + ": " + ec.message()};
    return {};
}

std::string DecodeTagText(const TagText& t, const Settings& s) {
    if (!t.legacy) return t.text;
    if (s.input) return CleanText(s.input->Decode(t.text));
    const std::string latin1 = CleanText(Latin1ToUtf8(t.text));
    std::string ignored;
    if (s.table->Encode(latin1, ignored)) return latin1;
    return CleanText(s.table->Decode(t.text));
}

std::string TitleOf(const Tags& tags, const std::string& fileName, const Settings& s) {
    const std::string title = DecodeTagText(tags.title, s);
    if (title.empty()) return CleanText(NameWithoutExtension(fileName));
    const std::string artist = DecodeTagText(tags.artist, s);
    if (artist.empty()) return title;
    std::string ignored;
    const char* dash = s.table->Encode("\xE2\x80\x94", ignored) ? " \xE2\x80\x94 " : " - ";
    return artist + dash + title;
}

Outcome GatherEntries(const std::string& source, SourceKind kind, const Settings& s, std::vector<Entry>& out) {
    if (kind == SourceKind::kFolder) {
        std::vector<std::string> files;
        if (Outcome o = ListAudioFiles(source, files); !o) return o;
        for (const std::string& f : files) {
            const fs::path p = PathOf(f);
            out.push_back({TitleOf(TagsOf(f), Utf8Of(p.filename()), s), StoredPath(p, s), std::nullopt, f});
        }
        return {};
    }
    std::string text;
    if (kind == SourceKind::kList) {
        const bool utf8 = EqualsNoCase(Extension(source), ".m3u8");
        if (Outcome o = ReadSourceText(source, utf8, s, text); !o) return o;
        std::vector<ListEntry> entries;
        std::string error;
        if (!ParseM3u(text, entries, error)) return {kExitContent, source + ", " + error};
        const fs::path folder = PathOf(source).parent_path();
        for (const ListEntry& e : entries) {
            const Location loc = Locate(e.location, folder, s);
            std::string title = e.title;
            if (title.empty())
                title = loc.local.empty() ? CleanText(NameWithoutExtension(loc.name))
                                          : TitleOf(TagsOf(loc.local), loc.name, s);
            out.push_back({title, loc.stored, std::nullopt, source + ", line " + std::to_string(e.line)});
        }
        return {};
    }
    if (Outcome o = ReadSourceText(source, false, s, text); !o) return o;
    std::vector<TitleRow> rows;
    std::string error;
    if (!ParseTitleTable(text, kind == SourceKind::kTsv, rows, error)) return {kExitContent, source + ", " + error};
    for (TitleRow& r : rows)
        out.push_back({std::move(r.title), std::move(r.path), r.key, source + ", line " + std::to_string(r.line)});
    return {};
}

Outcome FitEntries(std::vector<Entry> entries, const Settings& s, std::vector<PlaylistRecord>& out,
                   std::vector<std::string>& warnings) {
    const std::string page = "code page " + std::to_string(s.table->number());
    const bool keyed = !entries.empty() && entries.front().key.has_value();
    if (keyed) {
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry& a, const Entry& b) { return *a.key < *b.key; });
        for (size_t i = 1; i < entries.size(); ++i)
            if (*entries[i].key == *entries[i - 1].key)
                return {kExitContent, "the key " + std::to_string(*entries[i].key) + " is given twice (" +
                                          entries[i - 1].origin + "; " + entries[i].origin + ")"};
    }
    out.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        PlaylistRecord r;
        r.key = keyed ? *e.key : static_cast<int64_t>(i + 1);
        if (!s.table->Encode(e.title, r.title)) {
            // name the first character that has no form in the page
            std::string one, ignored;
            for (size_t at = 0; at < e.title.size(); at += one.size()) {
                one = e.title.substr(at, NextCharLength(e.title, at));
                if (!s.table->Encode(one, ignored)) break;
            }
            return {kExitContent, "the title " + Quoted(e.title) + " (" + e.origin + ") cannot be written in " + page +
                                      ": it has no " + Quoted(one)};
        }
        if (r.title.size() > static_cast<size_t>(s.titleSize)) {
            if (!s.cut)
                return {kExitContent, "the title " + Quoted(e.title) + " (" + e.origin + ") takes " +
                                          std::to_string(r.title.size()) + " bytes in " + page +
                                          ", the Track field holds " + std::to_string(s.titleSize) +
                                          "; --cut shortens such titles, --title-size N (up to 255) widens the field"};
            // the longest run of whole characters that fits
            std::string fitted, piece;
            for (size_t at = 0; at < e.title.size();) {
                const size_t n = NextCharLength(e.title, at);
                if (!s.table->Encode(e.title.substr(0, at + n), piece) ||
                    piece.size() > static_cast<size_t>(s.titleSize))
                    break;
                fitted = piece;
                at += n;
            }
            r.title = fitted;
            while (!r.title.empty() && r.title.back() == ' ') r.title.pop_back();
        }
        if (!e.path.empty() && (!s.table->Encode(e.path, r.path) || r.path.size() > static_cast<size_t>(kPathSize))) {
            warnings.push_back("the path " + Quoted(e.path) + " does not fit the Path field in " + page +
                               "; its record has no path");
            r.path.clear();
        }
        out.push_back(std::move(r));
    }
    return {};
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

Outcome WriteRecords(const std::vector<PlaylistRecord>& records, const tablewriter::Layout& layout,
                     tablewriter::Sink& table, tablewriter::Sink& index, bool& wroteIndex) {
    tablewriter::TableWriter w(layout, table, &index);
    tablewriter::Record r(w);
    auto failed = [&](tablewriter::Status st, const std::string& message) -> Outcome {
        return {st == tablewriter::Status::kWriteFailed ? kExitWriteFailed : kExitContent,
                std::string(tablewriter::StatusText(st)) + (message.empty() ? "" : ": " + message)};
    };
    if (w.status() != tablewriter::Status::kOk) return failed(w.status(), w.message());
    for (const PlaylistRecord& p : records) {
        tablewriter::Status st = r.SetInt(0, p.key);
        if (st == tablewriter::Status::kOk) st = r.SetText(1, p.title);
        if (st == tablewriter::Status::kOk) st = r.SetText(2, p.path);
        if (st != tablewriter::Status::kOk) return failed(st, r.message());
        if (w.Append(r) != tablewriter::Status::kOk) return failed(w.status(), w.message());
    }
    if (w.Finish() != tablewriter::Status::kOk) return failed(w.status(), w.message());
    wroteIndex = w.wroteIndex();
    return {};
}

}  // namespace mkplaylist

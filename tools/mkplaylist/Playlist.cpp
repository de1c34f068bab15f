#include "Playlist.h"

#include <algorithm>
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

constexpr size_t kMaxListBytes = 64u << 20;
constexpr int kPathSize = 255;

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

void ListFolder(const fs::path& dir, std::vector<std::string>& files, std::error_code& ec, int depth,
                Warnings& warnings) {
    std::vector<std::pair<std::string, bool>> names;  // name, is a folder
    for (fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::error_code typeError;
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
    const fs::path abs = fs::absolute(file, ec).lexically_normal();
    if (ec) return Utf8Of(file);
    const fs::path base = fs::absolute(PathOf(s.tableFolder.empty() ? "." : s.tableFolder), ec).lexically_normal();
    if (!ec) {
        const fs::path rel = abs.lexically_relative(base);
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
    return dot == 0 || dot == std::string::npos ? name : name.substr(0, dot);
}

// The tags of a local file; none when it cannot be opened or is no regular file (`notAFile`).
Tags TagsOf(const std::string& path, bool* notAFile = nullptr) {
    std::unique_ptr<ByteSource> src = OpenByteSource(path, notAFile);
    return src ? ReadTags(*src) : Tags{};
}

// A list entry's file: a URL or a path on another machine or a device is stored but never
// opened (a list from elsewhere must not make the system reach out over the network or wait
// on a device); a local path is read, relative ones from the list's folder.
struct Location {
    std::string stored;       // what the table keeps
    std::string local;        // a file to read tags from; empty when none
    std::string name;         // the last part of the path, for a title of last resort
    bool nameIsHost = false;  // a URL's host (a station's address): no extension to take off
    bool device = false;
};

std::string LastPart(std::string_view path) {
    while (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.remove_suffix(1);
    const size_t sep = path.find_last_of("/\\");
    return std::string(sep == std::string_view::npos ? path : path.substr(sep + 1));
}

Location Locate(std::string entry, const fs::path& listFolder, const Settings& s) {
    Location loc;
    if (toolcommon::IsUrl(entry)) {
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
#ifndef _WIN32
    std::replace(entry.begin(), entry.end(), '\\', '/');  // a list written on Windows
    loc.name = LastPart(entry);
#endif
    if (loc.name.empty()) return loc;  // a folder, or nothing
    const fs::path p = PathOf(entry);
    const fs::path full = p.is_absolute() || p.has_root_name() ? p : listFolder / p;
    loc.local = Utf8Of(full);
    loc.stored = StoredPath(full, s);
    return loc;
}

Outcome ReadSourceText(const std::string& source, ListFormat format, const Settings& s, std::string& text) {
    std::string bytes, error;
    if (!ReadWholeFile(source, bytes, kMaxListBytes, error))
        return {kExitSource, "cannot read " + source + ": " + error};
    const CodePage* legacy = s.list ? s.list : s.table;
    text = DecodeListBytes(format, bytes, [&](std::string_view b) { return legacy->Decode(b); });
    return {};
}

}  // namespace

SourceKind KindOf(const std::string& path, bool isFolder) {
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
    if (ec) return {kExitSource, "cannot read the folder " + folder + ": " + ec.message()};
    return {};
}

namespace {

// How unlikely a reading of 8-bit text is as words of a language: characters that are controls,
// undefined or rare symbols, words that mix scripts, Latin words made mostly of accented letters
// (what Cyrillic bytes look like in Latin-1).
int Implausibility(std::string_view utf8) {
    int score = 0, ascii = 0, latin = 0, cyrillic = 0, other = 0;
    auto endWord = [&] {
        if ((ascii || latin) && cyrillic) score += 4;
        if (other && (ascii || latin || cyrillic)) score += 4;
        if (latin >= 2 && latin > ascii) score += 2;
        ascii = latin = cyrillic = other = 0;
    };
    for (size_t at = 0; at < utf8.size();) {
        char32_t c = 0;
        const size_t n = textconv::Utf8Sequence(utf8, at, c);
        at += n ? n : 1;
        if (c < 0x80 && std::isalpha(static_cast<unsigned char>(c))) {
            ++ascii;
        } else if (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) {
            ++latin;
        } else if (c >= 0x400 && c <= 0x52F) {
            ++cyrillic;
        } else if (c >= 0x370 && c <= 0x3FF) {
            ++other;
        } else {
            endWord();
            const bool punctuation = c == 0xA0 || c == 0xAB || c == 0xBB || (c >= 0x2010 && c <= 0x201F) ||
                                     c == 0x2026 || c == 0x2116;
            if (n == 0 || c == textconv::kReplacement || (c >= 0x80 && c < 0xA0)) score += 10;
            else if (c >= 0xA0 && !punctuation) score += 2;
        }
    }
    endWord();
    return score;
}

// The page a file's 8-bit tag text (`evidence`) reads in; null: Latin-1.
const CodePage* LegacyPage(std::string_view evidence, const Settings& s, bool* guessed) {
    if (s.input) return s.input;
    const CodePage* other = s.legacy ? s.legacy : s.table;
    const std::string latin1 = Latin1ToUtf8(evidence), read = other->Decode(evidence);
    if (latin1 == read) return nullptr;
    const int a = Implausibility(latin1), b = Implausibility(read);
    if (a != b) return a < b ? nullptr : other;
    if (guessed) *guessed = true;
    std::string ignored;
    return s.table->Encode(latin1, ignored) ? nullptr : other;
}

std::string DecodeIn(const TagText& t, const CodePage* page) {
    if (!t.legacy) return t.text;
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
    for (const TagText* t : {&tags.title, &tags.artist})
        if (t->legacy) evidence += t->text + " ";
    bool unsure = false;
    const CodePage* page = evidence.empty() ? nullptr : LegacyPage(evidence, s, &unsure);
    std::string title = DecodeIn(tags.title, page), artist = DecodeIn(tags.artist, page);
    const bool broken = HasUndecodable(title) || HasUndecodable(artist);
    if (brokenTags) *brokenTags = broken;
    if (guessed) *guessed = unsure && !broken && !title.empty();
    if (broken || title.empty()) return CleanText(NameWithoutExtension(fileName));
    return ArtistAndTitle(artist, title, s);
}

std::string ArtistAndTitle(const std::string& artist, const std::string& title, const Settings& s) {
    if (artist.empty()) return title;
    std::string ignored;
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

Outcome GatherEntries(const std::string& source, SourceKind kind, const Settings& s, std::vector<Entry>& out,
                      Warnings& w) {
    if (kind == SourceKind::kFolder) {
        std::vector<std::string> files;
        if (Outcome o = ListAudioFiles(source, files, w); !o) return o;
        for (const std::string& f : files) {
            if (!IsValidUtf8(f)) {
                w.Add(kBadName, Printable(f));
                continue;
            }
            if (const Junk junk = JunkOf(source, f); junk != Junk::kNone) {
                w.Add(JunkWarning(junk), Printable(f));
                continue;
            }
            const fs::path p = PathOf(f);
            bool broken = false, guessed = false;
            std::string title = TitleOf(TagsOf(f), Utf8Of(p.filename()), s, &broken, &guessed);
            if (broken) w.Add(kBrokenTags, Printable(f));
            if (guessed) w.Add(kGuessed, GuessedItem(f, title));
            out.push_back({std::move(title), Stored(StoredPath(p, s), w), std::nullopt, f, f});
        }
        return {};
    }
    std::string text;
    if (kind == SourceKind::kList) {
        const ListFormat format = ListFormatOf(Utf8Of(PathOf(source).filename()));
        if (Outcome o = ReadSourceText(source, format, s, text); !o) return o;
        std::vector<ListEntry> entries;
        std::string error;
        if (!ParseList(format, text, entries, error)) return {kExitContent, source + ", " + error};
        const fs::path folder = PathOf(source).parent_path();
        std::error_code ec;
        for (const ListEntry& e : entries) {
            const std::string origin = source + ", line " + std::to_string(e.line);
            const Location loc = Locate(e.location, folder, s);
            const std::string nameTitle = CleanText(loc.nameIsHost ? loc.name : NameWithoutExtension(loc.name));
            if (nameTitle.empty() || HasUndecodable(loc.name)) {
                w.Add(HasUndecodable(loc.name) ? kBadName : kNoFile, origin + ": " + Printable(e.location));
                continue;
            }
            if (loc.device) w.Add(kDevice, origin + ": " + Printable(e.location));
            if (!loc.local.empty() && !fs::exists(PathOf(loc.local), ec)) {
                // a list from another machine or a drive not plugged in: the user says what becomes of them
                w.Add(s.skipMissing ? kMissingSkipped : kMissingKept, origin + ": " + Printable(e.location));
                if (s.skipMissing) continue;
            }
            if (!loc.local.empty() && IsAudioName(loc.name)) {
                // an empty or renamed file is no track, named in a list or not
                const std::unique_ptr<ByteSource> file = OpenByteSource(loc.local);
                const Junk junk = file ? JunkByContent(Extension(loc.name), *file) : Junk::kNone;
                if (junk != Junk::kNone) {
                    w.Add(JunkWarning(junk), origin + ": " + Printable(e.location));
                    continue;
                }
            }
            std::string title = e.title;
            if (HasUndecodable(title)) {
                w.Add(kBrokenTitle, origin);
                title.clear();
            }
            if (!title.empty() && !e.artist.empty() && !HasUndecodable(e.artist))
                title = ArtistAndTitle(e.artist, title, s);
            if (title.empty() && !loc.local.empty()) {
                bool notAFile = false, broken = false, guessed = false;
                const Tags tags = TagsOf(loc.local, &notAFile);
                if (notAFile) w.Add(kNotAFile, origin + ": " + Printable(loc.local));
                title = TitleOf(tags, loc.name, s, &broken, &guessed);
                if (broken) w.Add(kBrokenTags, Printable(loc.local));
                if (guessed) w.Add(kGuessed, GuessedItem(loc.local, title));
            }
            if (title.empty()) title = nameTitle;
            out.push_back({title, Stored(loc.stored, w), std::nullopt, origin, loc.local});
        }
        return {};
    }
    if (Outcome o = ReadSourceText(source, ListFormat::kNone, s, text); !o) return o;
    std::vector<TitleRow> rows;
    std::string error;
    if (!ParseTitleTable(text, kind == SourceKind::kTsv, rows, error)) return {kExitContent, source + ", " + error};
    for (TitleRow& r : rows) {
        const std::string origin = source + ", line " + std::to_string(r.line);
        const bool broken = HasUndecodable(r.title);
        if (!r.title.empty() && !broken && !r.artist.empty() && !HasUndecodable(r.artist))
            r.title = ArtistAndTitle(r.artist, r.title, s);
        if (r.title.empty() || broken) r.title = CleanText(NameWithoutExtension(LastPart(r.path)));
        if (r.title.empty() || HasUndecodable(r.title)) {
            w.Add(broken ? kBadName : kNoTitle, origin);
            continue;
        }
        if (broken) w.Add(kBrokenTitle, origin);
        out.push_back({std::move(r.title), Stored(r.path, w), r.key, origin, {}});
    }
    return {};
}

Outcome FitEntries(std::vector<Entry> entries, const Settings& s, std::vector<PlaylistRecord>& out,
                   Warnings& warnings) {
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
    std::vector<std::string> errors;  // every title in error, so that one run names them all
    out.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        PlaylistRecord r;
        r.key = keyed ? *e.key : static_cast<int64_t>(i + 1);
        const bool exact = s.table->Encode(e.title, r.title);
        if (!exact && s.strict) {
            // name the first character that has no form in the page
            std::string one, ignored;
            for (size_t at = 0; at < e.title.size(); at += one.size()) {
                one = e.title.substr(at, NextCharLength(e.title, at));
                if (!s.table->Encode(one, ignored)) break;
            }
            errors.push_back("the title " + Quoted(e.title) + " (" + e.origin + ") cannot be written in " + page +
                             ": it has no " + Quoted(one));
            continue;
        }
        // the title in the page: exactly, or with near forms
        auto encode = [&](std::string_view text, std::string& bytes) {
            if (exact) return s.table->Encode(text, bytes);
            bytes = s.table->EncodeNearest(text);
            return true;
        };
        if (!exact) r.title = s.table->EncodeNearest(e.title);
        if (r.title.size() > static_cast<size_t>(s.titleSize)) {
            if (!s.cut) {
                errors.push_back("the title " + Quoted(e.title) + " (" + e.origin + ") takes " +
                                 std::to_string(r.title.size()) + " bytes in " + page + ", the Track field holds " +
                                 std::to_string(s.titleSize) +
                                 "; --cut shortens such titles, --title-size N (up to 255) widens the field");
                continue;
            }
            // the longest run of whole characters that fits
            std::string fitted, piece;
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
            if (r.title.empty()) {
                errors.push_back("the title " + Quoted(e.title) + " (" + e.origin +
                                 ") cannot be cut to fit the Track field (" + Counted(s.titleSize, "byte", "bytes") +
                                 ") in " + page +
                                 ": its first character takes more; --title-size N widens the field");
                continue;
            }
        }
        if (!exact)
            warnings.Add("titles " + page + " cannot hold, written with the nearest characters it has",
                         Quoted(Printable(e.title)) + " \xE2\x86\x92 " + Quoted(Printable(s.table->Decode(r.title))));
        auto fits = [&](const std::string& path) {
            return s.table->Encode(path, r.path) && r.path.size() <= static_cast<size_t>(kPathSize);
        };
        if (!e.path.empty() && !fits(e.path)) {
            const std::string shortName = e.file.empty() ? std::string() : StoredShortPath(e.file, s);
            if (!shortName.empty() && fits(shortName)) {
                warnings.Add("paths that do not fit the Path field in " + page + ", stored by their short names",
                             Quoted(Printable(e.path)) + " \xE2\x86\x92 " + Quoted(Printable(shortName)));
            } else {
                warnings.Add("paths that do not fit the Path field in " + page + ", their records have no path",
                             Quoted(Printable(e.path)));
                r.path.clear();
            }
        }
        out.push_back(std::move(r));
    }
    if (errors.size() == 1) return {kExitContent, errors[0]};
    if (!errors.empty()) {
        std::string message = std::to_string(errors.size()) + " titles cannot be written:";
        for (const std::string& e : errors) message += "\n  " + e;
        return {kExitContent, message};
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

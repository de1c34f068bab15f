// The playlist maker's work, from a source to the table's bytes: gathering the entries of a
// folder, a list or a table of titles, making their titles, fitting them to the table's code
// page and field, and writing PL.DB with its primary index through tablewriter.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform.h"
#include "Tags.h"
#include "Warnings.h"
#include "tablewriter/TableWriter.h"

namespace mkplaylist {

enum ExitCode {
    kExitOk = 0,
    kExitWriteFailed = 1,  // the table could not be written; an existing one is left as it was
    kExitUsage = 2,
    kExitSource = 3,   // the source cannot be read
    kExitContent = 4,  // the source holds what the table cannot take
    kExitExists = 5,   // the table exists and --force was not given
    kExitHeld = 6,     // another program holds the table
};

// The outcome of a step: kExitOk, or an exit code with its message.
struct Outcome {
    int code = kExitOk;
    std::string message;
    explicit operator bool() const { return code == kExitOk; }
};

enum class SourceKind { kFolder,
                        kList,
                        kCsv,
                        kTsv,
                        kUnknown };
// Told by the name (a folder, a list: .m3u/.m3u8/.pls/.wpl/.xspf, .csv, .tsv/.tab) and by
// whether it is a folder.
SourceKind KindOf(const std::string& path, bool isFolder);

struct Entry {
    std::string title;  // UTF-8
    std::string path;   // UTF-8; empty when there is none
    std::optional<int64_t> key;
    std::string origin;     // where it came from, for messages
    std::string file = {};  // the local file it names, for its short name; empty when none
    uint64_t line = 0;      // the source's line, where it has lines
    // from the file's tags, for --sort tags; read only when `Settings::sortTags` asks
    std::string album = {};
    int disc = 0, track = 0;
};

struct Settings {
    const CodePage* table = nullptr;   // the table's code page
    const CodePage* input = nullptr;   // 8-bit tag text that names no code page; null: the default
    const CodePage* list = nullptr;    // lists and CSV files that are not UTF-8
    const CodePage* legacy = nullptr;  // 8-bit tags' other reading beside Latin-1; null: the table's page
    std::string tableFolder;           // paths are stored relative to it when they lie below it
    int titleSize = 100;
    bool cut = false;
    bool strict = false;       // a title the page cannot hold is an error, not written with near forms
    bool skipMissing = false;  // list entries whose files are not there are left out, not kept
    bool sortTags = false;     // every local file's album, disc and track are read
};

// What a look over the source finds before it is read: an upper bound of its records (the
// folder's files, the list's or table's lines that are not blank or comments), and for a
// text, how it is encoded.
struct SourceScan {
    uint64_t records = 0;
    std::vector<std::string> files;  // a folder's, in order
    enum class Text { kUtf8,         // valid UTF-8 (after a mark, if any)
                      kUtf8Repair,   // UTF-8 with bad sequences, read as U+FFFD
                      kUtf16Le,
                      kUtf16Be,
                      kLegacy } text = Text::kUtf8;
    size_t skip = 0;  // a byte-order mark's bytes
};
Outcome ScanSource(const std::string& source, SourceKind kind, const Settings& s, SourceScan& out,
                   Warnings& warnings);

// Each entry is handed to `take` as soon as it is made; `take` returning false stops the
// walk (the outcome is then kOk: the taker knows why it stopped).
using EntrySink = std::function<bool(Entry&&)>;
Outcome GatherEntries(const std::string& source, SourceKind kind, const SourceScan& scan, const Settings& s,
                      const EntrySink& take, Warnings& warnings);

// The audio files of a folder and its subfolders whose names match the player's patterns
// (*.mp3 *.wav *.ogg *.acc *.wma, any letter case), in natural name order, folder by folder.
// Folders reached through a link and folders deeper than 64 levels are not read: warnings.
Outcome ListAudioFiles(const std::string& folder, std::vector<std::string>& files, Warnings& warnings);

// The entries of a source, titles made but not yet fitted to the table. What is left out or
// changed on the way (a name that is not UTF-8, broken tag text, an entry naming no file, a
// device, control characters in a path) is a warning; every entry has a title.
Outcome GatherEntries(const std::string& source, SourceKind kind, const Settings& s, std::vector<Entry>& out,
                      Warnings& warnings);

// The title of a file: "Artist — Title" from its tags (the dash as " - " when the table's code
// page has no em dash), the title alone without an artist, else the file name without its
// extension. Tag text that could not be decoded is passed over (`brokenTags` is then set).
// A file's 8-bit tag text is read in one code page (see DecodeTagText; `guessed` as there).
std::string TitleOf(const Tags& tags, const std::string& fileName, const Settings& s, bool* brokenTags = nullptr,
                    bool* guessed = nullptr);
// "Artist — Title" (the dash as TitleOf has it); the title alone without an artist.
std::string ArtistAndTitle(const std::string& artist, const std::string& title, const Settings& s);
// 8-bit tag text in the input code page when one is given; else by evidence, in Latin-1 or in
// the legacy page (the table's own, what old taggers wrote), whichever reads as words of one
// script: "Caf\xE9" is Latin-1, a run of Cyrillic-range bytes is not. When both read as well,
// `guessed` is set and the text is Latin-1 if the table's page holds it, else the legacy page's.
std::string DecodeTagText(const TagText& t, const Settings& s, bool* guessed = nullptr);

struct PlaylistRecord {
    int64_t key = 0;
    std::string title, path;  // bytes in the table's code page
};

// Keys (1..N in source order, or the source's own, sorted), titles and paths in the table's
// code page. A title the page cannot hold is written with the page's near forms and listed in
// a warning (with `strict`, it is an error). A title longer than the field without `cut` (or
// with `cut`, when not even its first character fits) is an error; every title in error is
// named in the one outcome. A path that does not fit is stored by its short name where the
// system has one, else left out; either with a warning.
Outcome FitEntries(std::vector<Entry> entries, const Settings& s, std::vector<PlaylistRecord>& out,
                   Warnings& warnings);

// FitEntries's rules one entry at a time (no keys: the caller numbers or sorts). Titles in
// error are kept for Result(), the first kMaxNamed of them word for word.
class Fitter {
public:
    static constexpr size_t kMaxNamed = 100;
    explicit Fitter(const Settings& s);
    // False when the entry's title is in error.
    bool Fit(const Entry& e, PlaylistRecord& r, Warnings& warnings);
    bool failed() const { return m_failed != 0; }
    Outcome Result() const;

private:
    void Error(std::string message);
    const Settings& m_s;
    std::string m_page;
    std::vector<std::string> m_errors;
    size_t m_failed = 0;
};

// Records to the table one by one, through tablewriter.
class RecordWriter {
public:
    RecordWriter(const tablewriter::Layout& layout, tablewriter::Sink& table, tablewriter::Sink& index);
    Outcome Append(const PlaylistRecord& p);
    Outcome Finish(bool& wroteIndex);

private:
    Outcome Failed(tablewriter::Status st, const std::string& message) const;
    tablewriter::TableWriter m_writer;
    tablewriter::Record m_record;
};

// The largest number of records a table of this layout takes, whatever its block size.
uint64_t MostRecords(unsigned codePage, int titleSize);

// The table's layout: Nom long (the key), Track alpha of `titleSize`, Path alpha 255; blocks
// of 4, 16 or 32 KiB, the smallest that numbers `records` records. kExitContent when no
// size does.
Outcome PlaylistLayout(unsigned codePage, int titleSize, size_t records, tablewriter::Layout& out);
Outcome WriteRecords(const std::vector<PlaylistRecord>& records, const tablewriter::Layout& layout,
                     tablewriter::Sink& table, tablewriter::Sink& index, bool& wroteIndex);

}  // namespace mkplaylist

// The maker's reading in pieces and its bounded memory: sources larger than a piece (rows and
// characters cut at a piece's edge), keys out of order sorted through runs on disk, sources
// refused before anything is written, a dry run, the order by tags, and the fast paths that
// must agree with the slow ones they stand for.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

#include "Make.h"
#include "Platform.h"
#include "Playlist.h"
#include "Runs.h"
#include "ScratchDir.h"
#include "Settings1251.h"
#include "Sources.h"
#include "Tags.h"
#include "Text.h"
#include <textconv/TextConv.h>

namespace {

using namespace mkplaylist;
namespace fs = std::filesystem;

void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::vector<std::string> Names(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Text fed to a reader in pieces cut at `cut`, then at every `step` bytes after it.
template <typename Reader, typename Row>
bool FeedInPieces(Reader& reader, std::string_view text, size_t cut, size_t step, std::vector<Row>& rows,
                  std::string& error) {
    // Holds what the reader has not used yet. Each piece is added behind it and only the `used`
    // bytes are dropped, so a row cut in two is offered again from its start with more text after
    // it.
    std::string pending;
    size_t at = 0;
    auto take = [&](Row&& r) {
        // The rows arrive as rvalues and are moved out. Returning true asks the reader to go on.
        rows.push_back(std::move(r));
        return true;
    };
    for (bool first = true;; first = false) {
        const size_t n = first ? cut : step;
        pending.append(text.substr(at, n));
        at = std::min(text.size(), at + n);
        // The end is announced in the same call that brings the last bytes. With `cut` equal to
        // the text's length, that is already the first call.
        const bool atEnd = at >= text.size();
        size_t used = 0;
        if (!reader.Feed(pending, atEnd, used, take, error)) return false;
        pending.erase(0, used);
        if (atEnd) return true;
    }
}

TEST(Pieces, EveryCutOfATableOrListReadsAsTheWholeText) {
    const struct {
        const char* what;
        std::string text;
        bool tabs;
    } tables[] = {
        {"keys, CR LF, a quoted cell over lines", "Nom;Track;Path\r\n2;\"Два\r\nдва\";a.mp3\r\n3;\"Q\"\"\";\r\n",
         false},
        {"no header, commas in quotes", "Песня\n\"Hello, World\"\n\n7 дней\nlast", false},
        {"tabs", "Track\tNom\nОдин\t1\r\nДва\t2", true},
        {"a lone CR ends a line", "one\rtwo\r\"three\"\r", false},
        {"a tagger's header after blank lines",
         "\r\n\r\nTitle;Artist;Path\r\nHello, world;Кино;a.mp3\r\nДва;;b.mp3\r\n", false},
        {"the delimiter told by the rows after a first with a comma", "Песня, часть 1;Кино;a.mp3\nДругая;Кино;b.mp3\n",
         false},
    };
    for (const auto& t : tables) {
        SCOPED_TRACE(t.what);
        // The same text read in one go is the measure for all the cuts below, so this test shows
        // that they agree, not that the reading is right.
        std::vector<TitleRow> whole;
        std::string error;
        ASSERT_TRUE(ParseTitleTable(t.text, t.tabs, whole, error)) << error;
        // 0 and the full length are both included: an empty first piece, and the whole text at
        // once.
        for (size_t cut = 0; cut <= t.text.size(); ++cut) {
            // Steps of one byte part every CR from its LF, every doubled quote and every Cyrillic
            // letter somewhere on the way. Steps of three part them at other places and leave more
            // in the buffer at a time.
            for (size_t step : {size_t(1), size_t(3)}) {
                // A reader carries its line count and what it knows of the columns from one call
                // to the next, so each cut needs a new one.
                TitleTableReader reader(t.tabs);
                std::vector<TitleRow> rows;
                ASSERT_TRUE(FeedInPieces(reader, t.text, cut, step, rows, error)) << error << " cut " << cut;
                ASSERT_EQ(rows.size(), whole.size()) << "cut " << cut << " step " << step;
                for (size_t i = 0; i < rows.size(); ++i) {
                    EXPECT_EQ(rows[i].title, whole[i].title) << "cut " << cut;
                    EXPECT_EQ(rows[i].key, whole[i].key) << "cut " << cut;
                    EXPECT_EQ(rows[i].path, whole[i].path) << "cut " << cut;
                    EXPECT_EQ(rows[i].artist, whole[i].artist) << "cut " << cut;
                    EXPECT_EQ(rows[i].line, whole[i].line) << "cut " << cut;
                }
            }
        }
    }
    // Has both CR LF and a lone CR as line ends. A reader that took the CR of a cut CR LF for an
    // end of its own would count a line too many, which the comparison of `line` shows.
    const std::string list = "#EXTM3U\r\n#EXTINF:1,Песня, \"x\"\r\nmusic/a.mp3\r\n\r\n#EXTINF:2,B\rb.mp3\nc.mp3";
    std::vector<ListEntry> whole;
    std::string error;
    ASSERT_TRUE(ParseM3u(list, whole, error)) << error;
    ASSERT_EQ(whole.size(), 3u);
    for (size_t cut = 0; cut <= list.size(); ++cut) {
        M3uReader reader;
        std::vector<ListEntry> entries;
        ASSERT_TRUE(FeedInPieces(reader, list, cut, 2, entries, error)) << error;
        ASSERT_EQ(entries.size(), whole.size()) << "cut " << cut;
        for (size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(entries[i].title, whole[i].title) << "cut " << cut;
            EXPECT_EQ(entries[i].location, whole[i].location) << "cut " << cut;
            EXPECT_EQ(entries[i].line, whole[i].line) << "cut " << cut;
        }
    }
}

TEST(Pieces, ARowLongerThanTheBoundIsAnErrorNotAGrowingBuffer) {
    TitleTableReader reader(false);
    std::vector<TitleRow> rows;
    std::string error;
    // quoted cells of 60 KiB each, one row, never ending
    std::string cell = "\"" + std::string(60 * 1024, 'x') + "\",";
    std::string text = "Track,Other\n";
    while (text.size() <= TitleTableReader::kMaxRowBytes + cell.size()) text += cell;
    // `atEnd` is false below: more could still come, and the reader has to refuse the row instead
    // of asking for the rest.
    size_t used = 0;
    EXPECT_FALSE(reader.Feed(
        text, false, used,
        [&](TitleRow&& r) {
            rows.push_back(std::move(r));
            return true;
        },
        error));
    EXPECT_EQ(error, "line 2: a row longer than 1048576 bytes");
}

class Large : public ::testing::Test {
protected:
    test_support::ScratchDir dir{"mkplaylist-stream"};
    // Owns the page that `s.table` and `s.list` point to, so it has to last as long as the
    // settings are used.
    std::unique_ptr<CodePage> page;
    Settings s;
    void SetUp() override { UseCodePage1251(page, s, dir.path()); }
    // Hands the outcome back by reference, because ASSERT cannot be used in a function that
    // returns a value; callers check it themselves. Any warning fails the test here.
    std::vector<Entry> Gather(const std::string& source, SourceKind kind, Outcome& outcome) {
        std::vector<Entry> out;
        Warnings w;
        outcome = GatherEntries(source, kind, s, out, w);
        EXPECT_TRUE(w.empty()) << w.Text();
        return out;
    }
};

// Titles whose characters take 1 to 4 bytes, so that pieces of any size cut some of them.
std::string TitleOf(size_t i) {
    static const char* const parts[] = {"a", "Ж", "€", "\xF0\x9F\x8E\xB5", "Кино"};
    std::string t = "t" + std::to_string(i) + " ";
    // The number of parts and the first of them both vary with `i`: 1 gives "t1 Ж€", two parts
    // starting at the second. Tests call it again with the same number to get the expected title.
    for (size_t k = 0; k < 1 + i % 7; ++k) t += parts[(i + k) % 5];
    return t;
}

TEST_F(Large, SourcesOfManyPiecesReadEveryRowWhateverTheirEncoding) {
    const size_t rows = 160000;  // several pieces of the reader in every encoding
    std::string utf8 = "\xEF\xBB\xBFNom,Track\n";
    std::string cp1251, utf16;
    for (size_t i = 1; i <= rows; ++i) utf8 += std::to_string(i) + ",\"" + TitleOf(i) + "\"\n";
    for (size_t i = 1; i <= rows; ++i) {
        std::string bytes;
        // kExact makes the conversion fail on a character the page lacks, instead of putting
        // another in its place.
        ASSERT_TRUE(textconv::FromUtf8(1251, std::to_string(i) + ",Песня " + std::to_string(i) + "\r\n", bytes,
                                       textconv::Fit::kExact));
        cp1251 += bytes;
    }
    // Leaves out the 3 bytes of the UTF-8 mark; the UTF-16 text gets its own.
    const std::u16string wide = textconv::ToUtf16(utf8.substr(3));
    utf16 = "\xFF\xFE";
    // Low byte first, to match the FF FE mark. Characters beyond U+FFFF take two units here, so a
    // piece's edge can also fall between the halves of a pair.
    for (char16_t c : wide) utf16 += std::string{char(c & 0xFF), char(c >> 8)};
    // Keeps the test meaningful: with smaller texts the rows might no longer reach over several
    // pieces.
    ASSERT_GT(utf8.size(), 3u << 20);
    ASSERT_GT(cp1251.size(), 2u << 20);

    const struct {
        const char* name;
        const std::string& bytes;
        bool russian;
    } files[] = {{"utf8.csv", utf8, false}, {"utf16.csv", utf16, false}, {"cp1251.csv", cp1251, true}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        Write(dir / f.name, f.bytes);
        Outcome o;
        const std::vector<Entry> entries = Gather(dir / f.name, SourceKind::kCsv, o);
        ASSERT_TRUE(o) << o.message;
        ASSERT_EQ(entries.size(), rows);
        for (size_t i = 0; i < rows; ++i) {
            const std::string want = f.russian ? "Песня " + std::to_string(i + 1) : TitleOf(i + 1);
            // Stops at the first wrong row, since one slip would otherwise be reported for up to
            // 160000 rows.
            if (entries[i].title != want || entries[i].key != static_cast<int64_t>(i + 1)) {
                ADD_FAILURE() << "row " << i + 1 << ": " << entries[i].title;
                break;
            }
        }
    }
}

TEST_F(Large, AListWithCharactersCutAtEveryPieceEdgeIsRepairedOnlyWhereItIsBroken) {
    // an .m3u8 is UTF-8 even with a bad byte: only that byte becomes U+FFFD, the characters
    // around every piece's edge stay whole
    std::string list;
    for (size_t i = 1; i <= 120000; ++i) list += "#EXTINF:1," + TitleOf(i) + "\nfile" + std::to_string(i) + ".mp3\n";
    // FF can stand nowhere in UTF-8, so the list as a whole is not valid. If that sent it to the
    // code page, the 120000 titles before it would come out wrong.
    list += "#EXTINF:1,bad \xFF byte\nlast.mp3\n";
    Write(dir / "big.m3u8", list);
    std::vector<Entry> out;
    // Not compared with anything. The fixture's Gather is passed over here because it demands that
    // there be no warnings.
    Warnings w;
    const Outcome o = GatherEntries(dir / "big.m3u8", SourceKind::kList, s, out, w);
    ASSERT_TRUE(o) << o.message;
    ASSERT_EQ(out.size(), 120001u);
    for (size_t i = 0; i < 120000; ++i)
        if (out[i].title != TitleOf(i + 1)) {
            ADD_FAILURE() << "entry " << i + 1 << ": " << out[i].title;
            break;
        }
    EXPECT_EQ(out.back().title, "last") << "the broken title gives way to the file name";
}

TEST(RecordRunsTest, ManyRunsMergeInKeyOrderAndEqualKeysKeepTheirOrder) {
    test_support::ScratchDir dir{"mkplaylist-runs"};
    // A fixed seed, so a failure comes back with the same keys.
    std::mt19937 random(7);
    std::vector<std::pair<int64_t, uint64_t>> added;  // key, line
    {
        RecordRuns runs(dir / "scratch", 4096);  // a few dozen records a run
        std::string error;
        for (uint64_t line = 1; line <= 5000; ++line) {
            // Keys run from -700 to 799. 5000 records share these 1500 values, so there are sure
            // to be repeated ones, and they lie in different runs as well.
            const int64_t key = static_cast<int64_t>(random() % 1500) - 700;
            // Every third record has no path, so empty strings make the trip through the file too.
            PlaylistRecord r{key, "title " + std::to_string(line), line % 3 ? "p" : ""};
            ASSERT_TRUE(runs.Add(KeySortKey(key), r, line, error)) << error;
            added.emplace_back(key, line);
        }
        EXPECT_GT(runs.runs(), 50u);
        // The pairs were added in line order and are compared by key alone, so a stable sort gives
        // just what the merge promises: equal keys with their lines ascending.
        std::stable_sort(added.begin(), added.end(), [](auto& a, auto& b) { return a.first < b.first; });
        size_t i = 0;
        ASSERT_TRUE(runs.Merge(
            [&](PlaylistRecord& r, uint64_t line) {
                EXPECT_EQ(r.key, added[i].first) << i;
                EXPECT_EQ(line, added[i].second) << i;
                EXPECT_EQ(r.title, "title " + std::to_string(line));
                EXPECT_EQ(r.path, line % 3 ? "p" : "");
                ++i;
                return true;
            },
            error))
            << error;
        // A merge that ended early would pass every check inside the callback; only the count
        // shows the missing records.
        EXPECT_EQ(i, added.size());
        // All the runs share one file, and it is still there while `runs` lives. The end of the
        // block destroys `runs`, and the file has to go with it.
        EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"scratch"});
    }
    EXPECT_TRUE(Names(dir.path()).empty()) << "the scratch file goes with the runs";
}

TEST(SortKeys, BytesSortAsTheOrdersTheyStandFor) {
    const std::vector<std::string> names = {"10 b.mp3", "2 a.mp3", "B.wav", "a.mp3", "02 a.mp3", "track 9.ogg",
                                            "Track 10.ogg", "A.mp3", "b.wav", "a/b 007/x", "a/b 7/x", "a/b 7x",
                                            "", "0", "00", "9", "a1b2", "a1b10", "a01b2"};
    // Takes each pair both ways round, so two names get equal keys only where NaturalLess puts
    // neither first.
    for (const std::string& a : names)
        for (const std::string& b : names)
            EXPECT_EQ(PathSortKey(a) < PathSortKey(b), NaturalLess(a, b)) << a << " | " << b;
    // Chosen where plain bytes or digits would sort wrongly: negative before positive, 9 before
    // 10, and 256, which needs a second byte. Comparing neighbours is enough, as the order carries
    // over to the rest.
    const std::vector<int64_t> keys = {-2147483647, -5, -1, 0, 1, 9, 10, 256, 2147483647};
    for (size_t i = 0; i + 1 < keys.size(); ++i) EXPECT_LT(KeySortKey(keys[i]), KeySortKey(keys[i + 1]));
    // album first (without letter case), then disc, track and path
    EXPECT_LT(TagSortKey("abba", 2, 1, "z"), TagSortKey("Beatles", 1, 1, "a"));
    EXPECT_LT(TagSortKey("Abba", 1, 9, "z"), TagSortKey("abba", 2, 1, "a"));
    EXPECT_LT(TagSortKey("Abba", 1, 2, "z"), TagSortKey("abba", 1, 10, "a"));
    EXPECT_LT(TagSortKey("Abba", 1, 2, "track 2"), TagSortKey("abba", 1, 2, "track 10"));
    EXPECT_LT(TagSortKey("", 0, 0, "z"), TagSortKey("A", 0, 0, "a")) << "no album first";
}

TEST(CodePages, TheTableEncoderAgreesWithTheSystemsOnEveryCharacter) {
    for (unsigned number : {1251u, 1252u, 866u, 20866u}) {
        std::string error;
        const auto page = OpenCodePage(number, error);
        ASSERT_TRUE(page) << error;
        // Mismatches are counted, so a wrong table gives one failure for a page and not thousands.
        size_t differ = 0;
        for (char32_t c = 1; c < 0x10000; ++c) {
            // Surrogates are no characters and have no valid UTF-8 form.
            if (c >= 0xD800 && c <= 0xDFFF) continue;
            std::string text, fast, slow;
            textconv::AppendUtf8(text, c);
            // With letters on both sides the character is met in the middle of a text, so a wrong
            // length taken for it would spoil the "y".
            text = "x" + text + "y";
            const bool a = page->Encode(text, fast);
            const bool b = textconv::FromUtf8(number, text, slow, textconv::Fit::kExact);
            // Both have to accept or both refuse. The bytes are compared only when both accepted,
            // as a failed conversion's output means nothing.
            if (a != b || (a && fast != slow)) ++differ;
        }
        EXPECT_EQ(differ, 0u) << "code page " << number;
    }
}

// Counts the reads that reach the file.
class CountingSource final : public ByteSource {
public:
    explicit CountingSource(std::string bytes) : m_bytes(std::move(bytes)) {}
    uint64_t Size() const override { return m_bytes.size(); }
    bool Read(uint64_t offset, void* out, size_t n) override {
        ++reads;
        return MemorySource(m_bytes).Read(offset, out, n);
    }
    int reads = 0;

private:
    std::string m_bytes;
};

// Sizes in an ID3v2.4 tag use 7 bits of each byte and keep the top bit clear, most significant
// byte first. 200 is 1 * 128 + 72 and becomes 00 00 01 48.
std::string Syncsafe(uint32_t v) {
    return {char(v >> 21 & 0x7F), char(v >> 14 & 0x7F), char(v >> 7 & 0x7F), char(v & 0x7F)};
}
std::string Frame(const std::string& id, const std::string& text) {
    // The leading 03 marks the text as UTF-8 and counts towards the size. "Title" gives 6 bytes of
    // data and, with 4 bytes each for the id and the size and 2 for flags, a frame of 16.
    const std::string data = "\x03" + text;
    return id + Syncsafe(static_cast<uint32_t>(data.size())) + std::string(2, '\0') + data;
}
std::string Mp3(const std::string& album, const std::string& disc, const std::string& track, const std::string& title,
                size_t audio = 200000) {
    // The zero bytes at the end are padding inside the tag, so the tag's size includes them.
    const std::string frames = Frame("TIT2", title) + Frame("TALB", album) + Frame("TPOS", disc) +
                               Frame("TRCK", track) + std::string(500, '\0');
    // 3 and 125 bytes make the 128 of an ID3v1 tag, which stands at the very end of a file. Its
    // fields are blank, so the values the tests expect can come only from the frames.
    std::string v1 = "TAG" + std::string(125, '\0');
    // The size in the header leaves out the header's own 10 bytes, so it is the length of the
    // frames alone.
    return "ID3\x04" + std::string(2, '\0') + Syncsafe(static_cast<uint32_t>(frames.size())) + frames +
           std::string(audio, '\x55') + v1;
}

TEST(Windows, TagsAtTheHeadAndTheTailComeInTwoReads) {
    CountingSource file(Mp3("Album", "1/2", "07/12", "Title"));
    WindowedSource windows(file);
    const Tags tags = ReadTags(windows);
    EXPECT_EQ(tags.title.text, "Title");
    EXPECT_EQ(tags.album.text, "Album");
    // Of "1/2" and "07/12" only the part before the slash counts, and the leading zero is dropped.
    EXPECT_EQ(tags.disc, 1);
    EXPECT_EQ(tags.track, 7);
    // The 200000 bytes of audio keep the two tags far apart: one read for the head and one for the
    // tail. Reads that went to the file for each frame would show here.
    EXPECT_EQ(file.reads, 2);
    CountingSource small(Mp3("A", "", "3", "T", 10));
    WindowedSource one(small);
    EXPECT_EQ(ReadTags(one).track, 3);
    EXPECT_EQ(small.reads, 1) << "a small file is its own head";
}

class Whole : public ::testing::Test {
protected:
    test_support::ScratchDir dir{"mkplaylist-whole"};
    Options Of(const std::string& source) {
        Options o;
        o.source = dir / source;
        o.output = dir / "PL.DB";
        o.codePage = 1251;
        o.quiet = true;
        return o;
    }
    // A dry run's records as it prints them.
    std::string DryRun(Options o, int& code) {
        // `o` is a copy, so the caller's options stay without the dry run and can be used again.
        o.dryRun = true;
        testing::internal::CaptureStdout();
        code = MakePlaylist(o);
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(Whole, ASourceTooLargeForOneTableIsRefusedBeforeAnythingIsWritten) {
    Options o = Of("many.csv");
    o.titleSize = 255;
    // The widest title makes the largest records and so the lowest limit, which keeps the source
    // small.
    const uint64_t most = MostRecords(1251, 255);
    std::string rows;
    rows.reserve((most + 1) * 2);
    // Runs up to and including `most`, which gives one row too many. Each is 2 bytes, as reserved
    // above.
    for (uint64_t i = 0; i <= most; ++i) rows += "x\n";
    Write(dir / "many.csv", rows);
    testing::internal::CaptureStderr();
    EXPECT_EQ(MakePlaylist(o), kExitContent);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "mkplaylist: " + o.source + " has " + std::to_string(most + 1) +
                  " rows, more than one table holds (at most " + std::to_string(most) + " records)\n");
    // No lock, scratch file or table: the refusal comes before the folder is touched or cleans up
    // fully after itself.
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"many.csv"});
}

TEST_F(Whole, NoRecordsAreRefusedUnlessAskedFor) {
    Write(dir / "header.csv", "Nom,Track,Path\n\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(MakePlaylist(Of("header.csv")), kExitContent);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("no records: "), std::string::npos);
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"header.csv"});
    Options o = Of("header.csv");
    o.allowEmpty = true;
    EXPECT_EQ(MakePlaylist(o), kExitOk);
    // An empty table has no index, so PL.PX is missing here on purpose.
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"PL.DB", "header.csv"}));
}

TEST_F(Whole, KeysOutOfOrderComeOutInOrderAndARepeatedOneIsNamedByItsLines) {
    // more records than one run holds in memory
    std::vector<int64_t> keys;
    for (int64_t k = 1; k <= 150000; ++k) keys.push_back(k * 3);
    // Every key from 3 to 450000 in steps of 3 occurs once, in an order that a fixed seed makes
    // repeatable.
    std::shuffle(keys.begin(), keys.end(), std::mt19937(3));
    std::string csv = "Nom,Track\n";
    for (int64_t k : keys) csv += std::to_string(k) + ",Запись " + std::to_string(k) + "\n";
    Write(dir / "keys.csv", csv);
    int code = 0;
    const std::string out = DryRun(Of("keys.csv"), code);
    ASSERT_EQ(code, kExitOk);
    std::string want;
    // A printed record is the key, the title and the path with tabs between them. The source has
    // no path column, so a tab stands right before the line's end.
    for (int64_t k = 1; k <= 150000; ++k)
        want += std::to_string(k * 3) + "\tЗапись " + std::to_string(k * 3) + "\t\n";
    // Compares as a bool and shows only the first 200 bytes, since the text has 150000 lines.
    EXPECT_TRUE(out == want) << out.substr(0, 200);
    // the real run sorts too, and leaves no scratch file
    EXPECT_EQ(MakePlaylist(Of("keys.csv")), kExitOk);
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"PL.DB", "PL.PX", "keys.csv"}));

    Write(dir / "twice.csv", "9,a\n3,b\n5,c\n3,d\n");
    Options o = Of("twice.csv");
    // The run above left a PL.DB, and the refusal wanted here is about the keys, not about a table
    // that exists.
    o.force = true;
    testing::internal::CaptureStderr();
    EXPECT_EQ(MakePlaylist(o), kExitContent);
    // Both lines are named, 2 and 4, although 5 was read between them: equal keys meet only after
    // sorting, so each record has to keep its line.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "mkplaylist: the key 3 is given twice (" + o.source +
                                                          ", line 2; " + o.source + ", line 4)\n");
    // No PL.bak.DB: the old table was not moved aside for a run that failed.
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"PL.DB", "PL.PX", "keys.csv", "twice.csv"}));
}

TEST_F(Whole, ADryRunPrintsAndTouchesNothingAndTheSortByTagsOrdersAlbumsDiscsAndTracks) {
    fs::create_directories(dir / "music");
    const struct {
        const char* file;
        const char* album;
        const char* disc;
        const char* track;
    } files[] = {
        {"a.mp3", "Beta", "1", "2"},
        {"b.mp3", "alpha", "2/2", "1"},
        {"c.mp3", "Alpha", "1/2", "10"},
        {"d.mp3", "Alpha", "1/2", "9/12"},
        {"e.mp3", "", "", ""},
        {"f.mp3", "Beta", "1", "2"},
    };
    for (const auto& f : files)
        Write(dir / (std::string("music/") + f.file), Mp3(f.album, f.disc, f.track, f.file, 100));
    Options o = Of("music");
    o.sort = Options::Sort::kTags;
    int code = 0;
    // e has no album and comes first. "alpha" and "Alpha" are one album: disc 1 with tracks 9 and
    // 10, as numbers, then disc 2. a and f have equal tags, so their paths decide. The keys are
    // given after sorting, from 1.
    EXPECT_EQ(DryRun(o, code),
              "1\te.mp3\tmusic/e.mp3\n"
              "2\td.mp3\tmusic/d.mp3\n"
              "3\tc.mp3\tmusic/c.mp3\n"
              "4\tb.mp3\tmusic/b.mp3\n"
              "5\ta.mp3\tmusic/a.mp3\n"
              "6\tf.mp3\tmusic/f.mp3\n");
    EXPECT_EQ(code, kExitOk);
    o.sort = Options::Sort::kPath;
    // The first line is 20 characters with its line end and "2", a tab and "b.mp3" are 7 more,
    // hence 27.
    EXPECT_EQ(DryRun(o, code).substr(0, 27), "1\ta.mp3\tmusic/a.mp3\n2\tb.mp3");
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"music"}) << "no table, no lock, no scratch file";

    // a source that gives its own keys is not reordered
    Write(dir / "keyed.csv", "1,a\n2,b\n");
    // Starts from fresh options, so the sort asked for is just the one set below.
    o = Of("keyed.csv");
    o.sort = Options::Sort::kPath;
    testing::internal::CaptureStderr();
    EXPECT_EQ(MakePlaylist(o), kExitContent);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("--sort cannot reorder"), std::string::npos);
}

}  // namespace

// From a source to its entries, in both trees: which list entries are opened (never one that
// reaches another machine or a device), what each entry is titled, and what is told as a
// warning instead of being dropped in silence.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#ifdef _WIN32
#include <windows.h>
#endif

#include "Platform.h"
#include "Playlist.h"
#include "ScratchDir.h"
#include "Settings1251.h"

namespace {

using namespace mkplaylist;
namespace fs = std::filesystem;

// Tag sizes in ID3v2.4 hold seven bits in each byte, high part first, with the top bit clear so
// that a size cannot look like an MPEG sync mark. For example 200 is 1 * 128 + 72 and gives the
// bytes 0, 0, 1, 72. Four bytes hold 28 bits; anything above is lost.
std::string Syncsafe(uint32_t v) {
    return {char(v >> 21 & 0x7F), char(v >> 14 & 0x7F), char(v >> 7 & 0x7F), char(v & 0x7F)};
}

// An ID3v2.4 tag with a UTF-8 title frame, then a little of something else.
std::string TaggedMp3(const std::string& title) {
    // The leading byte 3 marks the text as UTF-8 and counts towards the frame's size. That size
    // leaves out the ten-byte frame header, while the tag's size includes it: for "Good" the frame
    // size is 5 and the tag size 15. The zero flag bytes are built as strings with a length, since
    // a literal would end at the first zero.
    const std::string data = "\x03" + title;
    const std::string frame = "TIT2" + Syncsafe(static_cast<uint32_t>(data.size())) + std::string(2, '\0') + data;
    return "ID3\x04" + std::string(2, '\0') + Syncsafe(static_cast<uint32_t>(frame.size())) + frame +
           std::string(64, '\x55');
}

// Two MPEG audio frames and no tags: titled by the file name.
std::string PlainMp3() {
    // The length 4 keeps the zero byte at the end of the header. Header and filler make 417 bytes,
    // the frame length this header stands for, so the second frame begins exactly where a parser
    // following the first one looks for it.
    std::string frame = std::string("\xFF\xFB\x90\x00", 4) + std::string(413, '\0');
    return frame + frame;
}

// Parent folders are made as needed. Binary mode keeps Windows from changing line ends, and the
// temporary stream closes at the end of its statement, so the file is complete when the next step
// reads it.
void Write(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// In C++20 u8string returns char8_t, which does not convert to std::string, so the bytes are
// copied across one by one.
std::string Utf8(const fs::path& p) {
    const std::u8string s = p.u8string();
    return std::string(s.begin(), s.end());
}

// Title and Path give "(none)" for an index past the end, so a missing entry shows up as a failed
// comparison instead of a read outside the vector.
struct Gathered {
    Outcome outcome;
    std::vector<Entry> entries;
    Warnings warnings;
    std::string Title(size_t i) const { return i < entries.size() ? entries[i].title : "(none)"; }
    std::string Path(size_t i) const { return i < entries.size() ? entries[i].path : "(none)"; }
};

class Gather : public ::testing::Test {
protected:
    // the current folder too: a list named without a folder, as a user types it, makes relative
    // entries reach the system as they are written
    test_support::CurrentScratchDir dir{"mkplaylist-gather"};
    // Members are destroyed in reverse order, so the page and the settings are gone before the
    // scratch folder is.
    std::unique_ptr<CodePage> page;
    Settings s;
    void SetUp() override { UseCodePage1251(page, s, dir.path()); }
    // Each run starts with empty entries and warnings but shares the fixture's settings, so a test
    // can gather several times and check each result alone.
    Gathered Run(const std::string& source, SourceKind kind) {
        Gathered g;
        g.outcome = GatherEntries(source, kind, s, g.entries, g.warnings);
        return g;
    }
    // The list is overwritten on each call, and the relative name is what puts the current folder
    // to use.
    Gathered List(const std::string& text) {
        Write(dir / "list.m3u8", text);
        return Run("list.m3u8", SourceKind::kList);
    }
};

TEST_F(Gather, EntriesThatReachAnotherMachineOrADeviceAreStoredButNeverOpened) {
    Write(dir / "local.mp3", TaggedMp3("Tagged"));
    const std::string local = Utf8(fs::path(dir.path()) / "local.mp3");
    std::string native = local;
#ifdef _WIN32
    // The prefixed forms need backslashes on Windows, because the system does not translate
    // forward slashes after \\?\.
    std::replace(native.begin(), native.end(), '/', '\\');
#endif
    // each form names the tagged file: opened, its title would be "Tagged"
    const std::string forms[] = {"\\??\\" + native, "\\\\?\\" + native, "\\\\.\\" + native, "//?/" + local,
                                 "\\\\localhost\\" + native, "\\??\\UNC\\localhost\\" + native};
    std::string text;
    for (const std::string& f : forms) text += f + "\n";
    text += local + "\n";
    const Gathered g = List(text);
    ASSERT_TRUE(g.outcome) << g.outcome.message;
    ASSERT_EQ(g.entries.size(), std::size(forms) + 1);
    for (size_t i = 0; i < std::size(forms); ++i) {
        // The title "local" comes from the file name; "Tagged" would mean the file had been
        // opened. The path is still stored exactly as the list gives it.
        EXPECT_EQ(g.Title(i), "local") << forms[i];
        EXPECT_EQ(g.Path(i), forms[i]);
    }
    // This entry is the control: it proves the tag can be read, so the other titles are not due to
    // a bad test file.
    EXPECT_EQ(g.Title(std::size(forms)), "Tagged") << "the plain local path is read";
    // Four of the six forms name a device or a namespace. The two through localhost count as
    // network paths and are not listed under this kind.
    EXPECT_EQ(g.warnings.Items("list entries naming a device or a system namespace, not opened").size(), 4u)
        << g.warnings.Text();
}

TEST_F(Gather, UrlsAndFileUrlsBecomeSensibleRecordsOrWarnings) {
    Write(dir / "local.mp3", TaggedMp3("Tagged"));
    std::string abs = Utf8(fs::path(dir.path()) / "local.mp3");
    std::replace(abs.begin(), abs.end(), '\\', '/');
    // On Windows the path begins with a drive letter and needs a slash between it and the host
    // name.
    if (abs[0] != '/') abs = "/" + abs;  // file://localhost/C:/...
    const Gathered g = List(
        "file://\nfile:///\nhttp://\n#EXTINF:1,\nhttp://radio.example/\n"
        "file://server/share/z.mp3\nfile://localhost" +
        abs + "\nhttp://radio.example/a/%D0%BF.mp3?x=1\n");
    ASSERT_TRUE(g.outcome) << g.outcome.message;
    // The list has seven locations besides the #EXTINF line, and the three that name nothing are
    // left out, which leaves four.
    ASSERT_EQ(g.entries.size(), 4u) << g.warnings.Text();
    // With an empty title in the list and no file name in the address, the host name becomes the
    // title.
    EXPECT_EQ(g.Title(0), "radio.example");
    EXPECT_EQ(g.Path(0), "http://radio.example/");
    EXPECT_EQ(g.Title(1), "z");
    EXPECT_EQ(g.Path(1), "//server/share/z.mp3");
    EXPECT_EQ(g.Title(2), "Tagged") << "a file on this machine, read";
    // The file lies in the table's own folder, so its absolute path is stored relative to that
    // folder.
    EXPECT_EQ(g.Path(2), "local.mp3");
    // The title is the last part of the address, with its escapes decoded and the query and
    // extension removed.
    EXPECT_EQ(g.Title(3), "\xD0\xBF");
    const std::vector<std::string> none = {"list.m3u8, line 1: file://", "list.m3u8, line 2: file:///",
                                           "list.m3u8, line 3: http://"};
    std::vector<std::string> items = g.warnings.Items("list entries that name no file, left out");
    // Whatever stands before the list's name is cut off, so that only name, line number and entry
    // are compared.
    for (std::string& i : items) i = i.substr(i.find("list.m3u8"));
    EXPECT_EQ(items, none);
}

TEST_F(Gather, ControlCharactersLeaveStoredPathsAndTitles) {
    const Gathered g = List("#EXTINF:1,Bell\x07 and \x1B[31mred\nmusic/a\x1B[2Jb.mp3\n");
    ASSERT_TRUE(g.outcome) << g.outcome.message;
    ASSERT_EQ(g.entries.size(), 1u);
    // Only the control characters themselves go: the escape byte is removed, but the printable
    // rest of its sequence, "[31m", stays in the title.
    EXPECT_EQ(g.Title(0), "Bell and [31mred");
    const std::string sep(1, static_cast<char>(fs::path::preferred_separator));  // paths below the table's folder
    EXPECT_EQ(g.Path(0), "music" + sep + "a[2Jb.mp3");
    // The warning spells the removed byte as visible text, so printing it does not send the
    // control character to the terminal.
    EXPECT_EQ(g.warnings.Items("control characters taken out of the stored paths"),
              std::vector<std::string>{"music" + sep + "a\\x1B[2Jb.mp3"});

    // The semicolon inside the path must not be taken as the delimiter: it occurs in one row,
    // while the comma splits both.
    Write(dir / "t.csv", "Track,Path\nx,p\x1B]0;t\x07.mp3\n");
    const Gathered csv = Run(dir / "t.csv", SourceKind::kCsv);
    ASSERT_TRUE(csv.outcome) << csv.outcome.message;
    EXPECT_EQ(csv.Path(0), "p]0;t.mp3");
}

TEST_F(Gather, BrokenTextIsPassedOverWithAWarningInsteadOfEndingTheRun) {
    Write(fs::path(dir / "music") / "01 good.mp3", TaggedMp3("Good"));
    // The bytes FF and FE cannot occur in UTF-8, so the title breaks the encoding that its own
    // frame declares.
    Write(fs::path(dir / "music") / "02 broken.mp3", TaggedMp3("Bad \xFF\xFE text"));
    Write(fs::path(dir / "music") / "03 empty.mp3", TaggedMp3("   "));
    const Gathered g = Run(dir / "music", SourceKind::kFolder);
    ASSERT_TRUE(g.outcome) << g.outcome.message;
    ASSERT_EQ(g.entries.size(), 3u);
    EXPECT_EQ(g.Title(0), "Good");
    EXPECT_EQ(g.Title(1), "02 broken") << "the file name instead of the broken tag";
    // A title of nothing but spaces counts as no title, and the file name takes its place.
    EXPECT_EQ(g.Title(2), "03 empty");
    // Only the broken tag is told under this kind; the blank one is not unreadable text.
    EXPECT_EQ(g.warnings.Items("tags with text that cannot be read, titled by the file name instead").size(), 1u);

    // a list's own title that cannot be read gives way to the tags, then the name
    const Gathered l = List("#EXTINF:1,\xEF\xBF\xBD\nmusic/01 good.mp3\n");
    // The replacement character marks text that was already lost when the list was written, so it
    // is treated as unreadable and the file's tag supplies the title.
    EXPECT_EQ(l.Title(0), "Good");
    EXPECT_EQ(l.warnings.Items("titles with text that cannot be read, titled by the file name instead").size(), 1u);

    // CSV rows: an empty title is the path's file name; with neither the row is told and left out
    Write(dir / "t.csv", "Nom,Track,Path\n1,,music/Song.mp3\n2,,\n3,Three,\n");
    const Gathered csv = Run(dir / "t.csv", SourceKind::kCsv);
    ASSERT_TRUE(csv.outcome) << csv.outcome.message;
    // Row 2 has neither title nor path and is dropped. Row 3 has no path but keeps its place,
    // because a title alone is enough.
    ASSERT_EQ(csv.entries.size(), 2u);
    EXPECT_EQ(csv.Title(0), "Song");
    EXPECT_EQ(csv.Title(1), "Three");
    EXPECT_EQ(csv.warnings.Items("rows without a title or a file to name them, left out").size(), 1u);
}

TEST_F(Gather, FoldersTooDeepAreToldNotDropped) {
    fs::path deep = fs::path(dir.path()) / "music";
    Write(deep / "top.mp3", "x");
    // The loop goes one level past the limit of 64, so the 65th folder is the first that is not
    // read.
    for (int i = 0; i < 65; ++i) deep /= "d";
    Write(deep / "deep.mp3", "x");
    std::vector<std::string> files;
    Warnings w;
    ASSERT_TRUE(ListAudioFiles(dir / "music", files, w));
    EXPECT_EQ(files.size(), 1u);
    const auto items = w.Items("folders more than 64 levels down, not read");
    // The folder that was not entered is told once, by its own path; the file inside it is not
    // mentioned, since the folder is never listed.
    ASSERT_EQ(items.size(), 1u) << w.Text();
    EXPECT_EQ(fs::path(items[0]).filename(), "d");
}

#ifndef _WIN32
TEST_F(Gather, FoldersThroughLinksAndNamesThatAreNoTextAreToldNotDropped) {
    Write(fs::path(dir / "music") / "a.mp3", PlainMp3());
    Write(fs::path(dir / "elsewhere") / "b.mp3", PlainMp3());
    Write(fs::path(dir / "music") / "bad \xFF name.mp3", PlainMp3());
    // One link leads to a folder outside the source and the next back to the source itself.
    // Following the second would find the same files again at each level, so both are told and
    // neither is entered.
    fs::create_directory_symlink(fs::path(dir.path()) / "elsewhere", fs::path(dir.path()) / "music" / "link");
    fs::create_directory_symlink(fs::path(dir.path()) / "music", fs::path(dir.path()) / "music" / "loop");
    const Gathered g = Run(dir / "music", SourceKind::kFolder);
    ASSERT_TRUE(g.outcome) << g.outcome.message;
    ASSERT_EQ(g.entries.size(), 1u);
    EXPECT_EQ(g.Title(0), "a");
    EXPECT_EQ(g.warnings.Items("folders reached through a link, not read").size(), 2u) << g.warnings.Text();
    const auto bad = g.warnings.Items("names that are not valid text, left out");
    ASSERT_EQ(bad.size(), 1u);
    // The byte that is not valid UTF-8 appears in the warning as the four characters \xFF, so the
    // warning itself stays valid text.
    EXPECT_NE(bad[0].find("bad \\xFF name.mp3"), std::string::npos) << bad[0];
}
#endif

TEST_F(Gather, JunkInAFolderIsToldNotTitled) {
    const fs::path music = fs::path(dir.path()) / "music";
    Write(music / "01 good.mp3", TaggedMp3("Good"));
    // The length 16 keeps the zero bytes of the RIFF size in the string. With the 28 zeros the
    // file has 44 bytes, and the size field says 36, the file without its first eight.
    Write(music / "02 plain.wav", std::string("RIFF\x24\0\0\0WAVEfmt ", 16) + std::string(28, '\0'));
    Write(music / "._01 good.mp3", "\0\x05\x16\x07\0\x02\0\0Mac OS X        ");
    // This file and the next hold proper audio, so only the leading dot of the file or of its
    // folder can be why they are left out.
    Write(music / ".hidden.mp3", PlainMp3());
    Write(music / ".AppleDouble" / "x.mp3", PlainMp3());
    Write(music / "empty.ogg", "");
    Write(music / "renamed.wma", "%PDF-1.4 not music");
    const Gathered g = Run(dir / "music", SourceKind::kFolder);
    ASSERT_TRUE(g.outcome) << g.outcome.message;
    ASSERT_EQ(g.entries.size(), 2u) << g.warnings.Text();
    EXPECT_EQ(g.Title(0), "Good");
    EXPECT_EQ(g.Title(1), "02 plain");
    // Items are cut down to their file names in the order they were added, so the checks below
    // depend on that order but not on the scratch folder's path.
    auto names = [&](const char* kind) {
        std::vector<std::string> out;
        for (const std::string& item : g.warnings.Items(kind)) out.push_back(Utf8(fs::path(item).filename()));
        return out;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(names("files a Mac keeps beside others (\"._\" names), left out"), V{"._01 good.mp3"});
    EXPECT_EQ(names("hidden files, left out"), (V{"x.mp3", ".hidden.mp3"}));  // .AppleDouble/x.mp3 first
    EXPECT_EQ(names("empty files, left out"), V{"empty.ogg"});
    // The name ends in .wma but the content starts like a PDF, so the file is judged by its
    // content and not by its extension alone.
    EXPECT_EQ(names("files that are not the audio format their extension names, left out"), V{"renamed.wma"});
}

TEST_F(Gather, ListEntriesThatAreNoAudioAreToldNotTitled) {
    Write(dir / "good.mp3", PlainMp3());
    Write(dir / "empty.wav", "");
    Write(dir / "renamed.ogg", "%PDF-1.4");
    Write(dir / "notes.txt", "not judged: the player has no pattern for it");
    const Gathered g = List("good.mp3\nempty.wav\nrenamed.ogg\nnotes.txt\n");
    ASSERT_TRUE(g.outcome) << g.outcome.message;
    // The text file stays as an entry and is titled by its name: content is checked only for
    // extensions that name an audio format.
    ASSERT_EQ(g.entries.size(), 2u) << g.warnings.Text();
    EXPECT_EQ(g.Title(0), "good");
    EXPECT_EQ(g.Title(1), "notes");
    // For a list the item names the list and the line as well as the entry, so the user can find
    // the place to mend.
    EXPECT_EQ(g.warnings.Items("empty files, left out"), std::vector<std::string>{"list.m3u8, line 2: empty.wav"});
    EXPECT_EQ(g.warnings.Items("files that are not the audio format their extension names, left out"),
              std::vector<std::string>{"list.m3u8, line 3: renamed.ogg"});
}

#ifdef _WIN32
TEST_F(Gather, FilesTheSystemHidesAreLeftOut) {
    const fs::path music = fs::path(dir.path()) / "music";
    Write(music / "shown.mp3", PlainMp3());
    Write(music / "thumbs.mp3", PlainMp3());
    // The file is valid audio with an ordinary name, so the attribute alone must hide it. If
    // setting it failed, the test would prove nothing, hence the assertion.
    ASSERT_TRUE(SetFileAttributesW((music / "thumbs.mp3").c_str(), FILE_ATTRIBUTE_HIDDEN));
    const Gathered g = Run(dir / "music", SourceKind::kFolder);
    ASSERT_EQ(g.entries.size(), 1u) << g.warnings.Text();
    EXPECT_EQ(g.Title(0), "shown");
    EXPECT_EQ(g.warnings.Items("hidden files, left out").size(), 1u);
}
#endif

TEST(Warnings, OneBlockForEachKind) {
    Warnings w;
    w.Add("files left out", "a");
    w.Add("paths changed", "p");
    w.Add("files left out", "b");
    // Kinds stand in the order they were first added, so "b" joins "a" although "paths changed"
    // was added between them. A kind with several items gets a count and one indented line for
    // each; a single item stays on the warning's own line.
    EXPECT_EQ(w.Text(), "warning: files left out (2):\n  a\n  b\nwarning: paths changed: p\n");
}

}  // namespace

// From entries to records: titles fitted to the code page and the field, keys, the layout's
// block size, the order of replacing a table and its index, and the command line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "Cli.h"
#include "Platform.h"
#include "Playlist.h"
#include "Replace.h"
#include "ScratchDir.h"

namespace {

using namespace mkplaylist;

std::unique_ptr<CodePage> Page(unsigned n) {
    std::string error;
    auto p = OpenCodePage(n, error);
    // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot stand in a
    // function that returns one.
    EXPECT_TRUE(p) << error;
    return p;
}

// What one run of FitEntries gives back, kept together so that a test can look at records and
// warnings after the code page is closed.
struct Fit {
    Outcome outcome;
    std::vector<PlaylistRecord> records;
    Warnings warnings;
};

// The defaults are a Track field of 100 bytes, no cutting, and near forms allowed in place of an
// error.
Fit FitIn(unsigned codePage, std::vector<Entry> entries, int titleSize = 100, bool cut = false, bool strict = false) {
    const auto page = Page(codePage);
    Settings s;
    // Settings only borrows the page. `page` stays open until FitIn returns, which is after
    // FitEntries is done with it.
    s.table = page.get();
    s.titleSize = titleSize;
    s.cut = cut;
    s.strict = strict;
    Fit f;
    f.outcome = FitEntries(std::move(entries), s, f.records, f.warnings);
    return f;
}

TEST(Fit, TitlesInTheCodePageKeysInOrder) {
    // `{}` in the third place means no key was given, so the records are numbered from 1 in the
    // order of the entries. The last field says where an entry came from and is what messages
    // quote.
    const Fit f = FitIn(1251, {{"Калинка", "a.mp3", {}, "a"}, {"Кино — Звезда", "", {}, "b"}});
    ASSERT_TRUE(f.outcome) << f.outcome.message;
    ASSERT_EQ(f.records.size(), 2u);
    EXPECT_EQ(f.records[0].key, 1);
    EXPECT_EQ(f.records[0].title, "\xCA\xE0\xEB\xE8\xED\xEA\xE0");
    EXPECT_EQ(f.records[0].path, "a.mp3");
    EXPECT_EQ(f.records[1].key, 2);
    EXPECT_EQ(f.records[1].title, "\xCA\xE8\xED\xEE \x97 \xC7\xE2\xE5\xE7\xE4\xE0");
}

TEST(Fit, AGivenKeyOrderIsSortedAndATwiceGivenKeyIsAnError) {
    // Keys may be negative and have gaps. 30, -5, 7 come out as -5, 7, 30, each title moving with
    // its key.
    Fit f = FitIn(1251, {{"c", "", 30, "line 1"}, {"a", "", -5, "line 2"}, {"b", "", 7, "line 3"}});
    ASSERT_TRUE(f.outcome) << f.outcome.message;
    EXPECT_EQ(f.records[0].title, "a");
    EXPECT_EQ(f.records[1].key, 7);
    EXPECT_EQ(f.records[2].key, 30);
    // Both places are named in the message, since either of the two lines may be the one to
    // correct.
    f = FitIn(1251, {{"a", "", 4, "t.csv, line 1"}, {"b", "", 4, "t.csv, line 9"}});
    EXPECT_EQ(f.outcome.code, kExitContent);
    EXPECT_EQ(f.outcome.message, "the key 4 is given twice (t.csv, line 1; t.csv, line 9)");
}

TEST(Fit, ATitleThePageCannotHoldIsWrittenWithNearFormsAndToldOrWithStrictNamed) {
    struct Case {
        unsigned page;
        std::string title, written;  // written: empty when the page holds the title
    };
    // Replacement goes by character, not by byte: four Japanese characters of three bytes each
    // give four question marks, and a note sign of four bytes gives one. A near form may be longer
    // than what it replaces, as "Æ" becomes "AE", while a combining accent is dropped and leaves
    // its letter.
    const Case cases[] = {
        {1251, "Кино — Кукушка", ""},
        {1251, "Ελληνικά", "????????"},
        {1251, "日本の歌", "????"},
        {1251, "Café Olé", "Cafe Ole"},
        {1251, "Ærø Straße", "AEro Strasse"},
        {1251, "“Quoted” — ☃", "\x93Quoted\x94 \x97 ?"},
        {1251, "Cafe\xCC\x81 combining", "Cafe combining"},
        {1251, "Astral \xF0\x9F\x8E\xB5 note", "Astral ? note"},
        {1252, "Café Olé", ""},
        {1252, "Кино — Кукушка", "???? \x97 ???????"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title + " in " + std::to_string(c.page));
        Fit f = FitIn(c.page, {{c.title, "", {}, "x.mp3"}});
        ASSERT_TRUE(f.outcome) << f.outcome.message;
        // Warnings are looked up by their heading, so this text has to agree with the program's
        // wording to the letter.
        const auto told = f.warnings.Items("titles code page " + std::to_string(c.page) +
                                           " cannot hold, written with the nearest characters it has");
        // The page holds this title as it is, so no warning is due, and the strict run below,
        // which expects an error, does not apply.
        if (c.written.empty()) {
            EXPECT_TRUE(told.empty());
            continue;
        }
        EXPECT_EQ(f.records[0].title, c.written);
        ASSERT_EQ(told.size(), 1u);
        // The 7 bytes beyond the title are two quotes, the space after the second, the arrow's
        // three bytes in UTF-8, and the last space.
        EXPECT_EQ(told[0].substr(0, c.title.size() + 7), "\"" + c.title + "\" \xE2\x86\x92 ");
        // The same title again with `strict` on: what was a warning is now an error.
        f = FitIn(c.page, {{c.title, "", {}, "x.mp3"}}, 100, false, true);
        EXPECT_EQ(f.outcome.code, kExitContent);
    }
    // --strict names every such title, each by the first character the page lacks
    const Fit f = FitIn(1251,
                        {{"ok", "", {}, "a"},
                         {"Caf\xC3\xA9 Кино", "", {}, "music/cafe.mp3"},
                         {"日本", "", {}, "b.mp3"},
                         {std::string(120, 'x'), "", {}, "long.mp3"}},
                        100, false, true);
    EXPECT_EQ(f.outcome.code, kExitContent);
    // The hint from "; --cut" on is left out of the comparison. "ok" is not counted, and the title
    // of 120 bytes appears in the same list as the two with missing characters, so one run tells
    // everything there is to correct.
    EXPECT_EQ(f.outcome.message.substr(0, f.outcome.message.find("; --cut")),
              "3 titles cannot be written:\n"
              "  the title \"Caf\xC3\xA9 Кино\" (music/cafe.mp3) cannot be written in code page 1251: it has no "
              "\"\xC3\xA9\"\n"
              "  the title \"日本\" (b.mp3) cannot be written in code page 1251: it has no \"日\"\n"
              "  the title \"" +
                  std::string(120, 'x') + "\" (long.mp3) takes 120 bytes in code page 1251, the Track field holds 100");
}

TEST(Fit, ALongTitleIsAnErrorUnlessCutAndIsCutAtACharacter) {
    const std::string title = "Песня о родине";  // 14 bytes in 1251
    Fit f = FitIn(1251, {{title, "", {}, "x.mp3"}}, 10);
    EXPECT_EQ(f.outcome.code, kExitContent);
    EXPECT_NE(f.outcome.message.find("takes 14 bytes in code page 1251, the Track field holds 10; --cut"),
              std::string::npos)
        << f.outcome.message;
    f = FitIn(1251, {{title, "", {}, "x.mp3"}}, 8, true);
    ASSERT_TRUE(f.outcome);
    EXPECT_EQ(f.records[0].title, "\xCF\xE5\xF1\xED\xFF \xEE") << "cut after 8 bytes, the trailing space dropped";
    // two bytes a character in 936: a cut never splits one
    f = FitIn(936, {{"\xE4\xB8\xAD\xE6\x96\x87\xE6\xAD\x8C", "", {}, "y"}}, 5, true);
    ASSERT_TRUE(f.outcome) << f.outcome.message;
    EXPECT_EQ(f.records[0].title.size(), 4u);
    // a field too narrow for even the first character is an error, never an empty title
    f = FitIn(936, {{"\xE4\xB8\xAD\xE6\x96\x87", "", {}, "z.mp3"}}, 1, true);
    EXPECT_EQ(f.outcome.code, kExitContent);
    EXPECT_NE(f.outcome.message.find("cannot be cut to fit the Track field (1 byte) in code page 936"),
              std::string::npos)
        << f.outcome.message;
    // exactly as long as the field is no error
    f = FitIn(1251, {{std::string(255, 'x'), "", {}, "z"}}, 255);
    EXPECT_TRUE(f.outcome);
}

TEST(Fit, APathThatDoesNotFitIsLeftOutWithAWarning) {
    // The first path is one byte over the field's 255, and the second has a character that 1251
    // lacks. Neither is cut or given near forms as a title would be, because a changed path would
    // no longer name the file. The records themselves remain.
    const Fit f = FitIn(
        1251, {{"a", std::string(256, 'p'), {}, "a"}, {"b", "\xE2\x98\x83.mp3", {}, "b"}, {"c", "c.mp3", {}, "c"}});
    ASSERT_TRUE(f.outcome);
    EXPECT_EQ(f.records[0].path, "");
    EXPECT_EQ(f.records[1].path, "");
    EXPECT_EQ(f.records[2].path, "c.mp3");
    const auto items =
        f.warnings.Items("paths that do not fit the Path field in code page 1251, their records have no path");
    ASSERT_EQ(items.size(), 2u);
    // Items keep the order of the entries, so the second one is the path with the missing
    // character.
    EXPECT_EQ(items[1], "\"\xE2\x98\x83.mp3\"");
}

TEST(Titles, ArtistDashTitleElseTheFileName) {
    const auto cp1251 = Page(1251), cp866 = Page(866), cp1252 = Page(1252);
    Settings s;
    // The same Settings serves the whole test and only its pages are exchanged, so each check
    // depends on the assignments above it.
    s.table = cp1251.get();
    Tags t;
    EXPECT_EQ(TitleOf(t, "01 Track.name.mp3", s), "01 Track.name");
    // `false` marks text that is Unicode already; `true`, used further down, marks raw 8-bit bytes
    // whose page has still to be decided.
    t.artist = {"Кино", false};
    EXPECT_EQ(TitleOf(t, "a.mp3", s), "a") << "an artist alone is no title";
    t.title = {"Звезда", false};
    EXPECT_EQ(TitleOf(t, "a.mp3", s), "Кино — Звезда");
    s.table = cp866.get();
    EXPECT_EQ(TitleOf(t, "a.mp3", s), "Кино - Звезда") << "866 has no em dash";

    // 8-bit tag text: in the page its words make sense in (the cases: TagsTest); with no other page
    // than a Latin table's, Latin-1
    TagText legacy{"\xCA\xE8\xED\xEE", true};
    s.table = cp1251.get();
    EXPECT_EQ(DecodeTagText(legacy, s), "Кино");
    // The same four bytes as above, now with a Latin table: each byte becomes the character of the
    // same number, 0xCA giving U+00CA, which is C3 8A in UTF-8.
    s.table = cp1252.get();
    EXPECT_EQ(DecodeTagText(legacy, s), "\xC3\x8A\xC3\xA8\xC3\xAD\xC3\xAE");
    // The table is still 1252 here, so the Cyrillic result can only come from the input page,
    // which goes before the guess.
    s.input = cp1251.get();  // --input-codepage decides
    EXPECT_EQ(DecodeTagText(legacy, s), "Кино");
}

TEST(Layout, TheSmallestBlockThatNumbersAllRecords) {
    // Each limit is tried exactly and with one record more. A block of 4 KiB holds 11 records, so
    // 11 * 32767 = 360437 still fit and 360438 need 16 KiB; then 45 * 32767 = 1474515 and 91 *
    // 32767 = 2981797. Beyond the last there is no larger block to take, and the error names that
    // limit.
    struct Case {
        size_t records;
        int blockKiB;  // 0: none fits
    };
    // Nom 4 + Track 100 + Path 255 = 359 bytes: 11, 45 and 91 records a block, at most 32767 blocks
    for (const Case c : {Case{0, 4}, Case{360437, 4}, Case{360438, 16}, Case{1474515, 16}, Case{1474516, 32},
                         Case{2981797, 32}, Case{2981798, 0}}) {
        SCOPED_TRACE(c.records);
        tablewriter::Layout l;
        const Outcome o = PlaylistLayout(1251, 100, c.records, l);
        if (c.blockKiB == 0) {
            EXPECT_EQ(o.code, kExitContent);
            EXPECT_NE(o.message.find("at most 2981797"), std::string::npos) << o.message;
        } else {
            ASSERT_TRUE(o) << o.message;
            EXPECT_EQ(l.blockKiB, c.blockKiB);
        }
    }
}

// Files by name, each holding the name of what was written; `failAt` makes the n-th change fail.
class FakeFiles final : public FileOps {
public:
    std::map<std::string, std::string> files;
    // Counted from 0. The default of -1 matches no change, so all of them succeed.
    int failAt = -1;
    int changes = 0;
    std::vector<std::pair<std::string, std::string>> states;  // (table, index) after each change

    bool Exists(const std::string& p) override { return files.count(p) > 0; }
    // Removing a name that is not there succeeds and still counts as a change, which matters when
    // `failAt` is chosen.
    bool Remove(const std::string& p, std::string& error) override {
        return Change(error, [&] { files.erase(p); });
    }
    // Replaces `to` if it exists. The last two parameters have no effect in this fake.
    bool Rename(const std::string& from, const std::string& to, std::string& error, bool, bool*) override {
        return Change(error, [&] {
            files[to] = files[from];
            files.erase(from);
        });
    }

private:
    template <typename F>
    bool Change(std::string& error, F&& f) {
        // The refused change is counted as well, so exactly one fails and those after it go
        // through. It leaves the files as they were and records no state.
        if (changes++ == failAt) {
            error = "refused";
            return false;
        }
        f();
        states.emplace_back(Get("PL.DB"), Get("PL.PX"));
        return true;
    }
    // A missing file reads as "none", which keeps it apart from any content and lets the test
    // recognise a table without an index.
    std::string Get(const std::string& p) { return files.count(p) ? files[p] : "none"; }
};

TEST(Replace, EveryStepLeavesATableWithItsOwnIndexOrNone) {
    // The index exists under two spellings, PL.PX and PL.px. Both have to go before the new table
    // comes in, or an old one could be taken for its index.
    const TableFiles names{"PL.DB", "PL.PX", "PL.px", "PL.DB.1.tmp", "PL.PX.1.tmp"};
    // -1 is the run without a failure; 0 to 3 refuse each of the four changes in turn.
    for (int failAt = -1; failAt < 4; ++failAt) {
        SCOPED_TRACE(failAt);
        FakeFiles fs;
        fs.files = {
            {"PL.DB", "old"}, {"PL.PX", "old"}, {"PL.px", "old"}, {"PL.DB.1.tmp", "new"}, {"PL.PX.1.tmp", "new"}};
        fs.failAt = failAt;
        std::string error;
        const Replaced r = ReplaceTable(fs, names, error);
        // The rule that has to hold after every single change, not just at the end: an index may
        // be missing for a while, but it never stands beside a table it was not built for. Equal
        // contents stand for a matching pair.
        for (const auto& [table, index] : fs.states)
            EXPECT_TRUE(index == "none" || index == table) << table << " with index " << index;
        // The first three changes come before the new table is in place, so a failure there counts
        // as nothing replaced. At the fourth the table is already new and only its index is
        // lacking.
        const Replaced expected = failAt < 0 ? Replaced::kDone : failAt < 3 ? Replaced::kNothing
                                                                            : Replaced::kTableWithoutIndex;
        EXPECT_EQ(r, expected) << error;
        EXPECT_EQ(fs.files["PL.DB"], failAt < 0 || failAt == 3 ? "new" : "old");
        const char* said = failAt == 0                  ? "the old table is unchanged"
                           : failAt == 1 || failAt == 2 ? "the old table is in place, without its index"
                                                        : "";
        EXPECT_NE(error.find(said), std::string::npos) << error;
    }
}

TEST(Replace, CompanionNames) {
    // The new extension follows the letter case of the old one, and a dot in a directory name is
    // not taken for the start of an extension.
    EXPECT_EQ(IndexNameFor("PL.DB"), "PL.PX");
    EXPECT_EQ(IndexNameFor("dir.x/pl.db"), "dir.x/pl.px");
    // The case of each letter in the extension is turned round, while the directory and the base
    // name stay as they are.
    EXPECT_EQ(OtherCase("music/PL.Px"), "music/PL.pX");
}

TEST(Cli, OptionsAndUsageErrors) {
    Options o;
    std::string error;
    // A value may follow "=" or be the next argument. After "--" nothing is an option any more,
    // which is how a source whose name begins with a dash can be given.
    ASSERT_TRUE(ParseArgs({"-f", "--codepage=866", "--title-size", "60", "--cut", "-o", "x/Other.db", "--", "-music"},
                          o, error))
        << error;
    EXPECT_TRUE(o.force);
    EXPECT_EQ(o.codePage, 866u);
    EXPECT_EQ(o.titleSize, 60);
    EXPECT_TRUE(o.cut);
    EXPECT_EQ(o.output, "x/Other.db");
    EXPECT_EQ(o.source, "-music");
    const std::vector<std::pair<std::vector<std::string>, std::string>> wrong = {
        {{}, "no source"},
        {{"a", "b"}, "one source at a time"},
        {{"--codepage", "x", "a"}, "--codepage needs a code page number, not 'x'"},
        {{"a", "--codepage"}, "--codepage needs a code page number"},
        {{"--title-size", "256", "a"}, "--title-size needs a length from 1 to 255"},
        {{"-o", "PL.TXT", "a"}, "the table's name must end in .DB"},
        {{"--force=yes", "a"}, "--force takes no value"},
        {{"--wat", "a"}, "unknown option --wat"},
    };
    for (const auto& [args, message] : wrong) {
        SCOPED_TRACE(message);
        Options bad;
        EXPECT_FALSE(ParseArgs(args, bad, error));
        // Only the start of the message is compared, so it may go on with further advice.
        EXPECT_EQ(error.substr(0, message.size()), message);
    }
    Options help;
    // --help is accepted without a source, which would otherwise be an error.
    EXPECT_TRUE(ParseArgs({"--help"}, help, error));
    EXPECT_TRUE(help.help);
}

TEST(Folder, AudioFilesOfEveryDepthInNameOrder) {
    test_support::ScratchDir dir("mkplaylist");
    namespace fs = std::filesystem;
    // The names are chosen for the order: 9 goes before 10 because digits compare as numbers, and
    // letter case is ignored, so "B.ogg" stands between "b/10.mp3" and "c/d/x.acc". Extensions
    // count in any case; the text and the picture are left out.
    for (const char* f : {"b/10.mp3", "b/9.WMA", "a.wav", "B.ogg", "notes.txt", "c/d/x.acc", "c/cover.jpg", "Z.Mp3"}) {
        const fs::path p = dir / f;
        fs::create_directories(p.parent_path());
        // The stream is a temporary, so the file is written and closed by the end of the
        // statement, before the folder is listed.
        std::ofstream(p) << "x";
    }
    // A folder with nothing in it adds no file and causes no warning.
    fs::create_directories(dir / "empty");
    std::vector<std::string> files;
    Warnings warnings;
    ASSERT_TRUE(ListAudioFiles(dir / "", files, warnings));
    EXPECT_TRUE(warnings.empty()) << warnings.Text();
    // Cuts off the scratch folder's own path, which differs from run to run, and leaves names
    // relative to it.
    for (std::string& f : files) f = f.substr((dir / "").size());
    const std::vector<std::string> expected = {"a.wav", "b/9.WMA", "b/10.mp3", "B.ogg", "c/d/x.acc", "Z.Mp3"};
    EXPECT_EQ(files, expected);
}

}  // namespace

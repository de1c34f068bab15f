// CSV files as tag editors and spreadsheets write them: the delimiter told over several rows
// (quoted text does not vote), the header's names in English and Russian, and headers that are
// refused rather than read as titles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CsvDialect.h"
#include "Sources.h"

namespace {

using namespace mkplaylist;

// What counts is how evenly a delimiter splits the rows, not how often it occurs: in the third
// case there are three commas and three semicolons, but the semicolon stands once in each row
// while the commas fall 0, 1 and 2. Quoting has to be followed across line ends, or the three
// semicolons inside the two-line quote would count. Comma is the answer when nothing splits the
// text or there is none.
TEST(CsvDialect, Delimiter) {
    const struct {
        const char* what;
        std::string text;
        char delimiter;
    } cases[] = {
        {"a semicolon row whose quoted title holds commas", "1;\"Привет, мир\";a.mp3\n", ';'},
        {"commas in the first row only inside quotes", "\"a, b\";x\n\"c, d\";y\n\"e\";z\n", ';'},
        {"commas in unquoted titles of a semicolon file", "Title;Artist\nHello, world;X\nA, b, c;Y\n", ';'},
        {"a plain comma file", "Nom,Track\n1,One\n2,Two\n", ','},
        {"one title a row, some with commas", "Песня\nHello, World\nThird\n", ','},
        {"tabs", "Title\tArtist\nA\tB\n", '\t'},
        {"bars", "Title|Artist|Path\nA|B|a.mp3\n", '|'},
        {"a quote spanning lines hides its delimiters", "\"a;\nb;c;d\",x\n\"e\",y\n", ','},
        {"nothing splits", "One\nTwo\n", ','},
        {"empty", "", ','},
    };
    for (const auto& c : cases) EXPECT_EQ(SniffDelimiter(c.text), c.delimiter) << c.what;
}

TEST(CsvDialect, HeaderNames) {
    // A column of -1 is absent. Track alone is the title, but beside Title it is a number, and
    // such a number is not taken as the key; here only Nom fills the key.
    const struct {
        const char* what;
        std::vector<std::string> cells;
        bool header;
        int title, artist, path, key;
    } cases[] = {
        {"a tagger's export", {"Title", "Artist", "Album", "Path"}, true, 0, 1, 3, -1},
        {"the table's own names", {"Nom", "Track", "Path"}, true, 1, -1, 2, 0},
        {"Track beside Title is a number", {"Track", "Title", "File name"}, true, 1, -1, 2, -1},
        {"letter case, spaces and underscores", {"TRACK_NUMBER", " title ", "FILE"}, true, 1, -1, 2, -1},
        {"Russian", {"№", "Название", "Исполнитель", "Альбом", "Путь"}, true, 1, 2, 4, -1},
        {"Russian in capitals", {"НАЗВАНИЕ", "ИМЯ ФАЙЛА"}, true, 0, -1, 1, -1},
        {"the first of a name counts", {"Title", "Name"}, true, 0, -1, -1, -1},
        {"a lone field name of the table", {"Track"}, true, 0, -1, -1, -1},
        {"a lone title that is a name's word", {"Песня"}, false, -1, -1, -1, -1},
        {"titles that hold a name among others", {"Time", "After Time", "Lauper"}, false, -1, -1, -1, -1},
        {"a title that is a name, and its artist", {"Time", "Pink Floyd"}, false, -1, -1, -1, -1},
        {"data", {"1", "Привет, мир", "a.mp3"}, false, -1, -1, -1, -1},
    };
    for (const auto& c : cases) {
        CsvColumns m;
        std::string error;
        // A first row that is data is no error: MapHeader still returns true, with header false
        // and every column left at -1.
        ASSERT_TRUE(MapHeader(c.cells, ';', m, error)) << c.what << ": " << error;
        EXPECT_EQ(m.header, c.header) << c.what;
        EXPECT_EQ(m.title, c.title) << c.what;
        EXPECT_EQ(m.artist, c.artist) << c.what;
        EXPECT_EQ(m.path, c.path) << c.what;
        EXPECT_EQ(m.key, c.key) << c.what;
    }
}

// These cells are recognised as a header, yet none of them can title an entry or name its file.
// Reading on would turn the header into a title, so the call fails with a message.
TEST(CsvDialect, AHeaderOfNoTitlesNorFilesIsRefused) {
    CsvColumns m;
    std::string error;
    EXPECT_FALSE(MapHeader({"Album", "Year", "Genre"}, ';', m, error));
    // Searching backwards from position 0 can match only at the start, so this tests a prefix and
    // leaves the rest of the message free.
    EXPECT_EQ(error.rfind("the header \"Album;Year;Genre\" names no column of titles, artists or files", 0), 0u)
        << error;
}

// Whole tables, through the reader that takes the dialect.
TEST(CsvDialect, TablesAsUsersHaveThem) {
    // Without a header a leading number becomes the key and a last cell that names an audio file
    // becomes the path; what lies between is joined again with the delimiter as the title. So
    // "Песня, часть 1;Кино;a.mp3" has the title "Песня, часть 1;Кино" and no artist. In the last
    // case the number 1 occurs twice, which does no harm because that column is not the key.
    const struct {
        const char* what;
        std::string text;
        std::vector<std::string> rows;  // "key|title|artist|path"
    } cases[] = {
        {"a tagger's semicolon export",
         "Title;Artist;Album;Path\r\nГруппа крови;Кино;Группа крови;D:\\Music\\01.mp3\r\nHello, world;;;b.mp3\r\n",
         {"|Группа крови|Кино|D:\\Music\\01.mp3", "|Hello, world||b.mp3"}},
        {"no header: key, quoted title with a comma, file",
         "1;\"Привет, мир\";a.mp3\n2;Пока;b.mp3\n",
         {"1|Привет, мир||a.mp3", "2|Пока||b.mp3"}},
        {"no header: the delimiter told by the rows, not by a first row with a comma",
         "Песня, часть 1;Кино;a.mp3\nДругая;Кино;b.mp3\n",
         {"|Песня, часть 1;Кино||a.mp3", "|Другая;Кино||b.mp3"}},
        {"no header: a last cell that is no audio file stays in the title",
         "Hello;world\n",
         {"|Hello;world||"}},
        {"Russian header, a track number column not taken as keys",
         "Номер,Название,Исполнитель,Файл\n1,Звезда,Кино,a.mp3\n1,Кукушка,Кино,b.mp3\n",
         {"|Звезда|Кино|a.mp3", "|Кукушка|Кино|b.mp3"}},
    };
    for (const auto& c : cases) {
        std::vector<TitleRow> rows;
        std::string error;
        ASSERT_TRUE(ParseTitleTable(c.text, false, rows, error)) << c.what << ": " << error;
        std::vector<std::string> got;
        // An absent key prints as nothing, which keeps it apart from a key of 0.
        for (const TitleRow& r : rows)
            got.push_back((r.key ? std::to_string(*r.key) : "") + "|" + r.title + "|" + r.artist + "|" + r.path);
        EXPECT_EQ(got, c.rows) << c.what;
    }
    std::vector<TitleRow> rows;
    std::string error;
    EXPECT_FALSE(ParseTitleTable("\n\nAlbum,Year\nX,1999\n", false, rows, error));
    EXPECT_EQ(error.rfind("line 3: the header \"Album,Year\" names", 0), 0u) << error;
}

}  // namespace

// PLS, WPL and XSPF lists into entries, and the XML under the last two: a table of cases per
// format (what each entry becomes, and what refuses the whole list), then the XML reader's
// defences against hostile input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Lists.h"
#include "Xml.h"

namespace {

using namespace mkplaylist;

// Entries as "title|artist|location|line", one string each, or "error: ..." for a refusal.
std::vector<std::string> Parsed(ListFormat format, const std::string& text) {
    std::vector<ListEntry> entries;
    std::string error;
    // A refusal becomes a single string, so one comparison covers both results. Whatever `entries`
    // holds by then is ignored.
    if (!ParseList(format, text, entries, error)) return {"error: " + error};
    std::vector<std::string> out;
    for (const ListEntry& e : entries)
        out.push_back(e.title + "|" + e.artist + "|" + e.location + "|" + std::to_string(e.line));
    return out;
}

struct Case {
    const char* what;
    // A std::string, so that a case can hold a NUL in the middle of its text.
    std::string text;
    // An empty vector means a list that was read and has no entries, which is different from a
    // refusal.
    std::vector<std::string> expected;
};

// Vectors are compared whole, so the number and the order of entries are checked along with their
// fields.
void Check(ListFormat format, const std::vector<Case>& cases) {
    for (const Case& c : cases) EXPECT_EQ(Parsed(format, c.text), c.expected) << c.what;
}

// Letter case does not matter, and only the last part of the path is looked at: the ".pls" of a
// directory does not make "list" a PLS file.
TEST(Lists, FormatByExtension) {
    EXPECT_EQ(ListFormatOf("a/b.PLS"), ListFormat::kPls);
    EXPECT_EQ(ListFormatOf("x.wpl"), ListFormat::kWpl);
    EXPECT_EQ(ListFormatOf("x.Xspf"), ListFormat::kXspf);
    EXPECT_EQ(ListFormatOf("x.m3u8"), ListFormat::kM3u8);
    EXPECT_EQ(ListFormatOf("dir.pls/list"), ListFormat::kNone);
    EXPECT_EQ(ListFormatOf("x.csv"), ListFormat::kNone);
}

TEST(Lists, Pls) {
    Check(
        ListFormat::kPls,
        {
            {"version 2 with titles, in the order of the numbers",
             "[playlist]\r\nFile2=b.mp3\r\nTitle2=Второй\r\nFile1=..\\music\\a.mp3\r\nLength1=100\r\n"
             "NumberOfEntries=2\r\nVersion=2\r\n",
             {"||..\\music\\a.mp3|4", "Второй||b.mp3|2"}},
            {"keys in any case, spaces around, comments, a URL",
             "; made by hand\n[Playlist]\n file1 = http://radio.example/live \n TITLE1 = Радио \n",
             {"Радио||http://radio.example/live|3"}},
            {"keys of other sections are not entries",
             "[playlist]\nFile1=a.mp3\n[other]\nFile2=b.mp3\n",
             {"||a.mp3|2"}},
            {"a title without its file names nothing", "[playlist]\nTitle3=Alone\n", {}},
            {"an empty location is passed on to be told", "[playlist]\nFile1=\n", {"|||2"}},
            {"no section: not PLS",
             "File1=a.mp3\n",
             {"error: line 1: no [playlist] section before it: not a PLS list"}},
            {"empty text", "", {"error: no [playlist] section: not a PLS list"}},
            {"a number given twice", "[playlist]\nFile1=a.mp3\nFile1=b.mp3\n", {"error: line 3: File1 is given twice"}},
            {"a NUL", std::string("[playlist]\nFile1=a\0.mp3\n", 24), {"error: a NUL character: not a text list"}},
        });
}

// The line of an entry is that of its <media> element. References are decoded in both attributes,
// but a line break written as &#10; turns into a space in the title, which keeps a title on one
// line. Text that is no XML is refused with the XML reader's own message, before a root element
// could be judged.
TEST(Lists, Wpl) {
    Check(ListFormat::kWpl,
          {
              {"the media library's own form",
               "<?wpl version=\"1.0\"?>\r\n<smil>\r\n<head><meta name=\"Generator\" content=\"x\"/>"
               "<title>Mine</title></head>\r\n<body><seq>\r\n"
               "<media src=\"..\\Music\\Кино\\01.mp3\" trackTitle=\"Звезда\" trackArtist=\"Кино\"/>\r\n"
               "<media src=\"D:\\b &amp; c.wma\"/>\r\n</seq></body></smil>\r\n",
               {"Звезда|Кино|..\\Music\\Кино\\01.mp3|5", "||D:\\b & c.wma|6"}},
              {"character references and a line break in an attribute",
               "<smil><body><seq><media src='a&#x20;b&#46;mp3' trackTitle='x&#10;y'/></seq></body></smil>",
               {"x y||a b.mp3|1"}},
              {"another root: not WPL",
               "<playlist/>",
               {"error: the root element is <playlist>, not <smil>: not a WPL list"}},
              {"not XML", "File1=a.mp3", {"error: line 1: text outside the root element"}},
          });
}

// Two decodings are kept apart here. XML references are resolved in each location, so "&amp;b=2"
// gives "&b=2", while percent escapes are resolved only in relative ones: "b%20c.mp3" in a file
// URL stays as it is. A track without a location still yields an entry, on its own line, so that
// the caller can report it.
TEST(Lists, Xspf) {
    Check(ListFormat::kXspf,
          {
              {"locations as URIs: relative ones decoded, file URLs and others left to the path rules",
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\">\n<trackList>\n"
               "<track><location>music/%D0%9A%D0%B8%D0%BD%D0%BE%20a.ogg</location><title>Песня</title>"
               "<creator>Кино</creator></track>\n"
               "<track><location>file:///C:/Music/b%20c.mp3</location></track>\n"
               "<track><location>http://radio.example/s?a=1&amp;b=2</location><title><![CDATA[R&B <live>]]></title>"
               "</track>\n"
               "<track><title>No location</title></track>\n"
               "</trackList></playlist>",
               {"Песня|Кино|music/Кино a.ogg|4", "||file:///C:/Music/b%20c.mp3|5",
                "R&B <live>||http://radio.example/s?a=1&b=2|6", "No location|||7"}},
              {"a namespace prefix, the first of several locations, letter case of names",
               "<x:playlist xmlns:x='http://xspf.org/ns/0/'><x:trackList><x:Track><x:location>a.mp3</x:location>"
               "<x:location>b.mp3</x:location></x:Track></x:trackList></x:playlist>",
               {"||a.mp3|1"}},
              {"no track list", "<playlist version='1'/>", {}},
              {"a comment and a document type passed over",
               "<!DOCTYPE playlist [<!ELEMENT playlist ANY>]><!-- <track> --><playlist><trackList><track>"
               "<location>a.mp3</location></track></trackList></playlist>",
               {"||a.mp3|1"}},
              {"another root: not XSPF",
               "<smil/>",
               {"error: the root element is <smil>, not <playlist>: not an XSPF list"}},
          });
}

TEST(Xml, RefusesWhatIsNotWellFormedOrWouldExpand) {
    // The messages are compared whole, line number included. An entity declared in the document
    // type is refused where it is used, just like an undeclared one, so nested declarations have
    // no way to multiply the text. The long number in &#99999999999; does not fit 32 bits and must
    // not wrap round into a valid character.
    const struct {
        std::string text;
        const char* error;
    } cases[] = {
        {"<a><b></a>", "line 1: </a> closes no open element"},
        {"<a>\n<b>", "line 2: <b> is never closed"},
        {"<a/><b/>", "line 1: a second root element"},
        {"<a x=1/>", "line 1: an attribute value without quotes"},
        {"<a x='<'/>", "line 1: a '<' in an attribute value"},
        {"<a>&lol;</a>", "line 1: the entity &lol; (only the predefined ones are read)"},
        {"<!DOCTYPE a [<!ENTITY e \"xxxxxxxx\">]><a>&e;&e;</a>",
         "line 1: the entity &e; (only the predefined ones are read)"},
        {"<a>&#0;</a>", "line 1: &#0; is no character"},
        {"<a>&#xD800;</a>", "line 1: &#xD800; is no character"},
        {"<a>&#99999999999;</a>", "line 1: &#99999999999; is no character"},
        {"<a>& b</a>", "line 1: a '&' that starts no entity"},
        {"<a><![CDATA[x</a>", "line 1: a CDATA section that never ends"},
        {"<a><!-- x</a>", "line 1: a comment that never ends"},
        {"", "line 1: no element"},
        {std::string("<a>\0</a>", 8), "a NUL character: not XML text"},
    };
    for (const auto& c : cases) {
        // A new document and error for each case, so that nothing left by the one before can pass
        // for a result.
        XmlDocument doc;
        std::string error;
        EXPECT_FALSE(ParseXml(c.text, doc, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
    // None of the 300 elements is closed, so the text is also not well formed. The expected
    // message shows that the depth limit of 256 stops the reader on the way down, before it
    // reaches the end and finds an open element.
    std::string deep;
    for (int i = 0; i < 300; ++i) deep += "<a>";
    XmlDocument doc;
    std::string error;
    EXPECT_FALSE(ParseXml(deep, doc, error));
    EXPECT_EQ(error, "line 1: elements nested deeper than 256");
}

TEST(Lists, XmlListsInUtf16WithOrWithoutAMark) {
    // The UTF-8 form that each UTF-16 variant has to come back to. The two escaped bytes are
    // U+0430, the one character outside ASCII.
    const std::string xml =
        "<playlist><trackList><track><location>\xD0\xB0.mp3</location></track></trackList></playlist>";
    // Builds the same document in UTF-16. The text around the Cyrillic letter is ASCII, so each of
    // its characters is one byte paired with a zero: '<' is 00 3C in big-endian order and 3C 00 in
    // little-endian.
    auto utf16 = [&](bool bigEndian, bool mark) {
        std::string out = mark ? (bigEndian ? "\xFE\xFF" : "\xFF\xFE") : "";
        for (unsigned char c : std::string("<playlist><trackList><track><location>"))
            out += bigEndian ? std::string{'\0', char(c)} : std::string{char(c), '\0'};
        // U+0430 has no zero byte in either order, so it is written out by hand. Read in the wrong
        // order it would be U+3004, and the comparison would fail.
        out += bigEndian ? "\x04\x30" : std::string("\x30\x04", 2);
        for (unsigned char c : std::string(".mp3</location></track></trackList></playlist>"))
            out += bigEndian ? std::string{'\0', char(c)} : std::string{char(c), '\0'};
        return out;
    };
    // Returns a fixed word whatever it is given, so a list that wrongly fell back to the 8-bit
    // decoder would show at once.
    const LegacyDecoder legacy = [](std::string_view) { return std::string("legacy"); };
    for (bool be : {false, true})
        for (bool mark : {false, true})
            EXPECT_EQ(DecodeListBytes(ListFormat::kXspf, utf16(be, mark), legacy), xml) << be << mark;
    // Text that is UTF-8 already comes back unchanged and does not go to the legacy decoder
    // either.
    EXPECT_EQ(DecodeListBytes(ListFormat::kXspf, xml, legacy), xml);
}

}  // namespace

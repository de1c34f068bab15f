// Tag readers over small files built here byte by byte: each format's title and artist, the
// encodings and the quirks real files have, and hostile lengths and truncations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform.h"
#include "Playlist.h"
#include "Tags.h"

namespace {

using mkplaylist::MemorySource;
using mkplaylist::ReadTags;
using mkplaylist::Tags;

std::string Le16(uint32_t v) { return {char(v), char(v >> 8)}; }
std::string Le32(uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
std::string Le64(uint64_t v) { return Le32(static_cast<uint32_t>(v)) + Le32(static_cast<uint32_t>(v >> 32)); }
std::string Be32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
// Seven bits go in each byte, high bits first, so 256 becomes 00 00 02 00 and no byte has its top
// bit set. Bits above the 28th are dropped.
std::string Syncsafe(uint32_t v) {
    return {char(v >> 21 & 0x7F), char(v >> 14 & 0x7F), char(v >> 7 & 0x7F), char(v & 0x7F)};
}

// UTF-16 of text made of ASCII and Cyrillic letters.
std::string Utf16(const std::string& utf8, bool big) {
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        auto c = static_cast<unsigned char>(utf8[i]);
        uint32_t u = c;
        // Only two-byte UTF-8 is handled: К is D0 9A, giving 0x10 << 6 | 0x1A = 0x041A. The ++i
        // steps over the continuation byte; a three-byte character such as a long dash would come
        // out wrong.
        if (c >= 0xC0) u = (c & 0x1Fu) << 6 | (static_cast<unsigned char>(utf8[++i]) & 0x3Fu);
        out += big ? std::string{char(u >> 8), char(u)} : std::string{char(u), char(u >> 8)};
    }
    return out;
}

// The layout follows the version: 2.2 has a three-byte size and no flags, 2.3 a plain big-endian
// size, 2.4 a syncsafe one. The id must have three letters for 2.2 and four for the others.
std::string Frame(int major, const std::string& id, const std::string& data, char format = 0) {
    if (major == 2) return id + std::string{char(data.size() >> 16), char(data.size() >> 8), char(data.size())} + data;
    const auto n = static_cast<uint32_t>(data.size());
    // The braces matter: they make a two-character string, a zero status byte and then the format
    // flags, where parentheses would make an empty string.
    return id + (major == 3 ? Be32(n) : Syncsafe(n)) + std::string{0, format} + data;
}

// The size leaves out the ten header bytes and is syncsafe in each version, even where frame sizes
// are plain. It counts the frames as passed in, so unsynchronisation has to be applied before this
// call.
std::string Id3(int major, const std::string& frames, char flags = 0) {
    return std::string("ID3") + char(major) + '\0' + flags + Syncsafe(static_cast<uint32_t>(frames.size())) + frames;
}

// A zero goes in after each FF whatever byte follows, so every FF adds one byte to the length.
std::string Unsynchronised(const std::string& in) {
    std::string out;
    for (char c : in) {
        out += c;
        if (static_cast<unsigned char>(c) == 0xFF) out += '\0';
    }
    return out;
}

std::string Id3v1(const std::string& title, const std::string& artist) {
    std::string t = "TAG" + title;
    // The title field ends at 3 + 30 = 33 and a longer title is cut there. The artist isn't cut to
    // its own 30 bytes, so callers must keep it short; the remaining fields stay zero up to 128.
    t.resize(33, '\0');
    t += artist;
    t.resize(128, '\0');
    return t;
}

// The stored size never counts the pad byte: "abc" is written with size 3 and takes four data
// bytes, or three when pad is false.
std::string Chunk(const std::string& id, const std::string& data, bool pad = true) {
    return id + Le32(static_cast<uint32_t>(data.size())) + data + (pad && data.size() % 2 ? std::string(1, '\0') : "");
}

std::string Wave(const std::string& chunks) {
    const std::string body = "WAVE" + Chunk("fmt ", std::string(16, '\x01')) + chunks;
    // The RIFF size covers "WAVE" and the chunks but not the eight bytes of "RIFF" and the size
    // itself.
    return "RIFF" + Le32(static_cast<uint32_t>(body.size())) + body;
}

// This is the Ogg form of CRC-32: it starts at zero, takes the high bit first and has no final
// inversion, so the common zlib CRC would not match.
uint32_t Crc(const std::string& s) {
    uint32_t crc = 0;
    for (unsigned char c : s) {
        crc ^= uint32_t(c) << 24;
        for (int k = 0; k < 8; ++k) crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// One Ogg page holding `segments` (each ≤ 255 bytes, as lacing values say).
std::string OggPage(uint8_t flags, uint32_t serial, uint32_t seq, const std::vector<std::string>& segments) {
    std::string h = "OggS";
    h += '\0';
    h += char(flags);
    // After the six bytes so far come an eight-byte granule position, the serial at 14, the
    // sequence number at 18, a zero CRC at 22 and the segment count at 26. The count is one byte,
    // so a page takes at most 255 segments.
    h += std::string(8, '\0') + Le32(serial) + Le32(seq) + Le32(0) + char(segments.size());
    std::string body;
    for (const std::string& s : segments) {
        h += char(s.size());
        body += s;
    }
    std::string page = h + body;
    // The CRC is taken over the whole page while its own field is still zero, and only then
    // written at offset 22. Any later change to the page makes it stale.
    const std::string crc = Le32(Crc(page));
    page.replace(22, 4, crc);
    return page;
}

// Splits a packet into lacing segments (a full last segment gets an empty one after it).
std::vector<std::string> Lace(const std::string& packet) {
    std::vector<std::string> out;
    size_t at = 0;
    // A 372-byte packet gives 255 + 117, and one of exactly 255 gives 255 + 0. A segment below 255
    // is what marks the end of a packet, and at never passes the packet's size, so the subtraction
    // can't wrap.
    for (; packet.size() - at >= 255; at += 255) out.push_back(packet.substr(at, 255));
    out.push_back(packet.substr(at));
    return out;
}

// Lengths are little-endian, and the vendor string comes before the entry count. The closing
// framing byte of Vorbis isn't added here; Opus has none.
std::string Comments(const std::vector<std::string>& entries) {
    std::string c = Le32(6) + "vendor" + Le32(static_cast<uint32_t>(entries.size()));
    for (const std::string& e : entries) c += Le32(static_cast<uint32_t>(e.size())) + e;
    return c;
}

// The length is given because these identifiers contain a zero byte, at which a plain C string
// would end.
std::string Guid(const char* bytes) { return std::string(bytes, 16); }
const char kAsfHeader[] = "\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C";
const char kAsfContent[] = "\x33\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C";
const char kAsfOther[] = "\xA1\xDC\xAB\x8C\x47\xA9\xCF\x11\x8E\xE4\x00\xC0\x0C\x20\x53\x65";

std::string Asf(const std::vector<std::string>& children) {
    std::string body;
    for (const std::string& c : children) body += c;
    // An object's size includes its own header: 16 for the identifier, 8 for the size, 4 for the
    // child count and 2 reserved bytes make 30. A child object has only the first two, hence 24 in
    // AsfObject.
    return Guid(kAsfHeader) + Le64(30 + body.size()) + Le32(static_cast<uint32_t>(children.size())) + "\x01\x02" + body;
}

std::string AsfObject(const char* guid, const std::string& payload) {
    return Guid(guid) + Le64(24 + payload.size()) + payload;
}

std::string ContentDescription(const std::string& title, const std::string& author) {
    const std::string t = Utf16(title, false) + std::string(2, '\0'), a = Utf16(author, false) + std::string(2, '\0');
    // Five byte lengths come before all the text, the last three zero for absent fields. They
    // include the two-byte terminator: "Хор" is 6 + 2 = 8.
    return AsfObject(kAsfContent, Le16(static_cast<uint32_t>(t.size())) + Le16(static_cast<uint32_t>(a.size())) +
                                      Le16(0) + Le16(0) + Le16(0) + t + a);
}

Tags Read(const std::string& bytes) {
    MemorySource src(bytes);
    return ReadTags(src);
}

// One sample file and what reading it must give. An empty title or artist means that nothing may
// be found, and legacyTitle says that the title comes back as raw 8-bit bytes rather than UTF-8.
struct Case {
    const char* what;
    std::string bytes;
    std::string title, artist;
    bool legacyTitle = false;
};

std::vector<Case> Cases() {
    // At 300 bytes the filler is longer than the 128-byte ID3v1 tag, so a file that ends in it has
    // no "TAG" at that place.
    const std::string audio(300, '\x55');
    const std::string bomLe = "\xFF\xFE", bomBe = "\xFE\xFF";
    std::vector<Case> c;
    // Frame text starts with an encoding byte, here zero for Latin-1, so the literals need
    // explicit lengths. Plain ASCII is expected not to be marked legacy.
    c.push_back(
        {"2.3 Latin-1",
         Id3(3, Frame(3, "TIT2", std::string("\0Song", 5)) + Frame(3, "TPE1", std::string("\0Band", 5))) + audio,
         "Song", "Band"});
    // The title is little-endian and the artist big-endian, so the byte order has to come from
    // each frame's own mark.
    c.push_back(
        {"2.3 UTF-16 with BOM, values after the first ignored",
         Id3(3, Frame(3, "TIT2",
                      "\x01" + bomLe + Utf16("Калинка", false) + std::string(2, '\0') + bomLe + Utf16("x", false)) +
                    Frame(3, "TPE1", "\x01" + bomBe + Utf16("Хор", true))) +
             audio,
         "Калинка", "Хор"});
    // The length 6 takes in the literal's own terminator, so the data ends in two zeros, yet no
    // empty third artist is expected. The literal is split because "\x03A" would be read as the
    // single byte 3A.
    c.push_back({"2.4 UTF-8, several artists",
                 Id3(4, Frame(4, "TIT2", "\x03Очи чёрные") + Frame(4, "TPE1",
                                                                   std::string("\x03"
                                                                               "A\0B\0",
                                                                               6))) +
                     audio,
                 "Очи чёрные", "A; B"});
    c.push_back({"2.4 UTF-16BE, no BOM", Id3(4, Frame(4, "TIT2", "\x02" + Utf16("Кино", true))) + audio, "Кино", ""});
    c.push_back({"2.2 three-letter frames",
                 Id3(2, Frame(2, "TT2", std::string("\0Old", 4)) + Frame(2, "TP1", std::string("\0Tape", 5))) + audio,
                 "Old", "Tape"});
    c.push_back({"2.3 Latin-1 marked text with high bytes stays 8-bit",
                 Id3(3, Frame(3, "TIT2", std::string("\0\xCF\xE5\xF1\xED\xFF", 6))) + audio, "\xCF\xE5\xF1\xED\xFF", "",
                 true});
    {
        // the byte-order mark FF FE is what unsynchronisation changes (FF 00 FE on disk)
        const std::string frames = Frame(3, "TIT2", "\x01" + bomLe + Utf16("Тишина", false));
        // The frame size was written before the zeros went in: it says 15 while 16 bytes are on
        // disk. The zeros therefore have to be removed before the frames are walked by size.
        c.push_back({"2.3 unsynchronised tag", Id3(3, Unsynchronised(frames), '\x80') + audio, "Тишина", ""});
    }
    // Format flags 0x43 mean a group byte (07), unsynchronisation and a data length. That length,
    // 9, is the size before stuffing: encoding 1, mark 2 and three letters of 2. The frame size
    // counts what is on disk, 1 + 4 + 10 = 15.
    c.push_back(
        {"2.4 frame unsynchronised, with data length and group",
         Id3(4, Frame(4, "TIT2", "\x07" + Syncsafe(9) + Unsynchronised("\x01" + bomLe + Utf16("Дом", false)), '\x43')) +
             audio,
         "Дом", ""});
    // Only the compressed frame is lost; its size still leads to the artist frame behind it.
    c.push_back({"2.3 compressed title skipped",
                 Id3(3, Frame(3, "TIT2", "zzzz", '\x80') + Frame(3, "TPE1", std::string("\0Band", 5))) + audio, "",
                 "Band"});
    {
        // a 2.4 writer that stored plain sizes: 256 reads as 128 when taken as syncsafe
        std::string title = "\x03" + std::string(255, 'T');
        // Built by hand because Frame writes syncsafe sizes for 2.4. A step of 128 would land
        // among the Ts, and only 256 reaches TPE1, so finding the artist proves the right size was
        // chosen.
        std::string frames = "TIT2" + Be32(256) + std::string(2, '\0') + title + Frame(4, "TPE1",
                                                                                       "\x03"
                                                                                       "Artist");
        c.push_back({"2.4 with plain frame sizes", Id3(4, frames) + audio, std::string(255, 'T'), "Artist"});
    }
    // In 2.3 the extended header's size leaves out its own four bytes: 6 means ten bytes in all
    // before the first frame.
    c.push_back({"2.3 extended header",
                 Id3(3, Be32(6) + std::string(6, '\0') + Frame(3, "TIT2", std::string("\0X", 2)), '\x40') + audio, "X",
                 ""});
    // In 2.4 the size is syncsafe and includes itself: 6 is four size bytes, a flag-byte count of
    // 1 and one flag byte.
    c.push_back(
        {"2.4 extended header",
         Id3(4, Syncsafe(6) + std::string("\x01\x00", 2) + Frame(4, "TIT2", std::string("\0Y", 2)), '\x40') + audio,
         "Y", ""});
    c.push_back({"padding ends the frames",
                 Id3(3, Frame(3, "TIT2", std::string("\0P", 2)) + std::string(50, '\0')) + audio, "P", ""});
    c.push_back({"an encoding that does not exist", Id3(4, Frame(4, "TIT2", "\x05??")) + audio, "", ""});
    // Bit 0x40 of the tag flags means compression in 2.2, but an extended header in 2.3 and 2.4,
    // so it must be read by version.
    c.push_back({"2.2 compression flag: the tag is ignored",
                 Id3(2, Frame(2, "TT2", std::string("\0C", 2)), '\x40') + audio, "", ""});
    // A full field has no terminator, so reading must stop at 30 bytes; in the artist, trailing
    // spaces are dropped.
    c.push_back({"ID3v1: a full 30-byte title, a padded artist", audio + Id3v1(std::string(30, 'L'), "Band   "),
                 std::string(30, 'L'), "Band"});
    {
        // The 227-byte block sits right before the ID3v1 tag, and its 60 title bytes continue the
        // full 30-byte title. "A" doesn't fill its field, and nothing of "Extra" is expected after
        // it.
        std::string plus = "TAG+" + std::string(60, 'M') + "Extra";
        plus.resize(227, '\0');
        c.push_back({"ID3v1 with the enhanced block", audio + plus + Id3v1(std::string(30, 'L'), "A"),
                     std::string(30, 'L') + std::string(60, 'M'), "A"});
    }
    // Title and artist are settled separately: ID3v2 wins where it has a value, and ID3v1 fills
    // the gap.
    c.push_back({"ID3v2 title, ID3v1 artist",
                 Id3(3, Frame(3, "TIT2", std::string("\0V2", 3))) + audio + Id3v1("V1", "Old artist"), "V2",
                 "Old artist"});
    // Both values have odd lengths, 12 + 1 and 8 + 1, so each is followed by a pad byte that must
    // be skipped to reach what comes next.
    c.push_back({"RIFF INFO in UTF-8",
                 Wave(Chunk("LIST", "INFO" + Chunk("INAM", std::string("Звезда\0", 13)) +
                                        Chunk("IART", std::string("Кино\0", 9))) +
                      Chunk("data", audio)),
                 "Звезда", "Кино"});
    // Nothing in the INFO chunk names an encoding. These bytes aren't valid UTF-8, which sets them
    // apart from the sample above.
    c.push_back({"RIFF INFO in an 8-bit page",
                 Wave(Chunk("LIST", "INFO" + Chunk("INAM", std::string("\xC4\xEE\xEC\0", 4)))), "\xC4\xEE\xEC", "",
                 true});
    // The next chunk starts at an odd offset, so skipping a pad byte on trust would miss the L of
    // "LIST".
    c.push_back({"RIFF: an odd chunk without its pad byte",
                 Wave(Chunk("junk", "abc", false) + Chunk("LIST", "INFO" + Chunk("INAM", std::string("Odd\0", 4)))),
                 "Odd", ""});
    // "Before" means precedence, not position: INFO comes first in the file, yet the id3 title
    // wins and INFO only supplies the artist.
    c.push_back({"RIFF: an id3 chunk before INFO",
                 Wave(Chunk("LIST", "INFO" + Chunk("INAM", std::string("Info\0", 5)) +
                                        Chunk("IART", std::string("Info artist\0", 12))) +
                      Chunk("id3 ", Id3(3, Frame(3, "TIT2", std::string("\0Tagged", 7))))),
                 "Tagged", "Info artist"});
    {
        // The 300-letter title brings the packet to 372 bytes, enough for two segments. Key case
        // must not matter, repeated artists are joined, and the entry without an equals sign is
        // passed over.
        const std::string comments =
            "\x03vorbis" + Comments({"title=" + std::string(300, 'O'), "ARTIST=One", "Artist=Two", "noequals"}) +
            "\x01";
        const std::vector<std::string> laced = Lace(comments);
        const std::vector<std::string> first(laced.begin(), laced.begin() + 1), rest(laced.begin() + 1, laced.end());
        // The first page of the comment packet ends in a full 255-byte segment, so the packet
        // stays open, and flag 1 on the last page marks its continuation. The page of stream 99
        // between them must not be mixed in.
        c.push_back({"Ogg Vorbis, the comment packet over two pages",
                     OggPage(2, 7, 0, {"\x01vorbis" + std::string(23, '\0')}) + OggPage(0, 7, 1, first) +
                         OggPage(0, 99, 0, {"other"}) + OggPage(1, 7, 2, rest),
                     std::string(300, 'O'), "One; Two"});
    }
    c.push_back({"Ogg Opus",
                 OggPage(2, 1, 0, {"OpusHead" + std::string(11, '\0')}) +
                     OggPage(0, 1, 1, {"OpusTags" + Comments({"TITLE=Опус"})}),
                 "Опус", ""});
    {
        std::string bad = OggPage(2, 1, 0, {"\x01vorbis"}) + OggPage(0, 1, 1, {"\x03vorbis" + Comments({"TITLE=Bad"})});
        // The flipped bit turns the final d into e, so the packet would still parse, as "Bae";
        // only the checksum can reject it.
        bad[bad.size() - 1] ^= 1;  // the CRC no longer matches
        c.push_back({"Ogg page with a wrong CRC", bad, "", ""});
    }
    c.push_back({"ASF content description", Asf({AsfObject(kAsfOther, "xxxx"), ContentDescription("Калинка", "Хор")}),
                 "Калинка", "Хор"});
    // A child can't be smaller than its 24-byte header, and stepping on by 0 would never end. The
    // description behind it is therefore not reached.
    c.push_back(
        {"ASF child of size 0 ends the walk", Asf({Guid(kAsfOther) + Le64(0), ContentDescription("T", "A")}), "", ""});
    return c;
}

TEST(Tags, TitleAndArtistFromEachFormat) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.what);
        const Tags t = Read(c.bytes);
        EXPECT_EQ(t.title.text, c.title);
        EXPECT_EQ(t.title.legacy, c.legacyTitle);
        EXPECT_EQ(t.artist.text, c.artist);
    }
}

TEST(Tags, LatinOneByteOfAnUnsynchronisedTagComesThroughAsEightBitText) {
    // The frame declares two bytes, the encoding and FF, and the stuffed zero makes them three on
    // disk. It must not show up in the text.
    const std::string frames = Frame(3, "TPE1", std::string("\0\xFF", 2));
    const Tags t = Read(Id3(3, Unsynchronised(frames), '\x80'));
    EXPECT_EQ(t.artist.text, "\xFF");
    EXPECT_TRUE(t.artist.legacy);
}

TEST(Tags, EveryTruncationReadsWithoutHarm) {
    // Cut at every length, each sample must read without touching anything past its end (the
    // sanitizer build checks that) and never find more text than the whole file has.
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.what);
        // Starts with the empty file and stops one byte short of the whole, which the format test
        // reads. The cut copy holds just n bytes, so its end is the true end of the data.
        for (size_t n = 0; n < c.bytes.size(); ++n) {
            const Tags t = Read(c.bytes.substr(0, n));
            EXPECT_LE(t.title.text.size(), c.bytes.size());
        }
    }
}

TEST(Tags, LengthsThatClaimTooMuchAreRefused) {
    const std::string audio(64, '\0');
    // Most lengths are at or near their type's maximum, where adding a header size wraps:
    // 0xFFFFFFFF + 8 is 7 in 32 bits. The Ogg pages carry correct CRCs, so their bad lengths
    // aren't hidden by a checksum failure; they overstate the vendor string, then the entry count
    // and an entry's length.
    const std::vector<std::string> hostile = {
        Id3(3, "TIT2" + Be32(0xFFFFFFFF) + std::string(2, '\0') + std::string("\0x", 2)),  // frame past the tag
        std::string("ID3\x04\x00\x00\x7F\x7F\x7F\x7F", 10) + audio,                        // tag past the file
        Id3(3, Be32(0xFFFFFFF0) + std::string(6, '\0'), '\x40'),                           // extended header past tag
        Wave("LIST" + Le32(0xFFFFFFFF) + "INFO" + audio),                                  // LIST past the file
        "RIFF" + Le32(0xFFFFFFFF) + "WAVE" + "LIST" + Le32(0xFFFFFFFF) + "INFO" + "INAM" + Le32(0xFFFFFFFF),
        OggPage(2, 1, 0, {"\x01vorbis"}) + OggPage(0, 1, 1, {"\x03vorbis" + Le32(0xFFFFFFFF) + "v"}),
        OggPage(2, 1, 0, {"\x01vorbis"}) +
            OggPage(0, 1, 1, {"\x03vorbis" + Le32(0) + Le32(0xFFFFFFFF) + Le32(5) + "a"}),
        Asf({AsfObject(kAsfContent, Le16(0xFFFF) + Le16(0xFFFF) + Le16(0) + Le16(0) + Le16(0))}),
        Guid(kAsfHeader) + Le64(UINT64_MAX) + Le32(1) + "\x01\x02" + Guid(kAsfOther) + Le64(UINT64_MAX),
    };
    for (size_t i = 0; i < hostile.size(); ++i) {
        SCOPED_TRACE(i);
        const Tags t = Read(hostile[i]);
        EXPECT_TRUE(t.title.empty());
    }
}

// 8-bit tag text is read by what it looks like, as ID3v1 and as ID3v2 text of encoding 0 alike:
// Latin-1 words with accents, or a run of Cyrillic letters in 1251.
TEST(Tags, EightBitTextIsReadInThePageItsWordsMakeSenseIn) {
    std::string error;
    // These own the code pages; the cases and Settings below hold bare pointers to them, so both
    // must live until the loops are done.
    const auto cp1251 = mkplaylist::OpenCodePage(1251, error), cp1252 = mkplaylist::OpenCodePage(1252, error);
    struct Tagged {
        std::string title, artist;  // bytes
        const mkplaylist::CodePage* table;
        // Null when no page is given, which leaves the choice to the text itself.
        const mkplaylist::CodePage* input;  // --input-codepage
        std::string read;
        // True where the bytes fit both pages equally well and the table decides.
        bool guessed;
    };
    // Byte E9 is é in 1252 and й in 1251. Next to Latin letters it reads as é under either table;
    // alone it follows the table, and the guess is reported. Titles must fit the 30 bytes of
    // ID3v1, as each case is also written in that form.
    const Tagged cases[] = {
        {"Caf\xE9 Ol\xE9", "", cp1251.get(), nullptr, "Café Olé", false},
        {"J\xF3ga", "Bj\xF6rk", cp1251.get(), nullptr, "Björk — Jóga", false},
        {"\xCA\xF3\xEA\xF3\xF8\xEA\xE0", "\xCA\xE8\xED\xEE", cp1251.get(), nullptr, "Кино — Кукушка", false},
        {"\xCA\xE8\xED\xEE \x97 \xCA\xF3\xEA\xF3\xF8\xEA\xE0", "", cp1252.get(), nullptr, "Кино — Кукушка", false},
        {"\xC5\xF1\xEB\xE8 \xF0\xE0\xE7", "", cp1252.get(), nullptr, "Если раз", false},
        {"Caf\xE9 Ol\xE9", "", cp1252.get(), nullptr, "Café Olé", false},
        {"\xE9", "", cp1251.get(), nullptr, "й", true},  // one letter: either reads as well
        {"\xE9", "", cp1252.get(), nullptr, "é", true},
        {"Caf\xE9", "", cp1251.get(), cp1251.get(), "Cafй", false},  // a given page is not second-guessed
    };
    for (const Tagged& c : cases) {
        mkplaylist::Settings s;
        s.table = c.table;
        s.input = c.input;
        // Without this, the Cyrillic cases under table 1252 would have no Cyrillic page anywhere
        // in their settings.
        if (c.table == cp1252.get()) s.legacy = cp1251.get();  // as the run sets it under a Latin page
        // Adding to the '\0' character puts the Latin-1 encoding byte in front of the text. An
        // empty artist gets no frame at all, whereas ID3v1 has a field of zeros.
        const std::string v2 = Frame(3, "TIT2", '\0' + c.title) +
                               (c.artist.empty() ? "" : Frame(3, "TPE1", '\0' + c.artist));
        for (const std::string& file : {std::string(64, '\0') + Id3v1(c.title, c.artist), Id3(3, v2)}) {
            // The ID3v2 file begins with "ID3" and the other with a zero byte, so the first
            // character tells them apart.
            SCOPED_TRACE(c.read + (file[0] == 'I' ? " from ID3v2" : " from ID3v1"));
            // Reset for each file, so that a flag set by one read can't carry over into the next
            // check.
            bool broken = false, guessed = false;
            EXPECT_EQ(mkplaylist::TitleOf(Read(file), "name.mp3", s, &broken, &guessed), c.read);
            EXPECT_FALSE(broken);
            EXPECT_EQ(guessed, c.guessed);
        }
    }
}

}  // namespace

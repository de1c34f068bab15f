// Files that claim an audio format by their names but hold something else, told by their names
// and first bytes: each kind of junk beside the real starts of each format, with the padding
// and leading tags that real files carry.
#include <gtest/gtest.h>

#include <string>

#include "Junk.h"

namespace {

using namespace mkplaylist;
using namespace std::string_literals;

std::string Repeat(const std::string& piece, int n) {
    // A plain append keeps NUL bytes, because `piece` carries its own length.
    std::string out;
    for (int i = 0; i < n; ++i) out += piece;
    return out;
}

// `n` MPEG-1 layer III frames of 128 kbit/s at 44.1 kHz: 417 bytes each.
std::string Mp3Frames(int n) { return Repeat(std::string("\xFF\xFB\x90\x00", 4) + std::string(413, '\0'), n); }
// ADTS frames of 100 bytes at 44.1 kHz.
std::string AdtsFrames(int n) {
    // The length in the header agrees with the real size, so a reader that steps from frame to
    // frame lands on the next header: 0x0C gives 12 * 8 = 96, the top three bits of 0x9F give 4,
    // and 96 + 4 = 100 = 7 + 93.
    return Repeat(std::string("\xFF\xF1\x50\x80\x0C\x9F\xFC", 7) + std::string(93, 'a'), n);
}
std::string Id3(size_t body) {
    // An ID3v2.3 header of ten bytes, its size written seven bits to a byte. Only the two low size
    // bytes are filled in, which serves bodies up to 16383 bytes: 200 becomes 1 and 72, as 1 * 128
    // + 72 = 200.
    return std::string("ID3\x03\x00\x00\x00\x00", 8) + char(body >> 7 & 0x7F) + char(body & 0x7F) +
           std::string(body, '\0');
}
// Bytes no format starts with, as a damaged download or a renamed document holds.
std::string Noise(size_t n) {
    std::string out;
    // The seed is fixed, so each run sees the same bytes and a shorter noise is the start of a
    // longer one. The unsigned arithmetic wraps by definition.
    uint32_t x = 12345;
    for (size_t i = 0; i < n; ++i) out += char((x = x * 1103515245 + 12345) >> 16);
    return out;
}
// The length is given because the bytes include a zero, where a plain literal would end.
const std::string kAsf("\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16);

// The "._" prefix also begins with a dot, so it has to be told before the general hidden name. It
// counts only at the start: "a._b.mp3" is an ordinary name.
TEST(Junk, ByName) {
    const struct {
        const char* name;
        Junk junk;
    } cases[] = {
        {"01 Song.mp3", Junk::kNone},
        {"._01 Song.mp3", Junk::kAppleDouble},
        {".hidden.mp3", Junk::kHidden},
        {"a._b.mp3", Junk::kNone},
        {"._", Junk::kAppleDouble},
        {"", Junk::kNone},
    };
    for (const auto& c : cases) EXPECT_EQ(JunkByName(c.name), c.junk) << c.name;
}

TEST(Junk, ByContentForEachFormat) {
    // A frame header counts only if its frame ends with the file or leads to a matching header.
    // Mp3Frames(1) ends exactly at byte 417 and passes; a header with 104 bytes left in the file
    // does not. The byte 0x98 in place of 0x90 changes the sample rate bits, so that second header
    // does not match the first. Where "\x20" stands before "ftyp", the literal is split because
    // the hex escape would otherwise take in the 'f'.
    const struct {
        const char* extension;
        // A std::string and not a C string, since most of these samples hold NUL bytes.
        std::string bytes;
        Junk junk;
        const char* what;
    } cases[] = {
        {".mp3", "", Junk::kEmpty, "empty"},
        {".wav", "", Junk::kEmpty, "empty wave"},
        {".mp3", Mp3Frames(3), Junk::kNone, "frames from the first byte"},
        {".MP3", std::string(700, '\0') + Mp3Frames(2), Junk::kNone, "padding before the first frame"},
        {".mp3", Mp3Frames(1), Junk::kNone, "a single frame that ends the file"},
        {".mp3", Id3(30) + Noise(64), Junk::kNone, "a tagger's ID3v2 tag first"},
        {".mp3", "RIFF\x10\0\0\0WAVEfmt "s + Noise(20), Junk::kNone, "MP3 in a RIFF file"},
        {".mp3", Noise(8192), Junk::kNotItsFormat, "random bytes"},
        {".mp3", std::string("\xFF\xFB\x90\x00", 4) + Noise(2000), Junk::kNotItsFormat,
         "one frame header and no second where it should be"},
        {".mp3", Noise(8000) + std::string("\xFF\xFB\x90\x00", 4) + Noise(100), Junk::kNotItsFormat,
         "a frame header near the end whose frame would run past it"},
        {".mp3", Repeat(std::string("\xFF\xFB\x90\x00", 4) + std::string(413, '\0') + "\xFF\xFB\x98\x00"s, 1),
         Junk::kNotItsFormat, "a second header of another sample rate"},
        {".mp3", "ID3\x09\0\0\0\0\0"s + Noise(100), Junk::kNotItsFormat, "an ID3 version that is none"},
        {".wav", "RIFF\x24\0\0\0WAVEfmt "s + std::string(20, '\0'), Junk::kNone, "RIFF WAVE"},
        {".wav", "RIFF\x24\0\0\0AVI LIST"s + std::string(20, '\0'), Junk::kNotItsFormat, "a RIFF video"},
        {".wav", Mp3Frames(3), Junk::kNotItsFormat, "MP3 frames named .wav"},
        {".ogg", std::string("OggS\0\x02", 6) + Noise(60), Junk::kNone, "an Ogg page"},
        {".ogg", Id3(20) + std::string("OggS\0\x02", 6) + Noise(60), Junk::kNone, "an ID3 tag before the page"},
        {".ogg", Id3(20) + Noise(60), Junk::kNotItsFormat, "an ID3 tag before noise"},
        {".ogg", Id3(200), Junk::kNotItsFormat, "an ID3 tag and nothing after it"},
        {".ogg", std::string("OggS\x01", 5) + Noise(60), Junk::kNotItsFormat, "an Ogg version that is none"},
        {".wma", kAsf + Noise(60), Junk::kNone, "the ASF header's GUID"},
        {".wma", "Windows Media" + Noise(60), Junk::kNotItsFormat, "text"},
        {".acc", AdtsFrames(3), Junk::kNone, "ADTS frames"},
        {".acc", Id3(10) + AdtsFrames(2), Junk::kNone, "ADTS after an ID3 tag"},
        {".acc", "ADIF" + Noise(40), Junk::kNone, "ADIF"},
        {".acc", std::string("\0\0\0\x20"
                             "ftypM4A ",
                             12) +
                     Noise(40),
         Junk::kNone, "MP4"},
        {".acc", "not audio", Junk::kNotItsFormat, "text"},
        {".acc", std::string("\xFF\xF1\x50\x80\x0C\x9F\xFC", 7) + Noise(200), Junk::kNotItsFormat,
         "one ADTS header and noise after it"},
        {".flac", Noise(100), Junk::kNone, "a format the player has no pattern for is not judged"},
    };
    // EXPECT lets the rest of the table run after a failure, and `what` tells which sample it was,
    // as the bytes themselves would be unreadable.
    for (const auto& c : cases) {
        MemorySource file(c.bytes);
        EXPECT_EQ(JunkByContent(c.extension, file), c.junk) << c.what;
    }
}

}  // namespace

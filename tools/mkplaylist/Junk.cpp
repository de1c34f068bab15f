#include "Junk.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include <filesystem>

#include "Platform.h"
#include "Text.h"

namespace mkplaylist {

namespace {

// How far into a file (after an ID3v2 tag) the first MPEG or ADTS frames are looked for:
// encoders and editors leave some padding, never kilobytes of it.
constexpr size_t kSearch = 16 * 1024;

using Bytes = std::string_view;
unsigned At(Bytes b, size_t i) { return static_cast<unsigned char>(b[i]); }

std::string Head(ByteSource& file, uint64_t offset, size_t most) {
    if (offset >= file.Size()) return {};
    const size_t n = static_cast<size_t>(std::min<uint64_t>(most, file.Size() - offset));
    std::string out(n, '\0');
    if (!file.Read(offset, out.data(), n)) out.clear();
    return out;
}

// The size of an ID3v2 tag at the start of `b`, header and footer included; 0 when none.
uint64_t Id3v2Size(Bytes b) {
    if (b.size() < 10 || b.substr(0, 3) != "ID3" || At(b, 3) < 2 || At(b, 3) > 4 || At(b, 4) == 0xFF) return 0;
    uint64_t size = 0;
    for (size_t i = 6; i < 10; ++i) {
        if (At(b, i) >= 0x80) return 0;
        size = size << 7 | At(b, i);
    }
    return 10 + size + (At(b, 3) == 4 && (At(b, 5) & 0x10) ? 10 : 0);
}

// The length of the MPEG audio frame whose header is at `p`; 0 when no valid header is there.
size_t MpegFrame(Bytes b, size_t p) {
    if (p + 4 > b.size() || At(b, p) != 0xFF || (At(b, p + 1) & 0xE0) != 0xE0) return 0;
    const unsigned version = At(b, p + 1) >> 3 & 3, layer = At(b, p + 1) >> 1 & 3;  // version 3: MPEG-1
    const unsigned rateIndex = At(b, p + 2) >> 4, srIndex = At(b, p + 2) >> 2 & 3, pad = At(b, p + 2) >> 1 & 1;
    if (version == 1 || layer == 0 || rateIndex == 0 || rateIndex == 15 || srIndex == 3 || (At(b, p + 3) & 3) == 2)
        return 0;
    static const unsigned kRates[5][15] = {
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // MPEG-1 layer I
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // MPEG-1 layer II
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // MPEG-1 layer III
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},     // MPEG-2/2.5 layer I
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},          // MPEG-2/2.5 layers II, III
    };
    static const unsigned kSampleRates[3] = {44100, 48000, 32000};
    const unsigned sampleRate = kSampleRates[srIndex] >> (version == 3 ? 0 : version == 2 ? 1
                                                                                          : 2);
    const unsigned layerNo = 4 - layer;  // 1, 2 or 3
    const unsigned bitRate = 1000 * kRates[version == 3 ? layerNo - 1 : layerNo == 1 ? 3
                                                                                     : 4][rateIndex];
    if (layerNo == 1) return (12 * bitRate / sampleRate + pad) * 4;
    const unsigned perSample = layerNo == 3 && version != 3 ? 72 : 144;
    return perSample * bitRate / sampleRate + pad;
}

// An MPEG audio stream within the first bytes: a frame whose successor follows where its
// length says (or the file ends there), so that a stray 0xFF in padding does not count.
bool HasMpegFrames(Bytes b, uint64_t fileSize, uint64_t offset) {
    for (size_t p = 0; p + 4 <= b.size(); ++p) {
        const size_t len = MpegFrame(b, p);
        if (len == 0) continue;
        if (p == 0 && offset + len >= fileSize) return true;  // a file of one frame
        // the next frame of the same stream: its version, layer and sample rate
        if (MpegFrame(b, p + len) != 0 && (At(b, p + len + 1) & 0xFE) == (At(b, p + 1) & 0xFE) &&
            (At(b, p + len + 2) & 0x0C) == (At(b, p + 2) & 0x0C))
            return true;
    }
    return false;
}

size_t AdtsFrame(Bytes b, size_t p) {
    if (p + 7 > b.size() || At(b, p) != 0xFF || (At(b, p + 1) & 0xF6) != 0xF0 || (At(b, p + 2) >> 2 & 0xF) > 12)
        return 0;
    const size_t len = (At(b, p + 3) & 3u) << 11 | At(b, p + 4) << 3 | At(b, p + 5) >> 5;
    return len >= 7 ? len : 0;
}

bool IsAac(Bytes b, uint64_t fileSize, uint64_t offset) {
    if (b.substr(0, 4) == "ADIF" || (b.size() >= 8 && b.substr(4, 4) == "ftyp")) return true;
    const size_t len = AdtsFrame(b, 0);
    return len && (offset + len >= fileSize || AdtsFrame(b, len) != 0);
}

bool IsWave(Bytes b) {
    return b.size() >= 12 && (b.substr(0, 4) == "RIFF" || b.substr(0, 4) == "RIFX" || b.substr(0, 4) == "RF64") &&
           b.substr(8, 4) == "WAVE";
}
bool IsOgg(Bytes b) { return b.size() >= 5 && b.substr(0, 4) == "OggS" && b[4] == 0; }
bool IsAsf(Bytes b) {
    return b.substr(0, 16) == Bytes("\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16);
}

}  // namespace

bool IsAudioName(std::string_view name) {
    const size_t dot = name.find_last_of('.');
    if (dot == std::string_view::npos) return false;
    const std::string_view ext = name.substr(dot);
    for (const char* p : {".mp3", ".wav", ".ogg", ".acc", ".wma"})
        if (EqualsNoCase(ext, p)) return true;
    return false;
}

Junk JunkByName(std::string_view name) {
    if (name.substr(0, 2) == "._") return Junk::kAppleDouble;
    if (!name.empty() && name[0] == '.') return Junk::kHidden;
    return Junk::kNone;
}

Junk JunkByContent(std::string_view extension, ByteSource& file) {
    const uint64_t size = file.Size();
    if (size == 0) return Junk::kEmpty;
    const bool mp3 = EqualsNoCase(extension, ".mp3");
    // the magic numbers are in the first bytes; MPEG and ADTS frames are followed to the next
    const size_t want = mp3 || EqualsNoCase(extension, ".acc") ? kSearch : 64;
    std::string head = Head(file, 0, want);
    const uint64_t offset = Id3v2Size(head);
    if (offset && mp3) return Junk::kNone;  // a tagger's MP3; the frames follow the tag
    if (offset) head = Head(file, offset, want);
    bool ok = true;
    if (mp3) ok = HasMpegFrames(head, size, offset) || IsWave(head);  // MP3 inside a RIFF file plays too
    else if (EqualsNoCase(extension, ".wav")) ok = IsWave(head);
    else if (EqualsNoCase(extension, ".ogg")) ok = IsOgg(head);
    else if (EqualsNoCase(extension, ".wma")) ok = IsAsf(head);
    else if (EqualsNoCase(extension, ".acc")) ok = IsAac(head, size, offset);
    return ok ? Junk::kNone : Junk::kNotItsFormat;
}

Junk JunkByPath(const std::string& folder, const std::string& path) {
    namespace fs = std::filesystem;
    const fs::path file(std::u8string(path.begin(), path.end()));
    fs::path base = fs::path(std::u8string(folder.begin(), folder.end())).lexically_normal();
    if (!base.has_filename() && base.has_relative_path()) base = base.parent_path();  // "music/"
    fs::path below = file.lexically_normal().lexically_relative(base);
    if (below.empty() || *below.begin() == "..") below = file.filename();
    const fs::path last = below.filename();
    for (const fs::path& part : below) {
        const std::u8string u = part.u8string();
        const Junk j = JunkByName(std::string_view(reinterpret_cast<const char*>(u.data()), u.size()));
        if (j == Junk::kAppleDouble && part != last) return Junk::kHidden;  // a "._" folder
        if (j != Junk::kNone) return j;
    }
    return HiddenBySystem(path) ? Junk::kHidden : Junk::kNone;
}

const char* JunkWarning(Junk junk) {
    switch (junk) {
    case Junk::kHidden: return "hidden files, left out";
    case Junk::kAppleDouble: return "files a Mac keeps beside others (\"._\" names), left out";
    case Junk::kEmpty: return "empty files, left out";
    case Junk::kNotItsFormat: return "files that are not the audio format their extension names, left out";
    case Junk::kNone: break;
    }
    return "";
}

}  // namespace mkplaylist

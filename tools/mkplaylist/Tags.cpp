/*
 * Pulls title, artist, album, track and disc out of audio files by walking their containers within
 * fixed limits. ReadTags tries RIFF, Ogg and ASF in turn; the first that recognises the file ends
 * the search, and otherwise ID3v2 at the start and ID3v1 at the end are read. The readers share
 * one Tags object and fill its text fields through Keep, so the order of calls is the order of
 * priority. Text that is neither ASCII nor accepted Unicode is passed on as raw bytes marked
 * legacy. WindowedSource serves reads near either end of a file from two buffers that it loads
 * once.
 */
#include "Tags.h"

#include <algorithm>
#include <array>
#include <vector>

#include "Text.h"

namespace mkplaylist {

namespace {

// The limits from here on bound the memory and the number of reads a file can cause, whatever
// sizes and counts its headers claim.
constexpr size_t kMaxString = 4096;        // bytes kept of one tag string
constexpr size_t kMaxFrame = 64 * 1024;    // bytes read of one text frame or comment
constexpr size_t kMaxUnsyncTag = 1 << 20;  // an ID3v2.2/2.3 tag undone as a whole
constexpr size_t kMaxOggPacket = 1 << 20;  // bytes of the comment packet looked at
// A page carries at most 255 segments of 255 bytes, 65025 in all, so this also bounds the bytes
// read in search of the comment packet.
constexpr int kMaxOggPages = 512;
constexpr int kMaxChunks = 4096;

// Each byte is widened before the shift: as a plain int, a first byte of 0x80 or more would be
// shifted into the sign bit.
uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint32_t Le32(const uint8_t* p) { return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]; }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[1] << 8 | p[0]); }
uint64_t Le64(const uint8_t* p) { return uint64_t(Le32(p + 4)) << 32 | Le32(p); }
// Seven bits per byte: 00 00 02 01 is 2 * 128 + 1 = 257. The top bits are not masked, so a byte
// above 0x7F spills into its neighbour's bits; callers that rely on the value test for that first.
uint32_t Syncsafe(const uint8_t* p) { return uint32_t(p[0]) << 21 | uint32_t(p[1]) << 14 | uint32_t(p[2]) << 7 | p[3]; }

// Takes at most kMaxFrame bytes and silently drops the rest, so callers must step by the declared
// size and not by the length of the result. A failed read gives an empty string, the same as an
// empty field.
std::string ReadString(ByteSource& src, uint64_t offset, uint64_t size) {
    std::string s(static_cast<size_t>(std::min<uint64_t>(size, kMaxFrame)), '\0');
    if (!src.Read(offset, s.data(), s.size())) return {};
    return s;
}

// Replaces every FF 00 with FF.
std::string Unsync(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        out += in[i];
        // Only the one zero directly after an FF goes: FF 00 00 becomes FF 00. An FF at the very
        // end has nothing to drop and stays.
        if (static_cast<uint8_t>(in[i]) == 0xFF && i + 1 < in.size() && in[i + 1] == '\0') ++i;
    }
    return out;
}

// Up to the first NUL. ASCII, or valid UTF-8 where the format allows it, is UTF-8; anything
// else stays 8-bit bytes for the caller to read in a code page.
TagText EightBit(std::string_view raw, bool mayBeUtf8) {
    // When there is no NUL, find gives npos and substr keeps the whole text.
    raw = raw.substr(0, raw.find('\0'));
    raw = raw.substr(0, std::min(raw.size(), kMaxString));
    const bool ascii = std::all_of(raw.begin(), raw.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; });
    TagText t;
    if (ascii || (mayBeUtf8 && IsValidUtf8(raw))) {
        t.text = CleanText(raw, kMaxString);
        return t;
    }
    // From here the bytes are in an unknown code page, so only what is safe to do bytewise is
    // done: control characters are dropped and spaces trimmed. Text of spaces alone becomes empty,
    // which lets a later source fill the slot.
    t.legacy = true;
    for (char c : raw)
        if (static_cast<uint8_t>(c) >= 0x20 && c != 0x7F) t.text += c;  // C0 controls are the same in every page
    const size_t first = t.text.find_first_not_of(' '), last = t.text.find_last_not_of(' ');
    t.text = first == std::string::npos ? std::string() : t.text.substr(first, last - first + 1);
    return t;
}

// The first non-empty value wins. An empty one never takes the slot, so a blank title in one tag
// does not hide a real one read later.
void Keep(TagText& slot, TagText value) {
    if (slot.empty() && !value.empty()) slot = std::move(value);
}

// "3", "3/12", " 03": the number a track or disc field starts with; 0 for none.
int LeadingNumber(std::string_view s) {
    size_t i = s.find_first_not_of(' ');
    int v = 0;
    // Stops once the value has reached 100000, which keeps the int from overflowing: 1234567 gives
    // 123456. For "3/12" the slash ends the loop at 3, and for blank text i is npos and the loop
    // never runs.
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9' && v < 100000; ++i) v = v * 10 + (s[i] - '0');
    return v;
}

// ---- ID3v2 -------------------------------------------------------------------------------

// The values of a text frame's data (encoding byte first): all of them in 2.4, the first before.
TagText Id3Text(std::string_view data, int major) {
    TagText out;
    if (data.empty()) return out;
    const uint8_t enc = static_cast<uint8_t>(data[0]);
    std::string_view rest = data.substr(1);
    std::vector<TagText> values;
    if (enc == 0 || enc == 3) {
        // The test is <= so that text ending in a NUL gives one last empty value; empty values are
        // dropped in the loop at the end.
        for (size_t start = 0; start <= rest.size();) {
            size_t end = rest.find('\0', start);
            if (end == std::string_view::npos) end = rest.size();
            std::string_view v = rest.substr(start, end - start);
            TagText t;
            if (enc == 3) {
                t.text = SanitizeUtf8(v);
            } else {
                t = EightBit(v, false);
            }
            values.push_back(std::move(t));
            start = end + 1;
        }
    } else if (enc == 1 || enc == 2) {
        // Encoding 1 starts as little-endian and holds that until a byte-order mark says
        // otherwise; encoding 2 is big-endian and its strings are not searched for a mark.
        bool big = enc == 2;
        size_t start = 0;
        for (;;) {
            size_t end = start;
            while (end + 1 < rest.size() && !(rest[end] == '\0' && rest[end + 1] == '\0')) end += 2;
            // No terminator was found: the value runs to the end of the data, including an odd
            // last byte that the two-byte steps passed over.
            if (end + 1 >= rest.size()) end = rest.size();
            std::string_view v = rest.substr(start, end - start);
            if (enc == 1 && v.size() >= 2) {  // a BOM per string; without one the last one holds
                const auto b0 = static_cast<uint8_t>(v[0]), b1 = static_cast<uint8_t>(v[1]);
                if (b0 == 0xFF && b1 == 0xFE) {
                    big = false;
                    v.remove_prefix(2);
                } else if (b0 == 0xFE && b1 == 0xFF) {
                    big = true;
                    v.remove_prefix(2);
                }
            }
            TagText t;
            t.text = Utf16ToUtf8(v, big);
            values.push_back(std::move(t));
            // True only when the value ran to the end. A terminator in the last two bytes gives
            // end + 2 == size, and one more round adds an empty value and stops.
            if (end + 2 > rest.size()) break;
            start = end + 2;
        }
    } else {
        return out;  // an encoding that does not exist: the frame is skipped
    }
    for (TagText& v : values) {
        if (!v.legacy) v.text = CleanText(v.text, kMaxString);
        if (v.text.empty()) continue;
        // The first value that is not empty becomes the result. For "A", NUL, "B" a 2.4 frame
        // gives "A; B" and a 2.3 frame gives "A".
        if (out.empty()) {
            out = std::move(v);
            if (major < 4) break;  // before 2.4 text after the first terminator is ignored
        } else if (out.legacy == v.legacy && out.text.size() + v.text.size() + 2 <= kMaxString) {
            out.text += "; " + v.text;
        }
    }
    return out;
}

bool IsFrameIdChar(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Whether a frame (or the end of the frames) can start at `pos`: used to tell the 2.4 sizes
// that some writers stored as plain numbers from syncsafe ones. A frame must have a valid id
// and a size that fits what is left.
bool FrameCanStart(ByteSource& src, uint64_t pos, uint64_t end) {
    if (pos == end) return true;
    if (pos > end) return false;
    uint8_t h[10];
    // One byte is read first because padding may be shorter than a full frame header.
    if (!src.Read(pos, h, 1)) return false;
    if (h[0] == 0) return true;  // padding
    if (end - pos < 10 || !src.Read(pos, h, 10)) return false;
    for (int i = 0; i < 4; ++i)
        if (!IsFrameIdChar(h[i])) return false;
    const uint64_t left = end - pos - 10;
    // Either reading of the size will do, since the writer's habit is what the caller is still
    // trying to find out.
    return Syncsafe(h + 4) <= left || Be32(h + 4) <= left;
}

// Walks the frames in [pos, end) and fills the fields still empty in tags. It stops at padding, at
// a bad id or at a size that does not fit, and keeps what it found up to there. Version 2.2 has
// three-letter ids and three-byte sizes without flags, hence the two header lengths.
void Id3Frames(ByteSource& src, uint64_t pos, uint64_t end, int major, bool unsyncAll, Tags& tags) {
    const size_t headerLen = major == 2 ? 6 : 10;
    const size_t idLen = major == 2 ? 3 : 4;
    // pos < end comes first because the subtraction is unsigned and would wrap. Each round moves
    // pos by at least the header length, so a frame of size 0 cannot stall the walk.
    for (int guard = 0; guard < 100000 && pos < end && end - pos >= headerLen; ++guard) {
        uint8_t h[10];
        if (!src.Read(pos, h, headerLen)) return;
        if (h[0] == 0) return;  // padding
        for (size_t i = 0; i < idLen; ++i)
            if (!IsFrameIdChar(h[i])) return;
        uint64_t size;
        if (major == 2) {
            size = uint32_t(h[3]) << 16 | uint32_t(h[4]) << 8 | h[5];
        } else if (major == 3) {
            size = Be32(h + 4);
        } else {
            const uint64_t plain = Be32(h + 4);
            // A byte with its top bit set cannot be syncsafe, so the size is then taken as a plain
            // number.
            const bool syncsafeBytes = !((h[4] | h[5] | h[6] | h[7]) & 0x80);
            size = syncsafeBytes ? Syncsafe(h + 4) : plain;
            // The syncsafe reading is preferred, and the plain one taken only when it alone leads
            // to a place where a frame can start. Bytes 00 00 01 00 mean 128 or 256: if nothing
            // valid starts after 128 bytes but something does after 256, the size is 256. Below
            // 128 both readings agree and no probing is done.
            if (syncsafeBytes && size != plain && !FrameCanStart(src, pos + headerLen + size, end) &&
                FrameCanStart(src, pos + headerLen + plain, end))
                size = plain;
        }
        const uint64_t dataPos = pos + headerLen;
        // Without a size that fits, the next frame cannot be located, so the walk ends here.
        if (size > end - dataPos) return;
        const std::string_view id(reinterpret_cast<const char*>(h), idLen);
        const bool title = id == "TIT2" || id == "TT2";
        const bool artist = id == "TPE1" || id == "TP1";
        const bool album = id == "TALB" || id == "TAL";
        const bool disc = id == "TPOS" || id == "TPA";
        const bool track = id == "TRCK" || id == "TRK";
        if ((title || artist || album || disc || track) && size > 0) {
            std::string data = ReadString(src, dataPos, size);
            bool skip = false;
            if (major == 3) {
                const uint8_t fmt = h[9];
                skip = (fmt & 0x80) || (fmt & 0x40);                                         // compressed or encrypted
                if (!skip && (fmt & 0x20)) data.erase(0, std::min<size_t>(1, data.size()));  // group id
            } else if (major == 4) {
                // The flag bits sit elsewhere in 2.4 than in 2.3. The extra fields stand ahead of
                // the text, the group id before the data length, and must be cut off in that order
                // so that the encoding byte comes first for Id3Text.
                const uint8_t fmt = h[9];
                skip = (fmt & 0x08) || (fmt & 0x04);
                if (!skip && (fmt & 0x40)) data.erase(0, std::min<size_t>(1, data.size()));
                if (!skip && (fmt & 0x01)) data.erase(0, std::min<size_t>(4, data.size()));  // data length
                if (!skip && ((fmt & 0x02) || unsyncAll)) data = Unsync(data);
            }
            if (!skip && (title || artist || album)) {
                Keep(title ? tags.title : artist ? tags.artist
                                                 : tags.album,
                     Id3Text(data, major));
            } else if (!skip) {
                int& number = disc ? tags.disc : tags.track;
                // Zero means not known, so a frame without a usable number leaves the field open
                // for a later one.
                if (!number) number = LeadingNumber(Id3Text(data, major).text);
            }
        }
        // Steps by the declared size even when ReadString took less, which keeps the walk on frame
        // boundaries.
        pos = dataPos + size;
    }
}

// An ID3v2 tag at `base` inside [base, limit). False when there is none.
bool Id3v2(ByteSource& src, uint64_t base, uint64_t limit, Tags& tags) {
    uint8_t h[10];
    if (base > limit || limit - base < 10 || !src.Read(base, h, 10)) return false;
    if (h[0] != 'I' || h[1] != 'D' || h[2] != '3') return false;
    const int major = h[3];
    // All four size bytes must be below 0x80, which is what makes the Syncsafe call below exact.
    if (major < 2 || major > 4 || h[4] == 0xFF || ((h[6] | h[7] | h[8] | h[9]) & 0x80)) return false;
    const uint8_t flags = h[5];
    if (major == 2 && (flags & 0x40)) return true;  // compression without a defined scheme
    uint64_t start = base + 10;
    // A tag that claims more than its surroundings hold is cut at the limit, and the frames that
    // fit are still read.
    const uint64_t end = std::min<uint64_t>(start + Syncsafe(h + 6), limit);
    const bool unsync = flags & 0x80;
    if (major < 4 && unsync) {
        // the whole tag was unsynchronised: undo it first, then read from the copy
        std::string body(static_cast<size_t>(std::min<uint64_t>(end - start, kMaxUnsyncTag)), '\0');
        if (!src.Read(start, body.data(), body.size())) return true;
        const std::string plain = Unsync(body);
        MemorySource copy(plain);
        uint64_t pos = 0;
        if (major == 3 && (flags & 0x40)) {
            uint8_t e[4];
            if (!copy.Read(0, e, 4)) return true;
            // A 2.3 extended header does not count its own four size bytes. A value past the end
            // of the copy is harmless: Id3Frames then finds pos beyond end and reads nothing.
            pos = 4 + uint64_t(Be32(e));
        }
        Id3Frames(copy, pos, plain.size(), major, false, tags);
        return true;
    }
    if (flags & 0x40) {  // extended header
        uint8_t e[4];
        if (end - start < 4 || !src.Read(start, e, 4)) return true;
        // The 2.3 size leaves out its own four bytes and the 2.4 size includes them: a stored 6
        // skips 10 bytes in 2.3 and 6 in 2.4.
        const uint64_t skip = major == 3 ? 4 + uint64_t(Be32(e)) : uint64_t(Syncsafe(e));
        if (skip > end - start) return true;
        start += skip;
    }
    // In 2.4 unsynchronisation is undone frame by frame, so the flag is handed down and the source
    // is read in place.
    Id3Frames(src, start, end, major, major == 4 && unsync, tags);
    return true;
}

// ---- ID3v1 -------------------------------------------------------------------------------

void Id3v1(ByteSource& src, Tags& tags) {
    const uint64_t size = src.Size();
    uint8_t t[128];
    // The tag is a fixed block in the last 128 bytes: title at 3, artist at 33 and album at 63, 30
    // bytes each.
    if (size < 128 || !src.Read(size - 128, t, 128) || t[0] != 'T' || t[1] != 'A' || t[2] != 'G') return;
    std::string title(reinterpret_cast<const char*>(t + 3), 30), artist(reinterpret_cast<const char*>(t + 33), 30);
    title = title.substr(0, title.find('\0'));
    artist = artist.substr(0, artist.find('\0'));
    // the enhanced block before it carries the rest of a title or artist longer than 30 bytes
    uint8_t plus[227];
    // The block of 227 bytes ends where the 128-byte tag starts, hence 355 from the end of the
    // file.
    if (size >= 355 && src.Read(size - 355, plus, sizeof plus) && plus[0] == 'T' && plus[1] == 'A' &&
        plus[2] == 'G' && plus[3] == '+') {
        // Only a title that fills all 30 bytes can have been cut; a shorter one is complete and
        // must not get the extension's text.
        if (title.size() == 30) title.append(reinterpret_cast<const char*>(plus + 4), 60);
        if (artist.size() == 30) artist.append(reinterpret_cast<const char*>(plus + 64), 60);
    }
    Keep(tags.title, EightBit(title, false));
    Keep(tags.artist, EightBit(artist, false));
    Keep(tags.album, EightBit(std::string(reinterpret_cast<const char*>(t + 63), 30), false));
    // A zero followed by a non-zero byte at the end of the comment field marks a track number;
    // otherwise both bytes belong to the comment.
    if (t[125] == 0 && t[126] != 0 && !tags.track) tags.track = t[126];  // ID3v1.1
}

// ---- RIFF / WAVE -------------------------------------------------------------------------

bool IsFourCc(const uint8_t* p) {
    return std::all_of(p, p + 4, [](uint8_t c) { return c >= 0x20 && c < 0x7F; });
}

// Expects pos <= end, as end - pos is unsigned. Entries that appear twice keep their first value,
// also across several INFO lists, because the caller passes the same info each time.
void RiffInfo(ByteSource& src, uint64_t pos, uint64_t end, Tags& info) {
    for (int guard = 0; guard < kMaxChunks && end - pos >= 8; ++guard) {
        uint8_t c[8];
        if (!src.Read(pos, c, 8)) return;
        const uint64_t size = std::min<uint64_t>(Le32(c + 4), end - pos - 8);
        const std::string_view id(reinterpret_cast<const char*>(c), 4);
        if (id == "INAM" || id == "IART" || id == "IPRD") {
            Keep(id == "INAM" ? info.title : id == "IART" ? info.artist
                                                          : info.album,
                 EightBit(ReadString(src, pos + 8, size), true));
        } else if ((id == "ITRK" || id == "IPRT") && !info.track) {
            info.track = LeadingNumber(ReadString(src, pos + 8, std::min<uint64_t>(size, 16)));
        }
        // Chunks are padded to even length: a size of 5 takes 8 + 5 + 1 = 14 bytes.
        const uint64_t step = 8 + size + (size & 1);
        if (step > end - pos) return;
        pos += step;
    }
}

bool Riff(ByteSource& src, Tags& tags) {
    uint8_t h[12];
    if (!src.Read(0, h, 12) || std::memcmp(h, "RIFF", 4) != 0 || std::memcmp(h + 8, "WAVE", 4) != 0) return false;
    // The stored size leaves out the first 8 bytes. It can also be too small, so that end falls
    // before pos; the loop therefore tests pos < end before it subtracts.
    const uint64_t end = std::min<uint64_t>(8 + uint64_t(Le32(h + 4)), src.Size());
    // Gathered apart because the chunks may come in either order, while the ID3 values are to win
    // over the INFO ones.
    Tags id3, info;
    uint64_t pos = 12;
    for (int guard = 0; guard < kMaxChunks && pos < end && end - pos >= 8; ++guard) {
        uint8_t c[12];
        if (!src.Read(pos, c, 8)) break;
        const uint64_t size = Le32(c + 4), data = pos + 8;
        const uint64_t inside = std::min(size, end - data);
        const std::string_view id(reinterpret_cast<const char*>(c), 4);
        if (id == "LIST" && inside >= 4 && src.Read(data, c + 8, 4) && std::memcmp(c + 8, "INFO", 4) == 0)
            RiffInfo(src, data + 4, data + inside, info);
        else if (id == "id3 " || id == "ID3 ")
            Id3v2(src, data, data + inside, id3);
        // Tested only after the chunk was looked at, so a last chunk that is cut short still gives
        // the tags inside it.
        if (size > end - data) break;
        uint64_t next = data + size + (size & 1);
        // some writers leave out the pad byte after an odd chunk
        uint8_t probe[4];
        // The position without the pad byte is taken only if the padded one does not look like a
        // chunk id and the byte before it does. With data at 20 and size 5, 26 is tried first and
        // then 25.
        if ((size & 1) && next <= end && end - next >= 4 && src.Read(next, probe, 4) && !IsFourCc(probe) &&
            src.Read(next - 1, probe, 4) && IsFourCc(probe))
            --next;
        pos = next;
    }
    // Keep makes the order count: ID3 first, then INFO for what is still empty. The disc number
    // comes from ID3 alone, as RiffInfo reads none.
    Keep(tags.title, std::move(id3.title));
    Keep(tags.artist, std::move(id3.artist));
    Keep(tags.album, std::move(id3.album));
    tags.disc = id3.disc;
    tags.track = id3.track ? id3.track : info.track;
    Keep(tags.album, std::move(info.album));
    Keep(tags.title, std::move(info.title));
    Keep(tags.artist, std::move(info.artist));
    return true;
}

// ---- Ogg ---------------------------------------------------------------------------------

uint32_t OggCrc(const uint8_t* p, size_t n, uint32_t crc) {
    // Built once, on the first call. The polynomial is applied from the top bit down, without bit
    // reversal.
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t r = i << 24;
            for (int k = 0; k < 8; ++k) r = r & 0x80000000u ? (r << 1) ^ 0x04C11DB7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    // Continues from the crc passed in, so the header and the body can be summed in two calls as
    // if they were one block.
    for (size_t i = 0; i < n; ++i) crc = crc << 8 ^ table[(crc >> 24 ^ p[i]) & 0xFF];
    return crc;
}

// "NAME=value" comments after the magic; the list may be cut short (the packet was capped).
void VorbisComments(std::string_view p, Tags& tags) {
    auto u32 = [&](size_t at, uint32_t& v) {
        // The order of the two tests matters: the subtraction would wrap if at were past the end.
        if (at > p.size() || p.size() - at < 4) return false;
        v = Le32(reinterpret_cast<const uint8_t*>(p.data() + at));
        return true;
    };
    uint32_t vendor, count;
    if (!u32(0, vendor) || vendor > p.size() - 4 || !u32(4 + size_t(vendor), count)) return;
    size_t pos = 8 + size_t(vendor);
    std::string artists;
    // The count is only an upper bound taken from the data; the loop also ends when the bytes run
    // out or an entry does not fit.
    for (uint32_t i = 0; i < count && pos < p.size(); ++i) {
        uint32_t len;
        if (!u32(pos, len) || len > p.size() - pos - 4) break;
        const std::string_view entry = p.substr(pos + 4, len);
        pos += 4 + size_t(len);
        const size_t eq = entry.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view name = entry.substr(0, eq);
        const std::string value = CleanText(entry.substr(eq + 1), kMaxString);
        if (value.empty()) continue;
        if (EqualsNoCase(name, "TITLE")) {
            Keep(tags.title, TagText{value, false});
        } else if (EqualsNoCase(name, "ARTIST") && artists.size() + value.size() + 2 <= kMaxString) {
            artists += (artists.empty() ? "" : "; ") + value;
        } else if (EqualsNoCase(name, "ALBUM")) {
            Keep(tags.album, TagText{value, false});
        } else if (EqualsNoCase(name, "TRACKNUMBER") && !tags.track) {
            tags.track = LeadingNumber(value);
        } else if (EqualsNoCase(name, "DISCNUMBER") && !tags.disc) {
            tags.disc = LeadingNumber(value);
        }
    }
    Keep(tags.artist, TagText{artists, false});
}

// Collects the second packet of the first stream, which holds the comments, across pages. False
// comes back only for a bad first page, before tags is touched, so another format can still be
// tried. A bad later page ends the reading with true, and a packet still unfinished by then is not
// parsed.
bool Ogg(ByteSource& src, Tags& tags) {
    uint64_t pos = 0;
    uint32_t serial = 0;
    std::string packet;
    int packetNo = 0;
    for (int page = 0; page < kMaxOggPages; ++page) {
        uint8_t h[27 + 255];
        if (!src.Read(pos, h, 27) || std::memcmp(h, "OggS", 4) != 0 || h[4] != 0) return page > 0;
        const uint8_t segments = h[26];
        if (!src.Read(pos + 27, h + 27, segments)) return page > 0;
        size_t body = 0;
        for (int i = 0; i < segments; ++i) body += h[27 + i];
        std::vector<uint8_t> data(body);
        if (!src.Read(pos + 27 + segments, data.data(), body)) return page > 0;
        const uint32_t stored = Le32(h + 22);
        // The checksum is computed with its own field set to zero, so the stored value must be
        // taken out before this.
        std::memset(h + 22, 0, 4);
        if (OggCrc(data.data(), body, OggCrc(h, 27 + size_t(segments), 0)) != stored) return page > 0;
        // Must come before the check of the serial number: a page of another stream is skipped by
        // continue with pos already past it.
        pos += 27 + segments + body;
        const uint32_t pageSerial = Le32(h + 14);
        if (page == 0) {
            if (!(h[5] & 0x02)) return false;  // the first page must begin a stream
            serial = pageSerial;
        } else if (pageSerial != serial) {
            continue;  // another stream multiplexed in
        }
        size_t at = 0;
        for (int i = 0; i < segments; ++i) {
            const uint8_t lace = h[27 + i];
            if (packetNo == 1 && packet.size() < kMaxOggPacket)
                packet.append(reinterpret_cast<const char*>(data.data() + at),
                              std::min<size_t>(lace, kMaxOggPacket - packet.size()));
            at += lace;
            // A segment shorter than 255 ends a packet: 600 bytes are laced as 255, 255, 90, and
            // 510 as 255, 255, 0. The counter therefore reaches 2 when the comment packet is
            // complete, even if its text was capped.
            if (lace < 255 && ++packetNo == 2) {
                if (packet.compare(0, 7, "\x03vorbis") == 0) VorbisComments(std::string_view(packet).substr(7), tags);
                else if (packet.compare(0, 8, "OpusTags") == 0)
                    VorbisComments(std::string_view(packet).substr(8), tags);
                return true;
            }
        }
    }
    // the comment packet never ended within the pages looked at: read what came of it
    if (packet.compare(0, 7, "\x03vorbis") == 0) VorbisComments(std::string_view(packet).substr(7), tags);
    else if (packet.compare(0, 8, "OpusTags") == 0) VorbisComments(std::string_view(packet).substr(8), tags);
    return true;
}

// ---- ASF ---------------------------------------------------------------------------------

const uint8_t kAsfHeader[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
const uint8_t kAsfContentDescription[16] = {0x33, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                            0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};

// Returns true once the header GUID matches, even when the rest is damaged or has no description,
// and ReadTags then tries nothing else.
bool Asf(ByteSource& src, Tags& tags) {
    uint8_t h[30];
    if (!src.Read(0, h, 30) || std::memcmp(h, kAsfHeader, 16) != 0) return false;
    const uint64_t size = Le64(h + 16);
    if (size < 30 || h[29] != 0x02) return true;
    const uint64_t end = std::min(size, src.Size());
    uint64_t pos = 30;
    for (int guard = 0; guard < kMaxChunks && pos < end && end - pos >= 24; ++guard) {
        uint8_t o[34];
        if (!src.Read(pos, o, 24)) return true;
        const uint64_t objSize = Le64(o + 16);
        // An object smaller than its own 24-byte header could leave pos standing still, and one
        // larger than the rest has no successor to find.
        if (objSize < 24 || objSize > end - pos) return true;
        if (std::memcmp(o, kAsfContentDescription, 16) == 0 && objSize >= 34 && src.Read(pos + 24, o + 24, 10)) {
            const uint64_t titleLen = Le16(o + 24), authorLen = Le16(o + 26);
            uint64_t total = 0;
            for (int i = 0; i < 5; ++i) total += Le16(o + 24 + 2 * i);
            // The five texts lie one after another behind the 24-byte header and the 10 bytes of
            // lengths. Checking the sum of all five proves that title and author, the first two,
            // lie inside the object.
            if (total <= objSize - 34) {
                const std::string title = ReadString(src, pos + 34, titleLen);
                const std::string author = ReadString(src, pos + 34 + titleLen, authorLen);
                Keep(tags.title, TagText{CleanText(Utf16ToUtf8(title, false), kMaxString), false});
                Keep(tags.artist, TagText{CleanText(Utf16ToUtf8(author, false), kMaxString), false});
            }
            return true;
        }
        pos += objSize;
    }
    return true;
}

}  // namespace

bool WindowedSource::From(Window& w, uint64_t start, size_t size, uint64_t offset, void* out, size_t n) {
    // The request must lie wholly inside the window, and the tests are ordered so that nothing
    // wraps. A window of 100 bytes at 900 serves 50 bytes from 950, but not 51.
    if (offset < start || offset - start > size || n > size - (offset - start)) return false;
    if (!w.loaded) {
        // Set before the read, so a window that fails to load is not tried again; its emptied
        // buffer then fails the size test below and Read goes to the inner source.
        w.loaded = true;
        w.start = start;
        w.bytes.resize(size);
        if (!m_inner.Read(start, w.bytes.data(), size)) w.bytes.clear();
    }
    if (w.bytes.size() != size) return false;
    if (n) std::memcpy(out, w.bytes.data() + (offset - start), n);
    return true;
}

bool WindowedSource::Read(uint64_t offset, void* out, size_t n) {
    const uint64_t size = Size();
    if (offset > size || n > size - offset) return false;
    const size_t head = static_cast<size_t>(std::min<uint64_t>(size, kHead));
    if (From(m_head, 0, head, offset, out, n)) return true;
    const size_t tail = static_cast<size_t>(std::min<uint64_t>(size, kTail));
    // When the head covers the whole source there is no need for a tail. Otherwise the two may
    // overlap, which does no harm, as both hold the same bytes.
    if (size > head && From(m_tail, size - tail, tail, offset, out, n)) return true;
    return m_inner.Read(offset, out, n);
}

Tags ReadTags(ByteSource& source) {
    Tags tags;
    // True means the format was recognised, not that tags were found: a WAVE file without any gets
    // no ID3 lookup at its start or end. A reader that returns false has left tags unchanged for
    // the next one.
    if (Riff(source, tags) || Ogg(source, tags) || Asf(source, tags)) return tags;
    Id3v2(source, 0, source.Size(), tags);
    Id3v1(source, tags);  // fills only what the ID3v2 tag left empty
    return tags;
}

}  // namespace mkplaylist

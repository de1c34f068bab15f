// Title and artist from an audio file's own tags: ID3v2 (2.2 to 2.4) and ID3v1 in MP3 files,
// RIFF INFO (and an embedded ID3v2 chunk) in WAV files, Vorbis and Opus comments in Ogg files,
// the content description of ASF (WMA) files. The format is told from the content, not from
// the file name.
//
// The files are untrusted: every read goes through a ByteSource that refuses any range outside
// the data, nothing is allocated because a length field says so, and each string is capped.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace mkplaylist {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual uint64_t Size() const = 0;
    // Exactly `n` bytes at `offset`; false (nothing read) when the range is not all inside.
    virtual bool Read(uint64_t offset, void* out, size_t n) = 0;
};

class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::string_view bytes) : m_bytes(bytes) {}
    uint64_t Size() const override { return m_bytes.size(); }
    bool Read(uint64_t offset, void* out, size_t n) override {
        if (offset > m_bytes.size() || n > m_bytes.size() - offset) return false;
        if (n) std::memcpy(out, m_bytes.data() + offset, n);
        return true;
    }

private:
    std::string_view m_bytes;
};

// A tag string: UTF-8, or (legacy) 8-bit bytes whose code page the tag does not say (ID3v1,
// ID3v2 text marked Latin-1, RIFF INFO that is not UTF-8).
struct TagText {
    std::string text;
    bool legacy = false;
    bool empty() const { return text.empty(); }
};

struct Tags {
    TagText title, artist;
    TagText album;
    int disc = 0, track = 0;  // 0: not given
};

// Reads through to `inner` with few calls: the first read anywhere in the head (or the tail)
// of the file fetches that whole window at once, where tags live; reads elsewhere go through.
class WindowedSource final : public ByteSource {
public:
    static constexpr size_t kHead = 64 * 1024, kTail = 16 * 1024;
    explicit WindowedSource(ByteSource& inner) : m_inner(inner) {}
    uint64_t Size() const override { return m_inner.Size(); }
    bool Read(uint64_t offset, void* out, size_t n) override;

private:
    struct Window {
        uint64_t start = 0;
        std::string bytes;
        bool loaded = false;
    };
    bool From(Window& w, uint64_t start, size_t size, uint64_t offset, void* out, size_t n);
    ByteSource& m_inner;
    Window m_head, m_tail;
};

// Reads what the data holds; fields it does not find stay empty.
Tags ReadTags(ByteSource& source);

}  // namespace mkplaylist

/*
 * Sorts records by byte-string keys, on disk when they do not fit in memory. Add packs each record
 * into m_buffer and notes its offset in m_starts; when the next one would not fit, Spill sorts the
 * offsets and appends the records to the scratch file as one run. Merge, called after the last
 * Add, hands records over straight from the buffer if nothing was spilled, else reads the runs
 * side by side through RunReader and a heap. The packed form is the same in memory and on disk, so
 * Decode serves both.
 */
#include "Runs.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <queue>

#include "Platform.h"

namespace mkplaylist {

namespace {

// A record in a run: key length (4), sort key, table key (8), line (8), title length (2),
// title, path length (2), path.
void PutU(std::string& out, uint64_t v, int bytes) {
    // High byte first, so that numbers inside a sort key compare as bytes in the order of their
    // values: 258 in two bytes is 01 02. Higher bits are dropped, so a title or path must stay
    // below 65536 bytes.
    for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>(v >> (8 * i) & 0xFF);
}
uint64_t GetU(const char* p, int bytes) {
    uint64_t v = 0;
    // Without the cast a byte from 0x80 up could be sign-extended and overwrite the higher bytes.
    for (int i = 0; i < bytes; ++i) v = v << 8 | static_cast<unsigned char>(p[i]);
    return v;
}

// The view includes the sequence number Add puts behind the caller's key, and lasts only as long
// as the bytes at `p`.
std::string_view SortKeyAt(const char* p) { return {p + 4, static_cast<size_t>(GetU(p, 4))}; }

// The whole record's size when `p` holds at least its fixed part up to the lengths.
size_t Decode(const char* p, size_t available, PlaylistRecord& r, uint64_t& line) {
    // A result of 0 means the record is not all there, and `r` may then be half filled. For a
    // 16-byte key, a 3-byte title and no path, the table key starts at 20, the title length at 36,
    // the path length at 41, and the size is 43.
    if (available < 4) return 0;
    size_t at = 4 + GetU(p, 4);
    if (available < at + 18) return 0;
    r.key = static_cast<int64_t>(GetU(p + at, 8));
    line = GetU(p + at + 8, 8);
    at += 16;
    const size_t titleSize = GetU(p + at, 2);
    if (available < at + 2 + titleSize + 2) return 0;
    r.title.assign(p + at + 2, titleSize);
    at += 2 + titleSize;
    const size_t pathSize = GetU(p + at, 2);
    if (available < at + 2 + pathSize) return 0;
    r.path.assign(p + at + 2, pathSize);
    return at + 2 + pathSize;
}

// One run read back in pieces.
class RunReader {
public:
    // `src` is kept by reference and must outlive the reader.
    RunReader(ByteSource& src, uint64_t offset, uint64_t size) : m_src(src), m_at(offset), m_end(offset + size) {}
    // The next record; false at the end or on a read failure (`failed`).
    bool Next(std::string& keyOut, PlaylistRecord& r, uint64_t& line, bool& failed) {
        for (;;) {
            const size_t n = Decode(m_buf.data() + m_pos, m_buf.size() - m_pos, r, line);
            if (n) {
                keyOut.assign(SortKeyAt(m_buf.data() + m_pos));
                m_pos += n;
                return true;
            }
            if (m_at >= m_end) {
                // Bytes left over at the run's end are a record cut short: a failure, not the end.
                failed = m_pos != m_buf.size();
                return false;
            }
            // Dropping what was consumed keeps the buffer small; a record larger than one piece is
            // completed by going round again.
            m_buf.erase(0, m_pos);
            m_pos = 0;
            const size_t want = static_cast<size_t>(std::min<uint64_t>(kPiece, m_end - m_at));
            const size_t old = m_buf.size();
            m_buf.resize(old + want);
            if (!m_src.Read(m_at, m_buf.data() + old, want)) {
                failed = true;
                return false;
            }
            m_at += want;
        }
    }

private:
    static constexpr size_t kPiece = 32 * 1024;
    ByteSource& m_src;
    uint64_t m_at, m_end;
    std::string m_buf;
    size_t m_pos = 0;
};

void AppendNatural(std::string& out, std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            size_t end = i;
            while (end < s.size() && s[end] >= '0' && s[end] <= '9') ++end;
            size_t from = i;
            while (from + 1 < end && s[from] == '0') ++from;  // leading zeros do not change the value
            // a digit run sorts among other characters as a digit does, then by its length and digits
            out += '0';
            // The length ahead of the digits makes numbers compare by value: "9" has length 1 and
            // "10" length 2, so 9 comes first, while "007" and "7" give the same bytes.
            PutU(out, end - from, 4);
            out.append(s.substr(from, end - from));
            i = end;
            continue;
        }
        out += c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
        ++i;
    }
}

}  // namespace

std::string KeySortKey(int64_t key) {
    std::string out;
    // Flipping the sign bit puts negative keys below the others: -1 starts with 7F, 0 with 80.
    PutU(out, static_cast<uint64_t>(key) ^ (uint64_t(1) << 63), 8);
    return out;
}

std::string PathSortKey(std::string_view utf8) {
    std::string out;
    AppendNatural(out, utf8);
    // The zero byte also puts "a" before "a b"; without it the raw copy's 'a' would be compared
    // with the space.
    out += '\0';  // equal-looking paths fall back to their bytes, as NaturalLess does
    out.append(utf8);
    return out;
}

// Fields stand in order of weight. Digits in an album compare one by one, unlike in a path, so
// "Vol 10" comes before "Vol 9". A negative disc or track counts as 0.
std::string TagSortKey(std::string_view album, int disc, int track, std::string_view path) {
    std::string out;
    for (char c : album) out += c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
    out += '\0';
    PutU(out, static_cast<uint32_t>(std::max(disc, 0)), 4);
    PutU(out, static_cast<uint32_t>(std::max(track, 0)), 4);
    return out + PathSortKey(path);
}

RecordRuns::RecordRuns(std::string scratch, size_t bufferBytes)
    : m_scratch(std::move(scratch)), m_bufferBytes(bufferBytes) {}

RecordRuns::~RecordRuns() {
    // m_file is set only when CreateNewFile succeeded, so a file this object did not make is left
    // alone.
    if (!m_file) return;
    std::fclose(m_file);
    std::string ignored;
    RemoveFile(m_scratch, ignored);
}

bool RecordRuns::Add(std::string_view sortKey, const PlaylistRecord& r, uint64_t line, std::string& error) {
    // 48 covers the 32 bytes of lengths and numbers with some to spare. An empty buffer takes even
    // a record larger than its limit, as there is nothing to spill.
    if (m_buffer.size() + sortKey.size() + r.title.size() + r.path.size() + 48 > m_bufferBytes && !m_starts.empty() &&
        !Spill(error))
        return false;
    // Offsets have 32 bits, so the buffer must stay below 4 GiB.
    m_starts.push_back(static_cast<uint32_t>(m_buffer.size()));
    // The 8 extra bytes make the sequence number part of the key; neither std::sort nor the heap
    // would keep ties in order by itself.
    PutU(m_buffer, sortKey.size() + 8, 4);
    m_buffer.append(sortKey);
    PutU(m_buffer, m_added++, 8);  // equal keys stay in the order they came
    PutU(m_buffer, static_cast<uint64_t>(r.key), 8);
    PutU(m_buffer, line, 8);
    PutU(m_buffer, r.title.size(), 2);
    m_buffer.append(r.title);
    PutU(m_buffer, r.path.size(), 2);
    m_buffer.append(r.path);
    return true;
}

void RecordRuns::SortBuffer() {
    const char* base = m_buffer.data();
    std::sort(m_starts.begin(), m_starts.end(),
              [base](uint32_t a, uint32_t b) { return SortKeyAt(base + a) < SortKeyAt(base + b); });
}

bool RecordRuns::Spill(std::string& error) {
    if (!m_file && !(m_file = CreateNewFile(m_scratch, error))) {
        error = "cannot create " + m_scratch + ": " + error;
        return false;
    }
    SortBuffer();
    const uint64_t start = m_fileSize;
    std::string out;
    out.reserve(m_buffer.size());
    PlaylistRecord r;
    uint64_t line = 0;
    // Decode is called for the record's size; what it unpacks is dropped.
    for (uint32_t at : m_starts) out.append(m_buffer, at, Decode(m_buffer.data() + at, m_buffer.size() - at, r, line));
    // Merge opens the scratch file by name and would miss bytes still held in this stream, hence
    // the flush.
    if (std::fwrite(out.data(), 1, out.size(), m_file) != out.size() || std::fflush(m_file) != 0) {
        error = "cannot write " + m_scratch;
        return false;
    }
    m_fileSize += out.size();
    m_runs.emplace_back(start, out.size());
    m_buffer.clear();
    m_starts.clear();
    return true;
}

bool RecordRuns::Merge(const std::function<bool(PlaylistRecord&, uint64_t)>& take, std::string& error) {
    PlaylistRecord r;
    uint64_t line = 0;
    if (m_runs.empty()) {  // everything fitted in memory
        SortBuffer();
        for (uint32_t at : m_starts) {
            Decode(m_buffer.data() + at, m_buffer.size() - at, r, line);
            // A taker that stops is no failure, hence true.
            if (!take(r, line)) return true;
        }
        return true;
    }
    if (!m_starts.empty() && !Spill(error)) return false;
    // clear() would keep the memory; the swap frees it before each run gets its read buffer.
    std::string().swap(m_buffer);
    std::unique_ptr<ByteSource> src = OpenByteSource(m_scratch);
    if (!src) {
        error = "cannot read " + m_scratch;
        return false;
    }
    struct Head {
        std::string key;
        PlaylistRecord record;
        uint64_t line = 0;
        size_t run = 0;
    };
    std::vector<RunReader> readers;
    readers.reserve(m_runs.size());
    // std::priority_queue brings up the greatest, so the comparison is turned round to get the
    // smallest key.
    auto later = [](const Head* a, const Head* b) { return a->key > b->key; };
    std::priority_queue<Head*, std::vector<Head*>, decltype(later)> heap(later);
    // Sized once and not resized after, since the heap holds pointers into it.
    std::vector<Head> heads(m_runs.size());
    bool failed = false;
    for (size_t i = 0; i < m_runs.size(); ++i) {
        readers.emplace_back(*src, m_runs[i].first, m_runs[i].second);
        heads[i].run = i;
        if (readers[i].Next(heads[i].key, heads[i].record, heads[i].line, failed)) heap.push(&heads[i]);
        if (failed) break;
    }
    while (!failed && !heap.empty()) {
        Head* h = heap.top();
        // The head leaves the heap before its key is overwritten, or the heap's order would break.
        // With runs 1 4 and 2 3, 1 is taken and 4 steps in, then 2, 3 and 4 follow.
        heap.pop();
        if (!take(h->record, h->line)) return true;
        if (readers[h->run].Next(h->key, h->record, h->line, failed)) heap.push(h);
    }
    // Records already handed to `take` are not called back, so on false the caller has had a part
    // of them.
    if (failed) {
        error = "cannot read " + m_scratch + " back";
        return false;
    }
    return true;
}

}  // namespace mkplaylist

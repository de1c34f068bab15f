// Records put in order in bounded memory: they collect in a buffer that is sorted and written
// to a scratch file as a run whenever it is full, and the runs are merged at the end. Used for
// keys a source gives out of order and for --sort; memory stays near `bufferBytes` plus a
// small read buffer per run, whatever the number of records.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Playlist.h"

namespace mkplaylist {

class RecordRuns {
public:
    // `scratch`: a file name no one else uses; it is made when the first run is written and
    // removed when this object goes.
    explicit RecordRuns(std::string scratch, size_t bufferBytes = 8u << 20);
    ~RecordRuns();
    RecordRuns(const RecordRuns&) = delete;
    RecordRuns& operator=(const RecordRuns&) = delete;

    // Records with equal sort keys keep the order they were added in. False with `error` when
    // the scratch file cannot be written.
    bool Add(std::string_view sortKey, const PlaylistRecord& record, uint64_t line, std::string& error);
    // Every record in order; `take` returning false stops. False with `error` on a read failure.
    bool Merge(const std::function<bool(PlaylistRecord&, uint64_t line)>& take, std::string& error);
    size_t runs() const { return m_runs.size(); }
    const std::string& scratch() const { return m_scratch; }

private:
    bool Spill(std::string& error);
    void SortBuffer();

    std::string m_scratch;
    size_t m_bufferBytes;
    std::string m_buffer;            // the records not yet in a run, one after another
    std::vector<uint32_t> m_starts;  // where each begins in m_buffer
    uint64_t m_added = 0;
    std::FILE* m_file = nullptr;
    uint64_t m_fileSize = 0;
    std::vector<std::pair<uint64_t, uint64_t>> m_runs;  // offset and size in the scratch file
};

// Sort keys: byte strings whose plain byte order is the order wanted.
// A table key by its value.
std::string KeySortKey(int64_t key);
// A path in the folder walk's order (NaturalLess: numbers by value, ASCII letters without case).
std::string PathSortKey(std::string_view utf8);
// Album (letters without ASCII case), disc and track number, then the path.
std::string TagSortKey(std::string_view album, int disc, int track, std::string_view path);

}  // namespace mkplaylist

// What the engine benchmark and its one-pass program share: the engine started, the full scan
// by bulk read, and the floors that scan is held against.
#pragma once
#include <dbengine/dbengine.h>
#include <engineclient/Session.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace bench {

// The benchmark's tables have four fields; scans take 256 records a call.
constexpr uint32_t kBatch = 256;
constexpr uint16_t kFields = 4;

// The engine with a session; each table opened as the player opens it, kept open until the
// session ends.
struct Engine {
    engineclient::Session session;
    std::vector<engineclient::Cursor> cursors;
    Engine() { (void)session.Start(*dbe_get_api(DBE_API_VERSION)); }
    dbe_cursor Open(const std::string& path) {
        engineclient::Cursor c;
        const engineclient::OpenOutcome opened = engineclient::OpenTable(session, {"", path, nullptr, 0}, nullptr, c);
        if (!opened.Ok()) {
            const auto lines = engineclient::MessageLines(opened.status, opened.errors);
            std::fprintf(stderr, "open %s failed: %s\n", path.c_str(), engineclient::JoinLines(lines, "; ").c_str());
            std::exit(1);
        }
        cursors.push_back(std::move(c));
        return cursors.back().Handle();
    }
    void Close(dbe_cursor c) {
        cursors.erase(std::remove_if(cursors.begin(), cursors.end(),
                                     [c](const engineclient::Cursor& open) { return open.Handle() == c; }),
                      cursors.end());
    }
};

// Records seen and a checksum over every decoded value, so that the ways of scanning can be
// checked against each other.
struct Totals {
    int64_t records = 0;
    uint64_t checksum = 0;
};

inline void AddBytes(Totals& t, const char* p, uint32_t n) {
    t.checksum += n;
    if (n) t.checksum += static_cast<uint8_t>(p[n - 1]);
}

// The bulk call: typed values of the next records straight into the caller's cells.
inline void BulkScan(dbe_cursor c, std::vector<dbe_cell>& cells, Totals& t) {
    for (int32_t offset = 0;; offset = 1) {  // the first batch starts at the current record
        uint32_t read = 0;
        if (dbe_cursor_read(c, offset, kBatch, DBE_READ_ADVANCE, nullptr, kFields, cells.data(), nullptr, &read,
                            nullptr) != DBE_OK)
            break;
        for (uint32_t i = 0; i < read * kFields; ++i) {
            const dbe_cell& cell = cells[i];
            t.checksum += static_cast<uint64_t>(cell.integer) + cell.length + cell.blank;
            if (cell.type == DBE_FT_ALPHA) AddBytes(t, cell.bytes, cell.length);
        }
        t.records += read;
        if (read < kBatch) break;
    }
}

// The floors: the file read in 256 KiB pieces (measured fastest here, whole process, among 64 KiB
// to 4 MiB), its bytes added up by a loop the compiler vectorises (-O3), or only read.
__attribute__((noinline)) inline uint64_t SumBytes(const uint8_t* p, size_t n) {
    uint64_t sum = 0;
    for (size_t i = 0; i < n; ++i) sum += p[i];
    return sum;
}

inline uint64_t PassFile(const std::string& path, bool sum) {
    static std::vector<uint8_t> buf(256 * 1024);
    int fd = ::open(path.c_str(), O_RDONLY);
    uint64_t total = 0;
    for (;;) {
        ssize_t n = ::read(fd, buf.data(), buf.size());
        if (n <= 0) break;
        total += sum ? SumBytes(buf.data(), static_cast<size_t>(n)) : static_cast<uint64_t>(n);
    }
    ::close(fd);
    return total;
}

}  // namespace bench

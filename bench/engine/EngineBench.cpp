// Engine benchmark: prints figures, is not a test. Build it in a Release tree without sanitizers.
//
// Tables of 70-byte records (Nom long key, Track alpha 60, Len short, Added date) with their
// primary index, each in the smallest block that holds it (the index numbers blocks up to 32,767,
// the writer says what fits): 10k and 100k records in 2 KiB blocks, 1M in 4 KiB, 5M in 16 KiB.
// Generated once into the data directory.
//
// For each: open + first 34 records and last 34 records (medians); a full scan with every field
// decoded, record by record, by batch fetch and (when the engine has it) by bulk read, each
// against summing the file's bytes in the same run; allocations per 1,000 records; locate by key
// with and without the primary index; peak memory of a full scan in a process of its own.
// Times are CPU time of the benchmark's thread, user and kernel; scans take the best of several
// interleaved runs.
//
// The full scan by bulk read is also run as a process of its own (engine_scan_pass), from the
// engine's start to its end, against two floors run likewise: a vectorised sum of the file's
// bytes and a bare read() of it. Their CPU times (user and kernel, from wait4) are taken in
// interleaved rounds, the best of each: on a shared machine the neighbours only add time.
//
// Usage: engine_bench [--sizes N,N,...] [data directory]
//        engine_bench --memory TABLE idle|records|bulk   (internal: prints peak RSS in KiB)
#include <dbengine/dbengine.h>
#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "ApiInternal.h"
#include "OwnWriter.h"
#include "ScanPass.h"

extern "C" {
#include <paradox.h>
}

// Every allocation in the process is counted, the engine's included. (GCC takes the free()
// of a replaced operator delete for a mismatch.)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
// So are the bytes in use, for the heap's peak.
static uint64_t g_allocations = 0;
static size_t g_heapBytes = 0;
static size_t g_heapPeak = 0;
void* operator new(size_t n) {
    ++g_allocations;
    if (void* p = std::malloc(n ? n : 1)) {
        g_heapBytes += malloc_usable_size(p);
        g_heapPeak = std::max(g_heapPeak, g_heapBytes);
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](size_t n) { return operator new(n); }
void operator delete(void* p) noexcept {
    if (p) g_heapBytes -= malloc_usable_size(p);
    std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, size_t) noexcept { operator delete(p); }
void operator delete[](void* p, size_t) noexcept { operator delete(p); }

namespace fs = std::filesystem;

// The thread's CPU time (user and kernel): on a shared machine wall time mostly measures the
// neighbours.
struct Clock {
    using duration = std::chrono::nanoseconds;
    using time_point = std::chrono::time_point<Clock, duration>;
    static time_point now() {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return time_point(duration(static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec));
    }
};

namespace {

constexpr uint32_t kPage = 34;

double Us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

long PeakRssKiB() {
    struct rusage ru {};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

// The tables' fields, key and primary index (rows are added by MakeTable).
fixtures::TableSpec Shape() {
    fixtures::TableSpec t;
    t.fields = {{"Nom", 'I'}, {"Track", 'A', 60}, {"Len", 'S'}, {"Added", 'D'}};
    t.keyFields = 1;
    return t;
}

fixtures::OwnLayout WithIndex() {
    fixtures::OwnLayout layout;
    layout.primaryIndex = true;
    return layout;
}

// The smallest block, from 2 KiB up, in which the table writer can hold `records`.
int BlockKiB(long records) {
    fixtures::TableSpec t = Shape();
    for (t.blockKiB = 2; t.blockKiB < 32; t.blockKiB *= 2)
        if (fixtures::OwnTableCapacity(t, WithIndex()) >= static_cast<uint64_t>(records)) break;
    return t.blockKiB;
}

std::string MakeTable(const std::string& dir, long records) {
    const std::string base = dir + "/T" + std::to_string(records);
    if (fs::exists(base + ".DB") && fs::exists(base + ".PX")) return base + ".DB";
    fixtures::TableSpec t = Shape();
    t.blockKiB = BlockKiB(records);
    std::fprintf(stderr, "writing %s.DB in %d KiB blocks ...\n", base.c_str(), t.blockKiB);
    t.rows.reserve(static_cast<size_t>(records));
    const int64_t day0 = fixtures::DayNumber(2001, 1, 1);
    for (long i = 1; i <= records; ++i)
        t.rows.push_back({fixtures::Int(i), fixtures::Text("Track number " + std::to_string(i)),
                          fixtures::Int(i % 600), fixtures::Int(day0 + i % 9000)});
    if (!fixtures::WriteOwnTable(base + ".DB", t, WithIndex())) {
        std::fprintf(stderr, "cannot write %s.DB\n", base.c_str());
        std::exit(1);
    }
    return base + ".DB";
}

using bench::Engine;
using bench::kBatch;
using bench::kFields;

// The work of showing one page: fetch and format the Track of each row.
size_t ShowPage(dbe_cursor c, int32_t offset, std::vector<uint8_t>& rows, uint32_t recordSize) {
    uint32_t fetched = 0;
    dbe_cursor_read(c, offset, kPage, 0, nullptr, 0, nullptr, rows.data(), &fetched, nullptr);
    size_t chars = 0;
    char text[128];
    for (uint32_t i = 0; i < fetched; ++i) {
        uint32_t len = 0;
        dbe_record_text(c, rows.data() + i * recordSize, 2, text, sizeof text, &len, nullptr);
        chars += len;
    }
    return chars + fetched;
}

// A scan's result, its cost beside it.
struct Scan : bench::Totals {
    uint64_t allocations = 0;
    double ms = 0;
};

void Add(Scan& s, const dbe_value& v) {
    s.checksum += static_cast<uint64_t>(v.integer) + v.length + v.blank;
}

using bench::AddBytes;

// Decode every field of the current record, moving one at a time.
Scan ScanRecords(dbe_cursor c) {
    Scan s;
    const uint64_t a0 = g_allocations;
    auto t0 = Clock::now();
    if (dbe_cursor_first(c) == DBE_OK) {
        char text[256];
        dbe_value v;
        int32_t moved = 0;
        do {
            ++s.records;
            for (uint16_t f = 1; f <= kFields; ++f) {
                dbe_cursor_value(c, f, &v);
                Add(s, v);
                if (v.type == DBE_FT_ALPHA) {
                    uint32_t copied = 0, length = 0;
                    dbe_cursor_bytes(c, f, 0, text, sizeof text, &copied, &length);
                    AddBytes(s, text, copied);
                }
            }
        } while (dbe_cursor_move(c, 1, &moved) == DBE_OK && moved == 1);
    }
    s.ms = Ms(Clock::now() - t0);
    s.allocations = g_allocations - a0;
    return s;
}

// Batches of raw records, each value decoded from the batch.
Scan ScanFetch(dbe_cursor c, uint32_t recordSize) {
    Scan s;
    std::vector<uint8_t> rows(static_cast<size_t>(recordSize) * kBatch);
    dbe_cursor_first(c);  // the first batch starts at the current record, the next ones after it
    const uint64_t a0 = g_allocations;
    auto t0 = Clock::now();
    char text[256];
    dbe_value v;
    int32_t offset = 0;
    for (;;) {
        uint32_t fetched = 0;
        if (dbe_cursor_read(c, offset, kBatch, 0, nullptr, 0, nullptr, rows.data(), &fetched, nullptr) != DBE_OK)
            break;
        for (uint32_t i = 0; i < fetched; ++i) {
            const uint8_t* rec = rows.data() + static_cast<size_t>(i) * recordSize;
            for (uint16_t f = 1; f <= kFields; ++f) {
                dbe_record_value(c, rec, f, &v);
                Add(s, v);
                if (v.type == DBE_FT_ALPHA) {
                    uint32_t copied = 0, length = 0;
                    dbe_record_bytes(c, rec, f, 0, text, sizeof text, &copied, &length);
                    AddBytes(s, text, copied);
                }
            }
        }
        s.records += fetched;
        if (fetched < kBatch) break;
        dbe_cursor_move(c, static_cast<int32_t>(fetched) - (offset == 0 ? 1 : 0), nullptr);
        offset = 1;
    }
    s.ms = Ms(Clock::now() - t0);
    s.allocations = g_allocations - a0;
    return s;
}

#ifdef DBE_READ_ADVANCE
Scan ScanBulk(dbe_cursor c) {
    Scan s;
    std::vector<dbe_cell> cells(static_cast<size_t>(kBatch) * kFields);
    dbe_cursor_first(c);
    const uint64_t a0 = g_allocations;
    auto t0 = Clock::now();
    bench::BulkScan(c, cells, s);
    s.ms = Ms(Clock::now() - t0);
    s.allocations = g_allocations - a0;
    return s;
}
#endif

double SumFileMs(const std::string& path, uint64_t& sum) {
    auto t0 = Clock::now();
    sum = bench::PassFile(path, true);
    return Ms(Clock::now() - t0);
}

double PxlibScanMs(const std::string& path, int64_t& count) {
    auto t0 = Clock::now();
    pxdoc_t* doc = PX_new();
    if (PX_open_file(doc, path.c_str()) < 0) return 0;
    int n = PX_get_num_records(doc);
    std::vector<char> rec(static_cast<size_t>(PX_get_recordsize(doc)));
    int64_t sum = 0;
    count = 0;
    for (int i = 0; i < n; ++i) {
        if (!PX_get_record(doc, i, rec.data())) break;
        long nom = 0;
        short len = 0;
        long added = 0;
        char isNull = 0;
        PX_get_data_long(doc, rec.data(), 4, &nom);
        char* track = nullptr;
        if (PX_get_data_alpha(doc, rec.data() + 4, 60, &track) > 0 && track) {
            sum += static_cast<int64_t>(std::strlen(track));
            doc->free(doc, track);
        }
        PX_get_data_short(doc, rec.data() + 64, 2, &len);
        PX_get_data_long(doc, rec.data() + 66, 4, &added);
        sum += nom + len + added + isNull;
        ++count;
    }
    PX_close(doc);
    PX_delete(doc);
    if (sum == 42) std::puts("");
    return Ms(Clock::now() - t0);
}

// CPU time (user and kernel, ms) of `program mode path`; negative when it did not run.
double ProcessMs(const std::string& program, const char* mode, const std::string& path) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::string a0 = program, a1 = mode, a2 = path;
    char* args[] = {a0.data(), a1.data(), a2.data(), nullptr};
    pid_t pid = 0;
    const int err = posix_spawn(&pid, program.c_str(), &actions, nullptr, args, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0) return -1;
    int status = 0;
    struct rusage ru {};
    if (wait4(pid, &status, 0, &ru) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + t.tv_usec / 1e3; };
    return ms(ru.ru_utime) + ms(ru.ru_stime);
}

struct Whole {
    double scanMs = 0, sumMs = 0, readMs = 0;  // the best of the rounds
};

// The passes are run by engine_scan_pass, beside this program.
Whole MeasureWhole(const char* self, const std::string& path) {
    const std::string program = (fs::path(self).parent_path() / "engine_scan_pass").string();
    constexpr int kRounds = 11;
    Whole w{1e300, 1e300, 1e300};
    for (int round = 0; round < kRounds; ++round) {
        const double s = ProcessMs(program, "sum", path);
        const double r = ProcessMs(program, "read", path);
        const double b = ProcessMs(program, "scan", path);
        if (s <= 0 || r <= 0 || b <= 0) {
            std::fprintf(stderr, "a whole-process pass on %s failed\n", path.c_str());
            return {};
        }
        w.scanMs = std::min(w.scanMs, b);
        w.sumMs = std::min(w.sumMs, s);
        w.readMs = std::min(w.readMs, r);
    }
    return w;
}

int MemoryPass(const std::string& path, const std::string& mode) {
    Engine e;
    if (mode != "idle") {
        dbe_cursor c = e.Open(path);
        Scan s;
        if (mode == "records") s = ScanRecords(c);
#ifdef DBE_READ_ADVANCE
        else if (mode == "bulk") s = ScanBulk(c);
#endif
        else return 2;
        if (s.checksum == 42) std::puts("");
        e.Close(c);
    }
    std::printf("%ld %zu\n", PeakRssKiB(), g_heapPeak / 1024);
    return 0;
}

struct Memory {
    long rssKiB = -1;
    long heapKiB = -1;  // peak of the bytes allocated with new: the engine's and the scan's
};

Memory MeasureMemory(const char* self, const std::string& path, const char* mode) {
    std::string cmd = std::string(self) + " --memory '" + path + "' " + mode;
    Memory m;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return m;
    if (std::fscanf(p, "%ld %ld", &m.rssKiB, &m.heapKiB) != 2) m = Memory{};
    pclose(p);
    return m;
}

struct LocateResult {
    uint64_t blocks;
    double us;
    bool found;
};

// A fresh cursor each time, so that every locate reads its blocks; the median of a few.
LocateResult Locate(Engine& e, const std::string& path, int64_t key) {
    LocateResult r{0, 0, true};
    std::vector<double> times;
    for (int rep = 0; rep < 7; ++rep) {
        dbe_cursor c = e.Open(path);
        dbe::Cursor* cur = dbe::CursorOf(c);
        uint64_t before = cur->table().data().blocksRead() + cur->table().indexBlocksRead();
        dbe_value v{};
        v.type = DBE_FT_LONG;
        v.integer = key;
        auto t0 = Clock::now();
        r.found = r.found && dbe_cursor_locate_value(c, 1, &v, nullptr, 0) == DBE_OK;
        times.push_back(Us(Clock::now() - t0));
        r.blocks = cur->table().data().blocksRead() + cur->table().indexBlocksRead() - before;
        e.Close(c);
    }
    r.us = Median(times);
    return r;
}

struct Row {
    long records = 0;
    std::string path;
    double fileMiB = 0;
    double openFirstUs = 0, lastUs = 0;
    double sumMs = 1e300;
    Scan byRecord, byFetch, bulk;
    double pxlibMs = 0;
    LocateResult withIndex{}, withoutIndex{};
    Memory idle, byRecordMemory, bulkMemory;
    Whole whole;
};

void Best(Scan& best, const Scan& s) {
    if (best.records == 0 || s.ms < best.ms) best = s;
}

void Check(const char* what, const Scan& s, const Scan& reference) {
    if (s.records && (s.records != reference.records || s.checksum != reference.checksum))
        std::fprintf(stderr, "%s disagrees: %lld records, checksum %llu (expected %lld, %llu)\n", what,
                     static_cast<long long>(s.records), static_cast<unsigned long long>(s.checksum),
                     static_cast<long long>(reference.records),
                     static_cast<unsigned long long>(reference.checksum));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--memory") return MemoryPass(argv[2], argv[3]);
    std::vector<long> sizes = {10000, 100000, 1000000, 5000000};
    std::string dir = (fs::temp_directory_path() / "dbe-bench").string();
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--sizes" && i + 1 < argc) {
            sizes.clear();
            for (const char* p = argv[++i]; *p;) {
                char* end = nullptr;
                sizes.push_back(std::strtol(p, &end, 10));
                p = *end ? end + 1 : end;
            }
        } else {
            dir = a;
        }
    }
    fs::create_directories(dir);
    PX_boot();

    std::vector<Row> results;
    for (long records : sizes) {
        Row r;
        r.records = records;
        r.path = MakeTable(dir, records);
        r.fileMiB = static_cast<double>(fs::file_size(r.path)) / (1024.0 * 1024.0);
        Engine e;
        {
            dbe_cursor probe = e.Open(r.path);
            dbe_table_info info;
            dbe_cursor_table_info(probe, &info);
            e.Close(probe);
            std::vector<uint8_t> rows(info.record_size * kPage);
            std::vector<double> openFirst, last;
            for (int rep = 0; rep < 300; ++rep) {
                auto t0 = Clock::now();
                dbe_cursor c = e.Open(r.path);
                dbe_cursor_first(c);
                ShowPage(c, 0, rows, info.record_size);
                openFirst.push_back(Us(Clock::now() - t0));
                auto t1 = Clock::now();
                dbe_cursor_last(c);
                ShowPage(c, -33, rows, info.record_size);
                last.push_back(Us(Clock::now() - t1));
                e.Close(c);
            }
            r.openFirstUs = Median(openFirst);
            r.lastUs = Median(last);

            // Interleaved repetitions, best of each: the ratios compare like with like.
            dbe_cursor c = e.Open(r.path);
            uint64_t sum = 0;
            const int reps = 7;
            for (int rep = 0; rep < reps; ++rep) {
                r.sumMs = std::min(r.sumMs, SumFileMs(r.path, sum));
                Best(r.byRecord, ScanRecords(c));
                Best(r.byFetch, ScanFetch(c, info.record_size));
#ifdef DBE_READ_ADVANCE
                Best(r.bulk, ScanBulk(c));
#endif
            }
            e.Close(c);
            if (r.byRecord.records != records)
                std::fprintf(stderr, "scan saw %lld records\n", static_cast<long long>(r.byRecord.records));
            Check("batch fetch", r.byFetch, r.byRecord);
            Check("bulk read", r.bulk, r.byRecord);
            if (sum == 42) std::puts("");
        }
        if (records <= 100000) {
            int64_t pn = 0;
            r.pxlibMs = PxlibScanMs(r.path, pn);
            if (pn != records) std::fprintf(stderr, "pxlib saw %lld records\n", static_cast<long long>(pn));
        }
        {
            const int64_t key = records * 3 / 4;
            r.withIndex = Locate(e, r.path, key);
            std::string px = r.path.substr(0, r.path.size() - 2) + "PX";
            fs::rename(px, px + ".off");
            r.withoutIndex = Locate(e, r.path, key);
            fs::rename(px + ".off", px);
            if (!r.withIndex.found || !r.withoutIndex.found) std::fprintf(stderr, "locate failed\n");
        }
        r.idle = MeasureMemory(argv[0], r.path, "idle");
        r.byRecordMemory = MeasureMemory(argv[0], r.path, "records");
#ifdef DBE_READ_ADVANCE
        r.bulkMemory = MeasureMemory(argv[0], r.path, "bulk");
#endif
        r.whole = MeasureWhole(argv[0], r.path);
        results.push_back(r);
    }

    std::printf("%-44s", "records");
    for (const Row& r : results) std::printf(" %12ld", r.records);
    std::printf("\n");
    auto line = [&](const char* what, auto get, const char* fmt) {
        std::printf("%-44s", what);
        for (const Row& r : results) std::printf(fmt, get(r));
        std::printf("\n");
    };
    auto perK = [](const Scan& s) {
        return s.records ? static_cast<double>(s.allocations) * 1000.0 / static_cast<double>(s.records) : 0.0;
    };
    line(
        "block size (KiB)", [](const Row& r) { return BlockKiB(r.records); }, " %12d");
    line(
        "file size (MiB)", [](const Row& r) { return r.fileMiB; }, " %12.1f");
    line(
        "open + first 34 records (median, us)", [](const Row& r) { return r.openFirstUs; }, " %12.1f");
    line(
        "last 34 records (median, us)", [](const Row& r) { return r.lastUs; }, " %12.1f");
    line(
        "sum of the file's bytes (ms)", [](const Row& r) { return r.sumMs; }, " %12.2f");
    line(
        "full scan, record by record (ms)", [](const Row& r) { return r.byRecord.ms; }, " %12.2f");
    line(
        "  / sum of bytes", [](const Row& r) { return r.byRecord.ms / r.sumMs; }, " %12.2f");
    line(
        "  allocations per 1,000 records", [&](const Row& r) { return perK(r.byRecord); }, " %12.2f");
    line(
        "full scan, batch fetch (ms)", [](const Row& r) { return r.byFetch.ms; }, " %12.2f");
    line(
        "  / sum of bytes", [](const Row& r) { return r.byFetch.ms / r.sumMs; }, " %12.2f");
    line(
        "  allocations per 1,000 records", [&](const Row& r) { return perK(r.byFetch); }, " %12.2f");
#ifdef DBE_READ_ADVANCE
    line(
        "full scan, bulk read (ms)", [](const Row& r) { return r.bulk.ms; }, " %12.2f");
    line(
        "  / sum of bytes", [](const Row& r) { return r.bulk.ms / r.sumMs; }, " %12.2f");
    line(
        "  allocations per 1,000 records", [&](const Row& r) { return perK(r.bulk); }, " %12.2f");
#endif
    line(
        "full scan, pxlib (ms; not run past 100k)", [](const Row& r) { return r.pxlibMs; }, " %12.1f");
    line(
        "locate Nom via index (blocks)", [](const Row& r) { return static_cast<double>(r.withIndex.blocks); },
        " %12.0f");
    line(
        "locate Nom via index (us)", [](const Row& r) { return r.withIndex.us; }, " %12.1f");
    line(
        "locate Nom, no index (blocks)", [](const Row& r) { return static_cast<double>(r.withoutIndex.blocks); },
        " %12.0f");
    line(
        "locate Nom, no index (ms)", [](const Row& r) { return r.withoutIndex.us / 1000.0; }, " %12.2f");
    line(
        "peak RSS: engine started, no scan (KiB)", [](const Row& r) { return r.idle.rssKiB; }, " %12ld");
    line(
        "peak RSS: scan record by record (KiB)", [](const Row& r) { return r.byRecordMemory.rssKiB; }, " %12ld");
#ifdef DBE_READ_ADVANCE
    line(
        "peak RSS: scan by bulk read (KiB)", [](const Row& r) { return r.bulkMemory.rssKiB; }, " %12ld");
#endif
    line(
        "peak heap: engine started, no scan (KiB)", [](const Row& r) { return r.idle.heapKiB; }, " %12ld");
    line(
        "peak heap: scan record by record (KiB)", [](const Row& r) { return r.byRecordMemory.heapKiB; }, " %12ld");
#ifdef DBE_READ_ADVANCE
    line(
        "peak heap: scan by bulk read (KiB)", [](const Row& r) { return r.bulkMemory.heapKiB; }, " %12ld");
    std::printf("(the bulk scan's heap includes its %zu KiB of cells)\n",
                kBatch * kFields * sizeof(dbe_cell) / 1024);
#endif
    std::printf("whole process, CPU (user + kernel), best of interleaved rounds:\n");
    line(
        "  full scan, bulk read (ms)", [](const Row& r) { return r.whole.scanMs; }, " %12.1f");
    line(
        "  vectorised sum of the file's bytes (ms)", [](const Row& r) { return r.whole.sumMs; }, " %12.1f");
    line(
        "  bare read() of the file (ms)", [](const Row& r) { return r.whole.readMs; }, " %12.1f");
    auto withLimit = [&](const char* what, auto get, const char* limit) {
        std::printf("%-44s", what);
        for (const Row& r : results) std::printf(" %12.2f", get(r));
        std::printf("   limit: %s\n", limit);
    };
    const char* target = "1.15 at 5M records";
    withLimit(
        "  scan / vectorised byte sum", [](const Row& r) { return r.whole.scanMs / r.whole.sumMs; }, target);
    withLimit(
        "  scan / bare read()", [](const Row& r) { return r.whole.scanMs / r.whole.readMs; }, "none");
    if (results.size() > 1) {
        const Row& a = results.front();
        const Row& b = results.back();
        std::printf("open + first 34, %ld / %ld records: %.2fx; last 34: %.2fx\n", b.records, a.records,
                    b.openFirstUs / a.openFirstUs, b.lastUs / a.lastUs);
    }
    return 0;
}

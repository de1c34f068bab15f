// Engine benchmark: open + first page, last page, full scan (against pxlib on the same file),
// locate by key with and without the primary index, and peak memory, on generated tables of
// 1,000 and 1,000,000 records (Nom long key, Track alpha 60, Len short).
// Usage: engine_bench [data directory]   (tables are generated there once and reused)
//        engine_bench --memory <table>    (internal: one engine pass, prints peak RSS in KiB)
#include <dbengine/dbengine.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ApiInternal.h"
#include "OwnWriter.h"

extern "C" {
#include <paradox.h>
}

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr uint32_t kPage = 34;

double Us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

long PeakRssKiB() {
    struct rusage ru {};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

std::string MakeTable(const std::string& dir, int records) {
    std::string path = dir + "/T" + std::to_string(records) + ".DB";
    if (fs::exists(path) && fs::exists(dir + "/T" + std::to_string(records) + ".PX")) return path;
    fixtures::TableSpec t;
    t.fields = {{"Nom", 'I'}, {"Track", 'A', 60}, {"Len", 'S'}};
    t.keyFields = 1;
    t.blockKiB = 2;
    t.rows.reserve(static_cast<size_t>(records));
    for (int i = 1; i <= records; ++i)
        t.rows.push_back({fixtures::Int(i), fixtures::Text("Track number " + std::to_string(i)),
                          fixtures::Int(i % 600)});
    fixtures::OwnLayout layout;
    layout.primaryIndex = true;
    if (!fixtures::WriteOwnTable(path, t, layout)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
    return path;
}

struct Engine {
    dbe_session session{};
    dbe_database db{};
    Engine() {
        dbe_init(DBE_API_VERSION);
        dbe_session_open(&session);
        dbe_database_open(session, "", 0, &db);
    }
    ~Engine() { dbe_exit(); }
    dbe_cursor Open(const std::string& path) {
        dbe_cursor c = nullptr;
        if (dbe_table_open(db, path.c_str(), nullptr, 0, &c) != DBE_OK) {
            std::fprintf(stderr, "open failed: %s\n", dbe_status_text(dbe_error_count() ? DBE_E_IO : 0));
            std::exit(1);
        }
        return c;
    }
};

// The work of showing one page: fetch and format the Track of each row.
size_t ShowPage(dbe_cursor c, int32_t offset, std::vector<uint8_t>& rows, uint32_t recordSize) {
    uint32_t fetched = 0;
    dbe_cursor_fetch(c, offset, kPage, rows.data(), &fetched, nullptr);
    size_t chars = 0;
    char text[128];
    for (uint32_t i = 0; i < fetched; ++i) {
        uint32_t len = 0;
        dbe_record_text(c, rows.data() + i * recordSize, 2, text, sizeof text, &len, nullptr);
        chars += len;
    }
    return chars + fetched;
}

double ScanRate(dbe_cursor c, int64_t& count) {
    auto t0 = Clock::now();
    count = 0;
    int64_t sum = 0;
    if (dbe_cursor_first(c) == DBE_OK) {
        char text[128];
        dbe_value v;
        for (;;) {
            ++count;
            dbe_cursor_value(c, 1, &v);
            uint32_t len = 0;
            dbe_cursor_text(c, 2, text, sizeof text, &len, nullptr);
            sum += v.integer + len;
            int32_t moved = 0;
            if (dbe_cursor_move(c, 1, &moved) != DBE_OK || moved == 0) break;
        }
    }
    double s = std::chrono::duration<double>(Clock::now() - t0).count();
    if (sum == 42) std::puts("");
    return static_cast<double>(count) / s;
}

double PxlibScanRate(const std::string& path, int64_t& count) {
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
        PX_get_data_long(doc, rec.data(), 4, &nom);
        char* track = nullptr;
        if (PX_get_data_alpha(doc, rec.data() + 4, 60, &track) > 0 && track) {
            sum += static_cast<int64_t>(std::strlen(track));
            doc->free(doc, track);
        }
        sum += nom;
        ++count;
    }
    PX_close(doc);
    PX_delete(doc);
    double s = std::chrono::duration<double>(Clock::now() - t0).count();
    if (sum == 42) std::puts("");
    return static_cast<double>(count) / s;
}

int MemoryPass(const std::string& path) {
    Engine e;
    dbe_cursor c = e.Open(path);
    dbe_table_info info;
    dbe_cursor_table_info(c, &info);
    std::vector<uint8_t> rows(info.record_size * kPage);
    dbe_cursor_first(c);
    ShowPage(c, 0, rows, info.record_size);
    dbe_cursor_last(c);
    ShowPage(c, -33, rows, info.record_size);
    int64_t count;
    ScanRate(c, count);
    dbe_value v{};
    v.type = DBE_FT_LONG;
    v.integer = info.record_count / 2;
    dbe_cursor_locate_value(c, 1, &v, nullptr, 0);
    dbe_cursor_locate_text(c, 2, "track number 999", 16, 0, DBE_MATCH_PREFIX | DBE_MATCH_NOCASE);
    std::printf("%ld\n", PeakRssKiB());
    return 0;
}

long MeasureMemory(const char* self, const std::string& path) {
    std::string cmd = std::string(self) + " --memory '" + path + "'";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    long kib = -1;
    if (std::fscanf(p, "%ld", &kib) != 1) kib = -1;
    pclose(p);
    return kib;
}

struct LocateResult {
    uint64_t blocks;
    double us;
    bool found;
};

LocateResult Locate(Engine& e, const std::string& path, int64_t key) {
    dbe_cursor c = e.Open(path);
    dbe::Cursor* cur = dbe::CursorOf(c);
    uint64_t before = cur->table().data().blocksRead() + cur->table().indexBlocksRead();
    dbe_value v{};
    v.type = DBE_FT_LONG;
    v.integer = key;
    auto t0 = Clock::now();
    bool found = dbe_cursor_locate_value(c, 1, &v, nullptr, 0) == DBE_OK;
    double us = Us(Clock::now() - t0);
    uint64_t blocks = cur->table().data().blocksRead() + cur->table().indexBlocksRead() - before;
    dbe_cursor_close(c);
    return {blocks, us, found};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--memory") return MemoryPass(argv[2]);
    std::string dir = argc > 1 ? argv[1] : (fs::temp_directory_path() / "dbe-bench").string();
    fs::create_directories(dir);
    PX_boot();

    struct Row {
        int records;
        std::string path;
        double openFirstUs, lastUs, scanRate, pxlibRate, locateIndexUs, locateScanUs;
        uint64_t locateIndexBlocks, locateScanBlocks;
        long rssKiB;
    };
    std::vector<Row> results;
    for (int records : {1000, 1000000}) {
        Row r{};
        r.records = records;
        r.path = MakeTable(dir, records);
        Engine e;
        {
            dbe_cursor probe = e.Open(r.path);
            dbe_table_info info;
            dbe_cursor_table_info(probe, &info);
            dbe_cursor_close(probe);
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
                dbe_cursor_close(c);
            }
            r.openFirstUs = Median(openFirst);
            r.lastUs = Median(last);
        }
        {
            dbe_cursor c = e.Open(r.path);
            int64_t n = 0;
            for (int rep = 0; rep < 3; ++rep) r.scanRate = std::max(r.scanRate, ScanRate(c, n));
            dbe_cursor_close(c);
            if (n != records) std::fprintf(stderr, "scan saw %lld records\n", static_cast<long long>(n));
            int64_t pn = 0;
            for (int rep = 0; rep < (records > 100000 ? 1 : 3); ++rep)
                r.pxlibRate = std::max(r.pxlibRate, PxlibScanRate(r.path, pn));
            if (pn != records) std::fprintf(stderr, "pxlib saw %lld records\n", static_cast<long long>(pn));
        }
        {
            const int64_t key = records * 3 / 4;
            LocateResult withIndex = Locate(e, r.path, key);
            std::string px = r.path.substr(0, r.path.size() - 2) + "PX";
            fs::rename(px, px + ".off");
            LocateResult scan = Locate(e, r.path, key);
            fs::rename(px + ".off", px);
            if (!withIndex.found || !scan.found) std::fprintf(stderr, "locate failed\n");
            r.locateIndexUs = withIndex.us;
            r.locateIndexBlocks = withIndex.blocks;
            r.locateScanUs = scan.us;
            r.locateScanBlocks = scan.blocks;
        }
        r.rssKiB = MeasureMemory(argv[0], r.path);
        results.push_back(r);
    }

    std::printf("%-34s %14s %14s\n", "", "1,000 rec", "1,000,000 rec");
    auto line = [&](const char* what, auto get, const char* fmt) {
        std::printf("%-34s", what);
        for (const Row& r : results) std::printf(fmt, get(r));
        std::printf("\n");
    };
    line("open + first 34 rows (median, us)", [](const Row& r) { return r.openFirstUs; }, " %14.1f");
    line("last 34 rows (median, us)", [](const Row& r) { return r.lastUs; }, " %14.1f");
    line("full scan, engine (records/s)", [](const Row& r) { return r.scanRate; }, " %14.0f");
    line("full scan, pxlib (records/s)", [](const Row& r) { return r.pxlibRate; }, " %14.0f");
    line("engine / pxlib", [](const Row& r) { return r.scanRate / r.pxlibRate; }, " %14.2f");
    line("locate Nom via index (blocks)", [](const Row& r) { return static_cast<double>(r.locateIndexBlocks); }, " %14.0f");
    line("locate Nom via index (us)", [](const Row& r) { return r.locateIndexUs; }, " %14.1f");
    line("locate Nom, no index (blocks)", [](const Row& r) { return static_cast<double>(r.locateScanBlocks); }, " %14.0f");
    line("locate Nom, no index (us)", [](const Row& r) { return r.locateScanUs; }, " %14.1f");
    line("peak RSS of an engine pass (KiB)", [](const Row& r) { return static_cast<double>(r.rssKiB); }, " %14.0f");
    std::printf("open + first page, 1M / 1k: %.2fx\n", results[1].openFirstUs / results[0].openFirstUs);
    std::printf("peak RSS, 1M - 1k: %ld KiB\n", results[1].rssKiB - results[0].rssKiB);
    return 0;
}

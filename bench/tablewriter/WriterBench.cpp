// Table writer benchmark (prints figures; not a test): 1,000,000 records written to a file by
// tablewriter, beside the same number of bytes written with plain fwrite calls of the writer's
// chunk size, for the playlist maker's layout and for a narrow 70-byte record. Best of RUNS,
// the two kinds alternating; files go to DIR (default: the system's temp folder) and stay in
// the page cache (no fsync for either).
// Usage: writer_bench [RECORDS] [RUNS] [DIR]. Build it without sanitizers, e.g.
//   cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release && cmake --build build/release --target writer_bench
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tablewriter/TableWriter.h"

namespace {

using namespace tablewriter;
using Clock = std::chrono::steady_clock;

struct Shape {
    const char* name;
    Layout layout;
};

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// Writes the table and its index; returns the seconds taken and the table's size.
double WriteTable(const Shape& shape, long records, const std::string& db, const std::string& px, uint64_t& bytes) {
    // titles and paths made up front: the time is the writer's, not the string formatting's
    std::vector<std::string> titles, paths;
    for (int i = 0; i < 1024; ++i) {
        titles.push_back("\xCF\xE5\xF1\xED\xFF \xEE \xF0\xEE\xE4\xE8\xED\xE5 " + std::to_string(i));
        paths.push_back("music\\album " + std::to_string(i % 37) + "\\" + std::to_string(i) + " track.mp3");
    }
    const auto start = Clock::now();
    std::FILE* f = std::fopen(db.c_str(), "wb");
    std::FILE* x = std::fopen(px.c_str(), "wb");
    if (!f || !x) {
        std::fprintf(stderr, "writer_bench: cannot create %s\n", db.c_str());
        std::exit(1);
    }
    FileSink table(f), index(x);
    TableWriter w(shape.layout, table, &index);
    Record r(w);
    const bool wide = shape.layout.fields.size() == 3;
    for (long i = 1; i <= records; ++i) {
        r.SetInt(0, i);
        r.SetText(1, titles[static_cast<size_t>(i) & 1023]);
        if (wide) {
            r.SetText(2, paths[static_cast<size_t>(i) & 1023]);
        } else {
            r.SetInt(2, i % 600);
            r.SetInt(3, 730000 + i % 5000);
        }
        if (w.Append(r) != Status::kOk) break;
    }
    if (w.status() != Status::kOk || w.Finish() != Status::kOk || !table.Flush() || !index.Flush()) {
        std::fprintf(stderr, "writer_bench: %s\n", w.message().c_str());
        std::exit(1);
    }
    std::fclose(f);
    std::fclose(x);
    const double t = Seconds(start);
    bytes = std::filesystem::file_size(db);
    return t;
}

// The same bytes in 1 MiB writes, as the writer hands them to its sink.
double WritePlain(uint64_t bytes, const std::string& path) {
    std::vector<char> chunk(1 << 20, 'x');
    const auto start = Clock::now();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    for (uint64_t left = bytes; left > 0;) {
        const size_t n = left < chunk.size() ? static_cast<size_t>(left) : chunk.size();
        if (std::fwrite(chunk.data(), 1, n, f) != n) std::exit(1);
        left -= n;
    }
    std::fflush(f);
    std::fclose(f);
    return Seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
    const long records = argc > 1 ? std::atol(argv[1]) : 1000000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    const std::string dir = argc > 3 ? argv[3] : std::filesystem::temp_directory_path().string();
    std::vector<Shape> shapes(2);
    shapes[0].name = "playlist maker (Nom, Track 100, Path 255; 359 B, 16 KiB blocks)";
    shapes[0].layout.fields = {
        {"Nom", FieldType::kLong}, {"Track", FieldType::kAlpha, 100}, {"Path", FieldType::kAlpha, 255}};
    shapes[0].layout.blockKiB = 16;
    shapes[1].name = "narrow (Nom, Track 60, Seconds, Added; 70 B, 4 KiB blocks)";
    shapes[1].layout.fields = {{"Nom", FieldType::kLong},
                               {"Track", FieldType::kAlpha, 60},
                               {"Seconds", FieldType::kShort},
                               {"Added", FieldType::kDate}};
    shapes[1].layout.blockKiB = 4;
    for (Shape& s : shapes) {
        s.layout.keyFields = 1;
        s.layout.codePage = 1251;
    }
    const std::string db = dir + "/writer_bench.DB", px = dir + "/writer_bench.PX", plain = dir + "/writer_bench.bin";
    std::printf("%ld records, best of %d runs, files in %s\n", records, runs, dir.c_str());
    for (const Shape& s : shapes) {
        double best = 1e9, bestPlain = 1e9;
        uint64_t bytes = 0;
        for (int i = 0; i < runs; ++i) {
            best = std::min(best, WriteTable(s, records, db, px, bytes));
            bestPlain = std::min(bestPlain, WritePlain(bytes, plain));
        }
        std::printf("%s\n", s.name);
        std::printf("  table + index   %10llu + %7llu bytes  %8.3f s  %7.1f MB/s  %6.0f ns/record\n",
                    static_cast<unsigned long long>(bytes),
                    static_cast<unsigned long long>(std::filesystem::file_size(px)), best, bytes / best / 1e6,
                    best / records * 1e9);
        std::printf("  plain writes    %10llu bytes            %8.3f s  %7.1f MB/s\n",
                    static_cast<unsigned long long>(bytes), bestPlain, bytes / bestPlain / 1e6);
        std::printf("  ratio           %.2fx the plain writes (aim: within 3x)\n", best / bestPlain);
    }
    std::filesystem::remove(db);
    std::filesystem::remove(px);
    std::filesystem::remove(plain);
    return 0;
}

// One pass for the engine benchmark's whole-process figures, in a program that links nothing
// but the engine and its client layer, so that the passes start alike: a full scan by bulk read
// from the engine's start to its end, or one of its floors.
//
// Usage: engine_scan_pass scan|sum|read FILE   (prints the checksum or the byte total)
#include <cstring>

#include "ScanPass.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    uint64_t result = 0;
    if (std::strcmp(argv[1], "scan") == 0) {
        bench::Engine e;
        dbe_cursor c = e.Open(argv[2]);
        std::vector<dbe_cell> cells(static_cast<size_t>(bench::kBatch) * bench::kFields);
        dbe_cursor_first(c);
        bench::Totals t;
        bench::BulkScan(c, cells, t);
        if (t.records == 0) return 1;
        result = t.checksum;
        e.Close(c);
    } else if (std::strcmp(argv[1], "sum") == 0 || std::strcmp(argv[1], "read") == 0) {
        result = bench::PassFile(argv[2], argv[1][0] == 's');
    } else {
        return 2;
    }
    std::printf("%llu\n", static_cast<unsigned long long>(result));
    return 0;
}

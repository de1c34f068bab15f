// openreads DIR: opens DIR/PL.DB the way the program does (TTable, default session, bare name
// in the current directory, a list of 34 rows attached) and prints the bytes the process read
// while opening (from /proc/self/io), the time taken and the peak resident memory.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "core/DataLink.h"
#include "core/DataSource.h"
#include "core/Engine.h"
#include "core/Table.h"

namespace {
long long ProcValue(const char* file, const std::string& key) {
    std::ifstream f(file);
    std::string k;
    long long v = 0;
    while (f >> k) {
        if (k == key) {
            f >> v;
            return v;
        }
    }
    return -1;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || chdir(argv[1]) != 0)
        return 2;
    TComponent owner(nullptr);
    auto* table = new TTable(&owner);
    auto* source = new TDataSource(&owner);
    source->SetDataSet(table);
    table->SetTableName("PL.DB");
    TDataLink link;
    link.SetBufferCount(34);
    link.SetDataSource(source);
    TSession::Default();  // the engine's start is not part of opening the table
    const long long before = ProcValue("/proc/self/io", "rchar:");
    const auto t0 = std::chrono::steady_clock::now();
    table->Open();
    const auto t1 = std::chrono::steady_clock::now();
    const long long after = ProcValue("/proc/self/io", "rchar:");
    std::printf("open_ms=%.3f bytes_read=%lld rows=%d peak_rss_kib=%lld\n",
                std::chrono::duration<double, std::milli>(t1 - t0).count(), after - before,
                link.RecordCount(), ProcValue("/proc/self/status", "VmHWM:"));
    return 0;
}

// tabledump's speed and memory on generated tables of 1,000 and 1,000,000 records of 70 bytes
// (Nom long key, Track alpha 60 with Cyrillic text in 1251, Len short, Added date):
//   plain read   the table file's bytes read in 64 KiB pieces and summed one after the other:
//                the floor the ratios are taken over; the same with a vectorised sum, which
//                measures little more than memory bandwidth, is shown beside it
//   engine scan  the engine benchmark's walk (bench/engine): per record the Nom value, the
//                Track text and a move by one
//   engine bulk read  every field of every record by dbe_cursor_read, as tabledump reads them
//   tabledump    the real program, run as a child with its output sent to /dev/null (and with
//                --json, and --csv); peak memory is the child's maximum resident set
// Times are CPU time (user + system), best of five: the machine is shared, so wall time says
// more about the others' load. Ratios are over the plain read of the same run.
// Usage: tabledump_bench [path/to/tabledump] [work directory]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <dbengine/dbengine.h>
#include <engineclient/Session.h>

#include "OwnWriter.h"

namespace {

using Clock = std::chrono::steady_clock;

// Results are stored here so that the work producing them is not optimised away.
volatile uint64_t g_sink = 0;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

double CpuSeconds(const rusage& u) {
    return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

double SelfCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return CpuSeconds(u);
}

fixtures::TableSpec Spec(int records) {
    fixtures::TableSpec t;
    t.fields = {{"Nom", 'I'}, {"Track", 'A', 60}, {"Len", 'S'}, {"Added", 'D'}};
    t.keyFields = 1;
    t.codePage = 1251;
    t.rows.reserve(static_cast<std::size_t>(records));
    // "Трек" in 1251, so that conversion has work to do on every record.
    const std::string word = "\xD2\xF0\xE5\xEA";
    const int64_t firstDay = fixtures::DayNumber(1990, 1, 1);
    for (int i = 1; i <= records; ++i)
        t.rows.push_back({fixtures::Int(i), fixtures::Text(word + " " + std::to_string(i) + " - Track title"),
                          fixtures::Int(i % 600), fixtures::Int(firstDay + i % 12000)});
    return t;
}

struct Run {
    double seconds = 0;
    double cpu = 0;
    uint64_t count = 0;  // records or bytes
    long maxRssKiB = 0;
};

void KeepBest(Run& best, const Run& r, int attempt) {
    if (attempt == 0 || r.cpu < best.cpu)
        best = r;
}

uint64_t SumVectorised(const unsigned char* p, std::size_t n) {
    uint64_t sum = 0;
    for (std::size_t i = 0; i < n; ++i)
        sum += p[i];
    return sum;
}

// The same sum one byte after the other, as a plain reading loop does it.
__attribute__((optimize("no-tree-vectorize"))) uint64_t SumBytes(const unsigned char* p,
                                                                 std::size_t n) {
    uint64_t sum = 0;
    for (std::size_t i = 0; i < n; ++i)
        sum += p[i];
    return sum;
}

Run PlainRead(const std::string& path, bool vectorised) {
    Run result;
    const auto start = Clock::now();
    const double cpuStart = SelfCpuSeconds();
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return result;
    static unsigned char buf[1 << 16];
    uint64_t sum = 0;
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) {
        sum += vectorised ? SumVectorised(buf, static_cast<std::size_t>(n))
                          : SumBytes(buf, static_cast<std::size_t>(n));
        result.count += static_cast<uint64_t>(n);
    }
    close(fd);
    result.seconds = Seconds(start);
    result.cpu = SelfCpuSeconds() - cpuStart;
    g_sink = sum;
    return result;
}

// The engine started with a session; the table is opened (and timed) by Open.
struct Reader {
    engineclient::Session session;
    engineclient::Cursor cursor;
    Reader() {
        if (const dbe_api* api = dbe_get_api(DBE_API_VERSION))
            (void)session.Start(*api);
    }
    bool Open(const std::string& path) {
        const engineclient::TableRequest request{"", path, nullptr, DBE_OPEN_READ_ONLY};
        return session && engineclient::OpenTable(session, request, nullptr, cursor).Ok();
    }
};

Run EngineScan(const std::string& path) {
    Run result;
    Reader reader;
    const auto start = Clock::now();
    const double cpuStart = SelfCpuSeconds();
    if (reader.Open(path)) {
        const dbe_cursor c = reader.cursor.Handle();
        char text[512];
        int64_t sum = 0;
        if (dbe_cursor_first(c) == DBE_OK) {
            for (;;) {
                ++result.count;
                dbe_value v{};
                (void)dbe_cursor_value(c, 1, &v);
                uint32_t len = 0;
                (void)dbe_cursor_text(c, 2, text, sizeof text, &len, nullptr);
                sum += v.integer + len;
                int32_t moved = 0;
                if (dbe_cursor_move(c, 1, &moved) != DBE_OK || moved == 0)
                    break;
            }
        }
        g_sink = static_cast<uint64_t>(sum);
        result.seconds = Seconds(start);
        result.cpu = SelfCpuSeconds() - cpuStart;
    }
    return result;
}

// Every field of every record decoded by bulk reads, as tabledump reads them: what is left of
// its time beyond this is formatting and writing.
Run EngineBulkRead(const std::string& path) {
    Run result;
    Reader reader;
    const auto start = Clock::now();
    const double cpuStart = SelfCpuSeconds();
    dbe_table_info info{};
    if (reader.Open(path) && dbe_cursor_table_info(reader.cursor.Handle(), &info) == DBE_OK) {
        const dbe_cursor c = reader.cursor.Handle();
        constexpr uint32_t kBatch = 512;
        const uint16_t fields = info.field_count;
        std::vector<dbe_cell> cells(static_cast<std::size_t>(kBatch) * fields);
        int64_t sum = 0;
        uint32_t read = 0;
        do {
            if (dbe_cursor_read(c, 1, kBatch, DBE_READ_ADVANCE, nullptr, fields, cells.data(),
                                nullptr, &read, nullptr) != DBE_OK)
                break;
            for (uint32_t i = 0; i < read * fields; ++i)
                sum += cells[i].integer + cells[i].length;
            result.count += read;
        } while (read == kBatch);
        g_sink = static_cast<uint64_t>(sum);
        result.seconds = Seconds(start);
        result.cpu = SelfCpuSeconds() - cpuStart;
    }
    return result;
}

// The tool with its output to /dev/null; -1 in `count` when it failed.
Run RunTool(const std::string& tool, const std::string& table, const char* option) {
    Run result;
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        close(null);
        if (option)
            execl(tool.c_str(), tool.c_str(), option, table.c_str(), static_cast<char*>(nullptr));
        else
            execl(tool.c_str(), tool.c_str(), table.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    rusage usage{};
    int status = 0;
    wait4(pid, &status, 0, &usage);
    result.seconds = Seconds(start);
    result.cpu = CpuSeconds(usage);
    result.maxRssKiB = usage.ru_maxrss;
    result.count = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 1 : static_cast<uint64_t>(-1);
    return result;
}

// Writes the table in a child process: the rows never take room in this process, whose size a
// forked child's peak memory figure would otherwise include.
bool WriteTable(const std::string& path, int records) {
    const pid_t pid = fork();
    if (pid == 0)
        _exit(fixtures::WriteOwnTable(path, Spec(records)) ? 0 : 1);
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string Cell(double cpu, double wall) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f (%.3f)", cpu, wall);
    return buf;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string tool = argc > 1 ? argv[1] : TABLEDUMP_PATH;
    const std::string dir = argc > 2 ? argv[2] : "/tmp/tabledump-bench";
    std::string cmd = "mkdir -p '" + dir + "'";
    if (std::system(cmd.c_str()) != 0)
        return 1;
    constexpr int kRuns = 5;
    std::printf("seconds of CPU time (user + system), best of %d; wall time in brackets\n", kRuns);
    long rss1k = 0;
    for (int n : {1000, 1000000}) {
        const std::string path = dir + "/BENCH" + std::to_string(n) + ".DB";
        if (!WriteTable(path, n)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        const char* options[] = {nullptr, "--json", "--csv"};
        Run plain, wide, scan, bulk, dumps[3];
        for (int r = 0; r < kRuns; ++r) {
            KeepBest(plain, PlainRead(path, false), r);
            KeepBest(wide, PlainRead(path, true), r);
            KeepBest(scan, EngineScan(path), r);
            KeepBest(bulk, EngineBulkRead(path), r);
            for (int o = 0; o < 3; ++o) {
                const Run d = RunTool(tool, path, options[o]);
                if (d.count != 1 && o == 0) {
                    std::fprintf(stderr, "tabledump failed\n");
                    return 1;
                }
                KeepBest(dumps[o], d, r);  // an option the tool does not know shows as failed
            }
        }
        for (const Run* r : {&scan, &bulk}) {
            if (r->count != static_cast<uint64_t>(n)) {
                std::fprintf(stderr, "the scan read %llu records of %d\n",
                             static_cast<unsigned long long>(r->count), n);
                return 1;
            }
        }
        std::printf("\n%d records, %.1f MB file\n", n, plain.count / 1e6);
        std::printf("  %-22s %20s %8s %10s\n", "", "seconds", "ratio", "peak KiB");
        auto line = [&plain](const char* what, const Run& r) {
            if (r.count != 1 && r.maxRssKiB) {
                std::printf("  %-22s %20s\n", what, "failed");
                return;
            }
            std::printf("  %-22s %20s %8.2f", what, Cell(r.cpu, r.seconds).c_str(),
                        plain.cpu > 0 ? r.cpu / plain.cpu : 0);
            if (r.maxRssKiB)
                std::printf(" %10ld", r.maxRssKiB);
            std::printf("\n");
        };
        line("plain read", plain);
        line("  (sum vectorised)", wide);
        line("engine scan", scan);
        line("engine bulk read", bulk);
        line("tabledump >/dev/null", dumps[0]);
        line("tabledump --json", dumps[1]);
        line("tabledump --csv", dumps[2]);
        if (n == 1000)
            rss1k = dumps[0].maxRssKiB;
        else
            std::printf("  tabledump peak memory, 1M records over 1k records: %+ld KiB\n",
                        dumps[0].maxRssKiB - rss1k);
        std::remove(path.c_str());
    }
    std::printf(
        "\nratio: CPU time over the plain read's; tabledump's time includes process start "
        "and open\n");
    return 0;
}

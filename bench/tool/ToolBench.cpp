// tabledump's speed and memory on generated tables of 1,000 and 1,000,000 records (Nom long
// key, Track alpha 60 with Cyrillic text in 1251, Len short: the engine benchmark's shape):
//   engine scan        the engine benchmark's full scan (bench/engine): per record the Nom
//                      value, the Track text and a move by one
//   scan + formatting  the same walk, with every field's display text converted to UTF-8 and
//                      joined into a tab-separated line in memory (no output)
//   tabledump          the real program, run as a child, its output read through a pipe and
//                      thrown away; peak memory is the child's maximum resident set.
// Usage: tabledump_bench [path/to/tabledump] [work directory]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <dbengine/dbengine.h>

#include "Dump.h"
#include "OwnWriter.h"
#include "TextOut.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// User + system time: the machine is shared, so wall time says more about the others' load.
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
    t.fields = {{"Nom", 'I'}, {"Track", 'A', 60}, {"Len", 'S'}};
    t.keyFields = 1;
    t.codePage = 1251;
    t.rows.reserve(static_cast<std::size_t>(records));
    // "Трек" in 1251, so that conversion has work to do on every record.
    const std::string word = "\xD2\xF0\xE5\xEA";
    for (int i = 1; i <= records; ++i)
        t.rows.push_back({fixtures::Int(i), fixtures::Text(word + " " + std::to_string(i) + " - Track title"),
                          fixtures::Int(i % 600)});
    return t;
}

struct Scan {
    double seconds = 0;
    double cpu = 0;
    uint64_t records = 0;
    uint64_t bytes = 0;
};

// One pass over the table through the C interface, record by record as the engine benchmark
// walks it; `format` makes a line of every field's display text instead.
Scan EngineScan(const std::string& path, bool format) {
    Scan result;
    if (dbe_init(DBE_API_VERSION) != DBE_OK)
        return result;
    dbe_session s = nullptr;
    dbe_database db = nullptr;
    dbe_cursor c = nullptr;
    (void)dbe_session_open(&s);
    (void)dbe_database_open(s, nullptr, 0, &db);
    const auto start = Clock::now();
    const double cpuStart = SelfCpuSeconds();
    if (dbe_table_open(db, path.c_str(), nullptr, DBE_OPEN_READ_ONLY, &c) == DBE_OK) {
        dbe_table_info info{};
        (void)dbe_cursor_table_info(c, &info);
        const tabledump::TextConverter conv(info.code_page);
        char text[512];
        std::string line, value;
        int64_t sum = 0;
        if (dbe_cursor_first(c) == DBE_OK) {
            for (;;) {
                ++result.records;
                if (format) {
                    line.clear();
                    for (uint16_t f = 1; f <= info.field_count; ++f) {
                        uint32_t len = 0;
                        (void)dbe_cursor_text(c, f, text, sizeof text, &len, nullptr);
                        value.clear();
                        conv.Append(value, std::string_view(text, len));
                        tabledump::AppendCell(line, value, false, f == 1);
                    }
                    line += '\n';
                    result.bytes += line.size();
                } else {
                    dbe_value v{};
                    (void)dbe_cursor_value(c, 1, &v);
                    uint32_t len = 0;
                    (void)dbe_cursor_text(c, 2, text, sizeof text, &len, nullptr);
                    sum += v.integer + len;
                }
                int32_t moved = 0;
                if (dbe_cursor_move(c, 1, &moved) != DBE_OK || moved == 0)
                    break;
            }
        }
        if (sum == 42)
            std::fputs("", stdout);  // keeps the reads from being optimised away
        result.seconds = Seconds(start);
        result.cpu = SelfCpuSeconds() - cpuStart;
        (void)dbe_cursor_close(c);
    }
    (void)dbe_database_close(db);
    (void)dbe_session_close(s);
    (void)dbe_exit();
    return result;
}

struct Child {
    double seconds = 0;
    double cpu = 0;
    uint64_t bytes = 0;
    long maxRssKiB = 0;
    int status = -1;
};

Child RunTool(const std::string& tool, const std::string& table) {
    Child result;
    int fds[2];
    if (pipe(fds) != 0)
        return result;
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        execl(tool.c_str(), tool.c_str(), table.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    static char buf[1 << 16];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
        result.bytes += static_cast<uint64_t>(n);
    close(fds[0]);
    rusage usage{};
    int status = 0;
    wait4(pid, &status, 0, &usage);
    result.seconds = Seconds(start);
    result.cpu = CpuSeconds(usage);
    result.maxRssKiB = usage.ru_maxrss;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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

double PerSecond(uint64_t records, double seconds) { return seconds > 0 ? records / seconds : 0; }

}  // namespace

int main(int argc, char** argv) {
    const std::string tool = argc > 1 ? argv[1] : TABLEDUMP_PATH;
    const std::string dir = argc > 2 ? argv[2] : "/tmp/tabledump-bench";
    std::string cmd = "mkdir -p '" + dir + "'";
    if (std::system(cmd.c_str()) != 0)
        return 1;
    constexpr int kRuns = 3;
    std::printf("records/s by CPU time (user + system); by wall time in brackets\n");
    std::printf("%-9s %22s %22s %22s %7s %10s %8s\n", "records", "engine scan", "scan + formatting",
                "tabledump", "ratio", "peak KiB", "out MB");
    long rss1k = 0;
    for (int n : {1000, 1000000}) {
        const std::string path = dir + "/BENCH" + std::to_string(n) + ".DB";
        if (!WriteTable(path, n)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        Scan scan, formatted;
        Child child;
        for (int r = 0; r < kRuns; ++r) {  // best of three for each
            Scan s = EngineScan(path, false);
            if (r == 0 || s.cpu < scan.cpu) scan = s;
            Scan f = EngineScan(path, true);
            if (r == 0 || f.cpu < formatted.cpu) formatted = f;
            Child c = RunTool(tool, path);
            if (c.status != 0) {
                std::fprintf(stderr, "tabledump exited with %d\n", c.status);
                return 1;
            }
            if (r == 0 || c.cpu < child.cpu) child = c;
        }
        if (scan.records != static_cast<uint64_t>(n) || formatted.records != scan.records) {
            std::fprintf(stderr, "the scan read %llu records of %d\n",
                         static_cast<unsigned long long>(scan.records), n);
            return 1;
        }
        const uint64_t records = static_cast<uint64_t>(n);
        auto cell = [records](double cpu, double wall) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.0f (%.0f)", PerSecond(records, cpu),
                          PerSecond(records, wall));
            return std::string(buf);
        };
        std::printf("%-9d %22s %22s %22s %7.2f %10ld %8.1f\n", n,
                    cell(scan.cpu, scan.seconds).c_str(),
                    cell(formatted.cpu, formatted.seconds).c_str(),
                    cell(child.cpu, child.seconds).c_str(),
                    child.cpu > 0 ? formatted.cpu / child.cpu : 0, child.maxRssKiB,
                    child.bytes / 1e6);
        if (n == 1000)
            rss1k = child.maxRssKiB;
        else
            std::printf("tabledump peak memory, 1M records over 1k records: %+ld KiB\n",
                        child.maxRssKiB - rss1k);
        std::remove(path.c_str());
    }
    std::printf("ratio: tabledump's records/s over scan + formatting's, by CPU time; tabledump's "
                "time includes process start, open and writing to the pipe\n");
    return 0;
}

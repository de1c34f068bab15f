// tabledump's speed and memory on generated tables of 1,000 and 1,000,000 records (Nom long
// key, Track alpha 60 with Cyrillic text in 1251, Added date), against the engine's own full
// scan in the same process:
//   engine scan        first + fetch in batches + each field decoded to its typed value
//                      (the full scan the engine benchmark times)
//   scan + formatting  the same, each field as display text, converted to UTF-8 and joined
//                      into tab-separated lines in memory (no output)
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

fixtures::TableSpec Spec(int records) {
    fixtures::TableSpec t;
    t.fields = {{"Nom", 'I'}, {"Track", 'A', 60}, {"Added", 'D'}};
    t.keyFields = 1;
    t.codePage = 1251;
    t.rows.reserve(static_cast<std::size_t>(records));
    // "Трек" in 1251, so that conversion has work to do on every record.
    const std::string word = "\xD2\xF0\xE5\xEA";
    for (int i = 1; i <= records; ++i)
        t.rows.push_back({fixtures::Int(i), fixtures::Text(word + " " + std::to_string(i) + " - Track title"),
                          fixtures::Int(730000 + i % 5000)});
    return t;
}

struct Scan {
    double seconds = 0;
    uint64_t records = 0;
    uint64_t bytes = 0;
};

// One pass over the table through the C interface; `format` adds the display texts.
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
    if (dbe_table_open(db, path.c_str(), nullptr, DBE_OPEN_READ_ONLY, &c) == DBE_OK) {
        dbe_table_info info{};
        (void)dbe_cursor_table_info(c, &info);
        const tabledump::TextConverter conv(info.code_page);
        constexpr uint32_t kBatch = 256;
        std::vector<unsigned char> buf(kBatch * info.record_size);
        char text[512];
        std::string line, value;
        uint64_t sum = 0;
        if (dbe_cursor_first(c) == DBE_OK) {
            for (;;) {
                uint32_t got = 0;
                if (dbe_cursor_fetch(c, 0, kBatch, buf.data(), &got, nullptr) != DBE_OK)
                    break;
                for (uint32_t r = 0; r < got; ++r) {
                    const unsigned char* rec = buf.data() + r * info.record_size;
                    line.clear();
                    for (uint16_t f = 1; f <= info.field_count; ++f) {
                        if (format) {
                            uint32_t len = 0;
                            (void)dbe_record_text(c, rec, f, text, sizeof text, &len, nullptr);
                            value.clear();
                            conv.Append(value, std::string_view(text, len));
                            tabledump::AppendCell(line, value, false, f == 1);
                        } else {
                            dbe_value v{};
                            (void)dbe_record_value(c, rec, f, &v);
                            sum += static_cast<uint64_t>(v.integer) + v.length;
                        }
                    }
                    line += '\n';
                    result.bytes += format ? line.size() : 0;
                }
                result.records += got;
                if (got < kBatch)
                    break;
                int32_t moved = 0;
                if (dbe_cursor_move(c, kBatch, &moved) != DBE_OK || moved < static_cast<int32_t>(kBatch))
                    break;
            }
        }
        if (sum == 42)
            std::fputs("", stdout);  // keeps the decoding from being optimised away
        result.seconds = Seconds(start);
        (void)dbe_cursor_close(c);
    }
    (void)dbe_database_close(db);
    (void)dbe_session_close(s);
    (void)dbe_exit();
    return result;
}

struct Child {
    double seconds = 0;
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
    std::printf("%-10s %16s %20s %16s %8s %14s %10s\n", "records", "engine scan/s",
                "scan+format/s", "tabledump/s", "ratio", "tool peak KiB", "output MB");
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
            if (r == 0 || s.seconds < scan.seconds) scan = s;
            Scan f = EngineScan(path, true);
            if (r == 0 || f.seconds < formatted.seconds) formatted = f;
            Child c = RunTool(tool, path);
            if (c.status != 0) {
                std::fprintf(stderr, "tabledump exited with %d\n", c.status);
                return 1;
            }
            if (r == 0 || c.seconds < child.seconds) child = c;
        }
        if (scan.records != static_cast<uint64_t>(n) || formatted.records != scan.records) {
            std::fprintf(stderr, "the scan read %llu records of %d\n",
                         static_cast<unsigned long long>(scan.records), n);
            return 1;
        }
        const double toolRate = PerSecond(static_cast<uint64_t>(n), child.seconds);
        const double fmtRate = PerSecond(formatted.records, formatted.seconds);
        std::printf("%-10d %16.0f %20.0f %16.0f %8.2f %14ld %10.1f\n", n,
                    PerSecond(scan.records, scan.seconds), fmtRate, toolRate,
                    fmtRate > 0 ? toolRate / fmtRate : 0, child.maxRssKiB, child.bytes / 1e6);
        if (n == 1000)
            rss1k = child.maxRssKiB;
        else
            std::printf("tool peak memory, 1M records over 1k records: %+ld KiB\n",
                        child.maxRssKiB - rss1k);
        std::remove(path.c_str());
    }
    std::printf("ratio = tabledump records/s over the in-process scan + formatting "
                "(tabledump's figure includes process start, open and writing to the pipe)\n");
    return 0;
}

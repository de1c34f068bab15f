// mkplaylist as a whole process, each figure beside its limit:
//   - tables of 1M and 5M records from a CSV, wall time divided by a plain write of the same
//     bytes (a child process writing and syncing files of the table's and the index's sizes);
//   - peak memory at 10k, 1M and 5M records;
//   - system calls per file on a folder of 2,000 tagged files (through strace, when present).
// Usage: maker_bench [--mkplaylist PATH] [--dir WORK] [--runs N] [--skip-5m]
// WORK holds the sources and the tables made; without --dir a new folder under the current one,
// removed at the end (a given WORK is kept, so that its sources serve the next run).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Usage {
    double wall = 0, cpu = 0;
    long maxRssKiB = 0;
    int status = -1;
};

// The child's figures once it has ended.
Usage Wait(pid_t pid, std::chrono::steady_clock::time_point start) {
    Usage u;
    struct rusage ru {};
    int status = 0;
    wait4(pid, &status, 0, &ru);
    u.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    u.cpu = ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    u.maxRssKiB = ru.ru_maxrss;
    u.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return u;
}

// Runs argv in a child (stdout and stderr to `log`) and measures it.
Usage Run(const std::vector<std::string>& argv, const std::string& log) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
        }
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    return Wait(pid, start);
}

// A child that writes files of these sizes in 1 MiB pieces and syncs each, as the maker does.
Usage PlainWrite(const std::vector<std::pair<std::string, uint64_t>>& files) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char> block(1 << 20, 'x');
        for (const auto& [name, size] : files) {
            // as the maker does: a new file beside the old one, synced, renamed over it
            const std::string temporary = name + ".new";
            const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0) _exit(1);
            for (uint64_t done = 0; done < size;) {
                const size_t n = static_cast<size_t>(std::min<uint64_t>(block.size(), size - done));
                if (write(fd, block.data(), n) != static_cast<ssize_t>(n)) _exit(1);
                done += n;
            }
            if (fsync(fd) != 0) _exit(1);
            close(fd);
            if (rename(temporary.c_str(), name.c_str()) != 0) _exit(1);
        }
        const std::string folder = files.empty() ? "." : files[0].first.substr(0, files[0].first.rfind('/') + 1);
        const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
        if (dir >= 0) fsync(dir);
        _exit(0);
    }
    return Wait(pid, start);
}

uint64_t FileSize(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

void MakeCsv(const std::string& path, long records) {
    if (FileSize(path) > 0) return;
    std::ofstream out(path, std::ios::binary);
    std::string buf;
    buf += "Nom,Track,Path\n";
    for (long i = 1; i <= records; ++i) {
        buf += std::to_string(i) + ",Artist " + std::to_string(i % 977) + " \xE2\x80\x94 Song " + std::to_string(i) +
               ",music/a" + std::to_string(i % 97) + "/track " + std::to_string(i) + ".mp3\n";
        if (buf.size() > (1 << 20)) {
            out << buf;
            buf.clear();
        }
    }
    out << buf;
}

void Be32Syncsafe(std::string& out, uint32_t v) {
    for (int s = 21; s >= 0; s -= 7) out += static_cast<char>((v >> s) & 0x7F);
}

std::string Frame(const char* id, const std::string& text) {
    std::string f(id, 4);
    const uint32_t size = static_cast<uint32_t>(text.size() + 1);
    for (int s = 24; s >= 0; s -= 8) f += static_cast<char>(size >> s & 0xFF);
    f += std::string(2, '\0');
    f += '\3';  // UTF-8
    return f + text;
}

// An MP3 file as taggers leave them: an ID3v2.4 tag with title, artist, album and track,
// padding, some audio frames, an ID3v1 tag at the end.
void MakeTaggedFile(const std::string& path, int n) {
    std::string frames = Frame("TIT2", "Song " + std::to_string(n)) +
                         Frame("TPE1", "Артист " + std::to_string(n % 13)) +
                         Frame("TALB", "Album " + std::to_string(n % 50)) + Frame("TRCK", std::to_string(n % 20 + 1)) +
                         Frame("TCON", "Rock") + Frame("TYER", "1999");
    frames += std::string(1024, '\0');
    std::string file = "ID3\x04";
    file += std::string(2, '\0');
    Be32Syncsafe(file, static_cast<uint32_t>(frames.size()));
    file += frames;
    for (int i = 0; i < 24; ++i) file += "\xFF\xFB\x90\x64" + std::string(413, static_cast<char>(i));
    std::string v1 = "TAG" + std::string(125, '\0');
    file += v1;
    std::ofstream(path, std::ios::binary) << file;
}

// Calls in an `strace -c` summary's total line.
long StraceTotal(const std::string& summary) {
    std::ifstream in(summary);
    std::string line, last;
    while (std::getline(in, line))
        if (line.find(" total") != std::string::npos) last = line;
    std::istringstream words(last);
    std::vector<std::string> w;
    for (std::string x; words >> x;) w.push_back(x);
    // "100.00 secs usecs/call calls [errors] total"
    return w.size() >= 5 ? std::atol(w[3].c_str()) : -1;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    std::string maker = MKPLAYLIST_PATH, dir;
    int runs = 3;
    bool skip5m = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--mkplaylist" && i + 1 < argc) maker = argv[++i];
        else if (a == "--dir" && i + 1 < argc) dir = argv[++i];
        else if (a == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--skip-5m") skip5m = true;
        else {
            std::fprintf(stderr, "usage: maker_bench [--mkplaylist PATH] [--dir WORK] [--runs N] [--skip-5m]\n");
            return 2;
        }
    }
    const bool ownDir = dir.empty();
    if (ownDir) dir = "maker-bench-" + std::to_string(getpid());
    mkdir(dir.c_str(), 0755);
    std::printf("mkplaylist: %s\nwork folder: %s (%d runs each, medians)\n\n", maker.c_str(), dir.c_str(), runs);

    struct Size {
        const char* name;
        long records;
        bool ratio;
    };
    // 5M records do not fit one table (at most 2,981,797 of this layout): the maker refuses such
    // a source at once, and the largest table it can make stands for the long run
    std::vector<Size> sizes = {{"10k", 10000, false}, {"1M", 1000000, true}};
    if (!skip5m) {
        sizes.push_back({"2981797", 2981797, true});
        sizes.push_back({"5M", 5000000, false});
    }
    bool allMet = true;
    for (const Size& z : sizes) {
        const std::string csv = dir + "/titles-" + z.name + ".csv", table = dir + "/PL-" + z.name + ".DB";
        const std::string index = dir + "/PL-" + z.name + ".PX";
        MakeCsv(csv, z.records);
        std::vector<double> walls, cpus, plains, plainCpus;
        long rss = 0;
        int status = 0;
        for (int r = 0; r < runs; ++r) {
            const Usage u = Run({maker, "--force", "-o", table, csv}, dir + "/maker.log");
            status = u.status;
            walls.push_back(u.wall);
            cpus.push_back(u.cpu);
            rss = std::max(rss, u.maxRssKiB);
            if (z.ratio) {
                const Usage p =
                    PlainWrite({{dir + "/plain.DB", FileSize(table)}, {dir + "/plain.PX", FileSize(index)}});
                plains.push_back(p.wall);
                plainCpus.push_back(p.cpu);
            }
        }
        std::printf("%-4s records from %.1f MB of CSV: exit %d, %.2f s wall, %.2f s CPU, table %.1f MB\n", z.name,
                    FileSize(csv) / 1e6, status, Median(walls), Median(cpus), FileSize(table) / 1e6);
        if (std::string(z.name) == "5M")
            std::printf("     (more than one table holds: exit 4 is the answer, given before anything is written)\n");
        if (z.ratio) {
            const double ratio = Median(walls) / std::max(1e-6, Median(plains));
            std::printf(
                "     maker / plain write of the same bytes (with fsync): %.2f (plain %.2f s wall, "
                "%.2f s CPU); limit 3.00: %s\n",
                ratio, Median(plains), Median(plainCpus), ratio <= 3.0 ? "met" : "NOT MET");
            allMet = allMet && ratio <= 3.0 && status == 0;
        }
        const double mib = rss / 1024.0;
        std::printf("     peak memory %.1f MiB; limit 32 MiB: %s\n", mib, mib <= 32 ? "met" : "NOT MET");
        allMet = allMet && mib <= 32;
        std::remove((dir + "/plain.DB").c_str());
        std::remove((dir + "/plain.PX").c_str());
    }

    // A folder: calls for 2,000 files less the calls for one, per file.
    const std::string folder = dir + "/folder", one = dir + "/one";
    mkdir(folder.c_str(), 0755);
    mkdir(one.c_str(), 0755);
    for (int i = 1; i <= 2000; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "/%02d/track %04d.mp3", i % 20, i);
        mkdir((folder + std::string(name, 3)).c_str(), 0755);
        if (FileSize(folder + name) == 0) MakeTaggedFile(folder + name, i);
    }
    MakeTaggedFile(one + "/track 0001.mp3", 1);
    if (system("strace -V > /dev/null 2>&1") != 0) {
        std::printf("\nfolder of 2,000 tagged files: strace is not installed, system calls not counted\n");
    } else {
        auto calls = [&](const std::string& src, const std::string& out) {
            const std::string summary = dir + "/strace.txt";
            Run({"/usr/bin/env", "strace", "-f", "-c", "-o", summary, maker, "--force", "-o", out, src},
                dir + "/strace.log");
            return StraceTotal(summary);
        };
        const long many = calls(folder, dir + "/PL-folder.DB"), single = calls(one, dir + "/PL-one.DB");
        const double perFile = (many - single) / 1999.0;
        std::printf(
            "\nfolder of 2,000 tagged files: %ld system calls in all (%.1f a file), one file %ld;\n"
            "     calls per file beyond the first: %.2f; limit 6: %s\n",
            many, many / 2000.0, single, perFile, perFile <= 6 ? "met" : "NOT MET");
        allMet = allMet && perFile <= 6;
    }
    std::printf("\n%s\n", allMet ? "every limit met" : "some limit not met");
    std::error_code ignored;
    if (ownDir) std::filesystem::remove_all(dir, ignored);
    return 0;
}

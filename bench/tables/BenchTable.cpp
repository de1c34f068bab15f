// benchtable OUT.DB RECORDS [--index] [--seconds] [--block-kib N]: a keyed playlist table for the
// benchmarks, written by the table writer: Nom long 1..RECORDS, Track alpha 60 with the Cyrillic
// test titles in code page 1251, and with --seconds a short field "Seconds" too. --index also
// writes the primary index.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Playlist.h"
#include "tablewriter/TableWriter.h"

// Builds a table layout from the options, then generates the records one by one and passes them to
// the writer, which sends its output to one sink per file. The first failed append ends the loop,
// and the writer's status carries that failure to the exit code. Bad arguments exit with 2, a file
// that cannot be created or written with 1.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: benchtable OUT.DB RECORDS [--index] [--seconds] [--block-kib N]\n");
        return 2;
    }
    const long n = std::atol(argv[2]);
    bool index = false, seconds = false;
    int blockKiB = 2;
    for (int i = 3; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--index")) index = true;
        else if (!std::strcmp(argv[i], "--seconds")) seconds = true;
        else if (!std::strcmp(argv[i], "--block-kib") && i + 1 < argc) blockKiB = std::atoi(argv[++i]);
        else {
            std::fprintf(stderr, "benchtable: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    using tablewriter::FieldType;
    tablewriter::Layout layout;
    layout.fields = {{"Nom", FieldType::kLong}, {"Track", FieldType::kAlpha, 60}};
    if (seconds) layout.fields.push_back({"Seconds", FieldType::kShort});
    layout.keyFields = 1;
    layout.codePage = 1251;
    layout.blockKiB = blockKiB;
    const std::string path = argv[1];
    // Replaces the last two characters whatever they are, so out/PL.DB gives out/PL.PX.
    const std::string pxPath = path.substr(0, path.size() - 2) + "PX";
    std::FILE* db = std::fopen(path.c_str(), "wb");
    std::FILE* px = index ? std::fopen(pxPath.c_str(), "wb") : nullptr;
    if (!db || (index && !px)) {
        std::fprintf(stderr, "benchtable: cannot create %s\n", path.c_str());
        return 1;
    }
    // Without --index, pxSink wraps db only so that it can be constructed: the writer gets a null
    // index sink and pxSink is not flushed.
    tablewriter::FileSink dbSink(db), pxSink(px ? px : db);
    tablewriter::TableWriter w(layout, dbSink, index ? &pxSink : nullptr);
    tablewriter::Record r(w);
    std::string titles[test_support::kPlaylistTitleCount];
    for (int i = 0; i < test_support::kPlaylistTitleCount; ++i)
        titles[i] = test_support::ToCodePage(test_support::kPlaylistTitles[i], 1251) + " ";
    for (long i = 1; i <= n; ++i) {
        r.SetInt(0, i);
        // Record 1 takes title 0, and the titles repeat in order after the last.
        r.SetText(1, titles[(i - 1) % test_support::kPlaylistTitleCount] + std::to_string(i));
        // Stays within 120 to 319: record 199 gets 319, record 200 gets 120 again.
        if (seconds) r.SetInt(2, 120 + i % 200);
        if (w.Append(r) != tablewriter::Status::kOk) break;
    }
    // The order matters: Finish runs only if no append failed, and the sinks are flushed after it,
    // while their files are still open.
    const bool ok = w.status() == tablewriter::Status::kOk && w.Finish() == tablewriter::Status::kOk &&
                    dbSink.Flush() && (!px || pxSink.Flush());
    std::fclose(db);
    if (px) std::fclose(px);
    if (!ok) {
        std::fprintf(stderr, "benchtable: %s: %s\n", path.c_str(), w.message().c_str());
        return 1;
    }
    return 0;
}

// mktable OUT.DB RECORDS: a playlist table for the start-up benchmark (keyed "Nom" long, "Track"
// alpha 60 with Cyrillic titles in 1251, one more field), written by the fixtures' own writer,
// which builds a million records in seconds where pxlib takes minutes.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "OwnWriter.h"

int main(int argc, char** argv) {
    if (argc < 3)
        return 2;
    const long n = std::atol(argv[2]);
    fixtures::TableSpec t;
    t.fields = {{"Nom", 'I'}, {"Track", 'A', 60}, {"Seconds", 'S'}};
    t.keyFields = 1;
    t.codePage = 1251;
    t.blockKiB = 4;
    t.rows.reserve(static_cast<std::size_t>(n));
    static const char* const kBase[] = {"\xCF\xE5\xF1\xED\xFF", "\xC2\xE0\xEB\xFC\xF1",
                                        "\xCA\xE0\xEB\xE8\xED\xEA\xE0", "\xCD\xEE\xF7\xFC"};
    for (long i = 1; i <= n; ++i)
        t.rows.push_back({fixtures::Int(i),
                          fixtures::Text(std::string(kBase[i % 4]) + " " + std::to_string(i)),
                          fixtures::Int(120 + i % 200)});
    fixtures::OwnLayout layout;
    layout.primaryIndex = true;
    if (!fixtures::WriteOwnTable(argv[1], t, layout)) {
        std::fprintf(stderr, "mktable: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}

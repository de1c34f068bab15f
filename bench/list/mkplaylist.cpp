// mkplaylist OUT.DB N [--index]: a keyed playlist (Nom long, Track alpha 60, Cyrillic titles in
// code page 1251) for listbench. With --index it also gets its primary index, written by the
// independent writer (slow for large tables); without, our own test writer makes it at once.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "OwnWriter.h"
#include "PxlibWriter.h"

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: mkplaylist OUT.DB N [--index]\n");
        return 2;
    }
    static const char* const kTitles[] = {
        "\xCF\xE5\xF1\xED\xFF \xEE \xF0\xEE\xE4\xE8\xED\xE5",     // Песня о родине
        "\xC2\xE5\xF7\xE5\xF0\xED\xE8\xE9 \xE2\xE0\xEB\xFC\xF1",  // Вечерний вальс
        "\xCA\xE0\xEB\xE8\xED\xEA\xE0",                           // Калинка
        "\xCE\xF7\xE8 \xF7\xB8\xF0\xED\xFB\xE5",                  // Очи чёрные
        "Blue River",
    };
    fixtures::TableSpec t;
    t.fields = {{"Nom", 'I'}, {"Track", 'A', 60}};
    t.keyFields = 1;
    t.codePage = 1251;
    const long n = std::atol(argv[2]);
    t.rows.reserve(static_cast<size_t>(n));
    for (long i = 1; i <= n; ++i)
        t.rows.push_back({fixtures::Int(i), fixtures::Text(std::string(kTitles[i % 5]) + " " + std::to_string(i))});
    const bool index = argc > 3 && std::string(argv[3]) == "--index";
    const std::string err = index ? fixtures::WritePxlibTable(argv[1], t)
                                  : (fixtures::WriteOwnTable(argv[1], t) ? "" : "cannot write the table");
    if (!err.empty()) {
        std::fprintf(stderr, "%s\n", err.c_str());
        return 1;
    }
    return 0;
}

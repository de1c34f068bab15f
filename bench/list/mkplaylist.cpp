// mkplaylist OUT.DB N: a keyed playlist (Nom long, Track alpha 60, Cyrillic titles in code page
// 1251) with its primary index, written by the independent test writer, for listbench.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "PxlibWriter.h"

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: mkplaylist OUT.DB N\n");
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
    const std::string err = fixtures::WritePxlibTable(argv[1], t);
    if (!err.empty()) {
        std::fprintf(stderr, "%s\n", err.c_str());
        return 1;
    }
    return 0;
}

// Writes the seed corpus for the table fuzz target: small valid tables of each layout, from the
// test fixtures (the table writer plus the odd layouts).
// Usage: make_table_corpus <directory>
#include <cstdio>
#include <string>

#include "OwnWriter.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string dir = argv[1];
    using namespace fixtures;
    TableSpec t;
    t.blockKiB = 1;
    t.fields = {{"Nom", 'I'}, {"Track", 'A', 24}, {"D", 'D'}, {"N", 'N'}, {"L", 'L'}, {"B", '#', 2}, {"M", 'M', 4}};
    t.keyFields = 1;
    for (int i = 1; i <= 40; ++i)
        t.rows.push_back({Int(i), Text("Track " + std::to_string(i)), Date(2000, 1, i % 28 + 1), Real(i / 3.0),
                          Int(i % 2), Text(std::to_string(i) + ".25"), Text("m")});
    t.rows[3] = {Int(4), Blank(), Blank(), Blank(), Blank(), Blank(), Blank()};
    bool ok = WriteOwnTable(dir + "/keyed7.db", t);
    // the same table with its primary index appended (see FuzzTable.cpp)
    std::vector<uint8_t> withIndex = BuildOwnTable(t);
    const std::string marker = "\nPX:";
    withIndex.insert(withIndex.end(), marker.begin(), marker.end());
    std::vector<uint8_t> px = BuildOwnPrimaryIndex(t);
    withIndex.insert(withIndex.end(), px.begin(), px.end());
    ok = ok && WriteBytes(dir + "/keyed7-index.db", withIndex);
    t.password = "pw";
    ok = ok && WriteOwnTable(dir + "/crypt7.db", t);
    TableSpec old;
    old.version = 3;
    old.blockKiB = 1;
    old.fields = {{"Nom", 'S'}, {"Track", 'A', 20}, {"Price", '$'}};
    for (int i = 1; i <= 30; ++i) old.rows.push_back({Int(i), Text("Old " + std::to_string(i)), Real(i)});
    OwnLayout shuffled;
    shuffled.physicalOrder = {2, 1};
    shuffled.recordsPerBlock = 20;
    shuffled.padLastBlock = false;
    ok = ok && WriteOwnTable(dir + "/old30.db", old, shuffled);
    old.version = 4;
    old.password = "123";
    ok = ok && WriteOwnTable(dir + "/crypt35.db", old);
    TableSpec empty;
    empty.version = 9;
    empty.fields = {{"Nom", 'S'}, {"Track", 'A', 10}};  // 4.x has no long integers
    ok = ok && WriteOwnTable(dir + "/empty4.db", empty);
    std::printf("%s\n", ok ? "ok" : "failed");
    return ok ? 0 : 1;
}

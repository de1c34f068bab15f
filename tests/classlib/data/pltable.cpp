// Writes playlist tables for the start-up scenarios (tests/classlib/data/make-fixtures.sh):
//
//   pltable OUT.DB [--fields Nom:I,Track:A60] [--records N] [--keyed] [--password PW] [--codepage 1251]
//
// Field types: I long, S short, N number, A<size> alpha. A field named "Nom" (any case) gets
// 1, 2, 3, ...; alpha fields get the Cyrillic test titles; others the record number.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "OwnWriter.h"
#include "Playlist.h"

namespace {

// Appends one FieldSpec for each comma-separated NAME:TYPE item, so "Track:A60" gives name
// "Track", type 'A' and size 60. On false, out may already hold the items before the bad one.
bool ParseFields(const std::string& spec, std::vector<fixtures::FieldSpec>& out) {
    // The bound is <= so that an empty item at the very end is still examined: "Nom:I," leaves pos
    // equal to the length, the item is empty, and the list is rejected. An empty list fails the
    // same way.
    for (size_t pos = 0; pos <= spec.size();) {
        size_t comma = spec.find(',', pos);
        if (comma == std::string::npos) comma = spec.size();
        const std::string item = spec.substr(pos, comma - pos);
        const size_t colon = item.find(':');
        if (colon == std::string::npos || colon + 1 >= item.size()) return false;
        const char type = item[colon + 1];
        if (type != 'I' && type != 'S' && type != 'N' && type != 'A') return false;
        out.push_back({item.substr(0, colon), type, type == 'A' ? std::atoi(item.c_str() + colon + 2) : 0});
        pos = comma + 1;
    }
    return true;
}

bool IsNom(std::string name) {
    // The cast to unsigned char is needed because std::tolower is undefined for negative values
    // other than EOF, and char may be signed.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name == "nom";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: pltable OUT.DB [options]\n");
        return 2;
    }
    std::string fields = "Nom:I,Track:A60";
    long records = 10;
    fixtures::TableSpec t;
    t.codePage = 1251;
    t.tableName = "PL";
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        // An option that needs a value but comes last fails its test here and falls through to the
        // final else, which reports it with the unknown options.
        const bool hasValue = i + 1 < argc;
        if (a == "--fields" && hasValue) fields = argv[++i];
        else if (a == "--records" && hasValue) records = std::atol(argv[++i]);
        else if (a == "--keyed") t.keyFields = 1;
        else if (a == "--password" && hasValue) t.password = argv[++i];
        else if (a == "--codepage" && hasValue) t.codePage = static_cast<uint16_t>(std::atoi(argv[++i]));
        else {
            std::fprintf(stderr, "pltable: unknown option or missing value: %s\n", a.c_str());
            return 2;
        }
    }
    if (!ParseFields(fields, t.fields)) {
        std::fprintf(stderr, "pltable: bad field list %s\n", fields.c_str());
        return 2;
    }
    for (long r = 1; r <= records; ++r) {
        fixtures::Row row;
        for (const fixtures::FieldSpec& f : t.fields) {
            // Titles are cut in bytes, after conversion to the table's code page, to fit the
            // field. An N field holds a quarter of the record number, 0.75 for record 3. An S
            // field starts over at 0 on record 30000, which keeps it within 16 bits, unless it is
            // named Nom.
            if (f.type == 'A')
                row.push_back(fixtures::Text(test_support::PlaylistTitle(static_cast<int>(r), t.codePage)
                                                 .substr(0, static_cast<size_t>(f.size))));
            else if (f.type == 'N') row.push_back(fixtures::Real(static_cast<double>(r) / 4));
            else row.push_back(fixtures::Int(IsNom(f.name) || f.type == 'I' ? r : r % 30000));
        }
        t.rows.push_back(std::move(row));
    }
    if (!fixtures::WriteOwnTable(argv[1], t)) {
        std::fprintf(stderr, "pltable: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}

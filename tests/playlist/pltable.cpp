// Writes playlist tables for tests, samples and benchmarks with pxlib, a writer that shares no
// code with our engine.
//
//   pltable OUT.DB [--fields Nom:I,Track:A60] [--records N] [--keyed] [--password PW]
//                  [--codepage 1251] [--titles cyrillic|latin] [--dup-keys] [--blank-every K]
//
// Field types: I long, S short, N number, A<size> alpha. The field named like "nom" (any case)
// gets 1, 2, 3, ... (with --dup-keys: 1, 1, 2, 2, ...); alpha fields get titles; others get
// the record number.
extern "C" {
#include <paradox.h>
}

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One column of the table as the command line names it.
struct Field {
    std::string name;
    char type;
    // Bytes the field takes in a record: 4, 2 and 8 for I, S and N, the given length for A.
    int size;
};

// Cuts the spec at its commas and each item at its first colon. The order given is kept and
// becomes the order of the fields in the record. An item it cannot read ends the program with code
// 2.
std::vector<Field> ParseFields(const std::string& spec) {
    std::vector<Field> out;
    std::size_t pos = 0;
    // The <= lets an empty last item be seen: "Nom:I," leaves pos at 6, its size, so the trailing
    // comma is reported as a bad spec. After a proper last item pos is size + 1 and the loop ends.
    while (pos <= spec.size()) {
        std::size_t comma = spec.find(',', pos);
        if (comma == std::string::npos)
            comma = spec.size();
        std::string item = spec.substr(pos, comma - pos);
        std::size_t colon = item.find(':');
        if (colon == std::string::npos || colon + 1 >= item.size()) {
            std::fprintf(stderr, "bad field spec: %s\n", item.c_str());
            std::exit(2);
        }
        // "Track:A60" has its colon at 5, so the name is "Track", the type 'A', and the size is
        // read from "60", two places past the colon.
        Field f{item.substr(0, colon), item[colon + 1], 0};
        switch (f.type) {
        case 'I': f.size = 4; break;
        case 'S': f.size = 2; break;
        case 'N': f.size = 8; break;
        case 'A': f.size = std::atoi(item.c_str() + colon + 2); break;
        default: std::fprintf(stderr, "bad field type: %s\n", item.c_str()); std::exit(2);
        }
        out.push_back(f);
        pos = comma + 1;
    }
    return out;
}

bool IsNom(const std::string& name) {
    if (name.size() != 3)
        return false;
    // std::tolower takes unsigned char values, so a name byte above 0x7F must not reach it as a
    // negative char.
    return std::tolower(static_cast<unsigned char>(name[0])) == 'n' &&
           std::tolower(static_cast<unsigned char>(name[1])) == 'o' &&
           std::tolower(static_cast<unsigned char>(name[2])) == 'm';
}

// Titles in code page 1251.
const char* const kCyrillic[] = {
    "\xCF\xE5\xF1\xED\xFF \xEE \xF0\xEE\xE4\xE8\xED\xE5",          // Песня о родине
    "\xC2\xE5\xF7\xE5\xF0\xED\xE8\xE9 \xE2\xE0\xEB\xFC\xF1",       // Вечерний вальс
    "\xCA\xE0\xEB\xE8\xED\xEA\xE0",                                // Калинка
    "\xCE\xF7\xE8 \xF7\xB8\xF0\xED\xFB\xE5",                       // Очи чёрные
    "\xD2\xF0\xE8 \xE1\xE5\xEB\xFB\xF5 \xEA\xEE\xED\xFF",          // Три белых коня
    "\xDF\xE1\xEB\xEE\xED\xE8 \xED\xE0 \xEC\xE0\xF0\xF1\xE5",      // Яблони на марсе
    "\xD1\xEF\xE0\xEB\xE0 \xF2\xE8\xF5\xE0\xFF \xED\xEE\xF7\xFC",  // Спала тихая ночь
    "\xCF\xEE\xE4\xEC\xEE\xF1\xEA\xEE\xE2\xED\xFB\xE5 \xE2\xE5\xF7\xE5\xF0\xE0",  // Подмосковные вечера
};
// Eight titles, as many as in kCyrillic: main indexes both lists with r % 8.
const char* const kLatin[] = {"Morning Song", "Evening Waltz", "Blue River", "Night Train",
                              "Silver Moon", "Old Road", "Quiet Harbour", "Winter Light"};

}  // namespace

// Returns 2 for a command line it cannot use, 1 when the table cannot be created or written.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: pltable OUT.DB [options]\n");
        return 2;
    }
    std::string out = argv[1];
    std::string fieldSpec = "Nom:I,Track:A60";
    long records = 10;
    // --titles with any word but "cyrillic" turns to the Latin list.
    bool keyed = false, dupKeys = false, cyrillic = true;
    // Handed on to pxlib as a number; the bytes of kCyrillic stay as they are whatever is given
    // here.
    int codepage = 1251;
    long blankEvery = 0;
    std::string password;
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the argument after the option and moves i past it, so the loop does not read the
        // value as an option.
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "missing value for %s\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--fields") fieldSpec = next();
        else if (a == "--records") records = std::atol(next().c_str());
        else if (a == "--keyed") keyed = true;
        else if (a == "--dup-keys") dupKeys = true;
        else if (a == "--password") password = next();
        else if (a == "--codepage") codepage = std::atoi(next().c_str());
        else if (a == "--titles") cyrillic = next() == "cyrillic";
        else if (a == "--blank-every") blankEvery = std::atol(next().c_str());
        else { std::fprintf(stderr, "unknown option %s\n", a.c_str()); return 2; }
    }
    std::vector<Field> fields = ParseFields(fieldSpec);

    PX_boot();
    pxdoc_t* doc = PX_new();
    // pxlib takes ownership of the field array and the names and frees them itself.
    auto* pxf = static_cast<pxfield_t*>(std::calloc(fields.size(), sizeof(pxfield_t)));
    for (std::size_t i = 0; i < fields.size(); ++i) {
        pxf[i].px_fname = strdup(fields[i].name.c_str());
        // The last branch can stand for alpha because ParseFields lets no type through but I, S, N
        // and A.
        pxf[i].px_ftype = fields[i].type == 'I' ? pxfLong
                          : fields[i].type == 'S' ? pxfShort
                          : fields[i].type == 'N' ? pxfNumber
                                                  : pxfAlpha;
        pxf[i].px_flen = fields[i].size;
        pxf[i].px_fdc = 0;
    }
    // Starts from no file; the result is ignored because there may be none to remove.
    std::remove(out.c_str());
    if (PX_create_file(doc, pxf, static_cast<int>(fields.size()), out.c_str(),
                       keyed ? pxfFileTypIndexDB : pxfFileTypNonIndexDB) < 0) {
        std::fprintf(stderr, "cannot create %s\n", out.c_str());
        return 1;
    }
    PX_set_parameter(doc, "tablename", "PL");
    PX_set_value(doc, "codepage", codepage);
    // One key field, which makes the first field of the spec the key.
    if (keyed)
        PX_set_value(doc, "numprimkeys", 1);
    if (!password.empty())
        PX_set_parameter(doc, "password", password.c_str());

    int recsize = 0;
    for (const Field& f : fields)
        recsize += f.size;
    std::vector<char> rec(recsize);
    for (long r = 0; r < records; ++r) {
        // The buffer serves every record, so without this a blanked alpha field would still hold
        // the title of the record before.
        std::memset(rec.data(), 0, rec.size());
        int off = 0;
        // With K = 3 records 3, 6 and 9 are blank, in their alpha fields only. The test for > 0
        // comes first and keeps 0 from being a divisor.
        const bool blank = blankEvery > 0 && (r + 1) % blankEvery == 0;
        for (const Field& f : fields) {
            char* p = rec.data() + off;
            // With --dup-keys r = 0, 1, 2, 3 gives 1, 1, 2, 2.
            const long nom = dupKeys ? r / 2 + 1 : r + 1;
            const long value = IsNom(f.name) ? nom : r + 1;
            if (f.type == 'I') {
                PX_put_data_long(doc, p, 4, static_cast<int>(value));
            } else if (f.type == 'S') {
                // Keeps the value inside a short: record 30001 gets 1.
                PX_put_data_short(doc, p, 2, static_cast<short>(value % 30000));
            } else if (f.type == 'N') {
                // Quarters give the field fractions that a double holds exactly: 1 becomes 0.25, 6
                // becomes 1.5.
                PX_put_data_double(doc, p, 8, static_cast<double>(value) / 4);
            } else if (!blank) {
                const char* base = cyrillic ? kCyrillic[r % 8] : kLatin[r % 8];
                char text[300];
                std::snprintf(text, sizeof text, "%s %ld", base, r + 1);
                // Cuts the title to the field: in an A10 field "Morning Song 1" becomes "Morning
                // So". 299 is the last index of the buffer.
                text[f.size < 299 ? f.size : 299] = 0;
                PX_put_data_alpha(doc, p, f.size, text);
            }
            // A blank field is stepped over too, or the fields after it would land in its place.
            off += f.size;
        }
        if (PX_put_record(doc, rec.data()) < 0) {
            std::fprintf(stderr, "cannot write record %ld\n", r);
            return 1;
        }
    }
    PX_close(doc);
    PX_delete(doc);
    return 0;
}

// Writes the small tables the tool's end-to-end runs read, into the directory given:
//   plain/PL.DB    7.x, keyed on Nom, code page 1251, Cyrillic, blanks, several types
//   old/PL.DB      3.x, unkeyed, code page 866 (from the sort order), Cyrillic
//   damaged/PL.DB  the plain table cut off inside its first data block
//   locked/PL.DB   7.x, encrypted with the password "Tajna-7"
//   types/PL.DB    7.x, one field of every type with values that need care in each output
//                  form (escapes, years outside 1..9999, BCD, memo text, binary values)
//   misread/PL.DB  Cyrillic 1251 text under a header that says 1252
//   koi8/PL.DB     the plain table in KOI8-R (20866), a page iconv does not call CP20866
//   guarded/PL.DB  the plain table with its write-protect flag set
//   controls/PL.DB terminal control characters in titles: C0, DEL, and bytes that are C1
//                  controls in ISO 8859-1 (code page 1252 in the header)
// The 7.x tables come from pxlib (an independent writer) when it is there (native builds), the
// rest, and all of them in the Windows tree, from the test fixtures (the table writer).
#include <cstdio>
#include <string>

#include <sys/stat.h>

#include "OwnWriter.h"
#include "Playlist.h"
#ifdef TOOL_FIXTURES_PXLIB
#include "PxlibWriter.h"
#endif

namespace {

using namespace fixtures;

using test_support::ToCodePage;

TableSpec PlainSpec(int codePage = 1251) {
    TableSpec t;
    t.fields = {{"Nom", 'I'}, {"Track", 'A', 60}, {"Added", 'D'}, {"Rating", 'N'}, {"Fav", 'L'}};
    t.keyFields = 1;
    t.codePage = static_cast<uint16_t>(codePage);
    t.rows = {
        {Int(1), Text(ToCodePage("Звезда по имени Солнце", codePage)), Date(1989, 1, 2), Real(4.5), Int(1)},
        {Int(2), Text(ToCodePage("Группа крови", codePage)), Blank(), Real(-3), Int(0)},
        {Int(3), Blank(), Blank(), Blank(), Blank()},
        {Int(4), Text("Tab\there, \"quoted\", comma"), Date(2001, 12, 31), Real(0), Blank()},
        {Int(5), Text(ToCodePage("Ёлка ёж", codePage)), Blank(), Blank(), Int(1)},
    };
    return t;
}

// Day numbers before 0001-01-01 count back from day 1: year 0 is a leap year.
constexpr int64_t kMinus0001Dec31 = 1 - 366 - 1;

TableSpec TypesSpec() {
    TableSpec t;
    t.fields = {
        {"Nom", 'I'},
        {"Path", 'A', 40},
        {"Added", 'D'},
        {"At", 'T'},
        {"Stamp", '@'},
        {"Price", '$'},
        {"Ratio", 'N'},
        {"Fine", 'L'},
        {"Exact", '#', 3},
        {"Tiny", '#', 32},
        {"Note", 'M', 40},
        {"Pic", 'B', 16},
        {"Raw", 'Y', 3},
        {"Count", 'S'},
        {"Auto", '+'},
    };
    t.keyFields = 1;
    t.codePage = 1251;
    t.rows = {
        {Int(1), Text("C:\\music\\new.mp3"), Date(1989, 1, 2), Time(9, 5, 7),
         Stamp(2024, 2, 29, 23, 59, 58), Real(12.5), Real(0.1), Int(1), Text("0.123"),
         Text(".5"), Text(ToCodePage("Строка\tодна\nдва \\ три", 1251)), Text(std::string("\x00\xFF\x10", 3)),
         Text("\x01\xAB\xFF"), Int(-7), Int(1)},
        {Int(2), Text("tab\there \"q\""), Int(kMinus0001Dec31), Time(0, 0, 0, 250),
         Real(static_cast<double>(DayNumber(10000, 1, 1)) * 86400000.0 + 1), Real(-0.5),
         Real(1e20), Int(0), Text("-12.500"), Text("-.25"), Blank(), Blank(), Blank(), Int(0),
         Int(2)},
        {Int(3), Blank(), Date(10000, 1, 1), Blank(), Blank(), Blank(), Blank(), Blank(),
         Blank(), Blank(), Blank(), Blank(), Blank(), Blank(), Int(3)},
    };
    return t;
}

bool Write(const std::string& path, const TableSpec& spec, bool independent) {
#ifdef TOOL_FIXTURES_PXLIB
    if (independent) {
        const std::string error = WritePxlibTable(path, spec);
        if (!error.empty())
            std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
        return error.empty();
    }
#else
    (void)independent;
#endif
    if (WriteOwnTable(path, spec))
        return true;
    std::fprintf(stderr, "%s: cannot write\n", path.c_str());
    return false;
}

std::string Dir(const std::string& root, const char* name) {
    std::string d = root + "/" + name;
#ifdef _WIN32
    mkdir(d.c_str());
#else
    mkdir(d.c_str(), 0755);
#endif
    return d;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const std::string root = argv[1];
    bool ok = Write(Dir(root, "plain") + "/PL.DB", PlainSpec(), true);

    TableSpec old;
    old.version = 3;
    old.codePage = 866;
    old.fields = {{"Nom", 'S'}, {"Track", 'A', 30}};
    old.rows = {{Int(7), Text(ToCodePage("Кино", 866))}, {Int(-2), Text(ToCodePage("Ария ёж", 866))}};
    ok = Write(Dir(root, "old") + "/PL.DB", old, false) && ok;

    // Cut off inside the first data block (our writer: header 0x800, blocks of 2 KiB).
    std::vector<uint8_t> bytes = BuildOwnTable(PlainSpec());
    bytes.resize(0x800 + 100);
    ok = WriteBytes(Dir(root, "damaged") + "/PL.DB", bytes) && ok;

    TableSpec locked = PlainSpec();
    locked.password = "Tajna-7";
    ok = Write(Dir(root, "locked") + "/PL.DB", locked, true) && ok;

    ok = Write(Dir(root, "types") + "/PL.DB", TypesSpec(), false) && ok;

    TableSpec misread = PlainSpec();
    misread.codePage = 1252;
    ok = Write(Dir(root, "misread") + "/PL.DB", misread, false) && ok;

    ok = Write(Dir(root, "koi8") + "/PL.DB", PlainSpec(20866), false) && ok;

    OwnLayout guardedLayout;
    guardedLayout.writeProtected = true;
    ok = WriteOwnTable(Dir(root, "guarded") + "/PL.DB", PlainSpec(), guardedLayout) && ok;

    TableSpec controls;
    controls.fields = {{"Nom", 'I'}, {"Track", 'A', 40}};
    controls.keyFields = 1;
    controls.rows = {{Int(1), Text("\x1B]0;pwn\x07\x1B[2J\x7F end")}, {Int(2), Text("x\x9By\x85z")}};
    ok = Write(Dir(root, "controls") + "/PL.DB", controls, false) && ok;
    return ok ? 0 : 1;
}

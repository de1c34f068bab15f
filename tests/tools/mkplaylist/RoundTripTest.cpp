// Tables the playlist maker writes, read back by pxlib (an independent reader) and by our
// engine: every record's values as written, the header's code page, and an index that pxlib
// takes for the table's own.
#include <gtest/gtest.h>

extern "C" {
#include <paradox.h>
}

#include <dbengine/dbengine.h>

#include <functional>
#include <string>
#include <vector>

#include "EngineRig.h"
#include "Platform.h"
#include "Playlist.h"
#include "ScratchDir.h"

namespace {

using namespace mkplaylist;

// What one case wrote and what both readers must find again. `records` holds the entries after
// fitting, in the order they were written. `index` is a path even when Make removed the file, so
// look at `records` before opening it.
struct Written {
    std::vector<PlaylistRecord> records;
    std::string table, index;
    int blockKiB = 0;
};

// pxlib keeps some of what it reads for an index until the process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libpx.so"; }

int g_pxErrors = 0;
// Called by pxlib on its own errors. The failure recorded here is not fatal, so the reading goes
// on; the count lets ExpectPxlibReads check at its end that there were none.
void CountErrors(pxdoc_t*, int, const char* message, void*) {
    ++g_pxErrors;
    ADD_FAILURE() << "pxlib: " << message;
}

// Closes in its destructor because a failed ASSERT returns from the middle of a function.
struct PxDoc {
    pxdoc_t* doc = PX_new2(CountErrors, nullptr, nullptr, nullptr);
    ~PxDoc() {
        PX_close(doc);
        PX_delete(doc);
    }
};

// Records from the entries as the maker makes them; blockKiB > 0 takes that block size instead
// of the maker's choice (which needs hundreds of thousands of records to change).
Written Make(const test_support::ScratchDir& dir, unsigned codePage, int titleSize, std::vector<Entry> entries,
             int blockKiB) {
    std::string error;
    const auto page = OpenCodePage(codePage, error);
    EXPECT_TRUE(page) << error;
    Settings s;
    // A bare pointer into `page`, which therefore has to live until the fitting is done.
    s.table = page.get();
    s.titleSize = titleSize;
    Written w;
    Warnings warnings;
    const Outcome fitted = FitEntries(std::move(entries), s, w.records, warnings);
    EXPECT_TRUE(fitted) << fitted.message;
    tablewriter::Layout layout;
    EXPECT_TRUE(PlaylistLayout(codePage, titleSize, w.records.size(), layout));
    // Comes after PlaylistLayout, which fills the layout in and would overwrite a size set
    // earlier. 0 keeps the maker's choice.
    if (blockKiB) layout.blockKiB = blockKiB;
    w.blockKiB = layout.blockKiB;
    w.table = dir / "PL.DB";
    w.index = dir / "PL.PX";
    std::FILE* t = std::fopen(w.table.c_str(), "wb");
    std::FILE* x = std::fopen(w.index.c_str(), "wb");
    tablewriter::FileSink ts(t), xs(x);
    bool wroteIndex = false;
    const Outcome o = WriteRecords(w.records, layout, ts, xs, wroteIndex);
    EXPECT_TRUE(o) << o.message;
    // The readers open these files by name, so what stdio still buffers has to reach them first.
    std::fclose(t);
    std::fclose(x);
    // fopen has already created the file. Without this an empty PL.PX would lie beside a table
    // that has no index.
    if (!wroteIndex) std::remove(w.index.c_str());
    return w;
}

void ExpectPxlibReads(const Written& w, unsigned codePage) {
    // The count is global and would otherwise carry over from the case before.
    g_pxErrors = 0;
    PxDoc db;
    ASSERT_GE(PX_open_file(db.doc, w.table.c_str()), 0);
    ASSERT_EQ(PX_get_num_records(db.doc), static_cast<int>(w.records.size()));
    ASSERT_EQ(PX_get_num_fields(db.doc), 3);
    EXPECT_EQ(db.doc->px_head->px_doscodepage, static_cast<int>(codePage));
    EXPECT_EQ(db.doc->px_head->px_maxtablesize, w.blockKiB);
    pxfield_t* f = PX_get_fields(db.doc);
    EXPECT_STREQ(f[0].px_fname, "Nom");
    EXPECT_EQ(f[0].px_ftype, pxfLong);
    EXPECT_STREQ(f[1].px_fname, "Track");
    EXPECT_EQ(f[1].px_ftype, pxfAlpha);
    EXPECT_STREQ(f[2].px_fname, "Path");
    std::vector<char> rec(static_cast<size_t>(db.doc->px_head->px_recordsize));
    for (size_t i = 0; i < w.records.size(); ++i) {
        ASSERT_NE(PX_get_record(db.doc, static_cast<int>(i), rec.data()), nullptr) << i;
        long key = 0;
        ASSERT_EQ(PX_get_data_long(db.doc, rec.data(), 4, &key), 1) << i;
        EXPECT_EQ(key, w.records[i].key) << i;
        // The fields lie back to back behind the 4-byte key: with a title size of 100 the title
        // starts at 4 and the path at 104.
        int offset = 4;
        for (int field = 1; field <= 2; ++field) {
            char* text = nullptr;
            const int got = PX_get_data_alpha(db.doc, rec.data() + offset, f[field].px_flen, &text);
            // A result of 0 or less counts as an empty string, which is what a record without a
            // path must compare equal to. The text comes from pxlib and goes back through the
            // document's own free.
            const std::string value = got > 0 ? std::string(text) : std::string();
            if (text) db.doc->free(db.doc, text);
            EXPECT_EQ(value, field == 1 ? w.records[i].title : w.records[i].path) << i << " field " << field;
            offset += f[field].px_flen;
        }
    }
    if (w.records.empty()) return;
    // Declared after `db`, so it is destroyed first; `db` must have let go of the index data by
    // then, or its closing would reach memory already freed.
    PxDoc px;
    ASSERT_GE(PX_open_file(px.doc, w.index.c_str()), 0);
    ASSERT_GE(PX_read_primary_index(px.doc), 0);
    EXPECT_GE(PX_add_primary_index(db.doc, px.doc), 0);  // checks the index against the table
    // the table's document now points into the index's, which frees what it read
    db.doc->px_pindex = nullptr;
    db.doc->px_indexdata = nullptr;
    EXPECT_EQ(g_pxErrors, 0);
}

void ExpectEngineReads(const Written& w, const std::string& folder, unsigned codePage) {
    enginetest::Engine engine(folder);
    dbe_cursor c = nullptr;
    ASSERT_EQ(engine.Open("PL.DB", c), DBE_OK) << enginetest::ErrorStack();
    dbe_table_info info{};
    ASSERT_EQ(dbe_cursor_table_info(c, &info), DBE_OK);
    EXPECT_EQ(info.record_count, w.records.size());
    EXPECT_EQ(info.file_code_page, codePage);
    for (size_t i = 0; i < w.records.size(); ++i) {
        // The cursor starts before the first record, so the move comes ahead of each read, the
        // first included.
        ASSERT_EQ(dbe_cursor_move(c, 1, nullptr), DBE_OK);
        dbe_value v{};
        ASSERT_EQ(dbe_cursor_value(c, 1, &v), DBE_OK);
        EXPECT_EQ(v.integer, w.records[i].key) << i;
        // One byte more than the widest title field used here, 255. `copied` gives the length,
        // since nothing here counts on a terminating zero.
        char buf[256];
        uint32_t copied = 0, length = 0;
        ASSERT_EQ(dbe_cursor_bytes(c, 2, 0, buf, sizeof buf, &copied, &length), DBE_OK);
        EXPECT_EQ(std::string(buf, copied), w.records[i].title) << i;
    }
    if (!w.records.empty()) {  // the index finds the last key
        dbe_value last{};
        // The value's type has to be set along with its number; the zeroed struct alone does not
        // say that it holds a long.
        last.type = DBE_FT_LONG;
        last.integer = w.records.back().key;
        EXPECT_EQ(dbe_cursor_locate_value(c, 1, &last, nullptr, 0), DBE_OK);
    }
}

// Counts from 1, so the first path is music/1.mp3. The key is left unset, so the maker has to
// number these entries itself.
std::vector<Entry> Titles(size_t n, const std::function<std::string(size_t)>& title) {
    std::vector<Entry> e;
    for (size_t i = 1; i <= n; ++i) e.push_back({title(i), "music/" + std::to_string(i) + ".mp3", {}, "t"});
    return e;
}

TEST(RoundTrip, PxlibAndTheEngineReadWhatTheMakerWrites) {
    const std::string cyrillic = "Очи чёрные";
    struct Case {
        const char* what;
        unsigned codePage;
        int titleSize;
        std::vector<Entry> entries;
        int blockKiB;
    };
    // The counts 11 and 12 stand on either side of a block's edge, and a changed record size would
    // move that edge. The longest titles are 254 letters and a digit, exactly the 255 bytes of
    // their field. The given keys are out of order and reach from -2147483647 to 2147483647.
    const Case cases[] = {
        {"empty input", 1251, 100, {}, 0},
        {"one record", 1251, 100, Titles(1, [&](size_t) { return cyrillic; }), 0},
        {"one block exactly", 1251, 100, Titles(11, [&](size_t i) { return cyrillic + " " + std::to_string(i); }), 0},
        {"one record into a second block", 1251, 100, Titles(12, [](size_t i) { return std::to_string(i); }), 0},
        {"a two-level index", 1251, 100, Titles(2300, [&](size_t i) { return cyrillic + " " + std::to_string(i); }), 0},
        {"16 KiB blocks", 1251, 100, Titles(100, [](size_t i) { return "t" + std::to_string(i); }), 16},
        {"32 KiB blocks", 1251, 100, Titles(200, [](size_t i) { return "t" + std::to_string(i); }), 32},
        {"code page 866", 866, 100, Titles(20, [&](size_t) { return cyrillic + " ёж №"; }), 0},
        {"code page 1252", 1252, 100,
         Titles(5,
                [](size_t) {
                    // The literal is split after \xBC because "be" are hexadecimal digits, which
                    // the escape would otherwise take in.
                    return "Caf\xC3\xA9 \xC3\xBC"
                           "ber na\xC3\xAFve";
                }),
         0},
        {"code page 1250", 1250, 100, Titles(5, [](size_t) { return "\xC5\xBB\xC3\xB3\xC5\x82\xC4\x87"; }), 0},
        {"code page 936, two bytes a character", 936, 100, Titles(5, [](size_t) { return "\xE4\xB8\xAD\xE6\x96\x87"; }),
         0},
        {"titles as long as the field", 1251, 255,
         Titles(30, [&](size_t i) { return std::string(254, 'x') + std::to_string(i % 10); }), 0},
        {"given keys, negative and sparse",
         1251,
         60,
         {{"b", "", 1000000, "l1"}, {"a", "", -7, "l2"}, {"c", "", 2147483647, "l3"}, {"d", "", -2147483647, "l4"}},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new directory for each case, so that no table or index of the case before can be read
        // by mistake.
        test_support::ScratchDir dir("roundtrip");
        const Written w = Make(dir, c.codePage, c.titleSize, c.entries, c.blockKiB);
        ExpectPxlibReads(w, c.codePage);
        ExpectEngineReads(w, dir / "", c.codePage);
    }
}

}  // namespace

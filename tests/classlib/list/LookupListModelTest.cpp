// The lookup list's arithmetic and selection rules against an in-memory table.
#include <gtest/gtest.h>

#include "FakeLookupSource.h"
#include "core/LookupListModel.h"

namespace {

// A model on the in-memory table, sized to exactly `rows` rows of 13 pixels plus a 4-pixel border,
// then told that its data is active. The source is declared before the model, which points to it,
// and so outlives it.
struct ListFixture {
    explicit ListFixture(int records, int rows = 5) : source(records) {
        model.SetSource(&source);
        model.FitHeight(rows * 13 + 4, 13);
        model.LinkActivated();
    }
    // Looks only at the visible rows, so an empty result can also mean that the selected record is
    // scrolled out of view; Key tells the two apart.
    std::string Selected() const {
        for (int r = 0; r < model.Rows(); ++r)
            if (model.Row(r).selected) return model.Row(r).text;
        return "";
    }
    // Needs a selection with an integer key; a string key makes std::get throw.
    long long Key() const { return std::get<long long>(*model.SelectedKey()); }
    FakeLookupSource source;
    LookupListModel model;
};

// The rows are the offered height less 4 for the border, divided by the line height and rounded
// down, but at least 1. For 458 and 13 that is 454 / 13 = 34 rows, and the height becomes 34 * 13
// + 4 = 446.
TEST(LookupList, HeightIsWholeRowsPlusBorder) {
    struct Case {
        int offered, line, rows, height;
    };
    const Case cases[] = {
        {446, 13, 34, 446},  // the stored height at 96 dpi
        {458, 13, 34, 446},  // 12 pixels short of another row
        {459, 13, 35, 459},
        {46, 13, 3, 43},  // a client area shorter than the content's extent
        {16, 13, 1, 17},  // edge: less than one row still shows one
        {0, 13, 1, 17},
        {-20, 13, 1, 17},
        {446, 16, 27, 436},  // a larger font
    };
    for (const Case& c : cases) {
        FakeLookupSource source(100);
        LookupListModel model(&source);
        EXPECT_EQ(model.FitHeight(c.offered, c.line), c.height) << c.offered << "/" << c.line;
        EXPECT_EQ(model.Rows(), c.rows) << c.offered << "/" << c.line;
        // Fitting a fitted height must change nothing, or the control would shrink each time it is
        // laid out.
        EXPECT_EQ(model.FitHeight(c.height, c.line), c.height) << "stable at " << c.height;
        source.First();
        // The table's 100 records exceed every row count here, so the count returned is the buffer
        // size itself.
        EXPECT_EQ(source.RecordCount(), c.rows) << "one buffered record per row";
    }
}

// The bar appears as soon as the 5 rows are full, not when a sixth record is hidden.
TEST(LookupList, ScrollBarShowsWhenRecordsFillTheRows) {
    struct Case {
        int records;
        bool visible;
    };
    const Case cases[] = {{0, false}, {1, false}, {4, false}, {5, true}, {6, true}, {1000, true}};
    for (const Case& c : cases) {
        ListFixture f(c.records);
        EXPECT_EQ(f.model.ScrollBar().visible, c.visible) << c.records << " records";
    }
}

// The thumb has one place for each end and one for everything between, since the position comes
// from BOF and EOF and not from a record number.
TEST(LookupList, ThumbFollowsTheTablesEnds) {
    ListFixture f(100);
    EXPECT_EQ(f.model.ScrollBar().position, 0);  // at the beginning after opening
    f.model.KeyDown(LookupNavKey::Down);         // selects the first record
    f.model.KeyDown(LookupNavKey::Down);
    EXPECT_EQ(f.model.ScrollBar().position, 2);
    f.model.KeyDown(LookupNavKey::End);
    EXPECT_EQ(f.model.ScrollBar().position, 4);
    // Record 98 is still within the last five rows, but the move clears EOF, so the thumb leaves
    // the end.
    f.model.KeyDown(LookupNavKey::Up);
    EXPECT_EQ(f.model.ScrollBar().position, 2);
    f.model.KeyDown(LookupNavKey::Home);
    EXPECT_EQ(f.model.ScrollBar().position, 0);
}

// Each action must report that it did nothing, and none may leave a key behind. The click at 20
// falls on row 1, inside the list but blank.
TEST(LookupList, EmptyTableShowsBlankRowsAndSelectsNothing) {
    ListFixture f(0);
    for (int r = 0; r < f.model.Rows(); ++r) EXPECT_FALSE(f.model.Row(r).hasRecord);
    EXPECT_FALSE(f.model.MouseDown(20));
    for (LookupNavKey k : {LookupNavKey::Down, LookupNavKey::Up, LookupNavKey::PageDown, LookupNavKey::Home,
                           LookupNavKey::End})
        EXPECT_FALSE(f.model.KeyDown(k));
    EXPECT_FALSE(f.model.Char('t', 0));
    EXPECT_FALSE(f.model.Scroll(LookupScroll::LineDown));
    EXPECT_FALSE(f.model.SelectedKey().has_value());
}

// The source turns inactive without a word to the model, so the model has to ask it on every call
// instead of remembering the state.
TEST(LookupList, InactiveListShowsNothingAndIgnoresInput) {
    ListFixture f(10);
    f.source.active = false;
    EXPECT_FALSE(f.model.Row(0).hasRecord);
    EXPECT_FALSE(f.model.ScrollBar().visible);
    EXPECT_FALSE(f.model.MouseDown(0));
    EXPECT_FALSE(f.model.KeyDown(LookupNavKey::Down));
    EXPECT_FALSE(f.model.SelectedKey().has_value());
}

// A click is turned into a row by dividing by the 13-pixel line: 18 is row 1 and 53 is row 4. With
// three records rows 3 and 4 are blank, and the click falls back to record 2.
TEST(LookupList, ClickSelectsTheRowAndABlankRowSelectsTheLastRecord) {
    ListFixture f(3);
    EXPECT_FALSE(f.model.Row(3).hasRecord);
    EXPECT_TRUE(f.model.MouseDown(1 * 13 + 5));
    EXPECT_EQ(f.Selected(), "Track 1");
    EXPECT_EQ(f.source.Current(), 1);
    f.model.MouseUp();
    EXPECT_TRUE(f.model.MouseDown(4 * 13 + 1));  // blank row
    EXPECT_EQ(f.Selected(), "Track 2");
    EXPECT_EQ(f.source.Current(), 2);
}

// Highlighting compares keys, so both rows with key 1 light up. The current record must still be
// the clicked one, index 2; locating it by key would stop at index 0. The string key checks that
// keys of different types compare unequal.
TEST(LookupList, DuplicateKeysHighlightEveryRowWithTheKey) {
    ListFixture f(0);
    f.source.records = {
        {LookupKey{1LL}, "a"}, {LookupKey{2LL}, "b"}, {LookupKey{1LL}, "c"}, {LookupKey{std::string("x")}, "d"}};
    f.model.LinkActivated();
    f.model.MouseDown(2 * 13);
    f.model.MouseUp();
    EXPECT_TRUE(f.model.Row(0).selected);
    EXPECT_FALSE(f.model.Row(1).selected);
    EXPECT_TRUE(f.model.Row(2).selected);
    EXPECT_FALSE(f.model.Row(3).selected);
    EXPECT_EQ(f.source.Current(), 2) << "the clicked record is current";
}

// With no selection there is nothing to move from, so each of these keys selects record 0 instead
// of stepping on from the current record 3.
TEST(LookupList, FirstRowOrPageKeySelectsTheFirstRecord) {
    for (LookupNavKey k : {LookupNavKey::Down, LookupNavKey::Up, LookupNavKey::Right, LookupNavKey::Left,
                           LookupNavKey::PageDown, LookupNavKey::PageUp}) {
        ListFixture f(20);
        f.source.MoveBy(3);  // the current record is not what the key starts from
        EXPECT_TRUE(f.model.KeyDown(k));
        EXPECT_EQ(f.Key(), 0) << int(k);
        EXPECT_EQ(f.source.Current(), 0);
        EXPECT_EQ(f.source.Top(), 0);
    }
}

// The steps run on one list, each from the previous result. The top changes only when the record
// leaves the window: PageDown from 2 gives 6 and top 6 - 4 = 2, while Up from 10 to 9 keeps top 6.
// At either end further keys change nothing.
TEST(LookupList, KeysMoveTheSelection) {
    struct Step {
        LookupNavKey key;
        int record;
        int top;
    };
    ListFixture f(20);  // 5 rows: a page is 4 records
    f.model.KeyDown(LookupNavKey::Down);
    const Step steps[] = {
        {LookupNavKey::Down, 1, 0},
        {LookupNavKey::Right, 2, 0},
        {LookupNavKey::PageDown, 6, 2},
        {LookupNavKey::PageDown, 10, 6},
        {LookupNavKey::Up, 9, 6},
        {LookupNavKey::Left, 8, 6},
        {LookupNavKey::PageUp, 4, 4},
        {LookupNavKey::End, 19, 15},
        {LookupNavKey::Down, 19, 15},
        {LookupNavKey::PageUp, 15, 15},
        {LookupNavKey::Home, 0, 0},
        {LookupNavKey::Up, 0, 0},
        {LookupNavKey::PageUp, 0, 0},
    };
    for (const Step& s : steps) {
        f.model.KeyDown(s.key);
        EXPECT_EQ(f.Key(), s.record) << "after key " << int(s.key);
        EXPECT_EQ(f.source.Current(), s.record);
        EXPECT_EQ(f.source.Top(), s.top) << "after key " << int(s.key);
    }
}

// End does not follow the rule that a first key selects the first record, and Home must ignore
// that the current record is 7.
TEST(LookupList, HomeAndEndWithNothingSelectedGoToTheEnds) {
    ListFixture f(20);
    f.model.KeyDown(LookupNavKey::End);
    EXPECT_EQ(f.Key(), 19);
    ListFixture g(20);
    g.source.MoveBy(7);
    g.model.KeyDown(LookupNavKey::Home);
    EXPECT_EQ(g.Key(), 0);
}

// The source's window shifts only when its current record crosses an edge, so scrolling has to
// move the current record. The selected key is kept apart from it and must stay 2 throughout.
TEST(LookupList, ScrollBarScrollsWithoutChangingTheSelection) {
    ListFixture f(40);
    f.model.MouseDown(2 * 13);
    f.model.MouseUp();
    ASSERT_EQ(f.Key(), 2);
    struct Step {
        LookupScroll code;
        int pos;
        int top;
    };
    // Thumb positions act as commands: 0 and 4 go to the ends, 3 pages down (0 to 4) and 1 pages
    // up (35 to 31). The largest top is 40 - 5 = 35.
    const Step steps[] = {
        {LookupScroll::LineDown, 0, 1},
        {LookupScroll::LineDown, 0, 2},
        {LookupScroll::PageDown, 0, 6},
        {LookupScroll::LineUp, 0, 5},
        {LookupScroll::PageUp, 0, 1},
        {LookupScroll::Bottom, 0, 35},
        {LookupScroll::Top, 0, 0},
        {LookupScroll::Thumb, 3, 4},
        {LookupScroll::Thumb, 4, 35},
        {LookupScroll::Thumb, 1, 31},
        {LookupScroll::Thumb, 0, 0},
    };
    for (const Step& s : steps) {
        f.model.Scroll(s.code, s.pos);
        EXPECT_EQ(f.source.Top(), s.top) << "scroll " << int(s.code) << " " << s.pos;
        EXPECT_EQ(f.Key(), 2) << "the selected key stays";
    }
}

// The rows moved are delta / 120 times the lines setting, and a negative delta goes towards the
// end: -40 with 3 lines is one row.
TEST(LookupList, WheelScrollsWholeRowsWithoutChangingTheSelection) {
    ListFixture f(40);
    f.model.MouseDown(2 * 13);
    f.model.MouseUp();
    struct Step {
        int delta, lines, top;
        long reads;
    };
    // Near an end only the rows left are read: from top 1 a notch back reads 1 row, not 3. Twenty
    // notches ask for 60 rows but stop after 31, at top 35.
    const Step steps[] = {
        {-120, 3, 3, 3},  // a notch towards the user: 3 rows on
        {-40, 3, 4, 1},   // a third of a notch: one row
        {120, 3, 1, 3},
        {120, 3, 0, 1},                    // stops at the beginning
        {-120, scroll::kWheelPage, 4, 4},  // a page: one row less than the rows
        {-120 * 20, 3, 35, 31},            // stops at the end
        {-120, 3, 35, 0},
    };
    for (const Step& s : steps) {
        f.source.reads = 0;
        f.model.Wheel(s.delta, s.lines);
        EXPECT_EQ(f.source.Top(), s.top) << "delta " << s.delta;
        EXPECT_EQ(f.source.reads, s.reads) << "only the rows that come into view are read";
        EXPECT_EQ(f.Key(), 2) << "the selected key stays";
    }
    f.source.active = false;
    EXPECT_FALSE(f.model.Wheel(-120, 3));
}

// With 9 rows the middle is row 4, so a record is shown with its top at the record less 4, held
// between 0 and 91. The key that brings it back is used up by that, whichever key it is.
TEST(LookupList, KeyBringsAnOutOfViewSelectionBackNearTheMiddleWithoutMoving) {
    ListFixture f(100, 9);
    f.model.MouseDown(3 * 13);
    f.model.MouseUp();
    f.model.Scroll(LookupScroll::Bottom);
    ASSERT_EQ(f.Selected(), "");
    EXPECT_TRUE(f.model.KeyDown(LookupNavKey::Down));
    EXPECT_EQ(f.Key(), 3) << "brought back, not moved";
    EXPECT_EQ(f.Selected(), "Track 3");
    // record 3 cannot sit in the middle of 9 rows: the window starts at the table's beginning
    f.model.KeyDown(LookupNavKey::End);
    f.model.Scroll(LookupScroll::Top);
    f.model.Scroll(LookupScroll::PageDown);
    f.model.Scroll(LookupScroll::PageDown);
    // Two pages of 8 put the top at 16, far from the selected record 99.
    EXPECT_EQ(f.Selected(), "");
    f.model.KeyDown(LookupNavKey::PageUp);
    EXPECT_EQ(f.Key(), 99);
    EXPECT_EQ(f.source.ActiveRecord(), 8) << "at the end the window ends with the table";
    f.model.KeyDown(LookupNavKey::Home);
    f.model.MouseDown(8 * 13);  // record 8
    f.model.MouseUp();
    f.model.Scroll(LookupScroll::Bottom);
    // The top becomes 8 - 4 = 4, away from both ends, so this is the case where the record really
    // lands on the middle row.
    f.model.KeyDown(LookupNavKey::Up);
    EXPECT_EQ(f.Key(), 8);
    EXPECT_EQ(f.source.ActiveRecord(), 4) << "near the middle of 9 rows";
}

// The list is 65 pixels high. Inside it the pointer picks the row: 41 and 45 are both row 3, so
// the second move reports no change. Outside it only the direction counts, and each step moves the
// selection by one record.
TEST(LookupList, DragFollowsThePointerAndAutoScrollsOutside) {
    ListFixture f(30);
    const int height = f.model.Rows() * 13;
    f.model.MouseDown(0);
    EXPECT_TRUE(f.model.MouseMove(3 * 13 + 2, height));
    EXPECT_EQ(f.Key(), 3);
    EXPECT_FALSE(f.model.MouseMove(3 * 13 + 6, height)) << "same row, nothing to repaint";
    EXPECT_EQ(f.model.AutoScrollDirection(height + 10, height), 1);
    f.model.MouseMove(4 * 13, height);
    // From record 4 on the bottom row, each step down pulls the window along: record 7, top 3.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(f.model.AutoScrollStep(1));
    EXPECT_EQ(f.Key(), 7);
    EXPECT_EQ(f.source.Top(), 3);
    EXPECT_EQ(f.model.AutoScrollDirection(-1, height), -1);
    // Going up, the window stays until the selection passes its top row: records 6 to 3 keep top
    // 3, then 2 and 1 pull it to 1.
    for (int i = 0; i < 6; ++i) f.model.AutoScrollStep(-1);
    EXPECT_EQ(f.Key(), 1);
    EXPECT_EQ(f.source.Top(), 1);
    f.model.MouseUp();
    EXPECT_FALSE(f.model.AutoScrollStep(-1)) << "no scrolling once the button is up";
    EXPECT_FALSE(f.model.MouseMove(0, height));
}


// The search text grows by one letter per key and starts again from the first match in table
// order, so "bE" still finds Beta and only the second t moves on to bETTER. It keeps the letters
// as typed; case is ignored only when comparing.
TEST(LookupList, TypeAheadSelectsByCaseInsensitivePrefix) {
    ListFixture f(0, 5);
    f.source.records = {{LookupKey{1LL}, "alpha"},
                        {LookupKey{2LL}, "Beta"},
                        {LookupKey{3LL}, "bETTER"},
                        {LookupKey{4LL}, "Bzz"},
                        {LookupKey{5LL}, "gamma"}};
    f.model.LinkActivated();
    struct Step {
        int64_t ms;
        unsigned char ch;
        long long key;
        const char* search;
    };
    // The limit is tested from both sides: z comes 2000 ms after e and still extends the search,
    // where it matches nothing and is dropped; g comes 2001 ms after z and begins a new one.
    // Control characters 8 and 27 empty the text but leave the selection.
    const Step steps[] = {
        {1000, 'b', 2, "b"},
        {1500, 'E', 2, "bE"},
        {2000, 't', 2, "bEt"},
        {2100, 't', 3, "bEtt"},
        {2200, 'q', 3, "bEtt"},   // matches nothing: dropped, selection stays
        {2300, 'e', 3, "bEtte"},  // the next letter extends the last prefix that matched
        {4300, 'z', 3, "bEtte"},  // exactly two seconds: still the same search
        {6301, 'g', 5, "g"},      // a longer pause starts afresh
        {6400, 8, 5, ""},         // Backspace
        {6500, 'b', 2, "b"},
        {6600, 27, 2, ""},
        {6700, 'A', 1, "A"},
    };
    for (const Step& s : steps) {
        f.model.Char(s.ch, s.ms);
        EXPECT_EQ(f.Key(), s.key) << "char " << int(s.ch) << " at " << s.ms;
        EXPECT_EQ(f.model.SearchText(), s.search);
    }
}

// No other record begins with z. With 9 rows the window starts at 60 - 4 = 56, which puts the
// match on row 4.
TEST(LookupList, TypeAheadShowsTheFoundRecordNearTheMiddle) {
    ListFixture f(100, 9);
    f.source.records[60].track = "Zebra";
    EXPECT_TRUE(f.model.Char('z', 10));
    EXPECT_EQ(f.Key(), 60);
    EXPECT_EQ(f.source.ActiveRecord(), 4);
}

// A search that raises is treated as a letter without a match: no exception gets out and the
// letter is not kept. With a field that is not text no search may run, as "T" would otherwise
// select record 0.
TEST(LookupList, TypeAheadErrorsAndNonTextFieldsLeaveTheSelection) {
    ListFixture f(10);
    f.model.MouseDown(2 * 13);
    f.model.MouseUp();
    f.source.failSearch = true;
    EXPECT_FALSE(f.model.Char('T', 10));
    EXPECT_EQ(f.Key(), 2);
    EXPECT_EQ(f.model.SearchText(), "");
    f.source.failSearch = false;
    f.source.textIsString = false;
    EXPECT_FALSE(f.model.Char('T', 20));
    EXPECT_EQ(f.Key(), 2);
}

// The pairs lie at different distances, 0x20 for 0xCF and 0xEF, 0x10 for 0xA8 and 0xB8, 1 for 0xB2
// and 0xB3, so one fixed offset cannot fold them all.
TEST(LookupList, TypeAheadFoldsCyrillicInCodePage1251) {
    // "Песня" and "пЕсня" in 1251; Ё/ё and the scattered letters fold too
    const LookupListCaseFold fold = LookupListCaseFold::ForCodePage(1251);
    EXPECT_TRUE(fold.StartsWith("\xCF\xE5\xF1\xED\xFF", "\xEF\xC5"));
    EXPECT_TRUE(fold.StartsWith("\xA8\xEB\xEA\xE0", "\xB8"));  // Ёлка / ё
    EXPECT_TRUE(fold.StartsWith("\xB2\xE2\xE0\xED", "\xB3"));  // Іван / і
    EXPECT_TRUE(fold.StartsWith("\x80\xE0", "\x90"));          // Ђ / ђ
    EXPECT_FALSE(fold.StartsWith("\xCF\xE5", "\xD0"));         // П is not Р
    EXPECT_FALSE(fold.StartsWith("\xEF", "\xEF\xE5"));         // longer than the text
    EXPECT_TRUE(fold.StartsWith("abc", ""));
    // the Western page has no Cyrillic: 0xE0 folds to 0xC0 there (à/À), not to nothing
    const LookupListCaseFold west = LookupListCaseFold::ForCodePage(1252);
    EXPECT_TRUE(west.StartsWith("\xC0la", "\xE0L"));
    // These two bytes are 0x20 apart just like the letters around them, so a fold that works by
    // range alone would wrongly join them.
    EXPECT_FALSE(west.StartsWith("\xF7", "\xD7"));  // ÷ and × are not a pair
    // A fold made without a code page must leave bytes above ASCII as they are.
    const LookupListCaseFold ascii;
    EXPECT_FALSE(ascii.StartsWith("\xCF", "\xEF"));

    ListFixture f(0);
    f.source.records = {{LookupKey{1LL}, "\xC0\xE1\xE2"}, {LookupKey{2LL}, "\xCF\xE5\xF1\xED\xFF"}};
    // Without this the model would keep a fold that may not pair 0xEF with the stored 0xCF.
    f.model.SetCaseFold(fold);
    f.model.LinkActivated();
    EXPECT_TRUE(f.model.Char(0xEF, 1));  // п
    EXPECT_EQ(f.Key(), 2);
    EXPECT_TRUE(f.model.Char(0xC5, 2));  // Е
    // The text holds the two bytes as typed, not the stored spelling.
    EXPECT_EQ(f.model.SearchText(), "\xEF\xC5");
}

// First puts the source back at record 0, as a reopened table would be. Activation then has to
// find the selected key again and bring it into view, or Selected would return an empty string.
TEST(LookupList, ReopeningKeepsASelectedKeyInView) {
    ListFixture f(100, 9);
    f.model.KeyDown(LookupNavKey::End);
    f.source.First();
    f.model.LinkActivated();
    EXPECT_EQ(f.Selected(), "Track 99");
}

}  // namespace

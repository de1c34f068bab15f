// The list's model over the class library's own data set and data link: the window of
// buffered records, field linking, notices and the engine work per action.
#include <gtest/gtest.h>

#include "ExpectThrow.h"
#include "MemTable.h"
#include "core/DataSource.h"
#include "core/Exceptions.h"
#include "core/LookupListLink.h"

namespace {

// A data set, source, link, adapter and model wired together, with the table still closed so that
// each test can change it before Open. The callbacks are set before the source is attached, so no
// notice is missed. The adapter refers to the link and the model to the adapter, so they must stay
// declared in that order. The table and source are created with the owner component as their
// owner.
struct Rig {
    explicit Rig(int records, int rows = 5) {
        owner.SetName("DataModule2");
        table = new TMemTable(&owner);
        source = new TDataSource(&owner);
        source->SetDataSet(table);
        control.SetName("DBLookupListBox1");
        link.SetKeyFieldName("Nom");
        link.SetListFieldName("Track");
        link.OnActiveChanged = [this](bool active) {
            ++activeNotices;
            if (active) model.LinkActivated();
        };
        link.OnDataSetChanged = [this] { ++changeNotices; };
        link.OnDataSetScrolled = [this](int) { ++changeNotices; };
        // The 4 pixels are the border, so exactly `rows` rows of 13 pixels fit: 5 rows need 69.
        model.FitHeight(rows * 13 + 4, 13);
        link.SetDataSource(source);
        table->AddRows(records);
    }
    // Call only when something is selected: an empty optional must not be dereferenced.
    long long Key() const { return std::get<long long>(*model.SelectedKey()); }
    int Current() const { return table->Cursor(); }

    TComponent owner{nullptr};
    TComponent control{nullptr};
    TMemTable* table;
    TDataSource* source;
    TLookupListLink link{&control};
    LookupListLinkSource adapter{link};
    LookupListModel model{&adapter};
    int activeNotices = 0;
    int changeNotices = 0;
};

// The table opens on its first record, yet that record is not taken as a selection. Closing must
// blank the rows even though the records are still in the table.
TEST(LookupListLink, OpeningShowsTheFirstRecordsWithNothingSelected) {
    Rig rig(50);
    rig.table->Open();
    EXPECT_TRUE(rig.model.Active());
    EXPECT_EQ(rig.activeNotices, 1);
    EXPECT_EQ(rig.adapter.RecordCount(), 5);
    EXPECT_EQ(rig.model.Row(0).text, "Track 0");
    EXPECT_EQ(rig.model.Row(4).text, "Track 4");
    EXPECT_FALSE(rig.model.SelectedKey());
    EXPECT_TRUE(rig.model.ScrollBar().visible);
    EXPECT_EQ(rig.model.ScrollBar().position, 0);
    rig.table->Close();
    EXPECT_FALSE(rig.model.Active());
    EXPECT_FALSE(rig.model.Row(0).hasRecord);
    EXPECT_FALSE(rig.model.ScrollBar().visible);
}

// The third case lacks both fields and must report the key field, which fixes the order of the
// checks. The prefix is the name the rig gave the control, not that of the data set or its owner.
TEST(LookupListLink, MissingFieldsAreNamedKeyFirst) {
    struct Case {
        std::vector<TFieldDef> defs;
        const char* message;
    };
    const Case cases[] = {
        {{{"Track", TFieldType::ftString, 80}}, "DBLookupListBox1: Field 'Nom' not found"},
        {{{"Nom", TFieldType::ftInteger, 4}}, "DBLookupListBox1: Field 'Track' not found"},
        {{{"Other", TFieldType::ftString, 8}}, "DBLookupListBox1: Field 'Nom' not found"},
    };
    for (const Case& c : cases) {
        Rig rig(0);
        rig.table->defs = c.defs;
        EXPECT_TRUE(test_support::ThrowsWithMessage<EDatabaseError>([&] { rig.table->Open(); }, c.message));
        EXPECT_FALSE(rig.model.Active()) << "the list stays inactive and empty";
        EXPECT_FALSE(rig.model.Row(0).hasRecord);
    }
}

TEST(LookupListLink, FieldNamesMatchWithoutRegardToCase) {
    Rig rig(3);
    rig.table->defs = {{"NOM", TFieldType::ftInteger, 4}, {"track", TFieldType::ftString, 80}};
    rig.table->Open();
    EXPECT_TRUE(rig.model.Active());
    EXPECT_EQ(rig.model.Row(2).text, "Track 2");
}

// Follows one window of 5 rows, where a page is 4 records. After the click on record 2, the line
// and the page move the top from 0 to 1 and then 5, which leaves record 2 out of view.
TEST(LookupListLink, ScrollingAndKeysWorkOnTheRealWindow) {
    Rig rig(40);
    rig.table->Open();
    rig.model.MouseDown(2 * 13);
    rig.model.MouseUp();
    EXPECT_EQ(rig.Key(), 2);
    EXPECT_EQ(rig.Current(), 2);
    rig.model.Scroll(LookupScroll::LineDown);
    rig.model.Scroll(LookupScroll::PageDown);
    EXPECT_EQ(rig.model.Row(0).text, "Track 5");
    EXPECT_EQ(rig.Key(), 2) << "the scroll bar leaves the selection";
    EXPECT_EQ(rig.model.ScrollBar().position, 2);
    rig.model.KeyDown(LookupNavKey::Down);  // out of view: brought back, not moved
    EXPECT_EQ(rig.Key(), 2);
    EXPECT_TRUE(rig.model.Row(2).selected);
    // The selection moves from record 2, where the last key left it, so a page gives 2 + 4 = 6.
    rig.model.KeyDown(LookupNavKey::PageDown);
    EXPECT_EQ(rig.Key(), 6);
    rig.model.KeyDown(LookupNavKey::End);
    EXPECT_EQ(rig.Key(), 39);
    EXPECT_EQ(rig.model.Row(4).text, "Track 39");
    EXPECT_EQ(rig.model.ScrollBar().position, 4);
    rig.model.KeyDown(LookupNavKey::Home);
    EXPECT_EQ(rig.Key(), 0);
    EXPECT_EQ(rig.model.ScrollBar().position, 0);
}

// With 5 rows, 4 records leave a blank row and no bar; 5 fill the rows and bring it up, although
// nothing is hidden yet.
TEST(LookupListLink, ExactlyAsManyRecordsAsRowsShowTheScrollBar) {
    for (int records : {4, 5}) {
        Rig rig(records);
        rig.table->Open();
        EXPECT_EQ(rig.model.ScrollBar().visible, records == 5) << records;
    }
}

// The keys are 10 plus the row's index, so the four names get 10 to 13. "B" stops at the first
// match, beta, and "Br" goes on to Bravo; "Brx" matches nothing and leaves key 12 selected.
TEST(LookupListLink, TypeAheadLocatesThroughTheDataSet) {
    Rig rig(0, 9);
    for (const char* t : {"Alpha", "beta", "Bravo", "\xCF\xE5\xF1\xED\xFF"})
        rig.table->rows.push_back({TFieldValue::FromInt(static_cast<int>(rig.table->rows.size()) + 10), t});
    rig.table->AddRows(30);
    rig.table->Open();
    EXPECT_TRUE(rig.model.Char('B', 10));
    EXPECT_EQ(rig.Key(), 11);
    EXPECT_TRUE(rig.model.Char('r', 20));
    EXPECT_EQ(rig.Key(), 12);
    EXPECT_FALSE(rig.model.Char('x', 30));
    EXPECT_EQ(rig.Key(), 12);
    // The fourth name begins with 0xCF, so finding it by 0xEF depends on a fold that pairs the two
    // bytes.
    EXPECT_TRUE(rig.model.Char(0xEF, 5000));  // п, after a pause
    EXPECT_EQ(rig.Key(), 13);
    rig.table->failLocate = true;
    EXPECT_FALSE(rig.model.Char('A', 9000));
    EXPECT_EQ(rig.Key(), 13) << "a failed search is not reported";
}

// Unlike a failed type-ahead search, a failed move is thrown on to the caller. Key 1 at the end
// shows that neither failed action advanced the selection: it went from record 0 by the one key
// that worked.
TEST(LookupListLink, ReadErrorsWhileMovingReachTheCaller) {
    Rig rig(40);
    rig.table->Open();
    rig.model.KeyDown(LookupNavKey::Down);
    rig.table->failMoves = true;
    EXPECT_THROW(rig.model.KeyDown(LookupNavKey::Down), EDatabaseError);
    EXPECT_THROW(rig.model.Scroll(LookupScroll::LineDown), EDatabaseError);
    rig.table->failMoves = false;
    EXPECT_TRUE(rig.model.KeyDown(LookupNavKey::Down)) << "the list goes on";
    EXPECT_EQ(rig.Key(), 1);
}

// The limit is two windows of 34 rows, 68 records, and is the same for both table sizes, so an
// action that walks the table breaks it. The actions share one rig and each starts where the one
// before ended.
TEST(LookupListLink, ListActionsFetchRecordsInProportionToTheRows) {
    // the window is refilled per action: at most a couple of windows, whatever the table size
    for (int records : {1000, 100000}) {
        Rig rig(records, 34);
        rig.table->Open();
        rig.model.KeyDown(LookupNavKey::Down);
        struct Action {
            const char* name;
            std::function<void()> run;
        };
        const Action actions[] = {
            {"End", [&] { rig.model.KeyDown(LookupNavKey::End); }},
            {"Home", [&] { rig.model.KeyDown(LookupNavKey::Home); }},
            {"PageDown", [&] { rig.model.KeyDown(LookupNavKey::PageDown); }},
            {"click", [&] { rig.model.MouseDown(20 * 13); rig.model.MouseUp(); }},
            {"LineDown", [&] { rig.model.Scroll(LookupScroll::LineDown); }},
            {"wheel, 3 notches", [&] { rig.model.Wheel(-360, 3); }},
        };
        for (const Action& a : actions) {
            // Cleared for each action, so that neither opening the table nor an earlier action
            // counts against the limit.
            rig.table->fetched = 0;
            a.run();
            EXPECT_LE(rig.table->fetched, 2 * 34) << a.name << " on " << records;
        }
    }
}

// The source goes while the link is still attached and the table still open. The rig's own pointer
// dangles after the delete, so the checks go through the link and the model.
TEST(LookupListLink, DestroyingTheSourceClearsTheList) {
    Rig rig(10);
    rig.table->Open();
    delete rig.source;
    EXPECT_EQ(rig.link.DataSource(), nullptr);
    EXPECT_FALSE(rig.model.Active());
    EXPECT_FALSE(rig.model.Row(0).hasRecord);
}

}  // namespace

/*
 * Checks the trees that describe a lookup list and a player button bar to assistive software. Each
 * tree is a snapshot built from the current state of a model or player logic, so a test changes
 * that state, builds a new tree and compares names, rectangles and state bits. The List and Bar
 * fixtures hold the fakes behind the two kinds of tree. The remaining checks take finished trees
 * and exercise hit testing, navigation and the comparison of two snapshots that tells which events
 * to raise.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeLookupSource.h"
#include "FakeMci.h"
#include "core/Accessibility.h"
#include "core/LookupListModel.h"
#include "core/PlayerLogic.h"

namespace {

std::vector<std::string> Names(const acc::Tree& t) {
    std::vector<std::string> out;
    for (const acc::Item& i : t.children) out.push_back(i.name);
    return out;
}
// The children that carry a state bit, as a string of their indexes ("0 3").
std::string With(const acc::Tree& t, uint32_t bit) {
    // The bit may be a mask of several states: a child is listed if it has at least one of them,
    // so an empty result proves that none of them is set on any child.
    std::string out;
    for (size_t i = 0; i < t.children.size(); ++i)
        if (t.children[i].state & bit) out += (out.empty() ? "" : " ") + std::to_string(i);
    return out;
}

// The model keeps a pointer to the source, so the source has to be declared first: it is built
// before the model and destroyed after it.
struct List : ::testing::Test {
    FakeLookupSource source{40};
    LookupListModel model{&source};
    void SetUp() override {
        // 446 / 13 leaves 34 whole rows (442 pixels); the last 4 pixels make no row.
        model.FitHeight(446, 13);  // 34 rows
        model.LinkActivated();
    }
    // Builds a new tree on each call, so a test must call it again after changing the model; a
    // tree kept from before still shows the old state.
    acc::Tree Tree(bool focus = true) const { return acc::LookupListTree(model, 245, focus); }
};

TEST_F(List, OneListItemPerShownRowNamedByItsText) {
    const acc::Tree t = Tree();
    EXPECT_EQ(t.role, acc::kRoleList);
    EXPECT_TRUE(t.vertical);
    // Stops the test on a wrong count, since the lines below index up to child 33.
    ASSERT_EQ(t.children.size(), 34u);
    EXPECT_EQ(t.children[0].name, "Track 0");
    EXPECT_EQ(t.children[33].name, "Track 33");
    // First, middle and last row: row 33 runs from y 429 to 442, the right and bottom edges being
    // exclusive.
    for (int r : {0, 17, 33}) {
        EXPECT_EQ(t.children[r].role, acc::kRoleListItem);
        EXPECT_EQ(t.children[r].rect, (acc::Rect{0, r * 13, 245, r * 13 + 13})) << r;
        EXPECT_EQ(t.children[r].state, acc::kFocusable | acc::kSelectable) << r;
        EXPECT_TRUE(t.children[r].defaultAction.empty());
    }
    // the rows follow the scrolled window of records
    model.ScrollRows(6);
    // With 40 records and 34 rows, 6 is the furthest scroll that still fills the list; child 0 is
    // then record 6, so indexes count shown rows, not records.
    EXPECT_EQ(Tree().children[0].name, "Track 6");
}

TEST_F(List, BlankRowsAndAnInactiveListHaveNoItems) {
    source.records.resize(3);
    model.LinkActivated();
    EXPECT_EQ(Names(Tree()), (std::vector<std::string>{"Track 0", "Track 1", "Track 2"}));
    // The model is not told of this, yet the next tree is already empty.
    source.active = false;
    EXPECT_TRUE(Tree().children.empty());
    // A model without a source gives an empty tree too.
    EXPECT_EQ(acc::LookupListTree(LookupListModel{}, 245, true).children.size(), 0u);
}

TEST_F(List, TheSelectionIsSelectedAndFocusedOnlyWhileTheListHasTheFocus) {
    EXPECT_EQ(With(Tree(), acc::kSelected), "");
    model.KeyDown(LookupNavKey::Down);  // selects the first record
    model.KeyDown(LookupNavKey::Down);
    EXPECT_EQ(With(Tree(), acc::kSelected), "1");
    EXPECT_EQ(With(Tree(), acc::kFocused), "1");
    EXPECT_EQ(acc::FocusedChild(Tree()), 1);
    // Without the focus the row stays selected and loses just its focused bit.
    EXPECT_EQ(With(Tree(false), acc::kSelected), "1");
    EXPECT_EQ(With(Tree(false), acc::kFocused), "");
    EXPECT_EQ(Tree(false).state, acc::kFocusable);
    EXPECT_EQ(Tree(true).state, acc::kFocusable | acc::kFocused);
    // scrolled out of view: nothing shown is selected or focused
    model.ScrollRows(20);
    // Record 1 is out of the window as soon as the first shown record is 2 or later.
    EXPECT_EQ(With(Tree(), acc::kSelected | acc::kFocused), "");
}

TEST_F(List, RowsSharingTheSelectedKeyAreAllSelectedTheCurrentOneFocused) {
    source.records[4].nom = source.records[2].nom;
    // y = 4 * 13 + 1 = 53 lies in row 4, which covers 52 to 64.
    model.MouseDown(4 * 13 + 1);  // the second of the two
    model.MouseUp();
    const acc::Tree t = Tree();
    EXPECT_EQ(With(t, acc::kSelected), "2 4");
    EXPECT_EQ(acc::SelectedChildren(t), (std::vector<int>{2, 4}));
    // Selection goes by key and so marks both rows, while focus goes by the record clicked, so
    // just one row can have it.
    EXPECT_EQ(With(t, acc::kFocused), "4");
}

// The logic is built on a reference to the fake device, which therefore has to be declared before
// it.
struct Bar : ::testing::Test {
    FakeMci mci;
    TPlayerLogic logic{mci};
    acc::Tree Tree(bool focus = false) const { return acc::PlayerBarTree(logic, 253, 30, focus); }
    void OpenFile() {
        logic.SetFileName("C:\\a.wav");
        logic.Open();
    }
};

TEST_F(Bar, NinePushButtonsNamedInBarOrderAllUnavailableBeforeAFileIsOpen) {
    const acc::Tree t = Tree();
    EXPECT_EQ(t.role, acc::kRoleToolBar);
    EXPECT_FALSE(t.vertical);
    EXPECT_EQ(Names(t), (std::vector<std::string>{"Play", "Pause", "Stop", "Next", "Prev", "Step", "Back", "Record",
                                                  "Eject"}));
    // The last button starts at 8 * 28 = 224 and ends at 253, exactly the bar's width: 9 * 28 + 1.
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(t.children[i].role, acc::kRolePushButton);
        EXPECT_EQ(t.children[i].state, acc::kFocusable | acc::kUnavailable) << i;
        EXPECT_EQ(t.children[i].defaultAction, "Press");
        // 29 pixels each, neighbours sharing their frame line
        EXPECT_EQ(t.children[i].rect, (acc::Rect{i * 28, 0, i * 28 + 29, 30})) << i;
    }
}

TEST_F(Bar, UnavailableFollowsTheUsableSet) {
    // Set before the file is opened, so that Record counts as usable once it is.
    mci.canRecord = 1;
    OpenFile();
    // Play, Next, Prev, Record usable (bits 0 3 4 7)
    EXPECT_EQ(With(Tree(), acc::kUnavailable), "1 2 5 6 8");
    logic.DoButton(btPlay, false);  // Pause and Stop usable, Play and Record greyed
    EXPECT_EQ(With(Tree(), acc::kUnavailable), "0 5 6 7 8");
    // A button must be both enabled here and usable now. Play is in the set but greyed while
    // playing, so Next (3) alone stays available.
    logic.SetEnabledButtons({btPlay, btNext});  // the others grey whatever the device
    EXPECT_EQ(With(Tree(), acc::kUnavailable), "0 1 2 4 5 6 7 8");
}

TEST_F(Bar, FocusedButtonWhileTheBarHasTheFocusAndTheSunkOnePressed) {
    EXPECT_EQ(With(Tree(false), acc::kFocused), "");
    // The focus starts on Play even though no file is open: an unavailable button can still have
    // it.
    EXPECT_EQ(With(Tree(true), acc::kFocused), "0");
    logic.KeyDown(TPlayerKey::Right);
    logic.KeyDown(TPlayerKey::Right);
    EXPECT_EQ(acc::FocusedChild(Tree(true)), 2);
    OpenFile();
    // Pressing a button also moves the focus to it, from Stop (2) to Next (3).
    ASSERT_TRUE(logic.MouseDown(3));  // Next, held down
    EXPECT_EQ(With(Tree(), acc::kPressed), "3");
    EXPECT_EQ(With(Tree(true), acc::kFocused), "3");
    logic.MouseMove(-1);  // dragged off: it comes up
    EXPECT_EQ(With(Tree(), acc::kPressed), "");
}

TEST_F(Bar, OnlyVisibleButtonsAreChildrenSharingTheTrimmedWidth) {
    // Three buttons in 88 pixels step by 29, as 3 * 29 + 1 = 88, so Eject starts at 58 and is 30
    // wide. Child indexes count visible buttons: Eject is 2 here, not 8.
    logic.SetVisibleButtons({btPlay, btStop, btEject});
    const acc::Tree t = acc::PlayerBarTree(logic, 88, 30, false);
    EXPECT_EQ(Names(t), (std::vector<std::string>{"Play", "Stop", "Eject"}));
    EXPECT_EQ(t.children[2].rect, (acc::Rect{58, 0, 88, 30}));
}

TEST(AccessibleTree, HitTestAndNavigation) {
    FakeMci mci;
    TPlayerLogic logic{mci};
    const acc::Tree bar = acc::PlayerBarTree(logic, 253, 30, false);
    FakeLookupSource source{3};
    LookupListModel model{&source};
    model.FitHeight(446, 13);
    model.LinkActivated();
    const acc::Tree list = acc::LookupListTree(model, 245, false);

    // Holds references, so both trees must be named locals that outlive the table.
    struct Hit {
        const acc::Tree& tree;
        int x, y, expected;
    } hits[] = {
        {bar, 14, 15, 0},
        {bar, 27, 0, 0},
        {bar, 28, 29, 1},  // the shared line is the right button's, as for clicks
        {bar, 252, 29, 8},
        {bar, 253, 0, acc::kOutside},
        {bar, -1, 3, acc::kOutside},
        {list, 0, 0, 0},
        {list, 244, 38, 2},
        {list, 10, 39, acc::kNone},  // a blank row: the list itself
        {list, 245, 0, acc::kOutside},
    };
    // List row 2 covers y 26 to 38, so 39 falls on the blank row 3: inside the list but on no
    // child, which differs from being outside.
    for (const Hit& h : hits) EXPECT_EQ(acc::HitTest(h.tree, h.x, h.y), h.expected) << h.x << "," << h.y;

    using acc::Nav;
    // Starting from kNone means the tree itself, the one place from which FirstChild and LastChild
    // lead anywhere. Left and Right work along the bar, Up and Down along the list, and a step
    // past either end gives kNone. Index 9 is one past the last button and leads nowhere, even
    // backwards.
    struct Step {
        const acc::Tree& tree;
        int from;
        Nav direction;
        int expected;
    } steps[] = {
        {bar, acc::kNone, Nav::FirstChild, 0},
        {bar, acc::kNone, Nav::LastChild, 8},
        {bar, acc::kNone, Nav::Next, acc::kNone},
        {bar, 0, Nav::Right, 1},
        {bar, 0, Nav::Next, 1},
        {bar, 0, Nav::Left, acc::kNone},
        {bar, 4, Nav::Previous, 3},
        {bar, 4, Nav::Down, acc::kNone},
        {bar, 8, Nav::Next, acc::kNone},
        {bar, 8, Nav::FirstChild, acc::kNone},
        {bar, 9, Nav::Previous, acc::kNone},
        {list, 0, Nav::Down, 1},
        {list, 2, Nav::Up, 1},
        {list, 1, Nav::Right, acc::kNone},
        {list, 2, Nav::Down, acc::kNone},
        {list, acc::kNone, Nav::LastChild, 2},
    };
    for (const Step& s : steps)
        EXPECT_EQ(acc::Navigate(s.tree, s.from, s.direction), s.expected)
            << s.from << " " << static_cast<int>(s.direction) << (s.tree.vertical ? " list" : " bar");
    EXPECT_EQ(acc::Navigate(acc::Tree{}, acc::kNone, Nav::FirstChild), acc::kNone);
}

TEST_F(Bar, ChangesNameTheButtonsWhoseStatesChangedAndTheNewFocus) {
    acc::Tree before = Tree(false);
    acc::Tree after = Tree(true);  // the bar takes the focus: Play has it
    // Play gained the focused bit, yet no state change is listed: Compare reports focus
    // separately.
    acc::Changes c = acc::Compare(before, after);
    EXPECT_TRUE(c.states.empty());
    EXPECT_EQ(c.focus, 0);

    before = after;
    OpenFile();
    after = Tree(true);
    c = acc::Compare(before, after);
    // Record is missing from the list because this test leaves canRecord alone, so it stays
    // unavailable.
    EXPECT_EQ(c.states, (std::vector<int>{0, 3, 4}));  // Play, Next and Prev usable
    EXPECT_EQ(c.focus, acc::kNone);                    // still Play

    before = after;
    logic.KeyDown(TPlayerKey::Right);
    c = acc::Compare(before, Tree(true));
    EXPECT_TRUE(c.states.empty());  // moving the focus is a focus event, not a state change
    EXPECT_EQ(c.focus, 1);
    // kNone thus covers both an unmoved focus and a lost one.
    EXPECT_EQ(acc::Compare(Tree(true), Tree(false)).focus, acc::kNone);  // losing it: the window says so
}

}  // namespace

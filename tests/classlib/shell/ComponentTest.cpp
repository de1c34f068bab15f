// The owner tree: names, destruction order, removal notices within and across owners.
#include <gtest/gtest.h>

#include <memory>

#include "Fakes.h"

namespace {

// The global Screen points at a member of the fixture, so every test starts with a new one.
// TearDown clears the pointer before that member is destroyed.
class ComponentTest : public ::testing::Test {
protected:
    void SetUp() override {
        Screen = &m_screen;
        Log().clear();
    }
    void TearDown() override { Screen = nullptr; }
    TScreen m_screen;
};

// The part belongs to its owner, which deletes it. A test may delete it earlier, and the owner
// then forgets it.
TFakePart* Part(TComponent* owner, const char* name) {
    auto* p = new TFakePart(owner);
    p->SetName(name);
    return p;
}

TEST_F(ComponentTest, OwnerDestroysLastCreatedFirst) {
    auto owner = std::make_unique<TComponent>(nullptr);
    Part(owner.get(), "A");
    TFakePart* b = Part(owner.get(), "B");
    Part(b, "B1");
    Part(b, "B2");
    Part(owner.get(), "C");
    EXPECT_EQ(owner->ComponentCount(), 3);
    owner.reset();
    // The order is depth first: B is logged before the parts it owns, and those go in reverse as
    // well, all before A's turn.
    EXPECT_EQ(Log(), (std::vector<std::string>{"destroy C", "destroy B", "destroy B2", "destroy B1", "destroy A"}));
}

TEST_F(ComponentTest, DeletingOneComponentTakesItOutOfItsOwner) {
    TComponent owner(nullptr);
    Part(&owner, "A");
    TFakePart* b = Part(&owner, "B");
    delete b;
    EXPECT_EQ(owner.ComponentCount(), 1);
    EXPECT_EQ(owner.FindComponent("b"), nullptr);
    EXPECT_NE(owner.FindComponent("a"), nullptr);
}

TEST_F(ComponentTest, NamesAreUniqueWithoutRegardToCaseAndMustBeIdentifiers) {
    TComponent owner(nullptr);
    Part(&owner, "Table1");
    auto* other = new TFakePart(&owner);
    // Names that differ just in case count as equal. A refused name leaves the component usable,
    // so it can take Table2 afterwards.
    EXPECT_THROW(other->SetName("TABLE1"), EComponentError);
    EXPECT_THROW(other->SetName("1abc"), EComponentError);
    EXPECT_THROW(other->SetName("a.b"), EComponentError);
    other->SetName("Table2");
    EXPECT_EQ(owner.FindComponent("table2"), other);
}

TEST_F(ComponentTest, SiblingsHearOfRemovalThroughTheirOwner) {
    TComponent owner(nullptr);
    TFakePart* source = Part(&owner, "DataSource1");
    TFakePart* table = Part(&owner, "Table1");
    // The field is written directly, not through SetProperty as in the next test.
    source->link = table;  // no free-notification: same owner
    delete table;
    EXPECT_EQ(source->link, nullptr);
}

TEST_F(ComponentTest, FreeNotificationCoversLinksAcrossOwnersInBothDirections) {
    auto form = std::make_unique<TComponent>(nullptr);
    auto module = std::make_unique<TComponent>(nullptr);
    TFakePart* list = Part(form.get(), "List");
    TFakePart* source = Part(module.get(), "Source");
    // Each part now refers to the other across two owners, so whichever owner goes first, the
    // surviving part has to be told.
    list->SetProperty("Link", TValue::Component(source));
    source->SetProperty("Link", TValue::Component(list));
    module.reset();  // the list must not keep a dangling source
    EXPECT_EQ(list->link, nullptr);
    TFakePart* again = Part(form.get(), "Again");
    list->SetProperty("Link", TValue::Component(again));
    list->SetProperty("Link", TValue::Component(nullptr));
    form.reset();  // destroying after unlinking touches nothing freed
}

TEST_F(ComponentTest, DestroyingMarksTheWholeSubtree) {
    TComponent owner(nullptr);
    TFakePart* a = Part(&owner, "A");
    TFakePart* a1 = Part(a, "A1");
    // This marks the parts without freeing them, so both pointers can still be read below.
    owner.Destroying();
    EXPECT_TRUE(a->InState(csDestroying));
    EXPECT_TRUE(a1->InState(csDestroying));
}

}  // namespace

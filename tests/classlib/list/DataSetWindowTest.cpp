// The data set's record window on moves that leave it: how far it shifts, which record is
// current in it, and the distance its links are told (a list scrolls its rows by that much).
#include <gtest/gtest.h>

#include <vector>

#include "MemTable.h"
#include "core/DataLink.h"
#include "core/DataSource.h"

namespace {

struct ScrollLog : TDataLink {
    std::vector<int> scrolled;
    void DataSetScrolled(int distance) override { scrolled.push_back(distance); }
};

}  // namespace

// 20 records (keys 0..19), a window of 5. Each case moves to `start` from the first record,
// then by `move`.
TEST(DataSetWindow, MovesOutOfTheWindowShiftItByWhatTheLinksAreTold) {
    struct Case {
        int start, move;
        int moved, first, active;  // after the move: distance moved, window's first key, current's index
        std::vector<int> scrolled;
    } cases[] = {
        {0, 4, 4, 0, 4, {0}},  // to the window's last row
        {4, 1, 1, 1, 4, {1}},  // one past its bottom edge
        {0, 5, 5, 1, 4, {1}},  // from the top, one past the bottom edge
        {4, 2, 2, 2, 4, {2}},
        {0, 13, 13, 9, 4, {9}},    // far past it
        {10, -4, -4, 6, 0, {0}},   // to the window's first row
        {10, -5, -5, 5, 0, {-1}},  // one past its top edge
        {10, -7, -7, 3, 0, {-3}},
        {17, 3, 2, 15, 4, {2}},  // stopped by the last record
        {2, -3, -2, 0, 0, {0}},  // stopped by the first record
        {19, 1, 0, 15, 4, {}},   // at the end: nothing moves, nobody is told
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("from " + std::to_string(c.start) + " by " + std::to_string(c.move));
        TComponent owner{nullptr};
        auto* table = new TMemTable(&owner);
        auto* source = new TDataSource(&owner);
        source->SetDataSet(table);
        ScrollLog link;
        link.SetBufferCount(5);
        link.SetDataSource(source);
        table->AddRows(20);
        table->Open();
        ASSERT_EQ(table->MoveBy(c.start), c.start);
        link.scrolled.clear();
        EXPECT_EQ(table->MoveBy(c.move), c.moved);
        EXPECT_EQ(link.scrolled, c.scrolled);
        ASSERT_EQ(link.RecordCount(), 5);
        const TField& nom = *table->Fields(0);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(link.RecordValue(i, nom).i, c.first + i) << "row " << i;
        EXPECT_EQ(link.ActiveRecord(), c.active);
        EXPECT_EQ(table->Cursor(), c.start + c.moved);
        EXPECT_EQ(nom.Value().i, c.start + c.moved);
    }
}

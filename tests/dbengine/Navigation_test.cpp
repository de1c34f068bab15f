// Cursor movement, end flags and fetching records around the current one, over multi-block
// chains (pxlib-written and our own, including a chain whose order differs from the file's).
#include <dbengine/dbengine.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "EngineRig.h"
#include "OwnWriter.h"
#include "PxlibWriter.h"

using namespace enginetest;

namespace {

// The Nom values a scan of Numbered(count) should give, as text in chain order: Expected(3) is 10,
// 20, 30, and a count of 0 gives an empty list.
std::vector<std::string> Expected(int count) {
    std::vector<std::string> v;
    for (int i = 1; i <= count; ++i) v.push_back(std::to_string(i * 10));
    return v;
}

struct State {
    int32_t bof, eof;
};
// A failing call is reported without ending the test. The State starts zeroed, so the comparisons
// that follow don't read indeterminate flags.
State StateOf(dbe_cursor c) {
    State s{};
    EXPECT_EQ(dbe_cursor_state(c, &s.bof, &s.eof), DBE_OK);
    return s;
}

}  // namespace

TEST(Navigation, FullScanFollowsTheChainInBothWriters) {
    ScratchDir dir;
    ASSERT_EQ(fixtures::WritePxlibTable(dir / "PX.DB", Numbered(1000)), "");
    fixtures::OwnLayout shuffled;
    // chain 1 -> 4 -> 2 -> 3: a chain that is not in file order
    fixtures::TableSpec t = Numbered(100);
    // 100 records at 25 a block fill exactly the four blocks that physicalOrder places. Record 26
    // (Nom 260) therefore lies in file block 4, and a reader going by file order would return 510
    // right after 250.
    shuffled.recordsPerBlock = 25;
    shuffled.physicalOrder = {1, 4, 2, 3};
    ASSERT_TRUE(fixtures::WriteOwnTable(dir / "OWN.DB", t, shuffled));
    Engine e(dir.path());
    dbe_cursor c;
    ASSERT_EQ(e.Open("PX.DB", c), DBE_OK) << ErrorStack();
    EXPECT_EQ(Column(c, 1), Expected(1000));
    ASSERT_EQ(e.Open("OWN.DB", c), DBE_OK) << ErrorStack();
    EXPECT_EQ(Column(c, 1), Expected(100));
}

TEST(Navigation, MovesStopAtEitherEndAndSetFlags) {
    ScratchDir dir;
    ASSERT_EQ(fixtures::WritePxlibTable(dir / "T.DB", Numbered(100)), "");
    Engine e(dir.path());
    dbe_cursor c;
    ASSERT_EQ(e.Open("T.DB", c), DBE_OK) << ErrorStack();

    // Fresh cursor: before the first record; +1 lands on it.
    EXPECT_EQ(dbe_cursor_text(c, 1, nullptr, 0, nullptr, nullptr), DBE_E_INVALID_ARGUMENT);
    char buf[8];
    // With a usable buffer the call gets as far as the missing record. The null buffer above was
    // refused first, although there was no current record then either, so arguments are checked
    // before the position.
    EXPECT_EQ(dbe_cursor_text(c, 1, buf, sizeof buf, nullptr, nullptr), DBE_E_NO_CURRENT_RECORD);
    int32_t moved = 0;
    ASSERT_EQ(dbe_cursor_move(c, 1, &moved), DBE_OK);
    EXPECT_EQ(moved, 1);
    EXPECT_EQ(Text(c, 1), "10");

    // What to ask for and what must follow: the signed distance really moved, the record the
    // cursor ends on, and both flags.
    struct Step {
        int32_t count, moved;
        const char* nom;
        int32_t bof, eof;
    };
    // The steps build on one another: each starts where the one before it ended, so reordering
    // them changes the expected values. From record 1, +40 reaches record 41 (Nom 410), and -100
    // then gets only 40 back. A flag comes up when a move is cut short, and a move of 0 leaves it
    // as it was.
    const Step steps[] = {
        {40, 40, "410", 0, 0},    // crosses block boundaries
        {-100, -40, "10", 1, 0},  // clamped at the first record
        {-1, 0, "10", 1, 0},
        {99, 99, "1000", 0, 0},  // exactly onto the last record: not past it
        {1, 0, "1000", 0, 1},
        {-33, -33, "670", 0, 0},
        {1000, 33, "1000", 0, 1},  // clamped at the last record
        {0, 0, "1000", 0, 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.count);
        ASSERT_EQ(dbe_cursor_move(c, s.count, &moved), DBE_OK) << ErrorStack();
        EXPECT_EQ(moved, s.moved);
        EXPECT_EQ(Text(c, 1), s.nom);
        State st = StateOf(c);
        EXPECT_EQ(st.bof, s.bof);
        EXPECT_EQ(st.eof, s.eof);
    }
    // first and last raise their flag although the cursor stands on a valid record. A move that
    // lands exactly on the last record, like the 99 above, does not.
    ASSERT_EQ(dbe_cursor_first(c), DBE_OK);
    EXPECT_EQ(StateOf(c).bof, 1);
    EXPECT_EQ(StateOf(c).eof, 0);
    ASSERT_EQ(dbe_cursor_last(c), DBE_OK);
    EXPECT_EQ(Text(c, 1), "1000");
    EXPECT_EQ(StateOf(c).bof, 0);
    EXPECT_EQ(StateOf(c).eof, 1);
    // Backwards from the last record over the whole chain.
    ASSERT_EQ(dbe_cursor_move(c, -99, &moved), DBE_OK);
    EXPECT_EQ(moved, -99);
    EXPECT_EQ(Text(c, 1), "10");
}

TEST(Navigation, FetchAroundTheCurrentRecordIsClampedAndLeavesTheCursor) {
    ScratchDir dir;
    ASSERT_EQ(fixtures::WritePxlibTable(dir / "T.DB", Numbered(100)), "");
    Engine e(dir.path());
    dbe_cursor c;
    ASSERT_EQ(e.Open("T.DB", c), DBE_OK) << ErrorStack();
    dbe_table_info info;
    ASSERT_EQ(dbe_cursor_table_info(c, &info), DBE_OK);
    // Room for 40 records. The largest count in the cases is 34; a case asking for more than 40
    // needs a larger buffer.
    std::vector<uint8_t> buf(info.record_size * 40u);

    // Decodes field 1 of the first n raw records, which lie record_size bytes apart in buf. The
    // cursor is passed along to dbe_record_text with each record. With n = 0 the result is empty.
    auto noms = [&](uint32_t n) {
        std::vector<std::string> v;
        for (uint32_t i = 0; i < n; ++i) {
            char t[32];
            EXPECT_EQ(dbe_record_text(c, buf.data() + i * info.record_size, 1, t, sizeof t, nullptr,
                                      nullptr),
                      DBE_OK);
            v.push_back(t);
        }
        return v;
    };
    // `current` is the index of the cursor's record within the fetched rows, or -1 when it is not
    // among them. For {50, -17, 34} the cursor is on record 51, the rows start at record 34 (Nom
    // 340), and the index is 17. For {2, -5, 10} the start is clamped to record 1, so the index is
    // 2, yet ten rows still come back.
    struct Case {
        int32_t moveTo;  // records from the first
        int32_t offset;
        uint32_t count;
        uint32_t fetched;
        int32_t current;
        const char* firstNom;
    };
    const Case cases[] = {
        {0, 0, 34, 34, 0, "10"},
        {2, -5, 10, 10, 2, "10"},      // offset clamped at the first record
        {50, -17, 34, 34, 17, "340"},  // the list's "located record in the middle"
        {95, -2, 34, 7, 2, "940"},     // runs out at the last record
        {99, 0, 34, 1, 0, "1000"},
        {99, 1, 34, 0, -1, nullptr},  // starts past the last record
        {10, 3, 5, 5, -1, "140"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.moveTo * 1000 + k.offset);
        ASSERT_EQ(dbe_cursor_first(c), DBE_OK);
        ASSERT_EQ(dbe_cursor_move(c, k.moveTo, nullptr), DBE_OK);
        // No case expects 99 in either output, so a call that leaves one of them unwritten fails
        // the comparison.
        uint32_t fetched = 99;
        int32_t current = 99;
        ASSERT_EQ(ReadRecords(c, k.offset, k.count, buf.data(), &fetched, &current), DBE_OK);
        EXPECT_EQ(fetched, k.fetched);
        EXPECT_EQ(current, k.current);
        // front() on an empty vector is undefined, so the case that fetches nothing carries a null
        // firstNom and skips this check.
        if (k.firstNom) {
            EXPECT_EQ(noms(fetched).front(), k.firstNom);
        }
        // consecutive records
        auto v = noms(fetched);
        for (size_t i = 1; i < v.size(); ++i) EXPECT_EQ(std::stoi(v[i]), std::stoi(v[i - 1]) + 10);
        EXPECT_EQ(Text(c, 1), std::to_string((k.moveTo + 1) * 10));  // cursor did not move
    }
}

TEST(Navigation, EmptyTableHasBothFlagsAndNoRecords) {
    ScratchDir dir;
    fixtures::TableSpec t = Numbered(0);
    ASSERT_EQ(fixtures::WritePxlibTable(dir / "PX.DB", t), "");
    ASSERT_TRUE(fixtures::WriteOwnTable(dir / "OWN.DB", t));
    Engine e(dir.path());
    for (const char* name : {"PX.DB", "OWN.DB"}) {
        SCOPED_TRACE(name);
        dbe_cursor c;
        ASSERT_EQ(e.Open(name, c), DBE_OK) << ErrorStack();
        // On an empty table first and last report DBE_E_EOF, while move and the fetch below
        // succeed and report zero records. Callers have to look at the count as well as the
        // status.
        EXPECT_EQ(dbe_cursor_first(c), DBE_E_EOF);
        EXPECT_EQ(StateOf(c).bof, 1);
        EXPECT_EQ(StateOf(c).eof, 1);
        EXPECT_EQ(dbe_cursor_last(c), DBE_E_EOF);
        int32_t moved = 5;
        EXPECT_EQ(dbe_cursor_move(c, 3, &moved), DBE_OK);
        EXPECT_EQ(moved, 0);
        uint8_t buf[256];
        uint32_t fetched = 9;
        EXPECT_EQ(ReadRecords(c, 0, 1, buf, &fetched, nullptr), DBE_OK);
        EXPECT_EQ(fetched, 0u);
        dbe_value v{};
        v.type = DBE_FT_LONG;
        v.integer = 10;
        EXPECT_EQ(dbe_cursor_locate_value(c, 1, &v, nullptr, 0), DBE_E_RECORD_NOT_FOUND);
    }
}

TEST(Navigation, EmptyBlocksInsideTheChainAreSteppedOver) {
    // Blocks 1 -> 2 -> 3 -> 4 of 10 records; blocks 2 and 4 emptied (as deletions leave them).
    fixtures::TableSpec t = Numbered(40);
    fixtures::OwnLayout layout;
    layout.recordsPerBlock = 10;
    std::vector<uint8_t> bytes = fixtures::BuildOwnTable(t, layout);
    // Block b starts at header + (b - 1) * block, blocks being counted from 1. Both sizes have to
    // agree with what BuildOwnTable lays out for this spec, or the patches below hit the wrong
    // bytes.
    const size_t header = 0x800, block = 2048;
    const int recordSize = 4 + 60 + 2;
    for (int b : {2, 4}) {
        // Bytes 4 and 5 of a block hold the offset of its last record as a signed 16-bit
        // little-endian number, and the record count is offset / recordSize + 1. Storing -66
        // (0xFFBE) gives a count of 0. The block's links stay untouched, so it remains in the
        // chain.
        bytes[header + (b - 1) * block + 4] = static_cast<uint8_t>(-recordSize);
        bytes[header + (b - 1) * block + 5] = 0xFF;
    }
    // The old count of 40 also fitted in the low byte, so changing this one byte is enough.
    bytes[6] = 20;  // records in the header
    ScratchDir dir;
    ASSERT_TRUE(fixtures::WriteBytes(dir / "PL.DB", bytes));
    Engine e(dir.path());
    dbe_cursor c;
    ASSERT_EQ(e.Open("PL.DB", c), DBE_OK) << ErrorStack();
    std::vector<std::string> expected;
    for (int i : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30})
        expected.push_back(std::to_string(i * 10));
    EXPECT_EQ(Column(c, 1), expected);
    ASSERT_EQ(dbe_cursor_last(c), DBE_OK);  // the last block is empty: its predecessor's last
    EXPECT_EQ(Text(c, 1), "300");
    int32_t moved = 0;
    // From the 20th remaining record, ten back is the 10th (Nom 100), which means crossing the
    // empty block 2 backwards.
    ASSERT_EQ(dbe_cursor_move(c, -10, &moved), DBE_OK) << ErrorStack();
    EXPECT_EQ(Text(c, 1), "100");
    ASSERT_EQ(dbe_cursor_move(c, -100, &moved), DBE_OK) << ErrorStack();
    EXPECT_EQ(moved, -9);
    uint8_t rows[66 * 20];
    uint32_t fetched = 0;
    // The cursor is on the first record, so the rows start at the 6th of 20 and 15 are left. The
    // fetch crosses empty block 2 and must also end properly at empty block 4.
    ASSERT_EQ(ReadRecords(c, 5, 20, rows, &fetched, nullptr), DBE_OK);
    EXPECT_EQ(fetched, 15u);
}

TEST(Navigation, ChainJumpingAcrossReadAheadWindowsReadsEachBlockItself) {
    // 100 blocks of 2 KiB, several read-ahead windows long; the chain runs forward, jumps back
    // behind the window just read, forward into the middle of one, and ends in pairs that run
    // backwards.
    fixtures::TableSpec t = Numbered(200);
    fixtures::OwnLayout layout;
    layout.recordsPerBlock = 2;
    // Together these loops must name each block from 1 to 100 once, since 200 records at 2 a block
    // need 100 blocks. The chain goes 1-30, 40-45, back to 31-39, then on from 46 to 90.
    for (int b = 1; b <= 30; ++b) layout.physicalOrder.push_back(b);
    for (int b = 40; b <= 45; ++b) layout.physicalOrder.push_back(b);
    for (int b = 31; b <= 39; ++b) layout.physicalOrder.push_back(b);
    for (int b = 46; b <= 90; ++b) layout.physicalOrder.push_back(b);
    // The tail of the chain is 99, 100, 97, 98 and so on down to 91, 92: forward within a pair,
    // backward from pair to pair.
    for (int b = 100; b > 90; b -= 2) {
        layout.physicalOrder.push_back(b - 1);
        layout.physicalOrder.push_back(b);
    }
    ScratchDir dir;
    ASSERT_TRUE(fixtures::WriteOwnTable(dir / "J.DB", t, layout));
    Engine e(dir.path());
    dbe_cursor c;
    ASSERT_EQ(e.Open("J.DB", c), DBE_OK) << ErrorStack();
    EXPECT_EQ(Column(c, 1), Expected(200));
    ASSERT_EQ(dbe_cursor_last(c), DBE_OK);
    std::vector<std::string> back;
    int32_t moved = 0;
    while (dbe_cursor_move(c, -1, &moved) == DBE_OK && moved == -1) back.push_back(Text(c, 1));
    // The backward walk starts on the last record without collecting it, so 2000 is dropped and
    // the reversed list begins with 1990. The walk ends when a move from the first record reports
    // 0.
    std::vector<std::string> want = Expected(200);
    want.pop_back();
    std::reverse(want.begin(), want.end());
    EXPECT_EQ(back, want);
}

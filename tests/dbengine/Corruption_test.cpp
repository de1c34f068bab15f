// A valid table with chosen bytes overwritten must answer "damaged" (or its specific code),
// never crash, hang or allocate without bound. Plus a seeded sweep of random damage.
#include <dbengine/dbengine.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <random>

#include "EngineRig.h"
#include "OwnWriter.h"

using namespace enginetest;

namespace {

// With 15 records to a block, 50 rows fill three blocks and leave 5 records in the fourth. The cut
// positions and the 5 * 64 below depend on that count, so changing it means working them out
// again.
constexpr int kRows = 50;

// 7.x, keyed, 1 KiB blocks of 15 records: blocks 1 -> 2 -> 3 -> 4 (the last half full).
fixtures::TableSpec Valid() {
    fixtures::TableSpec t;
    // The number takes 4 bytes and the text 60, which makes the 64-byte record. A 1024-byte block
    // loses 6 bytes to its own header, and 1018 / 64 leaves room for 15 records.
    t.fields = {{"Nom", 'I'}, {"Track", 'A', 60}};
    t.keyFields = 1;
    t.blockKiB = 1;
    for (int i = 1; i <= kRows; ++i)
        t.rows.push_back({fixtures::Int(i), fixtures::Text("Track " + std::to_string(i))});
    return t;
}

// The header size the writer gives this table. The size check in the first test fails if the
// layout moves, before a patch can land on the wrong bytes.
constexpr size_t kHeader = 0x800;
constexpr size_t kBlock = 1024;
// File offset of block `n`, counted from 1 as the links between blocks are: BlockAt(3) = 0x800 + 2
// * 1024 = 4096.
size_t BlockAt(int n) { return kHeader + static_cast<size_t>(n - 1) * kBlock; }

// Opens and walks the table every way the list would; returns the first failure's code.
dbe_status Exercise(Engine& e, const std::string& name) {
    dbe_cursor c;
    // A table that does not open ends here with the status of the open, so damage found in the
    // header and damage found in a block come back the same way.
    if (dbe_status st = e.Open(name, c)) return st;
    dbe_status first = DBE_OK;
    // Keeps the first real failure and lets the walk go on, so the later calls also run against
    // the damaged table. Reaching an end or finding no match is an ordinary answer and is not
    // counted.
    auto note = [&](dbe_status st) {
        if (st != DBE_OK && st != DBE_E_EOF && st != DBE_E_RECORD_NOT_FOUND && first == DBE_OK) first = st;
    };
    note(dbe_cursor_first(c));
    // The guard bounds the walk if damaged links keep the cursor moving in a circle. It lies far
    // above the 50 real rows, so a sound table stops at `moved == 0` first.
    for (int guard = 0; guard < 100000; ++guard) {
        int32_t moved = 0;
        dbe_status st = dbe_cursor_move(c, 1, &moved);
        note(st);
        if (st != DBE_OK || moved == 0) break;
        char buf[128];
        note(dbe_cursor_text(c, 2, buf, sizeof buf, nullptr, nullptr));
    }
    note(dbe_cursor_last(c));
    for (int guard = 0; guard < 100000; ++guard) {
        int32_t moved = 0;
        dbe_status st = dbe_cursor_move(c, -1, &moved);
        note(st);
        if (st != DBE_OK || moved == 0) break;
    }
    // 64 bytes is one record of Valid(), so the buffer holds the 40 records asked for. On a sound
    // table the backward walk has left the cursor at the front, and an offset of -20 asks for a
    // window that begins before the first record.
    std::vector<uint8_t> rows(64u * 40u);
    note(ReadRecords(c, -20, 40, rows.data(), nullptr, nullptr));
    dbe_value v{};
    v.type = DBE_FT_LONG;
    // Record 47 lies in block 4, since blocks 1 to 3 hold 45, so a sound table has to bring in its
    // last block to answer.
    v.integer = kRows - 3;
    note(dbe_cursor_locate_value(c, 1, &v, nullptr, 0));
    note(dbe_cursor_locate_text(c, 2, "track 4", 7, 0, DBE_MATCH_PREFIX | DBE_MATCH_NOCASE));
    // The bulk path from a fresh start, in batches that straddle blocks.
    note(dbe_cursor_first(c));
    // 16 records of two cells each. A block holds 15 records, so on the sound table the first
    // batch already crosses from block 1 into block 2.
    dbe_cell cells[2 * 16];
    uint32_t read = 0;
    // Offset 0 starts with the record dbe_cursor_first chose. Because each read advances the
    // cursor to the last record it gave, the later batches need offset 1 or they would repeat that
    // record. 50 rows come as 16, 16, 16 and 2, and the short batch ends the loop.
    for (int32_t offset = 0, guard = 0; guard < 100000; offset = 1, ++guard) {
        dbe_status st = dbe_cursor_read(c, offset, 16, DBE_READ_ADVANCE, nullptr, 2, cells, nullptr, &read, nullptr);
        note(st);
        if (st != DBE_OK || read < 16) break;
    }
    dbe_cursor_close(c);
    return first;
}

// Reads every record in order through the bulk path; returns the first failure. Each record
// delivered must hold what was written: damage may stop a walk, never change a value.
dbe_status WalkChecked(dbe_cursor c, int& delivered) {
    // Set before the first call can fail, so the caller has a valid count even when nothing was
    // read.
    delivered = 0;
    if (dbe_status st = dbe_cursor_first(c)) return st;
    dbe_cell cells[2 * 16];
    for (int32_t offset = 0;; offset = 1) {
        uint32_t read = 0;
        const dbe_status st =
            dbe_cursor_read(c, offset, 16, DBE_READ_ADVANCE, nullptr, 2, cells, nullptr, &read, nullptr);
        // The records of a batch are checked before its status is looked at, so those handed over
        // together with a failure are compared too. `delivered` runs on across batches and gives
        // the number and title expected next: at 16 it expects 17 and "Track 17".
        for (uint32_t r = 0; r < read; ++r, ++delivered) {
            const dbe_cell* row = cells + 2 * r;
            const std::string track = "Track " + std::to_string(delivered + 1);
            EXPECT_EQ(row[0].integer, delivered + 1);
            // The text is taken by its length, and a null pointer is replaced by an empty string,
            // because building a std::string from null is undefined.
            EXPECT_EQ(std::string(row[1].bytes ? row[1].bytes : "", row[1].length), track);
        }
        if (st != DBE_OK || read < 16) return st;
    }
}

// One piece of damage: `bytes` overwrite the valid file from `offset`, counted from the start of
// the file, and the length stays the same. `what` only labels a failure.
struct Patch {
    const char* what;
    size_t offset;
    std::vector<uint8_t> bytes;
    dbe_status expected;  // 0: any "damaged" code
};

}  // namespace

TEST(Corruption, ChosenBytesGiveTheDamagedTableAnswer) {
    ScratchDir dir;
    const std::vector<uint8_t> valid = fixtures::BuildOwnTable(Valid());
    ASSERT_EQ(valid.size(), kHeader + 4 * kBlock);
    Engine e(dir.path());
    ASSERT_TRUE(fixtures::WriteBytes(dir / "OK.DB", valid));
    // The untouched table has to pass the same walk first, or a failure below could not be put
    // down to its patch.
    ASSERT_EQ(Exercise(e, "OK.DB"), DBE_OK) << ErrorStack();

    // Start of the field descriptors, two bytes to a field: type, then size. So desc + 1 is the
    // size of the first field and desc + 3 that of the second.
    const size_t desc = 0x78;
    // Values are little-endian. In a block, bytes 0 and 2 hold the next and previous block, and
    // byte 4 a signed offset of the last record: 896 for 15 records of 64. An offset of 5 is no
    // multiple of 64, 0x7FF0 lies beyond the block, and 0xFFC0 is -64, one record below zero,
    // which means an empty block.
    const Patch patches[] = {
        {"record size 0", 0x00, {0, 0}, DBE_E_DAMAGED_HEADER},
        {"record size off by one", 0x00, {65, 0}, DBE_E_DAMAGED_FIELDS},
        {"header size below the descriptors", 0x02, {0x40, 0}, DBE_E_DAMAGED_HEADER},
        {"header size past the file", 0x02, {0xFF, 0xFF}, DBE_E_DAMAGED_TRUNCATED},
        {"header size cuts the names", 0x02, {0x80, 0x01}, DBE_E_DAMAGED_HEADER},
        {"not a data table", 0x04, {1}, DBE_E_DAMAGED_HEADER},
        {"block size 0", 0x05, {0}, DBE_E_DAMAGED_HEADER},
        {"block size 64K", 0x05, {64}, DBE_E_DAMAGED_HEADER},
        {"record count huge", 0x06, {0, 0, 0, 0x10}, DBE_E_DAMAGED_RECORD_COUNT},
        {"record count one more", 0x06, {kRows + 1, 0, 0, 0}, DBE_E_DAMAGED_RECORD_COUNT},
        {"record count one less", 0x06, {kRows - 1, 0, 0, 0}, DBE_E_DAMAGED_RECORD_COUNT},
        {"block count past the file", 0x0C, {50, 0}, DBE_E_DAMAGED_TRUNCATED},
        {"block count too small", 0x0C, {2, 0}, 0},
        {"first block out of range", 0x0E, {9, 0}, DBE_E_DAMAGED_BLOCK_NUMBER},
        {"last block not the chain's end", 0x10, {1, 0}, DBE_E_DAMAGED_BLOCK},
        {"no first block but records", 0x0E, {0, 0}, 0},
        {"field count 0", 0x21, {0, 0}, DBE_E_DAMAGED_FIELDS},
        {"field count negative", 0x21, {0xFF, 0xFF}, DBE_E_DAMAGED_FIELDS},
        {"field count 200", 0x21, {200, 0}, 0},
        {"key fields past the fields", 0x23, {5, 0}, DBE_E_DAMAGED_FIELDS},
        {"unknown field type", desc, {0x33}, DBE_E_DAMAGED_FIELDS},
        {"long field of size 5", desc + 1, {5}, DBE_E_DAMAGED_FIELDS},
        {"alpha of size 0", desc + 3, {0}, DBE_E_DAMAGED_FIELDS},
        {"block 1 links to itself", BlockAt(1), {1, 0}, 0},
        {"block 3 links back to block 1", BlockAt(3), {1, 0}, DBE_E_DAMAGED_CHAIN_LOOP},
        {"block 2 links past the blocks", BlockAt(2), {77, 0}, DBE_E_DAMAGED_BLOCK_NUMBER},
        {"block 4 names a wrong predecessor", BlockAt(4) + 2, {2, 0}, DBE_E_DAMAGED_BLOCK},
        {"block 1 has a predecessor", BlockAt(1) + 2, {3, 0}, DBE_E_DAMAGED_BLOCK},
        {"record offset off the grid", BlockAt(2) + 4, {5, 0}, DBE_E_DAMAGED_BLOCK},
        {"more records than fit", BlockAt(2) + 4, {0xF0, 0x7F}, DBE_E_DAMAGED_BLOCK},
        {"empty middle block", BlockAt(2) + 4, {0xC0, 0xFF}, DBE_E_DAMAGED_RECORD_COUNT},
        {"unsupported version", 0x39, {2}, DBE_E_UNSUPPORTED_VERSION},
    };
    for (const Patch& p : patches) {
        SCOPED_TRACE(p.what);
        // A fresh copy for each patch, so the damage does not add up and each expected code
        // belongs to one change.
        std::vector<uint8_t> bytes = valid;
        std::copy(p.bytes.begin(), p.bytes.end(), bytes.begin() + static_cast<long>(p.offset));
        ASSERT_TRUE(fixtures::WriteBytes(dir / "BAD.DB", bytes));
        dbe_status st = Exercise(e, "BAD.DB");
        // Zero is no damage code here but the mark for cases where more than one damaged answer is
        // acceptable.
        if (p.expected)
            EXPECT_EQ(st, p.expected) << ErrorStack();
        else
            EXPECT_TRUE(DBE_STATUS_IS_DAMAGED(st)) << std::hex << st << "\n"
                                                   << ErrorStack();
    }
}

TEST(Corruption, TruncatedFilesAreDamaged) {
    ScratchDir dir;
    const std::vector<uint8_t> valid = fixtures::BuildOwnTable(Valid());
    Engine e(dir.path());
    // The cuts run from an empty file through the header, a header with no blocks, 3 bytes of
    // block 1 and the middle of block 3's second record (bytes 70..133) to a block 4 one byte
    // short of its 6-byte header.
    for (size_t keep : {size_t{0}, size_t{0x30}, size_t{0x100}, kHeader, kHeader + 3, BlockAt(3) + 100,
                        BlockAt(4) + 5}) {
        SCOPED_TRACE(keep);
        std::vector<uint8_t> bytes(valid.begin(), valid.begin() + static_cast<long>(keep));
        ASSERT_TRUE(fixtures::WriteBytes(dir / "CUT.DB", bytes));
        dbe_status st = Exercise(e, "CUT.DB");
        EXPECT_TRUE(DBE_STATUS_IS_DAMAGED(st)) << std::hex << st << "\n"
                                               << ErrorStack();
    }
    // Cut right after the last record: unpadded, still sound.
    std::vector<uint8_t> bytes(valid.begin(), valid.begin() + static_cast<long>(BlockAt(4) + 6 + 5 * 64));
    // Block 4 keeps its 6 bytes of header and 5 records of 64, 326 bytes in all. Only padding is
    // gone, so a block shorter than 1024 bytes must not count as damage in itself.
    ASSERT_TRUE(fixtures::WriteBytes(dir / "CUT.DB", bytes));
    EXPECT_EQ(Exercise(e, "CUT.DB"), DBE_OK) << ErrorStack();
}

TEST(Corruption, RandomByteDamageNeverCrashes) {
    ScratchDir dir;
    fixtures::TableSpec spec = Valid();
    spec.password = "pw";  // decryption paths too, every other round
    const std::vector<uint8_t> plain = fixtures::BuildOwnTable(Valid());
    const std::vector<uint8_t> crypted = fixtures::BuildOwnTable(spec);
    Engine e(dir.path());
    ASSERT_EQ(dbe_session_add_password(e.session(), "pw"), DBE_OK);
    // The fixed seed makes a failing round repeatable with the same build.
    std::mt19937 rng(20261214);
    int damaged = 0;
    for (int round = 0; round < 400; ++round) {
        // Odd rounds damage the encrypted file, where one changed byte can spoil more than itself
        // once decrypted. The password added above lets those tables open.
        std::vector<uint8_t> bytes = round % 2 ? crypted : plain;
        // Mostly the header and the block headers, where damage matters most.
        for (int k = 0; k < 1 + round % 3; ++k) {
            size_t at;
            switch (rng() % 3) {
            case 0: at = rng() % 0x100; break;
            case 1: at = BlockAt(1 + static_cast<int>(rng() % 4)) + rng() % 6; break;
            default: at = rng() % bytes.size(); break;
            }
            bytes[at] = static_cast<uint8_t>(rng());
        }
        // The same name is rewritten each round, so the engine must not answer from what it read
        // of the previous file.
        ASSERT_TRUE(fixtures::WriteBytes(dir / "RND.DB", bytes));
        dbe_status st = Exercise(e, "RND.DB");
        if (DBE_STATUS_IS_DAMAGED(st)) ++damaged;
    }
    // Other answers are allowed, since a changed byte may fall in padding or text. This floor only
    // shows that the sweep does reach the damage checks.
    EXPECT_GT(damaged, 50);
}

// An encrypted block is decrypted 256 bytes at a time: a file cut inside a chunk must not let
// the zeros past its end decrypt into values. Block 4 holds 5 records (bytes 6..325).
TEST(Corruption, EncryptedTableCutInsideAChunkIsDamagedNotMisread) {
    ScratchDir dir;
    fixtures::TableSpec spec = Valid();
    spec.password = "pw";
    const std::vector<uint8_t> crypted = fixtures::BuildOwnTable(spec);
    Engine e(dir.path());
    ASSERT_EQ(dbe_session_add_password(e.session(), "pw"), DBE_OK);
    struct Case {
        size_t keep;
        dbe_status expected;
    };
    // Chunks count from the start of the block: 0..255, then 256..511. A cut at 330 keeps every
    // record byte, but the second chunk has only 74 of its 256 bytes and can't be decrypted. At
    // 512 both chunks are whole and the rest of the block is not needed.
    const Case cases[] = {
        {BlockAt(4) + 330, DBE_E_DAMAGED_TRUNCATED},  // the records end in a chunk cut short
        {BlockAt(4) + 300, DBE_E_DAMAGED_TRUNCATED},
        {BlockAt(4) + 512, DBE_OK},                 // whole chunks hold all the records
        {BlockAt(4) + 6, DBE_E_DAMAGED_TRUNCATED},  // the block header, in a chunk cut short
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.keep);
        const std::vector<uint8_t> cut(crypted.begin(), crypted.begin() + static_cast<long>(k.keep));
        ASSERT_TRUE(fixtures::WriteBytes(dir / "CUT.DB", cut));
        dbe_cursor c;
        // The open succeeds even for the cut files, so the missing bytes have to be reported by
        // the reads.
        ASSERT_EQ(e.Open("CUT.DB", c), DBE_OK) << ErrorStack();
        int delivered = 0;
        EXPECT_EQ(WalkChecked(c, delivered), k.expected) << ErrorStack();
        // Compares two truths: all 50 records arrive exactly when the case expects success. A walk
        // that stopped early and still answered DBE_OK would fail here.
        EXPECT_EQ(delivered == kRows, k.expected == DBE_OK) << delivered;
        dbe_cursor_close(c);
        EXPECT_EQ(Exercise(e, "CUT.DB"), k.expected) << ErrorStack();
    }
}

// A block read short is not remembered: once the file is whole again, the same open table
// reads it, forwards and backwards.
TEST(Corruption, AShortReadIsReadAgainOnceTheFileIsWhole) {
    ScratchDir dir;
    const std::vector<uint8_t> valid = fixtures::BuildOwnTable(Valid());
    ASSERT_TRUE(fixtures::WriteBytes(dir / "PL.DB", valid));
    Engine e(dir.path());
    // The second round relies on the first having written the whole file back.
    for (const bool backwards : {false, true}) {
        SCOPED_TRACE(backwards ? "backwards" : "forwards");
        dbe_cursor c;
        ASSERT_EQ(e.Open("PL.DB", c), DBE_OK) << ErrorStack();
        auto walk = [&]() -> dbe_status {
            if (!backwards) {
                int delivered = 0;
                return WalkChecked(c, delivered);
            }
            if (dbe_status st = dbe_cursor_last(c)) return st;
            // `moved` starts at 1 only to enter the loop. The step that finds no earlier record
            // succeeds without moving and ends it.
            for (int32_t moved = 1; moved == 1;)
                if (dbe_status st = dbe_cursor_move(c, -1, &moved)) return st;
            return DBE_OK;
        };
        // Cuts the file under the open cursor: blocks 1 and 2 stay whole, block 3 keeps 100 bytes
        // and block 4 is gone. The forward walk meets the cut in block 3, the backward one already
        // at the last block.
        ASSERT_EQ(::truncate((dir / "PL.DB").c_str(), static_cast<off_t>(BlockAt(3) + 100)), 0);
        EXPECT_EQ(walk(), DBE_E_DAMAGED_TRUNCATED) << ErrorStack();
        // The second walk must fail like the first. If the partial block had been kept as if it
        // were whole, this one could succeed with wrong contents.
        EXPECT_EQ(walk(), DBE_E_DAMAGED_TRUNCATED) << ErrorStack();
        ASSERT_TRUE(fixtures::WriteBytes(dir / "PL.DB", valid));  // the same file, whole again
        EXPECT_EQ(walk(), DBE_OK) << ErrorStack();
        EXPECT_EQ(dbe_cursor_close(c), DBE_OK);
    }
}

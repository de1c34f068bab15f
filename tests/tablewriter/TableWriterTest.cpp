// The table writer's rules: layouts and values it refuses (with a message that says where),
// key order, the end of block numbering, and failing output.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

#include "tablewriter/TableWriter.h"

namespace {

using namespace tablewriter;

// The valid layout that the tests start from. A record takes 4 + 5 = 9 bytes, which the block sums
// below rely on.
Layout Playlist() {
    Layout l;
    l.fields = {{"Nom", FieldType::kLong}, {"Track", FieldType::kAlpha, 5}};
    l.keyFields = 1;
    return l;
}

// Counts bytes and keeps none; fails once `limit` bytes would be passed.
class CountingSink final : public Sink {
public:
    explicit CountingSink(uint64_t limit = UINT64_MAX) : m_limit(limit) {}
    bool Write(const uint8_t*, size_t size) override {
        // bytes never passes m_limit, so the subtraction cannot wrap, while bytes + size could
        // with the default limit. A refused write leaves the count as it was.
        if (size > m_limit - bytes) return false;
        bytes += size;
        return true;
    }
    // Rewrites count nothing: they must lie within what was already written.
    bool WriteAt(uint64_t offset, const uint8_t*, size_t size) override { return offset + size <= bytes; }
    uint64_t bytes = 0;

private:
    uint64_t m_limit;
};

// Each case breaks one rule in a fresh Playlist() and looks for the part of the message that names
// it.
TEST(TableWriterLayout, RefusesWhatTheFormatDoesNotAllow) {
    struct Case {
        const char* what;
        std::function<void(Layout&)> change;
        const char* message;  // part of the message
    };
    const Case cases[] = {
        {"no fields",
         [](Layout& l) {
             l.fields.clear();
             // The key goes too, or the layout would also have more key fields than fields.
             l.keyFields = 0;
         },
         "1..255 fields"},
        {"256 fields",
         [](Layout& l) {
             // The added fields share the name "F", so the message expected here also shows that
             // the count is reported ahead of a repeated name.
             l.fields.resize(256, {"F", FieldType::kShort});
         },
         "1..255 fields"},
        {"version 2", [](Layout& l) { l.version = 2; }, "version 2"},
        {"version 13", [](Layout& l) { l.version = 13; }, "version 13"},
        {"no block size", [](Layout& l) { l.blockKiB = 0; }, "blocks of 0 KiB"},
        {"blocks past 32 KiB", [](Layout& l) { l.blockKiB = 33; }, "blocks of 33 KiB"},
        {"3.x blocks past 4 KiB",
         [](Layout& l) {
             l.version = 4;
             // Version 4 has no long field, so Nom becomes a short and the block size is the only
             // thing left to refuse.
             l.fields[0].type = FieldType::kShort;
             l.blockKiB = 8;
         },
         "1..4"},
        {"index blocks of 0 KiB", [](Layout& l) { l.indexBlockKiB = 0; }, "blocks of 0 KiB"},
        {"empty name", [](Layout& l) { l.fields[1].name = ""; }, "field 2 (): a name"},
        {"26-byte name", [](Layout& l) { l.fields[1].name = std::string(26, 'x'); }, "1..25 bytes"},
        {"a name twice, in another case", [](Layout& l) { l.fields[1].name = "NOM"; },
         "field 2 (NOM): the name is taken"},
        {"alpha of 0", [](Layout& l) { l.fields[1].size = 0; }, "length is 1..255"},
        {"alpha of 256", [](Layout& l) { l.fields[1].size = 256; }, "length is 1..255"},
        {"BCD with 33 decimals",
         [](Layout& l) {
             l.fields.push_back({"B", FieldType::kBcd, 33});
         },
         "0..32 decimals"},
        {"memo without leader",
         [](Layout& l) {
             l.fields.push_back({"M", FieldType::kMemo, 0});
         },
         "leader"},
        {"unknown type", [](Layout& l) { l.fields[1].type = static_cast<FieldType>(0x07); }, "unknown type"},
        {"long in 4.x", [](Layout& l) { l.version = 9; }, "field 1 (Nom): the type is newer than version 9"},
        {"memo in 3.5",
         [](Layout& l) {
             l.version = 4;
             // Replaces both fields, so that the memo is the only type too new for version 4.
             l.fields = {{"N", FieldType::kShort}, {"M", FieldType::kMemo, 10}};
         },
         "newer than version 4"},
        {"a blob in the key",
         [](Layout& l) {
             // keyFields is still 1 from Playlist(), which puts the blob in the key.
             l.fields = {{"B", FieldType::kBlob, 10}};
         },
         "blob cannot be part of the key"},
        {"more key fields than fields", [](Layout& l) { l.keyFields = 3; }, "more key fields"},
        {"a record larger than a block",
         [](Layout& l) {
             l.blockKiB = 1;
             // Four fields of 255 bytes on top of the 9 make 1029, more than the 1024 of the
             // block.
             for (const char* n : {"A", "B", "C", "D"}) l.fields.push_back({n, FieldType::kAlpha, 255});
         },
         "do not fit a block of 1 KiB"},
        {"more records per block than fit",
         [](Layout& l) {
             l.blockKiB = 1;
             // 113 records of 9 bytes take 1017 bytes; one more would need 1026, past the 1024 of
             // the block.
             l.recordsPerBlock = 200;
         },
         "at most 113 records"},
        {"a table name too long", [](Layout& l) { l.tableName = std::string(261, 'n'); }, "table name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Layout l = Playlist();
        c.change(l);
        MemorySink db, px;
        // The layout is judged in the constructor, which reports through status() and message().
        // The status has to be checked before anything is appended.
        TableWriter w(l, db, &px);
        EXPECT_EQ(w.status(), Status::kBadLayout);
        EXPECT_NE(w.message().find(c.message), std::string::npos) << w.message();
        Record r(w);
        // The refusal stays: later calls return the same status, and neither sink gets a byte.
        EXPECT_EQ(w.Append(r), Status::kBadLayout);
        EXPECT_EQ(w.Finish(), Status::kBadLayout);
        EXPECT_TRUE(db.bytes.empty());
        EXPECT_TRUE(px.bytes.empty());
    }
}

TEST(TableWriterValues, SettersRefuseWhatAFieldCannotHold) {
    Layout l;
    l.fields = {
        {"S", FieldType::kShort},
        {"L", FieldType::kLong},
        {"T", FieldType::kTime},
        {"N", FieldType::kNumber},
        {"A", FieldType::kAlpha, 5},
        {"M", FieldType::kMemo, 4},
        {"Y", FieldType::kBytes, 3},
        {"B", FieldType::kBcd, 2},
        {"G", FieldType::kLogical},
    };
    MemorySink db;
    TableWriter w(l, db);
    ASSERT_EQ(w.status(), Status::kOk) << w.message();
    // One record serves all the cases; the lambdas below hold it by reference.
    Record r(w);
    struct Case {
        const char* what;
        std::function<Status()> set;
        Status expected;
        const char* message;
    };
    // The setters count fields from 0 and the messages from 1, so SetInt(0, 32768) is reported as
    // field 1. The smallest short and long are refused because they stand for the blank, and
    // 86400000 is 24 * 60 * 60 * 1000, the first millisecond of the next day.
    const Case cases[] = {
        {"short past 32767", [&] { return r.SetInt(0, 32768); }, Status::kBadValue,
         "field 1 (S): 32768 is out of range"},
        {"smallest short (the blank)", [&] { return r.SetInt(0, -32768); }, Status::kBadValue, "out of range"},
        {"smallest long (the blank)", [&] { return r.SetInt(1, INT32_MIN); }, Status::kBadValue, "out of range"},
        {"long past its range", [&] { return r.SetInt(1, 2147483648LL); }, Status::kBadValue, "out of range"},
        {"a day has 86400000 ms", [&] { return r.SetInt(2, 86400000); }, Status::kBadValue, "out of range"},
        {"not a number", [&] { return r.SetDouble(3, std::nan("")); }, Status::kBadValue, "not a number"},
        {"alpha one byte too long", [&] { return r.SetText(4, "123456"); }, Status::kTooLong,
         "field 5 (A): 6 bytes, the field holds 5"},
        {"alpha with a NUL", [&] { return r.SetText(4, std::string("a\0b", 3)); }, Status::kBadValue, "NUL"},
        {"memo past its leader", [&] { return r.SetText(5, "12345"); }, Status::kTooLong, "the leader holds 4"},
        {"bytes too long", [&] { return r.SetBytes(6, "1234"); }, Status::kTooLong, "holds 3"},
        {"BCD that is no number", [&] { return r.SetBcd(7, "1.2.3"); }, Status::kBadValue, "'1.2.3'"},
        {"BCD with too many digits", [&] { return r.SetBcd(7, std::string(31, '9')); }, Status::kBadValue,
         "is not a decimal"},
        {"int into alpha", [&] { return r.SetInt(4, 1); }, Status::kWrongType, "not a whole-number field"},
        {"text into long", [&] { return r.SetText(1, "1"); }, Status::kWrongType, "not a text field"},
        {"number into logical", [&] { return r.SetDouble(8, 1); }, Status::kWrongType, "not a number field"},
        {"no such field", [&] { return r.SetLogical(9, true); }, Status::kWrongType, "no such field"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Must run before the message is read, as the message belongs to the latest refusal.
        EXPECT_EQ(c.set(), c.expected);
        EXPECT_NE(r.message().find(c.message), std::string::npos) << r.message();
    }
    // the edges themselves are values
    EXPECT_EQ(r.SetInt(0, -32767), Status::kOk);
    // One above INT32_MIN, the lowest long that is not the blank.
    EXPECT_EQ(r.SetInt(1, -2147483647), Status::kOk);
    // The last millisecond of the day.
    EXPECT_EQ(r.SetInt(2, 86399999), Status::kOk);
    EXPECT_EQ(r.SetText(4, "12345"), Status::kOk);
    EXPECT_EQ(r.SetText(5, "1234"), Status::kOk);
    // 30 digits before the point and the field's 2 decimals are taken; the case above has 31
    // before it and is refused.
    EXPECT_EQ(r.SetBcd(7, std::string(30, '9') + ".99"), Status::kOk);
}

TEST(TableWriter, KeyedRecordsMustAscendAndARefusedOneLeavesTheTableAsItWas) {
    Layout l = Playlist();
    l.fields[0].type = FieldType::kNumber;  // a float key: its stored bytes must sort as its values
    MemorySink db;
    TableWriter w(l, db);
    Record r(w);
    auto add = [&](double key) {
        r.SetDouble(0, key);
        return w.Append(r);
    };
    // Crosses from negative to positive, where the plain bytes of a double would not sort as its
    // value does.
    for (double k : {-1e9, -2.5, -0.5, 0.0, 0.25, 3.0}) EXPECT_EQ(add(k), Status::kOk) << k;
    // An equal key is refused like a lower one: keys must rise strictly.
    EXPECT_EQ(add(3.0), Status::kKeyOrder);
    // Six records are in, so the refused one is counted as the seventh.
    EXPECT_NE(w.message().find("record 7"), std::string::npos) << w.message();
    EXPECT_EQ(add(1.0), Status::kKeyOrder);
    // Goes in after two refusals, since only the last accepted key, 3.0, counts for the order.
    EXPECT_EQ(add(7.0), Status::kOk);
    EXPECT_EQ(w.Finish(), Status::kOk);
    // The six of the loop and 7.0; the refused two are not counted.
    EXPECT_EQ(w.records(), 7u);
    EXPECT_EQ(db.bytes[6], 7);  // records in the header
}

TEST(TableWriter, AlphaKeysAreTheCallersOrder) {
    // The collation of text keys belongs to the table's language driver: the writer takes them
    // in the order given.
    Layout l;
    l.fields = {{"Track", FieldType::kAlpha, 10}};
    l.keyFields = 1;
    MemorySink db;
    TableWriter w(l, db);
    Record r(w);
    // By their bytes "A" sorts before "b", so a byte check as for number keys would refuse the
    // second record.
    for (const char* t : {"b", "A", "a"}) {
        r.SetText(0, t);
        EXPECT_EQ(w.Append(r), Status::kOk) << t;
    }
}

TEST(TableWriter, BlockNumbersRunOutWithAClearError) {
    // one record a block: the index numbers at most 32767 blocks, the table 65535
    Layout l;
    l.blockKiB = 1;
    // 4 + 3 * 255 + 249 = 1018 bytes a record, so a second one cannot share the block of 1024.
    l.fields = {{"Nom", FieldType::kLong},
                {"A", FieldType::kAlpha, 255},
                {"B", FieldType::kAlpha, 255},
                {"C", FieldType::kAlpha, 255},
                {"D", FieldType::kAlpha, 249}};
    l.keyFields = 1;
    for (const bool indexed : {true, false}) {
        SCOPED_TRACE(indexed);
        // Only counts, as the larger table would otherwise keep about 64 MiB in memory.
        CountingSink db, px;
        TableWriter w(l, db, indexed ? &px : nullptr);
        // The limits below are blocks and hold for records only while a block takes one.
        ASSERT_EQ(w.capacity(), 1u);
        const int64_t limit = indexed ? 32767 : 65535;
        EXPECT_EQ(w.MaxRecords(indexed), static_cast<uint64_t>(limit));
        Record r(w);
        for (int64_t i = 1; i <= limit; ++i) {
            r.SetInt(0, i);
            // Stops at the first failure; going on could report thousands more.
            ASSERT_EQ(w.Append(r), Status::kOk) << i;
        }
        r.SetInt(0, limit + 1);
        EXPECT_EQ(w.Append(r), Status::kTableFull);
        EXPECT_NE(w.message().find("more than " + std::to_string(limit) + " records"), std::string::npos)
            << w.message();
        // A full table can still be finished: the record that did not fit spoils nothing.
        EXPECT_EQ(w.Finish(), Status::kOk);
        // The header of 2048 bytes and one block per accepted record: 2048 + 32767 * 1024 =
        // 33555456 with an index. The refused record adds no block.
        EXPECT_EQ(db.bytes, 0x800u + static_cast<uint64_t>(limit) * 1024);
    }
}

TEST(TableWriter, AFailedWriteEndsTheTable) {
    // The limit is 2048 + 6144 = 8192 bytes.
    CountingSink db(0x800 + 3 * 2048);  // the header and three blocks, then the disk is full
    TableWriter w(Playlist(), db);
    Record r(w);
    Status s = Status::kOk;
    int64_t i = 0;
    // The bound on i ends the loop even if no write ever fails; the check of s then reports it.
    while (s == Status::kOk && i < 1000000) {
        r.SetInt(0, ++i);
        s = w.Append(r);
    }
    EXPECT_EQ(s, Status::kWriteFailed);
    r.SetInt(0, ++i);
    // The failure is final: a further record and Finish both get the same status.
    EXPECT_EQ(w.Append(r), Status::kWriteFailed);
    EXPECT_EQ(w.Finish(), Status::kWriteFailed);

    CountingSink header(100);  // not even the header fits
    TableWriter empty(Playlist(), header);
    // Finish has to report this even though no record was appended. The header needs 2048 bytes
    // and the sink takes 100.
    EXPECT_EQ(empty.Finish(), Status::kWriteFailed);
    EXPECT_NE(empty.message().find("header"), std::string::npos);
}

TEST(TableWriter, AnEmptyTableIsItsHeaderAndHasNoIndex) {
    MemorySink db, px;
    // An index sink is given, so the empty px below is the writer's choice for a table without
    // records.
    TableWriter w(Playlist(), db, &px);
    EXPECT_EQ(w.Finish(), Status::kOk);
    EXPECT_EQ(db.bytes.size(), 0x800u);
    // The two bytes joined with | are 0 only when both are.
    EXPECT_EQ(db.bytes[0x0C] | db.bytes[0x0D], 0);  // no blocks
    EXPECT_EQ(db.bytes[0x0E] | db.bytes[0x0F], 0);  // no first block
    EXPECT_TRUE(px.bytes.empty());
    EXPECT_FALSE(w.wroteIndex());
    // A second Finish is told apart from the first and is not reported as another success.
    EXPECT_EQ(w.Finish(), Status::kFinished);
}

}  // namespace

// Facts of the table file format that both the engine, which reads tables, and the table writer
// rely on: field type codes and sizes, the header's offsets, the name area, sort orders and their
// code pages. Kept once so that the two cannot drift apart; the tests check written tables
// against an independent reader, not against these.
#pragma once
#include <cstddef>
#include <cstdint>

namespace tableformat {

// Versions as the header's version id gives them (3 = 3.0 ... 12 = 7.x).
constexpr int kMinVersion = 3;
constexpr int kMaxVersion = 12;
// From this version on, data files carry a second header part and the descriptors move to 0x78.
constexpr int kDataHeaderPartVersion = 5;

// The field type codes of the field descriptors.
enum FieldCode : uint8_t {
    kAlpha = 0x01,
    kDate = 0x02,
    kShort = 0x03,
    kLong = 0x04,
    kMoney = 0x05,
    kNumber = 0x06,
    kLogical = 0x09,
    kMemo = 0x0C,
    kBlob = 0x0D,
    kFormattedMemo = 0x0E,
    kOle = 0x0F,
    kGraphic = 0x10,
    kTime = 0x14,
    kTimestamp = 0x15,
    kAutoIncrement = 0x16,
    kBcd = 0x17,
    kBytes = 0x18,
};

constexpr bool IsKnownCode(uint8_t code) {
    switch (code) {
    case kAlpha:
    case kDate:
    case kShort:
    case kLong:
    case kMoney:
    case kNumber:
    case kLogical:
    case kMemo:
    case kBlob:
    case kFormattedMemo:
    case kOle:
    case kGraphic:
    case kTime:
    case kTimestamp:
    case kAutoIncrement:
    case kBcd:
    case kBytes: return true;
    default: return false;
    }
}

constexpr bool IsBlobCode(uint8_t code) {
    return code == kMemo || code == kBlob || code == kFormattedMemo || code == kOle || code == kGraphic;
}

// Bytes a field of a fixed-size type takes in a record; 0 where the descriptor's size byte gives
// it (alpha, bytes, the blob types). A BCD field's size byte holds its decimals instead.
constexpr uint8_t FixedSize(uint8_t code) {
    switch (code) {
    case kLogical: return 1;
    case kShort: return 2;
    case kDate:
    case kLong:
    case kTime:
    case kAutoIncrement: return 4;
    case kMoney:
    case kNumber:
    case kTimestamp: return 8;
    case kBcd: return 17;
    default: return 0;
    }
}

constexpr uint8_t kMaxBcdDecimals = 32;
// A blob field is its leader (the value's first bytes) and this much about the value beyond it.
constexpr uint8_t kBlobTail = 10;
// A primary index record is the key fields, then the block number, the records below and a spare word.
constexpr uint8_t kIndexRecordTail = 6;
// Blocks: the next and the previous block's numbers, then the offset of the last record (u16 each).
constexpr size_t kBlockHeader = 6;
namespace block {
constexpr size_t kNext = 0;        // u16: 0 after the last block
constexpr size_t kPrev = 2;        // u16: 0 before the first
constexpr size_t kLastOffset = 4;  // i16: the last record's offset after the header; negative when empty
}  // namespace block
// A header takes whole units of this many bytes.
constexpr uint32_t kHeaderUnit = 0x800;
// A field name's bytes, without its NUL.
constexpr int kMaxFieldNameBytes = 25;

// Offsets in the file header (little-endian).
namespace header {
constexpr size_t kRecordSize = 0x00;      // u16
constexpr size_t kHeaderSize = 0x02;      // u16: where block 1 starts
constexpr size_t kFileType = 0x04;        // u8: FileType
constexpr size_t kBlockKiB = 0x05;        // u8
constexpr size_t kRecords = 0x06;         // u32
constexpr size_t kBlocksInUse = 0x0A;     // u16
constexpr size_t kFileBlocks = 0x0C;      // u16
constexpr size_t kFirstBlock = 0x0E;      // u16: 0 when empty
constexpr size_t kLastBlock = 0x10;       // u16: the chain's last
constexpr size_t kIndexRoot = 0x1E;       // u16, index files
constexpr size_t kIndexLevels = 0x20;     // u8, index files
constexpr size_t kFields = 0x21;          // i16
constexpr size_t kKeyFields = 0x23;       // i16
constexpr size_t kEncryption = 0x25;      // u32: the key, or kMarkerKey in the second part's tables
constexpr size_t kSortOrder = 0x29;       // u8
constexpr size_t kWriteProtected = 0x38;  // u8: 1 = read-only
constexpr size_t kVersion = 0x39;         // u8
constexpr size_t kMaxBlocks = 0x3A;       // u16
constexpr size_t kAutoIncrement = 0x49;   // u32
constexpr size_t kHeaderUsed = 0x51;      // u16
constexpr size_t kDataMark = 0x56;        // u8: 0x20 in data files
constexpr size_t kFixedEnd = 0x58;        // the first part's size; descriptors follow where there is no second part
// The second part of data files from kDataHeaderPartVersion on.
constexpr size_t kFileVersion = 0x58;   // u16: 0x0100 | version
constexpr size_t kFileVersion2 = 0x5A;  // u16: the same
constexpr size_t kRealKey = 0x5C;       // u32: the key when kEncryption holds kMarkerKey
constexpr size_t kHighFieldId = 0x64;   // u16: fields + 1
constexpr size_t kFieldsAgain = 0x68;   // u16
constexpr size_t kCodePage = 0x6A;      // u16
constexpr size_t kPartEnd = 0x78;       // descriptors follow
}  // namespace header

constexpr uint32_t kMarkerKey = 0xFF00FF00u;

// The file type byte.
enum FileType : uint8_t {
    kKeyedData = 0,
    kPrimaryIndex = 1,
    kUnkeyedData = 2,
};

constexpr size_t DescriptorStart(int version, bool dataFile) {
    return dataFile && version >= kDataHeaderPartVersion ? header::kPartEnd : header::kFixedEnd;
}

// The table-name area between the field pointers and the field names.
constexpr size_t NameAreaSize(int version) { return version == 12 ? 261 : 79; }

// Sort orders: the header's byte, the code page it implies for tables without a code page of
// their own, and the id a data file's second part names it by. The first entry of a code page
// is the one given to new tables in it.
struct SortOrder {
    uint8_t code;
    uint16_t codePage;
    const char* id;
};
constexpr SortOrder kSortOrders[] = {
    {0xC0, 866, "cyrr"},
    {0x8F, 1251, "ancyrr"},
    {0x00, 437, "ascii"},
    {0x03, 936, "china"},
    {0x62, 1252, "ANSIINTL"},
    {0xE6, 1251, "BGPD1251"},
    {0x4C, 1252, "DBWINUS0"},
    {0x11, 1252, "ANSII850"},
    {0xB7, 437, "intl"},
};
// For code pages without a sort order of their own.
constexpr uint8_t kDefaultSortOrder = 0x62;

constexpr const SortOrder* FindSortOrder(uint8_t code) {
    for (const SortOrder& s : kSortOrders)
        if (s.code == code) return &s;
    return nullptr;
}

// The code page a sort order implies; 0 when the order is unknown.
constexpr uint16_t CodePageOfSortOrder(uint8_t code) {
    const SortOrder* s = FindSortOrder(code);
    return s ? s->codePage : 0;
}

constexpr uint8_t SortOrderForCodePage(unsigned codePage) {
    for (const SortOrder& s : kSortOrders)
        if (s.codePage == codePage) return s.code;
    return kDefaultSortOrder;
}

constexpr const char* SortOrderId(uint8_t code) {
    const SortOrder* s = FindSortOrder(code);
    return s ? s->id : FindSortOrder(kDefaultSortOrder)->id;
}

}  // namespace tableformat

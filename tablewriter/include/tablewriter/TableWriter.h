// tablewriter: writes a table file (.DB) and its primary index (.PX) in one pass, record by
// record, in blocks of the size the layout names.
//
//   tablewriter::Layout layout;
//   layout.fields = {{"Nom", tablewriter::FieldType::kLong}, {"Track", tablewriter::FieldType::kAlpha, 100}};
//   layout.keyFields = 1;
//   layout.codePage = 1251;
//   tablewriter::MemorySink db, px;
//   tablewriter::TableWriter writer(layout, db, &px);   // writer.status() says whether the layout is valid
//   tablewriter::Record record(writer);
//   record.SetInt(0, 1);
//   record.SetText(1, title1251);                      // bytes in the table's code page
//   writer.Append(record);
//   writer.Finish();
//
// Contract:
// - Text is bytes in the table's code page; the writer converts nothing.
// - A keyed table takes its records in ascending order of the key, no key twice. The writer
//   checks this for keys without alpha fields (their stored bytes sort as their values do);
//   alpha keys sort by the table's collation, which the caller must follow.
// - Every call returns a Status; on a failure message() says what and where. After a failed
//   Append the record is not in the table and the writer stays usable; after a failed write to
//   a sink the output is incomplete and only the writer's destruction is left.
// - No exceptions other than std::bad_alloc; single-threaded per writer.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "tableformat/TableFormat.h"

namespace tablewriter {

enum class FieldType : uint8_t {
    kAlpha = tableformat::kAlpha,
    kDate = tableformat::kDate,  // day number, 1 = 0001-01-01
    kShort = tableformat::kShort,
    kLong = tableformat::kLong,
    kMoney = tableformat::kMoney,
    kNumber = tableformat::kNumber,
    kLogical = tableformat::kLogical,
    kMemo = tableformat::kMemo,  // blob types: only values that fit in the leader (no memo file)
    kBlob = tableformat::kBlob,
    kFormattedMemo = tableformat::kFormattedMemo,
    kOle = tableformat::kOle,
    kGraphic = tableformat::kGraphic,
    kTime = tableformat::kTime,            // milliseconds since midnight
    kTimestamp = tableformat::kTimestamp,  // day number * 86400000 + milliseconds
    kAutoIncrement = tableformat::kAutoIncrement,
    kBcd = tableformat::kBcd,
    kBytes = tableformat::kBytes,
};

struct Field {
    std::string name;  // at most 25 bytes, in the table's code page
    FieldType type = FieldType::kAlpha;
    int size = 0;  // alpha and bytes: length 1..255; BCD: decimal places 0..32;
                   // blob types: leader bytes (the field takes size + 10); others: unused
};

struct Layout {
    std::vector<Field> fields;
    int keyFields = 0;         // leading fields that form the primary key; 0 = unkeyed
    int version = 12;          // file version id: 3 (3.0), 4 (3.5), 5..9 (4.x), 10..11 (5.x), 12 (7.x)
    int blockKiB = 2;          // 1..4 before 4.x, 1..32 from 4.x on
    int indexBlockKiB = 2;     // block size of the primary index
    uint16_t codePage = 1252;  // recorded from 4.x on; older levels name it by the sort order
    int sortOrder = -1;        // sort-order byte; -1 = the usual one for the code page
    std::string tableName;     // stored in the header; informational
    int recordsPerBlock = 0;   // records per data block; 0 = as many as fit
};

enum class Status {
    kOk = 0,
    kBadLayout,    // the layout breaks a rule of the format
    kWrongType,    // a setter that does not suit the field's type
    kTooLong,      // text or bytes longer than the field
    kBadValue,     // a value the field cannot hold (out of range, NUL inside text, bad BCD)
    kKeyOrder,     // a keyed record not above the one before it
    kTableFull,    // more blocks than the format can number
    kWriteFailed,  // the sink refused bytes (disk full, I/O error)
    kFinished,     // Append or Finish after Finish
};
const char* StatusText(Status s);

// Where the bytes go. Write appends; WriteAt overwrites bytes already written (the header,
// once the counts are known).
class Sink {
public:
    virtual ~Sink() = default;
    virtual bool Write(const uint8_t* data, size_t size) = 0;
    virtual bool WriteAt(uint64_t offset, const uint8_t* data, size_t size) = 0;
};

class MemorySink final : public Sink {
public:
    bool Write(const uint8_t* data, size_t size) override;
    bool WriteAt(uint64_t offset, const uint8_t* data, size_t size) override;
    std::vector<uint8_t> bytes;
};

// Writes to a stdio stream opened for binary writing (not closed here). Flush() pushes
// everything to the operating system and reports any error seen on the way.
class FileSink final : public Sink {
public:
    explicit FileSink(std::FILE* file) : m_file(file) {}
    bool Write(const uint8_t* data, size_t size) override;
    bool WriteAt(uint64_t offset, const uint8_t* data, size_t size) override;
    bool Flush();

private:
    std::FILE* m_file;
    uint64_t m_end = 0;
};

class TableWriter;

// One record's bytes, encoded as the table stores them. Starts blank; Clear() makes it blank
// again. Setters take the field's index in the layout.
class Record {
public:
    explicit Record(const TableWriter& writer);

    void Clear();
    void SetBlank(size_t field);
    Status SetInt(size_t field, int64_t value);    // short, long, autoincrement, date, time
    Status SetDouble(size_t field, double value);  // number, money, timestamp
    Status SetLogical(size_t field, bool value);
    Status SetText(size_t field, std::string_view text);    // alpha; memo types (in the leader)
    Status SetBytes(size_t field, std::string_view bytes);  // bytes, blob types (in the leader)
    Status SetBcd(size_t field, std::string_view decimal);  // "-12.50"; extra decimals dropped

    const uint8_t* data() const { return m_bytes.data(); }
    const std::string& message() const { return m_message; }

private:
    friend class TableWriter;
    Status Fail(Status s, size_t field, const std::string& what);
    const TableWriter* m_writer;
    std::vector<uint8_t> m_bytes;
    std::string m_message;
};

class TableWriter {
public:
    // `index` receives the primary index of a keyed table (nothing is written to it for an
    // unkeyed or empty one); null: no index.
    TableWriter(const Layout& layout, Sink& table, Sink* index = nullptr);
    TableWriter(const TableWriter&) = delete;
    TableWriter& operator=(const TableWriter&) = delete;

    Status status() const { return m_status; }  // the layout's verdict, then the last call's
    const std::string& message() const { return m_message; }
    const Layout& layout() const { return m_layout; }
    uint32_t recordSize() const { return m_recordSize; }
    uint32_t capacity() const { return m_perBlock; }  // records per data block
    uint64_t records() const { return m_records; }
    bool wroteIndex() const { return m_wroteIndex; }

    Status Append(const Record& record);
    // Writes the last block, the header and the index. The sinks then hold complete files.
    Status Finish();

    // The largest number of records a table of this layout can hold (block numbering limits;
    // with an index, the index's block numbers too).
    uint64_t MaxRecords(bool withIndex) const;

private:
    friend class Record;
    struct FieldInfo {
        FieldType type;
        uint32_t offset;
        uint32_t size;    // bytes in the record
        uint32_t leader;  // blob types: leader bytes
    };
    Status Fail(Status s, std::string message);
    Status Validate();
    Status FlushOutput();
    std::vector<uint8_t> BuildHeader() const;
    Status WriteIndex();

    Layout m_layout;
    Sink& m_table;
    Sink* m_indexSink;
    Status m_status = Status::kOk;
    std::string m_message;
    std::vector<FieldInfo> m_fields;
    uint32_t m_recordSize = 0;
    uint32_t m_keySize = 0;
    bool m_checkKeys = false;
    uint32_t m_blockSize = 0;
    uint32_t m_perBlock = 0;
    uint32_t m_headerSize = 0;
    uint32_t m_headerUsed = 0;
    uint64_t m_records = 0;
    uint32_t m_blocks = 0;       // data blocks written or being filled
    uint32_t m_inBlock = 0;      // records in the block being filled
    std::vector<uint8_t> m_out;  // whole blocks waiting to go to the sink, then the one filling
    size_t m_outBlocks = 0;      // whole blocks in m_out
    std::vector<uint8_t> m_lastKey;
    std::vector<uint8_t> m_firstKeys;        // first key of each data block, for the index
    std::vector<uint32_t> m_counts;          // records in each data block
    std::vector<uint32_t> m_autoIncrements;  // offsets of autoincrement fields
    int64_t m_autoIncrement = 0;             // the highest value written to one
    Status m_fatal = Status::kOk;            // an invalid layout or a failed write: nothing more goes
    bool m_headerPlaced = false;
    bool m_finished = false;
    bool m_wroteIndex = false;
};

// Value encodings, as records store them.
void EncodeInt(uint8_t* p, int size, int64_t value);                 // big-endian, top bit inverted
void EncodeDouble(uint8_t* p, double value);                         // 8 bytes, ordered like the values
bool EncodeBcd(uint8_t* p, int decimals, std::string_view decimal);  // 17 bytes
int64_t DayNumber(int year, int month, int day);                     // 1 = 0001-01-01, proleptic Gregorian

}  // namespace tablewriter

// A table opened for reading and the cursor that walks its block chain.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "FunctionRef.h"
#include "Table.h"

namespace dbe {

class MemoFile;
class PrimaryIndex;

// Where the companion files are found; empty for tables handed over in memory.
struct TablePaths {
    std::string data;   // the .DB file
    std::string memo;   // the .MB file
    std::string index;  // the .PX file
};

// Opens companion files on demand (real files, or memory for tests).
using CompanionOpener = std::function<Status(const std::string& path, std::unique_ptr<IFile>& out)>;

class Table {
public:
    // Validates the header and checks the password list against an encrypted table.
    static Status Open(std::unique_ptr<IFile> data, const TablePaths& paths,
                       const std::vector<std::string_view>& passwords, CompanionOpener opener,
                       std::unique_ptr<Table>& out);
    ~Table();

    const Header& header() const { return m_data.header(); }
    const std::vector<Field>& fields() const { return header().fields; }
    TableFile& data() { return m_data; }
    uint16_t codePage() const { return m_codePageOverride ? m_codePageOverride : header().codePage; }
    void SetCodePage(uint16_t cp) { m_codePageOverride = cp; }
    bool hasBlobFields() const;

    // Reads the bytes of a blob field (leader or memo file).
    Status ReadBlob(const Field& field, const uint8_t* rec, uint32_t offset, uint8_t* buffer,
                    uint32_t capacity, uint32_t& copied, uint32_t& length);
    // The primary index when present and sound; nullptr otherwise (not an error).
    PrimaryIndex* Index();
    uint64_t indexBlocksRead() const;

private:
    Table(std::unique_ptr<IFile> data, Header header, const TablePaths& paths, CompanionOpener opener);
    TableFile m_data;
    TablePaths m_paths;
    CompanionOpener m_opener;
    uint16_t m_codePageOverride = 0;
    std::unique_ptr<MemoFile> m_memo;
    bool m_memoTried = false;
    std::unique_ptr<PrimaryIndex> m_index;
    bool m_indexTried = false;
};

struct Position {
    BlockRef block;     // null: not on a record
    int32_t index = 0;  // record in block (-1 while stepping over an empty block)
    int64_t seq = 0;    // 0-based record number, valid when seqKnown
    bool seqKnown = false;
    int64_t netBlocks = 0;  // block steps since the anchor, guards against chain loops
};

class Cursor {
public:
    explicit Cursor(std::unique_ptr<Table> table) : m_table(std::move(table)) {}

    Table& table() { return *m_table; }
    Status First();
    Status Last();
    Status Move(int32_t count, int32_t& moved);
    bool bof() const { return m_bof; }
    bool eof() const { return m_eof; }
    bool onRecord() const { return static_cast<bool>(m_pos.block); }
    const uint8_t* CurrentRecord() const;
    Status Fetch(int32_t offset, uint32_t count, uint8_t* buffer, uint32_t& fetched,
                 int32_t& currentIndex);
    // Up to `count` consecutive records from `offset` records away from the current one (see
    // dbe_cursor_read), handed to `take` a block's worth at a time: take(block, first, n)
    // for records first .. first + n - 1 of the block.
    // `walked` counts the records handed over, also when a damaged block stops the walk.
    // With `advance` the cursor ends on the last record handed over, the flags as after a
    // move there (EOF also when the walk reached the end).
    Status Walk(int32_t offset, uint32_t count, bool advance,
                FunctionRef<void(const BlockRef&, uint32_t, uint32_t)> take, uint32_t& walked,
                int32_t& currentIndex);
    // Finds the first record (in table order) for which `match` is true.
    Status LocateScan(uint16_t fieldIndex, FunctionRef<bool(const uint8_t*)> match);
    // Equality on the first key field through the primary index, when it can be used.
    // `compare(rec)` < 0 when rec's key is below the value, 0 equal, > 0 above.
    // Sets `used` false when the index cannot serve (caller scans).
    Status LocateByIndex(const std::vector<uint8_t>& keyBytes, FunctionRef<int(const uint8_t*)> compare,
                         bool& used);

private:
    // Step helpers on a position; `moved` counts records.
    Status Anchor(Position& p, bool atFirst, bool& empty);
    Status Forward(Position& p, int64_t count, int64_t& moved);
    Status Backward(Position& p, int64_t count, int64_t& moved);
    Status NextBlock(Position& p, bool& atEnd);
    Status PrevBlock(Position& p, bool& atStart);

    std::unique_ptr<Table> m_table;
    Position m_pos;
    bool m_bof = true;
    bool m_eof = false;
};

}  // namespace dbe

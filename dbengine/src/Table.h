// An open table file (.DB data or .PX primary index): the validated header, the field list
// and cached, decrypted blocks.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Errors.h"
#include "File.h"
#include "tableformat/TableFormat.h"

namespace dbe {

struct Field {
    std::string name;      // as stored, in the table's code page
    uint8_t fileType = 0;  // type byte in the file
    dbe_field_type type = DBE_FT_UNKNOWN;
    uint16_t size = 0;    // bytes in a record
    uint16_t offset = 0;  // offset in a record
    uint16_t length = 0;  // Alpha/Bytes size, BCD decimals, blob leader size
    bool key = false;
};

struct Header {
    uint16_t recordSize = 0;
    uint16_t headerSize = 0;
    uint8_t fileType = 0;
    uint8_t blockKiB = 0;
    uint32_t numRecords = 0;
    uint16_t fileBlocks = 0;
    uint16_t firstBlock = 0;
    uint16_t lastBlock = 0;
    uint16_t indexRoot = 0;
    uint8_t indexLevels = 0;
    uint16_t numFields = 0;
    uint16_t keyFields = 0;
    uint32_t cryptKey = 0;  // password checksum; 0 = not encrypted
    uint8_t sortOrder = 0;
    bool writeProtected = false;
    uint8_t version = 0;
    uint16_t codePage = 0;  // from the header, or implied by the sort order; 0 = unknown
    std::string sortOrderId;
    uint32_t blockSize = 0;
    uint32_t capacity = 0;  // records per block
    std::vector<Field> fields;
};

enum class FileKind { Data,
                      PrimaryIndex };

// Parses and validates the header. Data files need field names; index files have none.
Status ReadHeader(IFile& file, FileKind kind, Header& out);

// A block of a table file in memory, decrypted and its header checked.
struct Block {
    uint32_t number = 0;
    uint16_t next = 0;
    uint16_t prev = 0;
    uint32_t count = 0;                 // records in the block
    const uint8_t* data = nullptr;      // the whole block
    std::shared_ptr<const void> store;  // keeps `data` alive
    const uint8_t* Record(uint32_t i, uint32_t recordSize) const {
        return data + tableformat::kBlockHeader + static_cast<size_t>(i) * recordSize;
    }
};

// A block held for as long as it is needed; copies share the storage.
class BlockRef {
public:
    BlockRef() = default;
    explicit BlockRef(Block b) : m_block(std::move(b)) {}
    const Block* operator->() const { return &m_block; }
    explicit operator bool() const { return m_block.data != nullptr; }

private:
    Block m_block;
};

class TableFile {
public:
    TableFile(std::unique_ptr<IFile> file, Header header, uint32_t cryptKey);

    const Header& header() const { return m_header; }
    // Block `number` (1-based): range, size and header checked, decrypted, kept for reuse.
    Status ReadBlock(uint32_t number, BlockRef& out);
    // Blocks fetched from the file (a block counts once for each time it is read in).
    uint64_t blocksRead() const { return m_blocksRead; }
    // Read calls made to the file, and the memory its runs hold now.
    uint64_t readCalls() const { return m_readCalls; }
    size_t runMemory() const;

private:
    // Consecutive blocks read with one call, straight into the memory the blocks are used
    // from. Blocks point into it; a run is refilled only when no block points into it.
    struct Run {
        uint32_t first = 0;                // number of the first block held
        uint32_t count = 0;                // blocks held for reuse: those the file had in full
        std::unique_ptr<uint8_t[]> bytes;  // the blocks read, a short one among them
        size_t capacity = 0;               // bytes allocated
        std::vector<uint32_t> got;         // per block: bytes the file had for it
        std::vector<uint8_t> ready;        // per block: decrypted and counted
        uint64_t lastUse = 0;
    };
    Status Fill(Run& run, uint32_t number, uint32_t blocks);
    Status Hand(Run& run, const std::shared_ptr<Run>& hold, uint32_t number, BlockRef& out);

    std::unique_ptr<IFile> m_file;
    Header m_header;
    uint32_t m_key;
    uint64_t m_fileSize;
    uint64_t m_blocksRead = 0;
    uint64_t m_readCalls = 0;
    uint64_t m_clock = 0;
    uint32_t m_lastNumber = 0;  // block asked for last, to spot forward walks
    // Two runs carry a forward walk (the one being left is still held by the position);
    // more are made only while blocks of the others are held, and kept only while held.
    // Fewer, larger reads are cheaper, up to runs of 256 KiB (measured: longer ones no longer
    // read faster, and their memory costs page faults); two of them keep a scan within 512 KiB.
    static constexpr size_t kRuns = 2;
    static constexpr size_t kRunShortest = 48 * 1024;
    static constexpr size_t kRunLongest = 256 * 1024;
    size_t m_runBytes = 0;  // length of the last forward run; 0 after any other read
    std::vector<std::shared_ptr<Run>> m_runs;
};

}  // namespace dbe

// An open table file (.DB data or .PX primary index): the validated header, the field list
// and cached, decrypted blocks.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Errors.h"
#include "File.h"

namespace dbe {

struct Field {
    std::string name;        // as stored, in the table's code page
    uint8_t fileType = 0;    // type byte in the file
    dbe_field_type type = DBE_FT_UNKNOWN;
    uint16_t size = 0;       // bytes in a record
    uint16_t offset = 0;     // offset in a record
    uint16_t length = 0;     // Alpha/Bytes size, BCD decimals, blob leader size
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
    uint32_t cryptKey = 0;   // password checksum; 0 = not encrypted
    uint8_t sortOrder = 0;
    bool writeProtected = false;
    uint8_t version = 0;
    uint16_t codePage = 0;   // from the header, or implied by the sort order; 0 = unknown
    std::string sortOrderId;
    uint32_t blockSize = 0;
    uint32_t capacity = 0;   // records per block
    std::vector<Field> fields;
};

enum class FileKind { Data, PrimaryIndex };

// Parses and validates the header. Data files need field names; index files have none.
Status ReadHeader(IFile& file, FileKind kind, Header& out);

struct Block {
    uint32_t number = 0;
    uint16_t next = 0;
    uint16_t prev = 0;
    uint32_t count = 0;          // records in the block
    std::vector<uint8_t> bytes;  // whole block, decrypted
    const uint8_t* Record(uint32_t i, uint32_t recordSize) const {
        return bytes.data() + 6 + static_cast<size_t>(i) * recordSize;
    }
};
using BlockRef = std::shared_ptr<const Block>;

class TableFile {
public:
    TableFile(std::unique_ptr<IFile> file, Header header, uint32_t cryptKey);

    const Header& header() const { return m_header; }
    // Reads block `number` (1-based): range, size and header checked, decrypted, cached.
    Status ReadBlock(uint32_t number, BlockRef& out);
    uint64_t blocksRead() const { return m_blocksRead; }

private:
    long long ReadRaw(uint32_t number, uint64_t start, uint8_t* dst);

    std::unique_ptr<IFile> m_file;
    Header m_header;
    uint32_t m_key;
    uint64_t m_fileSize;
    uint64_t m_blocksRead = 0;
    static constexpr size_t kCacheSize = 4;
    // Mutable so that a slot nobody else holds is refilled in place instead of reallocated.
    std::array<std::shared_ptr<Block>, kCacheSize> m_cache;
    size_t m_cacheNext = 0;
    // Read-ahead window: raw bytes of consecutive blocks, filled while the chain walks forward,
    // so a scan costs one read call per window rather than one per block.
    static constexpr size_t kWindowBytes = 64 * 1024;
    std::vector<uint8_t> m_window;
    uint64_t m_windowStart = 0;  // file offset of m_window[0]
    size_t m_windowLen = 0;      // valid bytes in m_window
    uint32_t m_lastNumber = 0;   // block asked for last, to spot forward walks
};

}  // namespace dbe

#include "Table.h"

#include <algorithm>
#include <cstring>

#include "ByteReader.h"
#include "CodePage.h"
#include "Crypt.h"

namespace dbe {

namespace {

constexpr uint32_t kMarkerKey = 0xFF00FF00u;  // 4.0+: the real key is in the data header

struct TypeInfo {
    dbe_field_type type;
    uint16_t fixedSize;  // 0: the descriptor's size byte is the size
};

bool LookUpType(uint8_t code, TypeInfo& out) {
    switch (code) {
    case 0x01: out = {DBE_FT_ALPHA, 0}; return true;
    case 0x02: out = {DBE_FT_DATE, 4}; return true;
    case 0x03: out = {DBE_FT_SHORT, 2}; return true;
    case 0x04: out = {DBE_FT_LONG, 4}; return true;
    case 0x05: out = {DBE_FT_MONEY, 8}; return true;
    case 0x06: out = {DBE_FT_NUMBER, 8}; return true;
    case 0x09: out = {DBE_FT_LOGICAL, 1}; return true;
    case 0x0C: out = {DBE_FT_MEMO, 0}; return true;
    case 0x0D: out = {DBE_FT_BLOB, 0}; return true;
    case 0x0E: out = {DBE_FT_FMTMEMO, 0}; return true;
    case 0x0F: out = {DBE_FT_OLE, 0}; return true;
    case 0x10: out = {DBE_FT_GRAPHIC, 0}; return true;
    case 0x14: out = {DBE_FT_TIME, 4}; return true;
    case 0x15: out = {DBE_FT_TIMESTAMP, 8}; return true;
    case 0x16: out = {DBE_FT_AUTOINC, 4}; return true;
    case 0x17: out = {DBE_FT_BCD, 17}; return true;
    case 0x18: out = {DBE_FT_BYTES, 0}; return true;
    default: return false;
    }
}

bool IsBlob(dbe_field_type t) {
    return t == DBE_FT_MEMO || t == DBE_FT_BLOB || t == DBE_FT_FMTMEMO || t == DBE_FT_OLE ||
           t == DBE_FT_GRAPHIC;
}

}  // namespace

// Open sequence stages, traced in debug-log builds.
enum class HeaderStage { Fixed, Descriptors, Names, SortOrder, Geometry, Done };

Status ReadHeader(IFile& file, FileKind kind, Header& h) {
    const uint64_t fileSize = file.Size();
    [[maybe_unused]] HeaderStage stage = HeaderStage::Fixed;
    DBE_TRACE("header stage %d, file size %llu", static_cast<int>(stage),
              static_cast<unsigned long long>(fileSize));
    if (fileSize < 0x58) return DBE_CORRUPT_WHY(DBE_E_DAMAGED_TRUNCATED, 0, "file shorter than a header");

    uint8_t fixed[0x58];
    if (file.ReadAt(0, fixed, sizeof fixed) != static_cast<long long>(sizeof fixed))
        return Fail(DBE_E_IO);
    ByteReader f(fixed, sizeof fixed);
    h.recordSize = f.U16(0x00);
    h.headerSize = f.U16(0x02);
    h.fileType = f.U8(0x04);
    h.blockKiB = f.U8(0x05);
    h.numRecords = f.U32(0x06);
    h.fileBlocks = f.U16(0x0C);
    h.firstBlock = f.U16(0x0E);
    h.lastBlock = f.U16(0x10);
    h.indexRoot = f.U16(0x1E);
    h.indexLevels = f.U8(0x20);
    int16_t numFields = f.I16(0x21);
    int16_t keyFields = f.I16(0x23);
    uint32_t key = f.U32(0x25);
    h.sortOrder = f.U8(0x29);
    h.writeProtected = f.U8(0x38) == 1;
    h.version = f.U8(0x39);

    if (h.version < 3 || h.version > 12) {
        return Fail(DBE_E_UNSUPPORTED_VERSION, "Version id: " + std::to_string(h.version));
    }
    const bool dataFile = kind == FileKind::Data;
    if (dataFile ? (h.fileType != 0 && h.fileType != 2) : h.fileType != 1)
        return DBE_CORRUPT_WHY(DBE_E_DAMAGED_HEADER, 0, "wrong file type");
    if (h.blockKiB < 1 || h.blockKiB > 32)
        return DBE_CORRUPT_WHY(DBE_E_DAMAGED_HEADER, 0, "bad block size");
    if (h.recordSize == 0) return DBE_CORRUPT_WHY(DBE_E_DAMAGED_HEADER, 0, "record size 0");
    if (numFields <= 0 || numFields > 1024)
        return DBE_CORRUPT_WHY(DBE_E_DAMAGED_FIELDS, 0, "bad field count");
    if (keyFields < 0 || keyFields > numFields)
        return DBE_CORRUPT_WHY(DBE_E_DAMAGED_FIELDS, 0, "bad key field count");
    h.numFields = static_cast<uint16_t>(numFields);
    h.keyFields = static_cast<uint16_t>(keyFields);
    h.blockSize = h.blockKiB * 1024u;
    h.capacity = (h.blockSize - 6) / h.recordSize;
    if (h.capacity == 0) return DBE_CORRUPT_WHY(DBE_E_DAMAGED_HEADER, 0, "record larger than a block");

    // 4.0+ data and secondary index files carry a second header part, descriptors at 0x78.
    const bool newLayout = h.version >= 5 && dataFile;
    const size_t descStart = newLayout ? 0x78 : 0x58;
    if (h.headerSize < descStart + 2u * h.numFields)
        return DBE_CORRUPT_WHY(DBE_E_DAMAGED_HEADER, 0, "header too small for its fields");
    if (h.headerSize > fileSize)
        return DBE_CORRUPT_WHY(DBE_E_DAMAGED_TRUNCATED, 0, "file shorter than its header");

    std::vector<uint8_t> head(h.headerSize);
    if (file.ReadAt(0, head.data(), head.size()) != static_cast<long long>(head.size()))
        return Fail(DBE_E_IO);
    ByteReader r(head.data(), head.size());
    if (newLayout) {
        if (key == kMarkerKey) key = r.U32(0x5C);
        h.codePage = r.U16(0x6A);
    }
    h.cryptKey = key;
    if (h.codePage == 0) h.codePage = CodePageFromSortOrder(h.sortOrder);

    stage = HeaderStage::Descriptors;
    DBE_TRACE("header stage %d, %u fields", static_cast<int>(stage), h.numFields);
    h.fields.resize(h.numFields);
    uint32_t offset = 0;
    for (uint16_t i = 0; i < h.numFields; ++i) {
        Field& fd = h.fields[i];
        fd.fileType = r.U8(descStart + 2u * i);
        uint8_t sizeByte = r.U8(descStart + 2u * i + 1);
        TypeInfo ti{};
        if (!LookUpType(fd.fileType, ti))
            return DBE_CORRUPT_WHY(DBE_E_DAMAGED_FIELDS, 0, "unknown field type");
        fd.type = ti.type;
        if (fd.type == DBE_FT_BCD) {
            if (sizeByte > 32) return DBE_CORRUPT_WHY(DBE_E_DAMAGED_FIELDS, 0, "bad decimal places");
            fd.size = 17;
            fd.length = sizeByte;
        } else if (ti.fixedSize) {
            if (sizeByte != ti.fixedSize)
                return DBE_CORRUPT_WHY(DBE_E_DAMAGED_FIELDS, 0, "field size does not suit its type");
            fd.size = sizeByte;
        } else if (IsBlob(fd.type)) {
            if (sizeByte < 10) return DBE_CORRUPT_WHY(DBE_E_DAMAGED_FIELDS, 0, "blob field too small");
            fd.size = sizeByte;
            fd.length = static_cast<uint16_t>(sizeByte - 10);
        } else {
            if (sizeByte == 0) return DBE_CORRUPT_WHY(DBE_E_DAMAGED_FIELDS, 0, "field size 0");
            fd.size = fd.length = sizeByte;
        }
        fd.offset = static_cast<uint16_t>(offset);
        fd.key = i < h.keyFields;
        offset += fd.size;
        if (offset > h.recordSize) break;
    }
    // An index record holds the key fields plus block number, record count and a spare word.
    if (offset != h.recordSize && !(kind == FileKind::PrimaryIndex && offset + 6 == h.recordSize))
        return DBE_CORRUPT_WHY(DBE_E_DAMAGED_FIELDS, 0, "field sizes do not add up to the record size");

    const size_t nameArea = h.version == 12 ? 261 : 79;
    size_t pos = descStart + 2u * h.numFields + 4;
    if (dataFile) {
        pos += 4u * h.numFields + nameArea;
        stage = HeaderStage::Names;
        DBE_TRACE("header stage %d, names at 0x%zx", static_cast<int>(stage), pos);
        for (Field& fd : h.fields) {
            const uint8_t* start = r.Ptr(pos, 1);
            if (!start) return DBE_CORRUPT_WHY(DBE_E_DAMAGED_HEADER, 0, "field names run past the header");
            size_t avail = head.size() - pos;
            const void* nul = std::memchr(start, 0, avail);
            if (!nul) return DBE_CORRUPT_WHY(DBE_E_DAMAGED_HEADER, 0, "field names run past the header");
            size_t len = static_cast<size_t>(static_cast<const uint8_t*>(nul) - start);
            fd.name.assign(reinterpret_cast<const char*>(start), len);
            pos += len + 1;
        }
        // 4.0+: field numbers, then the sort-order id. Not needed to read data: best effort.
        stage = HeaderStage::SortOrder;
        if (newLayout && r.Has(pos, 2u * h.numFields)) {
            pos += 2u * h.numFields;
            if (r.Has(pos, 1)) {
                size_t avail = head.size() - pos;
                const uint8_t* start = head.data() + pos;
                const void* nul = std::memchr(start, 0, avail);
                size_t len = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - start) : 0;
                if (len < 16) h.sortOrderId.assign(reinterpret_cast<const char*>(start), len);
            }
        }
    }
    if (!r.ok()) return DBE_CORRUPT_WHY(DBE_E_DAMAGED_HEADER, 0, "header cut short");

    stage = HeaderStage::Geometry;
    DBE_TRACE("header stage %d: %u blocks, first %u, last %u, %u records",
              static_cast<int>(stage), h.fileBlocks, h.firstBlock, h.lastBlock, h.numRecords);
    if (h.firstBlock > h.fileBlocks || h.lastBlock > h.fileBlocks)
        return DBE_CORRUPT_WHY(DBE_E_DAMAGED_BLOCK_NUMBER, 0, "chain ends outside the file's blocks");
    if (dataFile) {
        if ((h.firstBlock == 0) != (h.lastBlock == 0))
            return DBE_CORRUPT_WHY(DBE_E_DAMAGED_HEADER, 0, "first and last block disagree");
        if (h.numRecords > 0 && h.firstBlock == 0)
            return DBE_CORRUPT_WHY(DBE_E_DAMAGED_RECORD_COUNT, 0, "records but no blocks");
        if (static_cast<uint64_t>(h.numRecords) > static_cast<uint64_t>(h.fileBlocks) * h.capacity)
            return DBE_CORRUPT_WHY(DBE_E_DAMAGED_RECORD_COUNT, 0, "more records than the blocks hold");
    }
    if (h.fileBlocks > 0) {
        uint64_t lastStart = h.headerSize + static_cast<uint64_t>(h.fileBlocks - 1) * h.blockSize;
        if (lastStart + 6 > fileSize)
            return DBE_CORRUPT_WHY(DBE_E_DAMAGED_TRUNCATED, h.fileBlocks, "file shorter than its blocks");
    }
    stage = HeaderStage::Done;
    DBE_TRACE("header stage %d", static_cast<int>(stage));
    return DBE_OK;
}

TableFile::TableFile(std::unique_ptr<IFile> file, Header header, uint32_t cryptKey)
    : m_file(std::move(file)), m_header(std::move(header)), m_key(cryptKey),
      m_fileSize(m_file->Size()) {}

// Block bytes from the read-ahead window when it holds the whole block; a forward step past the
// window refills it. Anything else (jumps, a short last block) reads the block on its own.
long long TableFile::ReadRaw(uint32_t number, uint64_t start, uint8_t* dst) {
    const Header& h = m_header;
    const size_t bs = h.blockSize;
    const bool forward = number == m_lastNumber + 1;
    m_lastNumber = number;
    auto inWindow = [&] { return start >= m_windowStart && start - m_windowStart <= m_windowLen &&
                                 m_windowLen - (start - m_windowStart) >= bs; };
    const size_t windowBlocks = kWindowBytes / bs;
    if (!inWindow() && forward && windowBlocks > 1 && start < m_fileSize) {
        // Never past the block count or the end of the file.
        uint64_t blocks = std::min<uint64_t>(windowBlocks, uint64_t{h.fileBlocks} - number + 1);
        uint64_t len = std::min<uint64_t>(blocks * bs, m_fileSize - start);
        if (m_window.size() < windowBlocks * bs) m_window.resize(windowBlocks * bs);
        m_windowLen = 0;
        long long got = m_file->ReadAt(start, m_window.data(), static_cast<size_t>(len));
        if (got < 0) return -1;
        m_windowStart = start;
        m_windowLen = static_cast<size_t>(got);
    }
    if (inWindow()) {
        std::memcpy(dst, m_window.data() + (start - m_windowStart), bs);
        return static_cast<long long>(bs);
    }
    return start < m_fileSize ? m_file->ReadAt(start, dst, bs) : 0;
}

Status TableFile::ReadBlock(uint32_t number, BlockRef& out) {
    for (const auto& b : m_cache)
        if (b && b->number == number) {
            m_lastNumber = number;
            out = b;
            return DBE_OK;
        }
    const Header& h = m_header;
    if (number == 0 || number > h.fileBlocks)
        return DBE_CORRUPT(DBE_E_DAMAGED_BLOCK_NUMBER, number);
    uint64_t start = h.headerSize + static_cast<uint64_t>(number - 1) * h.blockSize;
    // The slot being replaced keeps its buffer when only the cache holds it.
    std::shared_ptr<Block> block = std::move(m_cache[m_cacheNext]);
    if (!block || block.use_count() != 1) block = std::make_shared<Block>();
    block->number = number;
    block->next = block->prev = 0;
    block->count = 0;
    block->bytes.resize(h.blockSize);
    long long got = ReadRaw(number, start, block->bytes.data());
    if (got < 0) return Fail(DBE_E_IO, "Block: " + std::to_string(number));
    ++m_blocksRead;
    if (static_cast<uint64_t>(got) < h.blockSize)
        std::memset(block->bytes.data() + got, 0, h.blockSize - static_cast<size_t>(got));
    if (got < 6) return DBE_CORRUPT(DBE_E_DAMAGED_TRUNCATED, number);
    if (m_key) DecryptBlock(block->bytes.data(), block->bytes.size(), m_key, number);
    block->next = LoadU16(block->bytes.data());
    block->prev = LoadU16(block->bytes.data() + 2);
    int16_t lastOffset = LoadI16(block->bytes.data() + 4);
    if (lastOffset >= 0) {
        if (lastOffset % h.recordSize != 0)
            return DBE_CORRUPT_WHY(DBE_E_DAMAGED_BLOCK, number, "record offset off the record grid");
        block->count = static_cast<uint32_t>(lastOffset / h.recordSize) + 1;
    }
    if (block->count > h.capacity)
        return DBE_CORRUPT_WHY(DBE_E_DAMAGED_BLOCK, number, "more records than fit");
    if (6 + static_cast<uint64_t>(block->count) * h.recordSize > static_cast<uint64_t>(got))
        return DBE_CORRUPT(DBE_E_DAMAGED_TRUNCATED, number);
    if (block->next > h.fileBlocks || block->prev > h.fileBlocks)
        return DBE_CORRUPT(DBE_E_DAMAGED_BLOCK_NUMBER, number);
    m_cache[m_cacheNext] = block;
    m_cacheNext = (m_cacheNext + 1) % kCacheSize;
    out = std::move(block);
    return DBE_OK;
}

}  // namespace dbe

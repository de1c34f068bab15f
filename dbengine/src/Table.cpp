/*
 * Turns a table file into a checked header and a supply of decrypted blocks. ReadHeader comes
 * first; a TableFile is then built from its result and trusts those values for its block
 * arithmetic. ReadBlock looks for the block in the runs in memory; on a miss it picks or makes a
 * run, has Fill read one or more blocks into it, and lets Hand decrypt and check the one asked
 * for. The blocks handed out share ownership of their run, and that reference count decides which
 * runs may be refilled.
 */
#include "Table.h"

#include <algorithm>
#include <cstring>

#include "ByteReader.h"
#include "CodePage.h"
#include "Crypt.h"
#include "tableformat/TableFormat.h"

namespace dbe {

namespace {

namespace tf = tableformat;
namespace hd = tableformat::header;

// The engine's type for a field type code; DBE_FT_UNKNOWN for a code the format does not have.
dbe_field_type TypeOf(uint8_t code) {
    switch (code) {
    case tf::kAlpha: return DBE_FT_ALPHA;
    case tf::kDate: return DBE_FT_DATE;
    case tf::kShort: return DBE_FT_SHORT;
    case tf::kLong: return DBE_FT_LONG;
    case tf::kMoney: return DBE_FT_MONEY;
    case tf::kNumber: return DBE_FT_NUMBER;
    case tf::kLogical: return DBE_FT_LOGICAL;
    case tf::kMemo: return DBE_FT_MEMO;
    case tf::kBlob: return DBE_FT_BLOB;
    case tf::kFormattedMemo: return DBE_FT_FMTMEMO;
    case tf::kOle: return DBE_FT_OLE;
    case tf::kGraphic: return DBE_FT_GRAPHIC;
    case tf::kTime: return DBE_FT_TIME;
    case tf::kTimestamp: return DBE_FT_TIMESTAMP;
    case tf::kAutoIncrement: return DBE_FT_AUTOINC;
    case tf::kBcd: return DBE_FT_BCD;
    case tf::kBytes: return DBE_FT_BYTES;
    default: return DBE_FT_UNKNOWN;
    }
}

}  // namespace

// Works in two passes: the fixed part gives the version and header size, then the whole header is
// read for the fields and names. h is filled along the way, so after a failure it holds partial
// values and must not be used.
Status ReadHeader(IFile& file, FileKind kind, Header& h) {
    const uint64_t fileSize = file.Size();
    if (fileSize < hd::kFixedEnd) return DBE_CORRUPT_WHY(DBE_E_DAMAGED_TRUNCATED, 0, "file shorter than a header");

    uint8_t fixed[hd::kFixedEnd];
    if (file.ReadAt(0, fixed, sizeof fixed) != static_cast<long long>(sizeof fixed))
        return Fail(DBE_E_IO);
    ByteReader f(fixed, sizeof fixed);
    h.recordSize = f.U16(hd::kRecordSize);
    h.headerSize = f.U16(hd::kHeaderSize);
    h.fileType = f.U8(hd::kFileType);
    h.blockKiB = f.U8(hd::kBlockKiB);
    h.numRecords = f.U32(hd::kRecords);
    h.fileBlocks = f.U16(hd::kFileBlocks);
    h.firstBlock = f.U16(hd::kFirstBlock);
    h.lastBlock = f.U16(hd::kLastBlock);
    h.indexRoot = f.U16(hd::kIndexRoot);
    h.indexLevels = f.U8(hd::kIndexLevels);
    int16_t numFields = f.I16(hd::kFields);
    int16_t keyFields = f.I16(hd::kKeyFields);
    uint32_t key = f.U32(hd::kEncryption);
    h.sortOrder = f.U8(hd::kSortOrder);
    h.writeProtected = f.U8(hd::kWriteProtected) == 1;
    h.version = f.U8(hd::kVersion);

    // Checked before anything whose position depends on the version, such as the descriptors and
    // the name area.
    if (h.version < tf::kMinVersion || h.version > tf::kMaxVersion) {
        return Fail(DBE_E_UNSUPPORTED_VERSION, "Version id: " + std::to_string(h.version));
    }
    const bool dataFile = kind == FileKind::Data;
    if (dataFile ? (h.fileType != tf::kKeyedData && h.fileType != tf::kUnkeyedData) : h.fileType != tf::kPrimaryIndex)
        return DBE_CORRUPT_WHY(DBE_E_DAMAGED_HEADER, 0, "wrong file type");
    if (h.blockKiB < 1 || h.blockKiB > 32)
        return DBE_CORRUPT_WHY(DBE_E_DAMAGED_HEADER, 0, "bad block size");
    // Must precede the capacity division below; Hand divides by the record size too.
    if (h.recordSize == 0) return DBE_CORRUPT_WHY(DBE_E_DAMAGED_HEADER, 0, "record size 0");
    if (numFields <= 0 || numFields > 1024)
        return DBE_CORRUPT_WHY(DBE_E_DAMAGED_FIELDS, 0, "bad field count");
    if (keyFields < 0 || keyFields > numFields)
        return DBE_CORRUPT_WHY(DBE_E_DAMAGED_FIELDS, 0, "bad key field count");
    h.numFields = static_cast<uint16_t>(numFields);
    h.keyFields = static_cast<uint16_t>(keyFields);
    h.blockSize = h.blockKiB * 1024u;
    // Whole records only; a remainder at the end of the block stays unused. At least one must fit,
    // or no block could hold data.
    h.capacity = (h.blockSize - tf::kBlockHeader) / h.recordSize;
    if (h.capacity == 0) return DBE_CORRUPT_WHY(DBE_E_DAMAGED_HEADER, 0, "record larger than a block");

    // 4.0+ data and secondary index files carry a second header part, descriptors at 0x78.
    const bool newLayout = h.version >= tf::kDataHeaderPartVersion && dataFile;
    const size_t descStart = tf::DescriptorStart(h.version, dataFile);
    // Each field has a two-byte descriptor, type then size, and all of them must lie inside the
    // header.
    if (h.headerSize < descStart + 2u * h.numFields)
        return DBE_CORRUPT_WHY(DBE_E_DAMAGED_HEADER, 0, "header too small for its fields");
    if (h.headerSize > fileSize)
        return DBE_CORRUPT_WHY(DBE_E_DAMAGED_TRUNCATED, 0, "file shorter than its header");

    std::vector<uint8_t> head(h.headerSize);
    if (file.ReadAt(0, head.data(), head.size()) != static_cast<long long>(head.size()))
        return Fail(DBE_E_IO);
    ByteReader r(head.data(), head.size());
    if (newLayout) {
        // The marker value in the fixed part is no key itself; it says that the real one is in the
        // second header part.
        if (key == tf::kMarkerKey) key = r.U32(hd::kRealKey);
        h.codePage = r.U16(hd::kCodePage);
    }
    h.cryptKey = key;
    // Older layouts and index files have no code page read for them, so theirs comes from the sort
    // order, as does a stored 0.
    if (h.codePage == 0) h.codePage = CodePageFromSortOrder(h.sortOrder);

    h.fields.resize(h.numFields);
    uint32_t offset = 0;
    for (uint16_t i = 0; i < h.numFields; ++i) {
        Field& fd = h.fields[i];
        fd.fileType = r.U8(descStart + 2u * i);
        uint8_t sizeByte = r.U8(descStart + 2u * i + 1);
        fd.type = TypeOf(fd.fileType);
        if (fd.type == DBE_FT_UNKNOWN) return DBE_CORRUPT_WHY(DBE_E_DAMAGED_FIELDS, 0, "unknown field type");
        const uint8_t fixedSize = tf::FixedSize(fd.fileType);
        // For BCD the size byte holds the decimal places, so the size in the record comes from the
        // type instead.
        if (fd.type == DBE_FT_BCD) {
            if (sizeByte > tf::kMaxBcdDecimals) return DBE_CORRUPT_WHY(DBE_E_DAMAGED_FIELDS, 0, "bad decimal places");
            fd.size = fixedSize;
            fd.length = sizeByte;
        } else if (fixedSize) {
            if (sizeByte != fixedSize)
                return DBE_CORRUPT_WHY(DBE_E_DAMAGED_FIELDS, 0, "field size does not suit its type");
            fd.size = sizeByte;
        } else if (tf::IsBlobCode(fd.fileType)) {
            // A blob field is its leader followed by a fixed tail; a size equal to the tail is
            // valid and leaves a leader of 0 bytes.
            if (sizeByte < tf::kBlobTail) return DBE_CORRUPT_WHY(DBE_E_DAMAGED_FIELDS, 0, "blob field too small");
            fd.size = sizeByte;
            fd.length = static_cast<uint16_t>(sizeByte - tf::kBlobTail);
        } else {
            if (sizeByte == 0) return DBE_CORRUPT_WHY(DBE_E_DAMAGED_FIELDS, 0, "field size 0");
            fd.size = fd.length = sizeByte;
        }
        // The cast loses nothing: the break below ends the loop once offset exceeds the 16-bit
        // record size.
        fd.offset = static_cast<uint16_t>(offset);
        fd.key = i < h.keyFields;
        offset += fd.size;
        // Leaving early still ends in an error, because an offset above the record size fails both
        // halves of the test after the loop.
        if (offset > h.recordSize) break;
    }
    // An index record holds the key fields plus block number, record count and a spare word.
    if (offset != h.recordSize && !(kind == FileKind::PrimaryIndex && offset + tf::kIndexRecordTail == h.recordSize))
        return DBE_CORRUPT_WHY(DBE_E_DAMAGED_FIELDS, 0, "field sizes do not add up to the record size");

    const size_t nameArea = tf::NameAreaSize(h.version);
    // Index files stop here, so their fields keep empty names.
    size_t pos = descStart + 2u * h.numFields + 4;
    if (dataFile) {
        pos += 4u * h.numFields + nameArea;
        for (Field& fd : h.fields) {
            const uint8_t* start = r.Ptr(pos, 1);
            // Tested before head.size() - pos, which would wrap if pos lay beyond the header.
            if (!start) return DBE_CORRUPT_WHY(DBE_E_DAMAGED_HEADER, 0, "field names run past the header");
            size_t avail = head.size() - pos;
            const void* nul = std::memchr(start, 0, avail);
            if (!nul) return DBE_CORRUPT_WHY(DBE_E_DAMAGED_HEADER, 0, "field names run past the header");
            size_t len = static_cast<size_t>(static_cast<const uint8_t*>(nul) - start);
            fd.name.assign(reinterpret_cast<const char*>(start), len);
            // The next name starts right after this one's NUL: a two-letter name at 200 puts the
            // next at 203.
            pos += len + 1;
        }
        // 4.0+: field numbers, then the sort-order id. Not needed to read data: best effort.
        if (newLayout && r.Has(pos, 2u * h.numFields)) {
            pos += 2u * h.numFields;
            if (r.Has(pos, 1)) {
                size_t avail = head.size() - pos;
                const uint8_t* start = head.data() + pos;
                const void* nul = std::memchr(start, 0, avail);
                // Without a NUL the length becomes 0, and an id of 16 characters or more is
                // ignored; either way sortOrderId ends up empty and the table still opens.
                size_t len = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - start) : 0;
                if (len < 16) h.sortOrderId.assign(reinterpret_cast<const char*>(start), len);
            }
        }
    }
    // One test covers the reads made through r above that were not checked singly.
    if (!r.ok()) return DBE_CORRUPT_WHY(DBE_E_DAMAGED_HEADER, 0, "header cut short");

    if (h.firstBlock > h.fileBlocks || h.lastBlock > h.fileBlocks)
        return DBE_CORRUPT_WHY(DBE_E_DAMAGED_BLOCK_NUMBER, 0, "chain ends outside the file's blocks");
    if (dataFile) {
        // An empty chain has 0 at both ends; a single 0 means that the header contradicts itself.
        if ((h.firstBlock == 0) != (h.lastBlock == 0))
            return DBE_CORRUPT_WHY(DBE_E_DAMAGED_HEADER, 0, "first and last block disagree");
        if (h.numRecords > 0 && h.firstBlock == 0)
            return DBE_CORRUPT_WHY(DBE_E_DAMAGED_RECORD_COUNT, 0, "records but no blocks");
        if (static_cast<uint64_t>(h.numRecords) > static_cast<uint64_t>(h.fileBlocks) * h.capacity)
            return DBE_CORRUPT_WHY(DBE_E_DAMAGED_RECORD_COUNT, 0, "more records than the blocks hold");
    }
    if (h.fileBlocks > 0) {
        // Only the last block's own header has to be present here; Hand judges missing record
        // bytes block by block. With a 2048-byte header and three 4096-byte blocks, the last one
        // starts at 10240.
        uint64_t lastStart = h.headerSize + static_cast<uint64_t>(h.fileBlocks - 1) * h.blockSize;
        if (lastStart + tf::kBlockHeader > fileSize)
            return DBE_CORRUPT_WHY(DBE_E_DAMAGED_TRUNCATED, h.fileBlocks, "file shorter than its blocks");
    }
    return DBE_OK;
}

// The size is taken from m_file, not from the moved-from parameter, which relies on m_file being
// declared before m_fileSize. It is read once, so later growth of the file goes unnoticed.
TableFile::TableFile(std::unique_ptr<IFile> file, Header header, uint32_t cryptKey)
    : m_file(std::move(file)), m_header(std::move(header)), m_key(cryptKey), m_fileSize(m_file->Size()) {}

// On failure `out` keeps what it held before, since Hand assigns it only after the last check.
Status TableFile::ReadBlock(uint32_t number, BlockRef& out) {
    const Header& h = m_header;
    if (number == 0 || number > h.fileBlocks)
        return DBE_CORRUPT(DBE_E_DAMAGED_BLOCK_NUMBER, number);
    // m_lastNumber starts at 0, so a first request for block 1 already counts as a forward walk.
    // Hits update it too, which lets the miss at the end of a run be seen as forward.
    const bool forward = number == m_lastNumber + 1;
    m_lastNumber = number;
    for (const auto& run : m_runs)
        if (number >= run->first && number - run->first < run->count) return Hand(*run, run, number, out);

    // Runs made while every other one was held go once they are free again; runs still held
    // (by a position, or by values handed out) do not count against the free ones kept.
    size_t free = 0;
    // A count of 1 means that only m_runs owns the run, so no block points into its memory.
    for (const auto& run : m_runs) free += run.use_count() == 1;
    // Going backwards keeps the indexes still to be visited valid after an erase.
    for (size_t i = m_runs.size(); i-- > 0 && free > kRuns;)
        if (m_runs[i].use_count() == 1) {
            m_runs.erase(m_runs.begin() + static_cast<std::ptrdiff_t>(i));
            --free;
        }
    // Chooses the free run used longest ago. Held runs are passed over, because refilling one
    // would overwrite blocks still in use.
    std::shared_ptr<Run>* pick = nullptr;
    for (auto& run : m_runs)
        if (run.use_count() == 1 && (!pick || run->lastUse < (*pick)->lastUse)) pick = &run;
    if (!pick) {
        // The local pointer is gone before Hand runs; m_runs keeps the run alive.
        auto run = std::make_shared<Run>();
        m_runs.push_back(run);
        pick = &m_runs.back();
    }
    // A forward walk reads ahead, never past the block count, each run twice as long as the one
    // before up to the longest: a page near the start costs one short run, a scan soon goes in
    // long ones. Anything else reads one block and starts the next walk short again.
    uint32_t blocks = 1;
    if (forward) {
        // With 4 KiB blocks, a walk from block 1 reads 12, 24, 48 and then 64 blocks at a time,
        // the last step capped by kRunLongest.
        m_runBytes = m_runBytes ? std::min(2 * m_runBytes, kRunLongest) : kRunShortest;
        // At least one block is read even when a block is larger than the run length, and at most
        // those left up to fileBlocks.
        blocks = static_cast<uint32_t>(std::min<uint64_t>(std::max<size_t>(1, m_runBytes / h.blockSize),
                                                          uint64_t{h.fileBlocks} - number + 1));
    } else {
        m_runBytes = 0;
    }
    if (Status s = Fill(**pick, number, blocks)) return s;
    return Hand(**pick, *pick, number, out);
}

// Loads `blocks` blocks from `number` on, still encrypted. The caller must pass a run that nobody
// else holds.
Status TableFile::Fill(Run& run, uint32_t number, uint32_t blocks) {
    const size_t bs = m_header.blockSize;
    // Cleared first, so that a failed read leaves a run that matches no block number.
    run.count = 0;
    const size_t size = blocks * bs;
    if (run.capacity < size) {
        // A walk's runs grow: room for the longest at once, so that none is copied or its pages
        // touched anew. Not zeroed: the read or the clearing below writes each byte.
        const size_t longest = std::min<size_t>(kRunLongest, size_t{m_header.fileBlocks} * bs);
        const size_t room = blocks > 1 ? std::max(size, longest) : size;
        // The old memory goes before the new is requested, and capacity drops to 0 so that the run
        // stays consistent if the allocation throws.
        run.bytes.reset();
        run.capacity = 0;
        run.bytes.reset(new uint8_t[room]);
        run.capacity = room;
    }
    run.got.resize(blocks);
    run.ready.assign(blocks, 0);
    const uint64_t start = m_header.headerSize + static_cast<uint64_t>(number - 1) * bs;
    long long got = 0;
    // A start beyond the file's end is no read error: got stays 0, the blocks are cleared and Hand
    // reports the truncation.
    if (start < m_fileSize) {
        got = m_file->ReadAt(start, run.bytes.get(), size);
        ++m_readCalls;
        if (got < 0) return Fail(DBE_E_IO, "Block: " + std::to_string(number));
    }
    uint32_t whole = blocks;  // leading blocks the file had in full
    for (uint32_t i = 0; i < blocks; ++i) {
        // Splits the total over the blocks: 10000 bytes read for four 4096-byte blocks give 4096,
        // 4096, 1808 and 0, so whole becomes 2.
        const long long have = std::clamp<long long>(got - static_cast<long long>(i * bs), 0,
                                                     static_cast<long long>(bs));
        run.got[i] = static_cast<uint32_t>(have);
        if (static_cast<size_t>(have) < bs) {
            std::memset(run.bytes.get() + i * bs + have, 0, bs - static_cast<size_t>(have));
            whole = std::min(whole, i);
        }
    }
    // A block the file had only part of is handed out once, not kept: the file may be whole
    // again (or cut shorter) when it is next asked for.
    run.first = number;
    run.count = whole;
    return DBE_OK;
}

size_t TableFile::runMemory() const {
    size_t bytes = 0;
    for (const auto& run : m_runs) bytes += run->capacity;
    return bytes;
}

// Serves one block of a filled run. Decryption happens on first use, so blocks read ahead but
// never asked for cost only the read.
Status TableFile::Hand(Run& run, const std::shared_ptr<Run>& hold, uint32_t number, BlockRef& out) {
    const Header& h = m_header;
    const size_t i = number - run.first;
    uint8_t* data = run.bytes.get() + i * h.blockSize;
    // Encrypted blocks are mixed 256 bytes at a time: only whole chunks that were read decrypt.
    const uint32_t got = m_key ? run.got[i] / 256 * 256 : run.got[i];
    // The clock rises with each request served, giving ReadBlock its order of last use.
    run.lastUse = ++m_clock;
    // The data is decrypted in place, so the flag keeps a second request from decrypting it again.
    if (!run.ready[i]) {
        ++m_blocksRead;
        if (m_key) {
            DecryptBlock(data, got, m_key, number);
            // Clears the tail that could not be decrypted: of 1000 bytes read, 768 are usable.
            std::memset(data + got, 0, h.blockSize - got);
        }
        run.ready[i] = 1;
    }
    if (got < tf::kBlockHeader) return DBE_CORRUPT(DBE_E_DAMAGED_TRUNCATED, number);
    Block b;
    b.number = number;
    b.next = LoadU16(data + tf::block::kNext);
    b.prev = LoadU16(data + tf::block::kPrev);
    int16_t lastOffset = LoadI16(data + tf::block::kLastOffset);
    // The field holds the offset of the last record, not a count: offset 100 with 50-byte records
    // means 3 records. A negative value leaves the count at 0, an empty block.
    if (lastOffset >= 0) {
        if (lastOffset % h.recordSize != 0)
            return DBE_CORRUPT_WHY(DBE_E_DAMAGED_BLOCK, number, "record offset off the record grid");
        b.count = static_cast<uint32_t>(lastOffset / h.recordSize) + 1;
    }
    if (b.count > h.capacity)
        return DBE_CORRUPT_WHY(DBE_E_DAMAGED_BLOCK, number, "more records than fit");
    // A short block still passes if all its records lie within the bytes that were read.
    if (6 + static_cast<uint64_t>(b.count) * h.recordSize > got)
        return DBE_CORRUPT(DBE_E_DAMAGED_TRUNCATED, number);
    if (b.next > h.fileBlocks || b.prev > h.fileBlocks)
        return DBE_CORRUPT(DBE_E_DAMAGED_BLOCK_NUMBER, number);
    b.data = data;
    // This copy raises the run's use count, which keeps ReadBlock from refilling or dropping the
    // run while the block lives.
    b.store = hold;
    out = BlockRef(std::move(b));
    return DBE_OK;
}

}  // namespace dbe

#include "PrimaryIndex.h"

#include "tableformat/TableFormat.h"

namespace dbe {

Status PrimaryIndex::Open(std::unique_ptr<IFile> file, const Header& data,
                          std::unique_ptr<PrimaryIndex>& out) {
    out.reset();
    if (data.fileType != tableformat::kKeyedData || data.keyFields == 0) return DBE_OK;
    Header h;
    if (Status s = ReadHeader(*file, FileKind::PrimaryIndex, h)) return s;
    uint32_t keySize = 0;
    for (uint16_t i = 0; i < data.keyFields; ++i) keySize += data.fields[i].size;
    // The index's own fields must be the table's key fields, then the entry words.
    if (h.recordSize != keySize + tableformat::kIndexRecordTail || h.numFields < data.keyFields) return DBE_OK;
    for (uint16_t i = 0; i < data.keyFields; ++i)
        if (h.fields[i].fileType != data.fields[i].fileType || h.fields[i].size != data.fields[i].size)
            return DBE_OK;
    if (h.indexRoot == 0 || h.indexRoot > h.fileBlocks || h.indexLevels == 0 || h.indexLevels > 16)
        return DBE_OK;
    out.reset(new PrimaryIndex(std::move(file), std::move(h), data.fileBlocks, keySize));
    return DBE_OK;
}

Status PrimaryIndex::FindBlock(FunctionRef<int(const uint8_t*)> compare, uint16_t& dataBlock) {
    dataBlock = 0;
    const Header& h = m_index.header();
    uint32_t node = h.indexRoot;
    for (int level = h.indexLevels; level >= 1; --level) {
        BlockRef b;
        if (Status s = m_index.ReadBlock(node, b)) return s;
        if (b->count == 0) return DBE_CORRUPT(DBE_E_DAMAGED_INDEX, node);
        // The last entry whose key is below the value: equal keys may start in its subtree.
        uint32_t pick = 0;
        for (uint32_t i = 1; i < b->count; ++i) {
            if (compare(b->Record(i, h.recordSize)) < 0)
                pick = i;
            else
                break;
        }
        const uint8_t* words = b->Record(pick, h.recordSize) + m_keySize;
        // block numbers use the integer form; read unsigned so numbers past 32767 survive
        uint32_t child = static_cast<uint16_t>((words[0] ^ 0x80) << 8 | words[1]);
        uint32_t limit = level == 1 ? m_dataBlocks : h.fileBlocks;
        if (child == 0 || child > limit) return DBE_CORRUPT(DBE_E_DAMAGED_INDEX, node);
        node = child;
    }
    dataBlock = static_cast<uint16_t>(node);
    return DBE_OK;
}

}  // namespace dbe

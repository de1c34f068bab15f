// The primary index (.PX) of a keyed table: a B-tree whose level-1 entries hold the first key
// of each data block. Used only to find where to start looking for a key value.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "FunctionRef.h"
#include "Table.h"

namespace dbe {

class PrimaryIndex {
public:
    // Opens the index when it suits the data table's key; `out` stays null otherwise.
    static Status Open(std::unique_ptr<IFile> file, const Header& dataHeader,
                       std::unique_ptr<PrimaryIndex>& out);

    // Descends to the data block where the first record not below the value can start.
    // `compare(entry)` compares an entry's first key field with the value (<0 below).
    Status FindBlock(FunctionRef<int(const uint8_t*)> compare, uint16_t& dataBlock);
    uint64_t blocksRead() const { return m_index.blocksRead(); }

private:
    PrimaryIndex(std::unique_ptr<IFile> file, Header h, uint16_t dataBlocks, uint32_t keySize)
        : m_index(std::move(file), h, h.cryptKey), m_dataBlocks(dataBlocks), m_keySize(keySize) {}
    TableFile m_index;
    uint16_t m_dataBlocks;
    uint32_t m_keySize;
};

}  // namespace dbe

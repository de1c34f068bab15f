// Blob values: the leader kept in the record, or data in the memo file's blocks.
#pragma once
#include <cstdint>
#include <memory>

#include "File.h"
#include "Table.h"

namespace dbe {

class MemoFile {
public:
    MemoFile(std::unique_ptr<IFile> file, uint32_t cryptKey)
        : m_file(std::move(file)), m_key(cryptKey) {}
    // Reads `count` bytes at `offset`, decrypting whole 256-byte chunks when encrypted.
    Status Read(uint64_t offset, uint8_t* out, size_t count);
    uint64_t Size() const { return m_file->Size(); }

private:
    void DecideEncryption();
    std::unique_ptr<IFile> m_file;
    uint32_t m_key;
    bool m_decided = false;
};

// Copies bytes [offset, offset + capacity) of a blob field's value. `memo` may be null (no
// memo file): values kept in the leader still read; others answer DBE_E_NO_MEMO_FILE.
Status ReadBlobValue(const Field& field, const uint8_t* rec, MemoFile* memo, uint32_t offset,
                     uint8_t* buffer, uint32_t capacity, uint32_t& copied, uint32_t& length);

}  // namespace dbe

/*
 * Fetches the bytes of a blob field's value, either from the leader inside the record or from a
 * block of the memo file. ReadBlobValue decodes the reference in the record, locates the data and
 * checks the stored length against the record's before copying. Its memo reads go through
 * MemoFile::Read, which deals with encryption by widening a request to whole chunks. The first
 * non-empty read settles whether the key applies, and later reads rely on that.
 */
#include "MemoFile.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "ByteReader.h"
#include "Crypt.h"
#include "FieldDecode.h"

namespace dbe {

// Memo files of encrypted tables are normally encrypted as a whole, but some writers leave
// them in clear: whichever reading makes the first block a memo-file header wins.
void MemoFile::DecideEncryption() {
    // Set before any exit, so the test runs once; when fewer than 3 bytes can be read, the key is
    // kept.
    m_decided = true;
    if (!m_key) return;
    uint8_t head[256] = {};
    if (m_file->ReadAt(0, head, sizeof head) < 3) return;
    auto looksLikeHeader = [](const uint8_t* b) { return b[0] == 0 && LoadU16(b + 1) >= 1; };
    const bool plain = looksLikeHeader(head);
    DecryptMemoChunks(head, sizeof head, m_key);
    // The key is dropped only if the raw bytes pass and the decrypted ones fail; when both or
    // neither pass, the file counts as encrypted.
    if (plain && !looksLikeHeader(head)) m_key = 0;
}

Status MemoFile::Read(uint64_t offset, uint8_t* out, size_t count) {
    if (count == 0) return DBE_OK;
    if (!m_decided) DecideEncryption();
    // Comparing with the space left avoids computing offset + count, which could wrap for a
    // damaged offset.
    if (offset > m_file->Size() || count > m_file->Size() - offset)
        return DBE_CORRUPT_WHY(DBE_E_DAMAGED_MEMO, 0, "value lies past the end of the memo file");
    if (!m_key) {
        if (m_file->ReadAt(offset, out, count) != static_cast<long long>(count)) return Fail(DBE_E_IO);
        return DBE_OK;
    }
    // Offset 300 and count 500 give start 256 and end 1024: 768 bytes are decrypted, then 500 are
    // copied from position 44.
    uint64_t start = offset & ~uint64_t{255};
    uint64_t end = (offset + count + 255) & ~uint64_t{255};
    std::vector<uint8_t> buf(static_cast<size_t>(end - start), 0);
    const long long got = m_file->ReadAt(start, buf.data(), buf.size());
    if (got < 0) return Fail(DBE_E_IO);
    // A chunk the file has only part of does not decrypt to its bytes.
    if (static_cast<size_t>(got) < buf.size())
        return DBE_CORRUPT_WHY(DBE_E_DAMAGED_MEMO, 0, "memo file cut short inside a chunk");
    DecryptMemoChunks(buf.data(), buf.size(), m_key);
    std::memcpy(out, buf.data() + (offset - start), count);
    return DBE_OK;
}

Status ReadBlobValue(const Field& field, const uint8_t* rec, MemoFile* memo, uint32_t offset,
                     uint8_t* buffer, uint32_t capacity, uint32_t& copied, uint32_t& length) {
    copied = 0;
    BlobRef ref = DecodeBlobRef(field, rec);
    length = ref.length;
    // An offset at or past the end succeeds with copied 0. With length 1000, offset 900 and
    // capacity 256, n is 100.
    auto copyPart = [&](auto&& read) -> Status {
        if (offset >= length) return DBE_OK;
        uint32_t n = std::min(capacity, length - offset);
        if (Status s = read(offset, n)) return s;
        copied = n;
        return DBE_OK;
    };
    if (ref.offsetIndex == 0) {
        // The whole value sits in the leader.
        if (length > ref.leaderSize)
            return DBE_CORRUPT_WHY(DBE_E_DAMAGED_MEMO, 0, "value longer than its leader");
        return copyPart([&](uint32_t at, uint32_t n) -> Status {
            std::memcpy(buffer, ref.leader + at, n);
            return DBE_OK;
        });
    }
    if (!memo) return Fail(DBE_E_NO_MEMO_FILE);
    // The low byte is the slot and the rest the block's position: 0x12305 means slot 5 of the
    // block at 0x12300.
    const uint64_t blockStart = ref.offsetIndex & ~uint32_t{0xFF};
    const unsigned slot = ref.offsetIndex & 0xFF;
    uint8_t head[12];
    if (Status s = memo->Read(blockStart, head, sizeof head)) return s;
    const uint8_t type = head[0];
    const uint64_t blockBytes = static_cast<uint64_t>(LoadU16(head + 1)) * 4096;
    uint64_t dataAt = 0;
    if (slot == 0xFF) {
        // A block of its own: length and modification number, then the data.
        if (type != 2) return DBE_CORRUPT_WHY(DBE_E_DAMAGED_MEMO, 0, "expected a single-value block");
        uint32_t stored = LoadU32(head + 3);
        uint32_t skip = field.type == DBE_FT_GRAPHIC ? 17 : 9;
        // The sum is taken in 64 bits, so a huge stored length cannot wrap and pass the check.
        if (stored != length || skip + static_cast<uint64_t>(stored) > blockBytes)
            return DBE_CORRUPT_WHY(DBE_E_DAMAGED_MEMO, 0, "value length disagrees with its block");
        dataAt = blockStart + skip;
    } else {
        // A shared block: a 5-byte slot entry gives offset and size in 16-byte units.
        if (type != 3) return DBE_CORRUPT_WHY(DBE_E_DAMAGED_MEMO, 0, "expected a shared block");
        if (slot >= 64) return DBE_CORRUPT_WHY(DBE_E_DAMAGED_MEMO, 0, "bad slot");
        uint8_t entry[5];
        if (Status s = memo->Read(blockStart + 12 + 5u * slot, entry, sizeof entry)) return s;
        // entry[1] counts 16-byte units and entry[4] the bytes used in the last one: 3 and 5 give
        // 2 * 16 + 5 = 37.
        uint32_t chunks = entry[1], last = entry[4];
        if (chunks == 0 || last == 0 || last > 16)
            return DBE_CORRUPT_WHY(DBE_E_DAMAGED_MEMO, 0, "empty slot");
        uint32_t stored = (chunks - 1) * 16 + last;
        uint64_t at = static_cast<uint64_t>(entry[0]) * 16;
        // A block whose header gives size 0 is measured as 4096 bytes.
        if (stored != length || at + stored > (blockBytes ? blockBytes : 4096))
            return DBE_CORRUPT_WHY(DBE_E_DAMAGED_MEMO, 0, "value length disagrees with its slot");
        dataAt = blockStart + at;
    }
    return copyPart([&](uint32_t at, uint32_t n) { return memo->Read(dataAt + at, buffer, n); });
}

}  // namespace dbe

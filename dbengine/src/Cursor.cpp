/*
 * Opens a table after matching a password checksum against the header's key, and walks its doubly
 * linked chain of blocks record by record. Moves build a Position on the side, through Anchor,
 * Forward and Backward, which cross blocks by NextBlock and PrevBlock, and assign it to `m_pos`
 * when the walk has succeeded, so a damaged block leaves the cursor where it was. Damage shows
 * when links, block steps and record counts disagree with each other or the header. The memo file
 * and the primary index are opened at first need, and the table stays usable without them.
 */
#include "Cursor.h"

#include <algorithm>
#include <cstring>

#include "Crypt.h"
#include "MemoFile.h"
#include "PrimaryIndex.h"

namespace dbe {

// ---- Table -------------------------------------------------------------------------------

Table::Table(std::unique_ptr<IFile> data, Header header, const TablePaths& paths,
             CompanionOpener opener)
    : m_data(std::move(data), header, header.cryptKey), m_paths(paths), m_opener(std::move(opener)) {}

// Defined here, where MemoFile and PrimaryIndex are complete types: the header only
// forward-declares them, and unique_ptr needs the full type to delete.
Table::~Table() = default;

Status Table::Open(std::unique_ptr<IFile> data, const TablePaths& paths,
                   const std::vector<std::string_view>& passwords, CompanionOpener opener,
                   std::unique_ptr<Table>& out) {
    Header h;
    if (Status s = ReadHeader(*data, FileKind::Data, h)) return s;
    // An empty password has checksum 0 and so never fits, since a key of 0 skips this check
    // altogether.
    if (h.cryptKey != 0) {
        // The key decrypts without the password; a matching checksum is what grants access.
        bool granted = false;
        for (std::string_view pw : passwords)
            if (PasswordChecksum(reinterpret_cast<const uint8_t*>(pw.data()), pw.size()) == h.cryptKey)
                granted = true;
        // Telling "no password" from "none fits" lets a caller word the second as a retry.
        if (!granted) return Fail(passwords.empty() ? DBE_E_INSUFFICIENT_RIGHTS : DBE_E_WRONG_PASSWORD);
    }
    out.reset(new Table(std::move(data), std::move(h), paths, std::move(opener)));
    return DBE_OK;
}

// Relies on the blob type codes forming one unbroken range from DBE_FT_MEMO to DBE_FT_GRAPHIC;
// CopyBytes in FieldAccess.cpp tests the same range.
bool Table::hasBlobFields() const {
    for (const Field& f : fields())
        if (f.type >= DBE_FT_MEMO && f.type <= DBE_FT_GRAPHIC) return true;
    return false;
}

// When the memo file can't be opened, `m_memo` stays null and is passed on as null; the errors of
// the attempt are dropped, so that only ReadBlobValue's own result reaches the caller.
Status Table::ReadBlob(const Field& field, const uint8_t* rec, uint32_t offset, uint8_t* buffer,
                       uint32_t capacity, uint32_t& copied, uint32_t& length) {
    if (!m_memoTried) {
        // Marked tried only once done: running out of memory here leaves it to the next read.
        std::unique_ptr<IFile> file;
        if (m_opener && !m_paths.memo.empty()) {
            size_t depth = ErrorDepth();
            if (m_opener(m_paths.memo, file) == DBE_OK)
                m_memo = std::make_unique<MemoFile>(std::move(file), header().cryptKey);
            TruncateErrors(depth);
        }
        m_memoTried = true;
    }
    return ReadBlobValue(field, rec, m_memo.get(), offset, buffer, capacity, copied, length);
}

// The outcome, good or bad, is remembered, so a missing index isn't looked for again at each
// locate.
PrimaryIndex* Table::Index() {
    if (!m_indexTried) {
        std::unique_ptr<IFile> file;
        size_t depth = ErrorDepth();
        if (m_opener && !m_paths.index.empty() && m_opener(m_paths.index, file) == DBE_OK)
            PrimaryIndex::Open(std::move(file), header(), m_index);
        TruncateErrors(depth);  // an unusable index is no error: locating scans instead
        m_indexTried = true;
    }
    return m_index.get();
}

uint64_t Table::indexBlocksRead() const { return m_index ? m_index->blocksRead() : 0; }

// ---- Cursor steps ------------------------------------------------------------------------

Status Cursor::NextBlock(Position& p, bool& atEnd) {
    // Steps to the first slot of the next block, which may be empty. At the end of the chain `p`
    // stays unchanged; on failure it may be half updated, so callers pass a position they can
    // throw away.
    atEnd = false;
    const Header& h = m_table->header();
    uint16_t next = p.block->next;
    if (next == 0) {
        atEnd = true;
        return DBE_OK;
    }
    // Steps back cancel steps forward, so scrolling to and fro doesn't add up; with 5 blocks in
    // the file, a net sixth step forward proves that the chain repeats.
    if (++p.netBlocks > static_cast<int64_t>(h.fileBlocks))
        return DBE_CORRUPT(DBE_E_DAMAGED_CHAIN_LOOP, next);
    BlockRef nb;
    if (Status s = m_table->data().ReadBlock(next, nb)) return s;
    if (nb->prev != p.block->number) {
        // A link back to a block already passed is a loop; anything else is a broken link.
        return DBE_CORRUPT_WHY(nb->number == h.firstBlock || nb->prev == 0 ? DBE_E_DAMAGED_CHAIN_LOOP
                                                                           : DBE_E_DAMAGED_BLOCK,
                               next, "links between blocks disagree");
    }
    // Goes from the current record's number to the first number of the next block: 10 records,
    // index 7 and seq 27 give 27 + 10 - 7 = 30.
    p.seq += static_cast<int64_t>(p.block->count) - p.index;
    p.block = std::move(nb);
    p.index = 0;
    return DBE_OK;
}

// Mirror of NextBlock, landing on the last record of the previous block: from index 3 and seq 23
// the new seq is 23 - 4 = 19.
Status Cursor::PrevBlock(Position& p, bool& atStart) {
    atStart = false;
    const Header& h = m_table->header();
    uint16_t prev = p.block->prev;
    if (prev == 0) {
        atStart = true;
        return DBE_OK;
    }
    if (--p.netBlocks < -static_cast<int64_t>(h.fileBlocks))
        return DBE_CORRUPT(DBE_E_DAMAGED_CHAIN_LOOP, prev);
    BlockRef pb;
    if (Status s = m_table->data().ReadBlock(prev, pb)) return s;
    if (pb->next != p.block->number)
        return DBE_CORRUPT_WHY(pb->number == h.lastBlock || pb->next == 0 ? DBE_E_DAMAGED_CHAIN_LOOP
                                                                          : DBE_E_DAMAGED_BLOCK,
                               prev, "links between blocks disagree");
    // index -1 on an empty block keeps seq right while stepping over it
    p.seq -= static_cast<int64_t>(p.index) + 1;
    p.block = std::move(pb);
    p.index = static_cast<int32_t>(p.block->count) - 1;
    return DBE_OK;
}

// Puts `p` on the first or last record of the table, passing over empty blocks at that end.
// Numbering from the end starts at the header's record count, which Backward checks on reaching
// the first record.
Status Cursor::Anchor(Position& p, bool atFirst, bool& empty) {
    const Header& h = m_table->header();
    empty = false;
    p = Position{};
    if (h.firstBlock == 0) {
        empty = true;
        return DBE_OK;
    }
    BlockRef b;
    uint16_t start = atFirst ? h.firstBlock : h.lastBlock;
    if (Status s = m_table->data().ReadBlock(start, b)) return s;
    if (atFirst ? b->prev != 0 : b->next != 0)
        return DBE_CORRUPT_WHY(DBE_E_DAMAGED_BLOCK, start, "chain does not end here");
    p.block = b;
    p.seqKnown = true;
    if (atFirst) {
        p.index = 0;
        p.seq = 0;
        while (p.block->count == 0) {
            bool atEnd;
            if (Status s = NextBlock(p, atEnd)) return s;
            if (atEnd) break;
        }
    } else {
        p.index = static_cast<int32_t>(b->count) - 1;
        p.seq = static_cast<int64_t>(h.numRecords) - 1;
        while (p.block->count == 0) {
            bool atStart;
            if (Status s = PrevBlock(p, atStart)) return s;
            if (atStart) break;
        }
    }
    // Only empty blocks were found, which is valid only if the header counts no records; the
    // position is then cleared, so that a cursor taking it is on no record.
    if (p.block->count == 0) {
        if (h.numRecords != 0)
            return DBE_CORRUPT_WHY(DBE_E_DAMAGED_RECORD_COUNT, 0, "header counts records the blocks lack");
        p = Position{};
        empty = true;
    }
    return DBE_OK;
}

// Moves inside a block in one jump and counts the step into the next block as one record. From
// index 7 of 10 with `count` 5: two steps to index 9, one into the next block, two more to its
// index 2. A `moved` below `count` means that `p` stands on the last record.
Status Cursor::Forward(Position& p, int64_t count, int64_t& moved) {
    moved = 0;
    while (moved < count) {
        int64_t avail = static_cast<int64_t>(p.block->count) - 1 - p.index;
        if (avail > 0) {
            int64_t k = std::min(avail, count - moved);
            p.index += static_cast<int32_t>(k);
            p.seq += k;
            moved += k;
            continue;
        }
        // The step is tried on a copy: if only empty blocks follow, `p` must stay on the last
        // record and not on an empty block.
        Position q = p;
        bool atEnd = false;
        do {
            if (Status s = NextBlock(q, atEnd)) return s;
        } while (!atEnd && q.block->count == 0);
        if (atEnd) {
            // The last record's number must agree with the header. After a locate through the
            // index the number is unknown and the test is left out.
            if (p.seqKnown && p.seq + 1 != static_cast<int64_t>(m_table->header().numRecords))
                return DBE_CORRUPT_WHY(DBE_E_DAMAGED_RECORD_COUNT, p.block->number,
                                       "header and blocks count different records");
            return DBE_OK;
        }
        p = std::move(q);
        ++moved;
    }
    return DBE_OK;
}

// As Forward, towards the start: `moved` is positive here too, and less than `count` leaves `p` on
// the first record.
Status Cursor::Backward(Position& p, int64_t count, int64_t& moved) {
    moved = 0;
    while (moved < count) {
        if (p.index > 0) {
            int64_t k = std::min<int64_t>(p.index, count - moved);
            p.index -= static_cast<int32_t>(k);
            p.seq -= k;
            moved += k;
            continue;
        }
        Position q = p;
        bool atStart = false;
        do {
            if (Status s = PrevBlock(q, atStart)) return s;
        } while (!atStart && q.block->count == 0);
        if (atStart) {
            // A walk numbered from the header's total must arrive at 0 on the first record.
            if (p.seqKnown && p.seq != 0)
                return DBE_CORRUPT_WHY(DBE_E_DAMAGED_RECORD_COUNT, p.block->number,
                                       "header and blocks count different records");
            return DBE_OK;
        }
        p = std::move(q);
        ++moved;
    }
    return DBE_OK;
}

// ---- Cursor operations -------------------------------------------------------------------

Status Cursor::First() {
    // BOF is set even though the first record is current. An empty table sets both flags, clears
    // the position and fails with DBE_E_EOF.
    bool empty;
    Position p;
    if (Status s = Anchor(p, true, empty)) return s;
    m_pos = std::move(p);
    m_bof = true;
    m_eof = empty;
    return empty ? Fail(DBE_E_EOF) : Status{DBE_OK};
}

Status Cursor::Last() {
    bool empty;
    Position p;
    if (Status s = Anchor(p, false, empty)) return s;
    m_pos = std::move(p);
    m_eof = true;
    m_bof = empty;
    return empty ? Fail(DBE_E_EOF) : Status{DBE_OK};
}

// Without a current record the cursor counts as standing before the first one: Move(3) lands on
// the third record and reports 3, while a negative count just sets BOF. On a record, a move cut
// short stops at the outermost record and sets that side's flag, which is no error. `moved` is
// negative for moves back.
Status Cursor::Move(int32_t count, int32_t& moved) {
    moved = 0;
    if (count == 0) return DBE_OK;
    if (!onRecord()) {
        if (count < 0) {
            m_bof = true;
            return DBE_OK;
        }
        bool empty;
        Position p;
        if (Status s = Anchor(p, true, empty)) return s;
        if (empty) {
            m_bof = m_eof = true;
            return DBE_OK;
        }
        int64_t more = 0;
        // Anchor already reached the first record, which uses up one step of `count`.
        if (Status s = Forward(p, count - 1, more)) return s;
        m_pos = std::move(p);
        moved = static_cast<int32_t>(1 + more);
        m_bof = false;
        m_eof = more < count - 1;
        return DBE_OK;
    }
    Position p = m_pos;
    int64_t done = 0;
    if (count > 0) {
        if (Status s = Forward(p, count, done)) return s;
        m_pos = std::move(p);
        moved = static_cast<int32_t>(done);
        // Running out sets EOF, and leaving the old record by even one step clears BOF; a move of
        // 0 records, as from the last one, leaves BOF alone.
        if (done < count) m_eof = true;
        if (done > 0) m_bof = false;
    } else {
        // Widened before negating, as the lowest int32_t has no positive counterpart in 32 bits.
        int64_t want = -static_cast<int64_t>(count);
        if (Status s = Backward(p, want, done)) return s;
        m_pos = std::move(p);
        moved = static_cast<int32_t>(-done);
        if (done < want) m_bof = true;
        if (done > 0) m_eof = false;
    }
    return DBE_OK;
}

const uint8_t* Cursor::CurrentRecord() const {
    if (!m_pos.block) return nullptr;
    return m_pos.block->Record(static_cast<uint32_t>(m_pos.index), m_table->header().recordSize);
}

// Copies the records packed one after another, so `buffer` must hold `count` times the record
// size; the cursor itself doesn't move.
Status Cursor::Fetch(int32_t offset, uint32_t count, uint8_t* buffer, uint32_t& fetched,
                     int32_t& currentIndex) {
    const size_t rs = m_table->header().recordSize;
    uint8_t* out = buffer;
    return Walk(
        offset, count, false, [&](const BlockRef& block, uint32_t first, uint32_t n) {
            std::memcpy(out, block->Record(first, static_cast<uint32_t>(rs)), n * rs);
            out += n * rs;
        },
        fetched, currentIndex);
}

Status Cursor::Walk(int32_t offset, uint32_t count, bool advance,
                    FunctionRef<void(const BlockRef&, uint32_t, uint32_t)> take, uint32_t& walked,
                    int32_t& currentIndex) {
    walked = 0;
    currentIndex = -1;
    if (count == 0) return DBE_OK;
    const bool wasOnRecord = onRecord();
    Position p;
    int64_t curAt;  // index of the current record relative to the first one walked
    bool pastEnd = false;
    // Offset -3 with only two records before the current one gives `curAt` 2; offset 2 gives -2,
    // the current record lying two before the first one walked.
    if (wasOnRecord) {
        p = m_pos;
        int64_t moved = 0;
        if (offset < 0) {
            if (Status s = Backward(p, -static_cast<int64_t>(offset), moved)) return s;
            curAt = moved;
        } else {
            if (Status s = Forward(p, offset, moved)) return s;
            pastEnd = moved < offset;  // starts past the last record
            curAt = -moved;
        }
    } else {
        bool empty;
        if (Status s = Anchor(p, true, empty)) return s;
        if (empty) {
            if (advance) m_bof = m_eof = true;
            return DBE_OK;
        }
        int64_t moved = 0;
        // Anchoring already counts as offset 1, so offset 3 takes two more steps; 1 and anything
        // lower start at the first record.
        if (offset > 1) {
            if (Status s = Forward(p, offset - 1, moved)) return s;
            pastEnd = moved < offset - 1;
        }
        curAt = -1;
    }
    // Nothing is handed over when the start lies past the end; an advancing cursor keeps its place
    // and gets EOF.
    if (pastEnd) {
        if (advance) m_eof = true;
        return DBE_OK;
    }
    bool atEnd = false;
    for (;;) {
        // `p` stands on a record, so `n` is at least 1. It is then moved to the last record of the
        // batch, from which a one-record Forward enters the next block.
        const uint32_t n = std::min<uint32_t>(count - walked, p.block->count - static_cast<uint32_t>(p.index));
        take(p.block, static_cast<uint32_t>(p.index), n);
        walked += n;
        p.index += static_cast<int32_t>(n - 1);
        p.seq += n - 1;
        if (walked == count) break;
        int64_t moved = 0;
        // A failure here leaves `currentIndex` at -1 and the cursor unmoved, although records were
        // already handed over.
        if (Status s = Forward(p, 1, moved)) return s;
        if (moved == 0) {
            atEnd = true;
            break;
        }
    }
    if (curAt >= 0 && curAt < static_cast<int64_t>(walked)) currentIndex = static_cast<int32_t>(curAt);
    if (advance) {
        // How far the cursor moves: 4 records from offset 1 give 4 - 1 + 1 = 4, and 2 records from
        // offset -2 give 2 - 1 - 2 = -1, which clears EOF. Reaching `count` exactly on the last
        // record doesn't set EOF.
        const int64_t displacement = static_cast<int64_t>(walked) - 1 - curAt;
        if (!wasOnRecord || displacement > 0) m_bof = false;
        if (displacement < 0) m_eof = false;
        if (atEnd) m_eof = true;
        m_pos = std::move(p);
    }
    return DBE_OK;
}

Status Cursor::LocateScan(uint16_t fieldIndex, FunctionRef<bool(const uint8_t*)> match) {
    (void)fieldIndex;
    const uint32_t rs = m_table->header().recordSize;
    bool empty;
    Position p;
    if (Status s = Anchor(p, true, empty)) return s;
    if (empty) return Fail(DBE_E_RECORD_NOT_FOUND);
    for (;;) {
        for (int32_t i = p.index; i < static_cast<int32_t>(p.block->count); ++i) {
            if (match(p.block->Record(static_cast<uint32_t>(i), rs))) {
                p.seq += i - p.index;
                p.index = i;
                m_pos = std::move(p);
                m_bof = m_pos.seq == 0;
                m_eof = false;
                return DBE_OK;
            }
        }
        int64_t moved = 0;
        // Enough steps to pass the rest of the block and land on the first record after it: 10
        // from index 0 of 10. One fewer means that the table ended.
        int64_t toEnd = static_cast<int64_t>(p.block->count) - p.index;
        if (Status s = Forward(p, toEnd, moved)) return s;
        if (moved < toEnd) break;
    }
    return Fail(DBE_E_RECORD_NOT_FOUND);
}

// DBE_OK with `used` false tells the caller to scan, and the index's errors are dropped. Once
// `used` is true the result stands, be it not found or damage in the chain.
Status Cursor::LocateByIndex(const std::vector<uint8_t>& keyBytes, FunctionRef<int(const uint8_t*)> compare,
                             bool& used) {
    (void)keyBytes;
    used = false;
    PrimaryIndex* index = m_table->Index();
    if (!index) return DBE_OK;
    size_t depth = ErrorDepth();
    uint16_t start = 0;
    if (index->FindBlock(compare, start) != DBE_OK || start == 0) {
        TruncateErrors(depth);
        return DBE_OK;
    }
    const uint32_t rs = m_table->header().recordSize;
    Position p;
    if (m_table->data().ReadBlock(start, p.block) != DBE_OK || p.block->count == 0) {
        TruncateErrors(depth);
        return DBE_OK;
    }
    // A stale index could point past the first match: the block must not start above it.
    if (compare(p.block->Record(0, rs)) > 0 && p.block->prev != 0) return DBE_OK;
    used = true;
    for (;;) {
        for (int32_t i = p.index; i < static_cast<int32_t>(p.block->count); ++i) {
            int c = compare(p.block->Record(static_cast<uint32_t>(i), rs));
            if (c == 0) {
                p.index = i;
                // The index leads to a block, not to a record number, so `seq` is void and BOF has
                // to come from the block's link and the index in it.
                p.seqKnown = false;
                m_pos = std::move(p);
                m_bof = m_pos.block->prev == 0 && i == 0;
                m_eof = false;
                return DBE_OK;
            }
            // Keys ascend in table order, so the first larger one ends the search.
            if (c > 0) return Fail(DBE_E_RECORD_NOT_FOUND);
        }
        bool atEnd = false;
        do {
            if (Status s = NextBlock(p, atEnd)) return s;
        } while (!atEnd && p.block->count == 0);
        if (atEnd) break;
    }
    return Fail(DBE_E_RECORD_NOT_FOUND);
}

}  // namespace dbe

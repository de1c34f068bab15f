// dbe_cursor_read: many records decoded per call into the caller's cells. Alpha and Bytes
// values point into the blocks they were read from, which stay held until the next call; BCD
// texts are written into storage kept here. Both are reused from call to call, so a scan
// allocates nothing once its first call has sized them.
#pragma once
#include <cstdint>
#include <vector>

#include "Cursor.h"

namespace dbe {

class BulkReader {
public:
    // `fields` NULL: fields 1..fieldCount. See dbe_cursor_read.
    Status Read(Cursor& cursor, int32_t offset, uint32_t count, bool advance, const uint16_t* fields,
                uint16_t fieldCount, dbe_cell* cells, uint8_t* records, uint32_t& read,
                int32_t& currentIndex);

private:
    enum class Kind : uint8_t { Int1,
                                Int2,
                                Int4,
                                Alpha,
                                Bytes,
                                Bcd,
                                Other };
    struct Step {
        const Field* field;
        uint16_t offset;  // the field's, copied here: the loop reads nothing else per cell
        uint16_t size;
        uint16_t type;
        Kind kind;
        uint32_t textAt;  // BCD: where in a record's share of m_text its text goes
    };

    // Records decoded in one go, each field's pass over them in turn.
    static constexpr uint32_t kGroup = 32;
    void Decode(const uint8_t* recs, uint32_t n, uint32_t rs, uint16_t width, dbe_cell* rows, uint32_t at,
                uint32_t textPerRecord);

    std::vector<Step> m_plan;
    std::vector<BlockRef> m_held;  // blocks the last call's values point into
    std::vector<char> m_text;
};

}  // namespace dbe

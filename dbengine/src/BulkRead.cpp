/*
 * Turns a list of field numbers into a plan of decoding steps, then lets the cursor's Walk hand
 * over runs of records, block by block, to a callback that decodes them. Each run is cut into
 * small groups, and each group is decoded one field at a time into a row-major cell array, with
 * one row per record. Cells may point into the held blocks or into m_text, so both must stay put
 * until the caller has finished with the cells.
 */
#include "BulkRead.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "FieldDecode.h"

namespace dbe {

namespace {

// Each BCD field gets a slot of this size in every record's share of m_text. BcdText is passed no
// capacity, so the slot must hold the longest text it can write.
constexpr uint32_t kBcdTextMax = 40;

// The integer form: big-endian, top bit flipped; all zero on disk is blank.
template <class T>
inline void IntCell(dbe_cell& cell, uint32_t raw, uint32_t top) {
    // Raw zero would otherwise decode to the type's minimum, so that value cannot be told from a
    // blank. With two bytes, 80 05 gives 0x8005 ^ 0x8000 = 5, and 7F FF gives 0xFFFF, which the
    // cast to int16_t turns into -1.
    cell.blank = raw == 0;
    cell.length = 0;
    cell.bytes = nullptr;
    cell.integer = raw == 0 ? 0 : static_cast<T>(raw ^ top);
    cell.number = static_cast<double>(cell.integer);
}

}  // namespace

// `rows` already points at the group's first row, while `at` is that row's index within the whole
// call and serves only to find the BCD text slots.
void BulkReader::Decode(const uint8_t* recs, uint32_t n, uint32_t rs, uint16_t width, dbe_cell* rows, uint32_t at,
                        uint32_t textPerRecord) {
    // A field at a time over the records: one kind of decoding per inner loop.
    for (uint16_t j = 0; j < width; ++j) {
        const Step step = m_plan[j];
        const uint8_t* p = recs + step.offset;
        dbe_cell* cell = rows + j;
        switch (step.kind) {
        case Kind::Int1:
            for (uint32_t r = 0; r < n; ++r, p += rs, cell += width) {
                cell->type = step.type;
                IntCell<int8_t>(*cell, p[0], 0x80u);
            }
            break;
        case Kind::Int2:
            for (uint32_t r = 0; r < n; ++r, p += rs, cell += width) {
                cell->type = step.type;
                IntCell<int16_t>(*cell, uint32_t{p[0]} << 8 | p[1], 0x8000u);
            }
            break;
        case Kind::Int4:
            for (uint32_t r = 0; r < n; ++r, p += rs, cell += width) {
                cell->type = step.type;
                IntCell<int32_t>(*cell, uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3],
                                 0x80000000u);
            }
            break;
        case Kind::Alpha:
            for (uint32_t r = 0; r < n; ++r, p += rs, cell += width) {
                // A value that fills its field has no terminating NUL, so readers of the cell must
                // go by length. A NUL in the first byte gives length 0, a blank cell and a null
                // pointer.
                const void* nul = std::memchr(p, 0, step.size);
                const uint32_t len = nul ? static_cast<uint32_t>(static_cast<const uint8_t*>(nul) - p) : step.size;
                cell->type = step.type;
                cell->blank = len == 0;
                cell->length = len;
                cell->integer = 0;
                cell->number = 0;
                cell->bytes = len ? reinterpret_cast<const char*>(p) : nullptr;
            }
            break;
        default:
            for (uint32_t r = 0; r < n; ++r, p += rs, cell += width) {
                // DecodeValue and BcdText take the start of the record, so the field's offset is
                // taken off again.
                const uint8_t* rec = p - step.offset;
                const Field& f = *step.field;
                dbe_value v;
                DecodeValue(f, rec, v);
                cell->type = step.type;
                cell->blank = v.blank;
                cell->length = v.length;
                cell->integer = v.integer;
                cell->number = v.number;
                cell->bytes = nullptr;
                // The loop header still advances p and cell here, so a blank leaves bytes null
                // without upsetting the stride.
                if (v.blank) continue;
                if (step.kind == Kind::Bytes) {
                    cell->bytes = reinterpret_cast<const char*>(p);
                } else if (step.kind == Kind::Bcd) {
                    // With two BCD fields textPerRecord is 80, so the second field of record 3
                    // starts at 3 * 80 + 40 = 280.
                    char* text = m_text.data() + static_cast<size_t>(at + r) * textPerRecord + step.textAt;
                    BcdText(f, rec, text, cell->length);
                    cell->bytes = text;
                }
            }
            break;
        }
    }
}

Status BulkReader::Read(Cursor& cursor, int32_t offset, uint32_t count, bool advance,
                        const uint16_t* fields, uint16_t fieldCount, dbe_cell* cells,
                        uint8_t* records, uint32_t& read, int32_t& currentIndex) {
    read = 0;
    currentIndex = -1;
    m_held.clear();  // the last call's values end here
    const auto& all = cursor.table().fields();
    m_plan.clear();
    m_plan.reserve(fieldCount);
    uint32_t textPerRecord = 0;
    for (uint16_t j = 0; j < fieldCount; ++j) {
        const uint16_t number = fields ? fields[j] : static_cast<uint16_t>(j + 1);
        // Numbers count from 1. The whole list is checked before Walk is called, so a bad number
        // fails with the cursor unmoved and no cell written.
        if (number == 0 || number > all.size())
            return Fail(DBE_E_NO_SUCH_FIELD, "Field number: " + std::to_string(number));
        const Field& f = all[number - 1u];
        Step step{&f, f.offset, f.size, static_cast<uint16_t>(f.type), Kind::Other, 0};
        switch (f.type) {
        case DBE_FT_ALPHA: step.kind = Kind::Alpha; break;
        case DBE_FT_BYTES: step.kind = Kind::Bytes; break;
        case DBE_FT_BCD:
            step.kind = Kind::Bcd;
            step.textAt = textPerRecord;
            textPerRecord += kBcdTextMax;
            break;
        default:
            if (IsIntegerType(f.type)) step.kind = f.size == 1 ? Kind::Int1 : f.size == 2 ? Kind::Int2
                                                                                          : Kind::Int4;
            break;
        }
        m_plan.push_back(step);
    }
    // In the 32-bit DLL the product can pass what a size_t holds: too much to allocate, not a
    // small buffer after wrapping round.
    if (textPerRecord && count > SIZE_MAX / textPerRecord) throw std::bad_alloc();
    const size_t textNeeded = static_cast<size_t>(count) * textPerRecord;
    // Sized before the walk because cells keep pointers into m_text, and growing it midway could
    // move texts already handed out. It never shrinks.
    if (m_text.size() < textNeeded) m_text.resize(textNeeded);

    const uint32_t rs = cursor.table().header().recordSize;
    uint32_t done = 0;
    // May run several times in one call; `done` carries the output row from one run of records to
    // the next.
    auto take = [&](const BlockRef& block, uint32_t first, uint32_t n) {
        m_held.push_back(block);
        const uint8_t* recs = block->Record(first, rs);
        if (records) std::memcpy(records + static_cast<size_t>(done) * rs, recs, static_cast<size_t>(n) * rs);
        // A few records at a time, so that their bytes and cells stay in the first-level cache
        // from one field's pass to the next.
        for (uint32_t g = 0; g < n; g += kGroup) {
            // The last group may be short: n = 70 is decoded as 32, 32 and 6.
            const uint32_t k = std::min(kGroup, n - g);
            Decode(recs + static_cast<size_t>(g) * rs, k, rs, fieldCount,
                   cells + static_cast<size_t>(done + g) * fieldCount, done + g, textPerRecord);
        }
        done += n;
    };
    return cursor.Walk(offset, count, advance, take, read, currentIndex);
}

}  // namespace dbe

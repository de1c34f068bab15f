// Bounds-checked reads of little-endian header values; an out-of-range read yields 0 and
// clears ok(), so a parser can read a run of fields and test once.
#pragma once
#include <cstddef>
#include <cstdint>

namespace dbe {

// Reads integers at given offsets from a buffer it does not own, which must outlive the reader and
// the pointers Ptr returns. Each read asks Has first and goes through Bad on failure; nothing sets
// the flag back, so one ok() test covers all the reads before it. The Load functions below
// assemble bytes the same way but check nothing.
class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    bool ok() const { return m_ok; }
    size_t size() const { return m_size; }
    // Subtracting instead of adding keeps a huge offset or count from wrapping round. With size
    // 10, offset 8 and count 4, 4 exceeds the 2 bytes left, so the answer is false.
    bool Has(size_t offset, size_t count) const {
        return offset <= m_size && count <= m_size - offset;
    }
    uint8_t U8(size_t off) {
        if (!Has(off, 1)) return Bad();
        return m_data[off];
    }
    uint16_t U16(size_t off) {
        if (!Has(off, 2)) return Bad();
        return static_cast<uint16_t>(m_data[off] | m_data[off + 1] << 8);
    }
    int16_t I16(size_t off) { return static_cast<int16_t>(U16(off)); }
    uint32_t U32(size_t off) {
        if (!Has(off, 4)) return Bad();
        return static_cast<uint32_t>(m_data[off]) | static_cast<uint32_t>(m_data[off + 1]) << 8 |
               static_cast<uint32_t>(m_data[off + 2]) << 16 |
               static_cast<uint32_t>(m_data[off + 3]) << 24;
    }
    const uint8_t* Ptr(size_t off, size_t count) {
        if (!Has(off, count)) {
            Bad();
            return nullptr;
        }
        return m_data + off;
    }

private:
    uint8_t Bad() {
        m_ok = false;
        return 0;
    }
    const uint8_t* m_data;
    size_t m_size;
    bool m_ok = true;
};

// The caller must already know that the bytes are there: two for the 16-bit loads, four for
// LoadU32.
inline uint16_t LoadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline int16_t LoadI16(const uint8_t* p) { return static_cast<int16_t>(LoadU16(p)); }
inline uint32_t LoadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace dbe

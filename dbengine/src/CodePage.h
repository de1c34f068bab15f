// Single-byte code pages the engine knows: byte <-> Unicode for the upper half, and a byte
// case-fold table per page for comparisons without regard to case.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace dbe {

bool IsKnownCodePage(uint16_t codePage);
// Upper-case fold of one byte in the given page (ASCII only for unknown pages).
const std::array<uint8_t, 256>& FoldTable(uint16_t codePage);
// Converts bytes between two known pages; unmappable bytes become '?'. False if either page
// is unknown (and they differ).
bool ConvertText(const std::string& in, uint16_t from, uint16_t to, std::string& out);
// The code page implied by a 3.x table's sort-order byte; 0 when unknown.
uint16_t CodePageFromSortOrder(uint8_t sortOrder);

}  // namespace dbe

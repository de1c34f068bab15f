// Code pages: what each byte of a page stands for, case folding for comparisons without regard
// to case, and conversion between pages. The five pages the playlist tables come in (437, 850,
// 866, 1251, 1252) are built in; any other page the system knows is described by the system
// when first asked for (through textconv, the product's one text conversion).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace dbe {

struct CodePage {
    uint16_t id = 0;
    bool known = false;                   // built in or known to the system
    bool singleByte = true;               // false: some bytes start a two-byte character
    std::array<uint16_t, 256> unicode{};  // the character of each byte on its own; 0 = none
    std::array<uint8_t, 256> fold{};      // upper-case fold of each single byte
    std::array<bool, 256> lead{};         // starts a two-byte character

    // Folds case in place, leaving two-byte characters as they are.
    void Fold(char* text, size_t length) const;
    // Whether `text` equals (or with `prefix` starts with) `folded`, already folded.
    bool MatchesFolded(std::string_view text, std::string_view folded, bool prefix) const;
};

// The page's description, made once and kept; ASCII folding only for pages nobody knows.
const CodePage& CodePageOf(uint16_t codePage);

// Converts text between two pages; characters the target lacks become '?'. False when either
// page is unknown (and they differ).
bool ConvertText(std::string_view in, uint16_t from, uint16_t to, std::string& out);

// The code page implied by a 3.x table's sort-order byte; 0 when unknown.
uint16_t CodePageFromSortOrder(uint8_t sortOrder);

}  // namespace dbe

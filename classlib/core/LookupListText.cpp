/*
 * Holds a table of capitals for 8-bit text and compares prefixes through it. The constructor fills
 * in the ASCII letters, ForCodePage lays the letters of one code page over them, and StartsWith
 * maps both strings through the result, so the table has to be complete before matching begins.
 */
#include "core/LookupListText.h"

LookupListCaseFold::LookupListCaseFold() {
    // The array has no initial values, so the loop must write every entry; a byte that is not a
    // small letter maps to itself.
    for (int c = 0; c < 256; ++c)
        m_upper[c] = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 32 : c);
}

LookupListCaseFold LookupListCaseFold::ForCodePage(int codePage) {
    LookupListCaseFold fold;
    struct Pair {
        unsigned char lower, upper;
    };
    if (codePage == 1251) {
        // а..я follow А..Я one block higher; the other Cyrillic letters are scattered
        for (int c = 0xE0; c <= 0xFF; ++c)
            fold.SetUpper(static_cast<unsigned char>(c), static_cast<unsigned char>(c - 0x20));
        static const Pair kScattered[] = {
            {0x90, 0x80},
            {0x83, 0x81},
            {0x9A, 0x8A},
            {0x9C, 0x8C},
            {0x9D, 0x8D},
            {0x9E, 0x8E},
            {0x9F, 0x8F},
            {0xA2, 0xA1},
            {0xBC, 0xA3},
            {0xB4, 0xA5},
            {0xB8, 0xA8},
            {0xBA, 0xAA},
            {0xBF, 0xAF},
            {0xB3, 0xB2},
            {0xBE, 0xBD},
        };
        for (const Pair& p : kScattered) fold.SetUpper(p.lower, p.upper);
    } else if (codePage == 1252) {
        // 0xFF is left out because 0x20 below it lies 0xDF, the sharp s; its capital is at 0x9F.
        for (int c = 0xE0; c <= 0xFE; ++c)
            if (c != 0xF7)  // the division sign has no case
                fold.SetUpper(static_cast<unsigned char>(c), static_cast<unsigned char>(c - 0x20));
        static const Pair kScattered[] = {{0x9A, 0x8A}, {0x9C, 0x8C}, {0x9E, 0x8E}, {0xFF, 0x9F}};
        for (const Pair& p : kScattered) fold.SetUpper(p.lower, p.upper);
    }
    return fold;
}

bool LookupListCaseFold::StartsWith(std::string_view text, std::string_view prefix) const {
    // Keeps text[i] within bounds in the loop.
    if (prefix.size() > text.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (m_upper[static_cast<unsigned char>(text[i])] != m_upper[static_cast<unsigned char>(prefix[i])])
            return false;
    return true;
}

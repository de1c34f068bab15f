#pragma once
// Case-insensitive prefix matching for the lookup list's type-ahead, over 8-bit text in one
// ANSI code page. The fold is a 256-entry table so a scan compares bytes and allocates nothing.
// Natively the table comes from ForCodePage(); on Windows the control fills it from the
// system's own upper-casing in the thread's code page.
#include <array>
#include <cstdint>
#include <string_view>

class LookupListCaseFold {
public:
    LookupListCaseFold();  // ASCII only

    // Built-in tables: 1251 (Cyrillic), 1252 (Western); any other page folds ASCII only.
    static LookupListCaseFold ForCodePage(int codePage);

    unsigned char Upper(unsigned char c) const { return m_upper[c]; }
    void SetUpper(unsigned char c, unsigned char upper) { m_upper[c] = upper; }

    // True when text starts with prefix, ignoring case; an empty prefix matches everything.
    bool StartsWith(std::string_view text, std::string_view prefix) const;

private:
    std::array<unsigned char, 256> m_upper;
};

#include "CodePage.h"

#include <map>
#include <mutex>

#include "CodePageTables.h"

namespace dbe {

namespace {

const uint16_t* UpperHalf(uint16_t codePage) {
    switch (codePage) {
    case 437: return cp::kCp437;
    case 850: return cp::kCp850;
    case 866: return cp::kCp866;
    case 1251: return cp::kCp1251;
    case 1252: return cp::kCp1252;
    default: return nullptr;
    }
}

// Simple upper-case mapping for the scripts these pages hold (Latin, Greek, Cyrillic).
uint32_t ToUpper(uint32_t u) {
    if (u >= 'a' && u <= 'z') return u - 32;
    if (u < 0x80) return u;
    if ((u >= 0xE0 && u <= 0xFE && u != 0xF7)) return u - 0x20;
    if (u == 0xFF) return 0x178;
    if (u >= 0x100 && u <= 0x137 && u != 0x131 && (u & 1)) return u - 1;
    if (u >= 0x139 && u <= 0x148 && !(u & 1)) return u - 1;
    if (u >= 0x14A && u <= 0x177 && (u & 1)) return u - 1;
    if ((u == 0x17A || u == 0x17C || u == 0x17E)) return u - 1;
    if (u == 0x192) return 0x191;
    if (u >= 0x3B1 && u <= 0x3C9 && u != 0x3C2) return u - 0x20;
    if (u >= 0x430 && u <= 0x44F) return u - 0x20;
    if (u >= 0x450 && u <= 0x45F) return u - 0x50;
    if (u >= 0x460 && u <= 0x481 && (u & 1)) return u - 1;
    if (u >= 0x490 && u <= 0x4BF && (u & 1)) return u - 1;
    return u;
}

std::array<uint8_t, 256> BuildFold(uint16_t codePage) {
    std::array<uint8_t, 256> t{};
    for (unsigned b = 0; b < 256; ++b)
        t[b] = static_cast<uint8_t>(b < 0x80 ? ToUpper(b) : b);
    const uint16_t* half = UpperHalf(codePage);
    if (!half) return t;
    std::map<uint32_t, uint8_t> reverse;
    for (unsigned b = 0x80; b < 256; ++b)
        if (half[b - 0x80]) reverse.emplace(half[b - 0x80], static_cast<uint8_t>(b));
    for (unsigned b = 0x80; b < 256; ++b) {
        uint32_t u = half[b - 0x80];
        if (!u) continue;
        uint32_t up = ToUpper(u);
        if (up < 0x80) {
            t[b] = static_cast<uint8_t>(up);
        } else if (auto it = reverse.find(up); it != reverse.end()) {
            t[b] = it->second;
        }
    }
    return t;
}

}  // namespace

bool IsKnownCodePage(uint16_t codePage) { return UpperHalf(codePage) != nullptr; }

const std::array<uint8_t, 256>& FoldTable(uint16_t codePage) {
    static std::mutex lock;
    static std::map<uint16_t, std::array<uint8_t, 256>> tables;
    std::lock_guard<std::mutex> guard(lock);
    uint16_t key = IsKnownCodePage(codePage) ? codePage : 0;
    auto it = tables.find(key);
    if (it == tables.end()) it = tables.emplace(key, BuildFold(key)).first;
    return it->second;
}

bool ConvertText(const std::string& in, uint16_t from, uint16_t to, std::string& out) {
    if (from == to) {
        out = in;
        return true;
    }
    const uint16_t* src = UpperHalf(from);
    const uint16_t* dst = UpperHalf(to);
    if (!src || !dst) return false;
    out.clear();
    out.reserve(in.size());
    for (unsigned char c : in) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        uint16_t u = src[c - 0x80];
        char mapped = '?';
        for (unsigned b = 0; u && b < 128; ++b)
            if (dst[b] == u) {
                mapped = static_cast<char>(0x80 + b);
                break;
            }
        out.push_back(mapped);
    }
    return true;
}

uint16_t CodePageFromSortOrder(uint8_t sortOrder) {
    switch (sortOrder) {
    case 0xC0: return 866;
    case 0x8F:
    case 0xE6: return 1251;
    case 0x4C:
    case 0x62:
    case 0x11: return 1252;
    case 0x03: return 936;
    case 0x00:
    case 0xB7: return 437;
    default: return 0;
    }
}

}  // namespace dbe

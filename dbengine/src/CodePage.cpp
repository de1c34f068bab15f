#include "CodePage.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "CodePageTables.h"
#include "tableformat/TableFormat.h"
#include "textconv/TextConv.h"

namespace dbe {

namespace {

const uint16_t* BuiltInUpperHalf(uint16_t codePage) {
    switch (codePage) {
    case 437: return cp::kCp437;
    case 850: return cp::kCp850;
    case 866: return cp::kCp866;
    case 1251: return cp::kCp1251;
    case 1252: return cp::kCp1252;
    default: return nullptr;
    }
}

// Simple upper-case mapping for the scripts single-byte pages hold (Latin, Greek, Cyrillic).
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
    if (u == 0x3AC) return 0x386;
    if (u >= 0x3AD && u <= 0x3AF) return u - 0x25;
    if (u >= 0x3B1 && u <= 0x3C9 && u != 0x3C2) return u - 0x20;
    if (u == 0x3CA || u == 0x3CB) return u - 0x20;
    if (u == 0x3CC) return 0x38C;
    if (u == 0x3CD || u == 0x3CE) return u - 0x3F;
    if (u >= 0x430 && u <= 0x44F) return u - 0x20;
    if (u >= 0x450 && u <= 0x45F) return u - 0x50;
    if (u >= 0x460 && u <= 0x481 && (u & 1)) return u - 1;
    if (u >= 0x490 && u <= 0x4BF && (u & 1)) return u - 1;
    return u;
}

// The fold of each byte from what the bytes stand for: a byte whose character has an upper
// case in the same page folds to that byte.
void BuildFold(CodePage& p) {
    std::map<uint32_t, uint8_t> byChar;
    for (unsigned b = 0; b < 256; ++b)
        if (p.unicode[b] && !p.lead[b]) byChar.emplace(p.unicode[b], static_cast<uint8_t>(b));
    for (unsigned b = 0; b < 256; ++b) {
        p.fold[b] = static_cast<uint8_t>(b);
        if (p.lead[b] || !p.unicode[b]) continue;
        auto it = byChar.find(ToUpper(p.unicode[b]));
        if (it != byChar.end()) p.fold[b] = it->second;
    }
}

// The system's view of a page: what each byte stands for (BMP characters only) and its lead bytes.
bool DescribeBySystem(uint16_t id, CodePage& p) {
    textconv::ByteTable bytes;
    if (!textconv::DescribeBytes(id, bytes)) return false;
    for (unsigned b = 0; b < 256; ++b) {
        p.lead[b] = bytes.lead[b];
        p.unicode[b] = bytes.ch[b] <= 0xFFFF ? static_cast<uint16_t>(bytes.ch[b]) : 0;
    }
    return true;
}

std::unique_ptr<CodePage> Describe(uint16_t id) {
    auto p = std::make_unique<CodePage>();
    p->id = id;
    if (const uint16_t* half = BuiltInUpperHalf(id)) {
        p->known = true;
        for (unsigned b = 0; b < 128; ++b) p->unicode[b] = static_cast<uint16_t>(b);
        for (unsigned b = 128; b < 256; ++b) p->unicode[b] = half[b - 128];
    } else if (id != 0 && DescribeBySystem(id, *p)) {
        p->known = true;
        p->singleByte = std::none_of(p->lead.begin(), p->lead.end(), [](bool l) { return l; });
    } else {
        // Unknown: ASCII only, so at least the letters everyone shares compare.
        for (unsigned b = 0; b < 128; ++b) p->unicode[b] = static_cast<uint16_t>(b);
    }
    p->unicode[0] = 0;
    BuildFold(*p);
    return p;
}

}  // namespace

void CodePage::Fold(char* text, size_t length) const {
    for (size_t i = 0; i < length; ++i) {
        const auto b = static_cast<uint8_t>(text[i]);
        if (lead[b]) {
            ++i;  // the trail byte may look like an ASCII letter: leave it
            continue;
        }
        text[i] = static_cast<char>(fold[b]);
    }
}

bool CodePage::MatchesFolded(std::string_view text, std::string_view folded, bool prefix) const {
    if (prefix ? text.size() < folded.size() : text.size() != folded.size()) return false;
    for (size_t i = 0; i < folded.size(); ++i) {
        const auto b = static_cast<uint8_t>(text[i]);
        if (lead[b]) {
            if (text[i] != folded[i] || i + 1 >= folded.size() || text[i + 1] != folded[i + 1]) return false;
            ++i;
        } else if (fold[b] != static_cast<uint8_t>(folded[i])) {
            return false;
        }
    }
    return true;
}

namespace {

// The pages described so far, newest first. The list only grows and is never freed, so that a
// lookup needs no lock: the 32-bit Windows run time (built for Windows XP) has no std::mutex.
struct Described {
    std::unique_ptr<CodePage> page;
    Described* next;
};
std::atomic<Described*> g_described{nullptr};

const CodePage* Find(const Described* from, uint16_t codePage) {
    for (; from; from = from->next)
        if (from->page->id == codePage) return from->page.get();
    return nullptr;
}

}  // namespace

const CodePage& CodePageOf(uint16_t codePage) {
    Described* head = g_described.load(std::memory_order_acquire);
    if (const CodePage* known = Find(head, codePage)) return *known;
    auto node = std::make_unique<Described>(Described{Describe(codePage), head});
    while (!g_described.compare_exchange_weak(node->next, node.get(), std::memory_order_acq_rel,
                                              std::memory_order_acquire)) {
        if (const CodePage* known = Find(node->next, codePage)) return *known;  // described meanwhile
    }
    return *node.release()->page;
}

bool ConvertText(std::string_view in, uint16_t from, uint16_t to, std::string& out) {
    if (from == to) {
        out.assign(in);
        return true;
    }
    const CodePage& src = CodePageOf(from);
    const CodePage& dst = CodePageOf(to);
    if (!src.known || !dst.known) return false;
    if (!src.singleByte || !dst.singleByte) return textconv::Convert(from, to, in, out, textconv::Fit::kReplace);
    out.clear();
    out.reserve(in.size());
    for (unsigned char c : in) {
        const uint16_t u = src.unicode[c];
        char mapped = c == 0 ? '\0' : '?';
        if (u) {
            for (unsigned b = 1; b < 256; ++b)
                if (dst.unicode[b] == u) {
                    mapped = static_cast<char>(b);
                    break;
                }
        }
        out.push_back(mapped);
    }
    return true;
}

uint16_t CodePageFromSortOrder(uint8_t sortOrder) { return tableformat::CodePageOfSortOrder(sortOrder); }

}  // namespace dbe

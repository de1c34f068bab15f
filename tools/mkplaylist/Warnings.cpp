/*
 * Groups items by kind in a vector searched from the front, so the report lists kinds in the order
 * they first came.
 */
#include "Warnings.h"

namespace mkplaylist {

void Warnings::Add(const std::string& kind, const std::string& item) {
    for (auto& [k, items] : m_kinds) {
        if (k == kind) {
            items.push_back(item);
            return;
        }
    }
    // A kind is created with its first item, so none is empty and Text() needs just two forms.
    m_kinds.push_back({kind, {item}});
}

std::vector<std::string> Warnings::Items(const std::string& kind) const {
    for (const auto& [k, items] : m_kinds)
        if (k == kind) return items;
    return {};
}

std::string Warnings::Text() const {
    std::string out;
    for (const auto& [kind, items] : m_kinds) {
        if (items.size() == 1) {
            out += "warning: " + kind + ": " + items[0] + "\n";
            continue;
        }
        out += "warning: " + kind + " (" + std::to_string(items.size()) + "):\n";
        for (const std::string& item : items) out += "  " + item + "\n";
    }
    return out;
}

}  // namespace mkplaylist

// What a run left out or changed without failing, told to the user at the end: each kind of
// warning once, followed by what it concerns, so that a thousand skipped files make one block.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace mkplaylist {

class Warnings {
public:
    // `kind` says what happened to the items ("files whose names are not valid UTF-8, left
    // out"); `item` names one (shown as it is: the caller makes it printable).
    void Add(const std::string& kind, const std::string& item);
    bool empty() const { return m_kinds.empty(); }
    // Of one kind, in the order they came.
    std::vector<std::string> Items(const std::string& kind) const;
    // "warning: KIND: ITEM" for a single item, else "warning: KIND (N):" and the items indented.
    std::string Text() const;

private:
    std::vector<std::pair<std::string, std::vector<std::string>>> m_kinds;
};

}  // namespace mkplaylist

/*
 * Swaps bars for nulls and adds two more, so "A|*.a" grows from 5 to 7 characters.
 */
#include "core/OpenDialogFilter.h"

std::string ToSystemFilter(const std::string& filter) {
    if (filter.empty()) return {};
    std::string out = filter;
    for (char& c : out)
        if (c == '|') c = '\0';
    out.append(2, '\0');
    return out;
}

#include "core/ClassRegistry.h"

#include <map>

#include "core/Strings.h"

namespace classreg {
namespace {
std::map<std::string, Factory>& Table() {
    static std::map<std::string, Factory> table;  // key: upper-cased class name
    return table;
}
}  // namespace

void Register(std::string_view className, Factory factory) {
    Table()[UpperCaseAscii(className)] = std::move(factory);
}

const Factory* Find(std::string_view className) {
    auto it = Table().find(UpperCaseAscii(className));
    return it == Table().end() ? nullptr : &it->second;
}
}  // namespace classreg

const TPublishedTable::FieldEntry* TPublishedTable::FindField(std::string_view name) const {
    for (const auto& f : m_fields)
        if (SameText(f.name, name)) return &f;
    return nullptr;
}

const TPublishedTable::MethodEntry* TPublishedTable::FindMethod(std::string_view name) const {
    for (const auto& m : m_methods)
        if (SameText(m.name, name)) return &m;
    return nullptr;
}

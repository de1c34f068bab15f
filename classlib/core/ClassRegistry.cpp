/*
 * Looks up by name what a description refers to: factories in one program-wide map, and fields,
 * methods and properties in per-class tables searched in order, ignoring case. SetStoredProperty
 * uses the property lookup's outcome and reports failure as EReadError.
 */
#include "core/ClassRegistry.h"

#include <map>

#include "core/Exceptions.h"
#include "core/Strings.h"

namespace classreg {
namespace {
std::map<std::string, Factory>& Table() {
    // Built on first use, so registration objects in other source files can call Register during
    // static initialisation, whatever their order.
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

const TPropertyTable::Entry* TPropertyTable::Find(std::string_view name) const {
    // Starts at the most derived table, so a class's own entry hides a base entry of the same
    // name.
    for (const TPropertyTable* t = this; t; t = t->m_base)
        for (const auto& e : t->m_entries)
            if (SameText(e.name, name)) return &e;
    return nullptr;
}

void SetStoredProperty(TComponent& target, std::string_view objectName, std::string_view name,
                       const TValue& value) {
    auto fail = [&](const std::string& why) {
        throw EReadError("Error reading " + std::string(objectName) + "." + std::string(name) + ": " + why);
    };
    bool known = false;
    try {
        known = target.SetProperty(name, value);
    } catch (const EPropertyError& e) {
        fail(e.Message());
    }
    // SetProperty returns false for an unknown name but throws for an unsuitable value.
    if (!known) fail("Property " + std::string(name) + " does not exist");
}

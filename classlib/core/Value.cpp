/*
 * Gives checked access to a stored property value. Each accessor first tests the kind and then
 * fetches the matching variant member; a mismatch in either raises the same property error, so a
 * setter never receives a converted or default value.
 */
#include "core/Value.h"

#include "core/Exceptions.h"

void InvalidPropertyValue() { throw EPropertyError("Invalid property value"); }

namespace {
// Uses get_if so that a mismatch ends in EPropertyError and not in std::bad_variant_access.
template <class T>
const T& Get(const std::variant<std::int64_t, bool, std::string, std::vector<std::string>, TComponent*,
                                TNotifyEvent>& v) {
    if (const T* p = std::get_if<T>(&v))
        return *p;
    InvalidPropertyValue();
}
}  // namespace

std::int64_t TValue::AsInt() const {
    if (m_kind != Kind::Int) InvalidPropertyValue();
    return Get<std::int64_t>(m_value);
}
bool TValue::AsBool() const {
    if (m_kind != Kind::Bool) InvalidPropertyValue();
    return Get<bool>(m_value);
}
const std::string& TValue::AsString() const {
    if (m_kind != Kind::String) InvalidPropertyValue();
    return Get<std::string>(m_value);
}
// Strings and identifiers share the std::string member, so only the kind test keeps 'ttParadox' as
// text apart from the identifier ttParadox.
const std::string& TValue::AsIdent() const {
    if (m_kind != Kind::Ident) InvalidPropertyValue();
    return Get<std::string>(m_value);
}
const std::vector<std::string>& TValue::AsSet() const {
    if (m_kind != Kind::Set) InvalidPropertyValue();
    return Get<std::vector<std::string>>(m_value);
}
TComponent* TValue::AsComponent() const {
    if (m_kind != Kind::Component) InvalidPropertyValue();
    return Get<TComponent*>(m_value);
}
const TNotifyEvent& TValue::AsEvent() const {
    if (m_kind != Kind::Event) InvalidPropertyValue();
    return Get<TNotifyEvent>(m_value);
}

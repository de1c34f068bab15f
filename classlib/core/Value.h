// A stored property value as the description reader hands it to TComponent::SetProperty.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

class TObject;
class TComponent;

using TNotifyEvent = std::function<void(TObject* sender)>;

// The one error of a property given a value it does not take: EPropertyError "Invalid property value".
[[noreturn]] void InvalidPropertyValue();

class TValue {
public:
    enum class Kind { Int,
                      Bool,
                      String,
                      Ident,
                      Set,
                      Component,
                      Event };

    static TValue Int(std::int64_t v) { return TValue(Kind::Int, v); }
    static TValue Bool(bool v) { return TValue(Kind::Bool, v); }
    static TValue String(std::string v) { return TValue(Kind::String, std::move(v)); }
    static TValue Ident(std::string v) { return TValue(Kind::Ident, std::move(v)); }
    static TValue Set(std::vector<std::string> v) { return TValue(Kind::Set, std::move(v)); }
    // A resolved reference; null clears it.
    static TValue Component(TComponent* v) { return TValue(Kind::Component, v); }
    static TValue Event(TNotifyEvent v) { return TValue(Kind::Event, std::move(v)); }

    Kind GetKind() const { return m_kind; }
    // Each accessor raises InvalidPropertyValue() on a value of another kind.
    std::int64_t AsInt() const;
    bool AsBool() const;
    const std::string& AsString() const;
    const std::string& AsIdent() const;
    const std::vector<std::string>& AsSet() const;
    TComponent* AsComponent() const;
    const TNotifyEvent& AsEvent() const;

private:
    using Storage = std::variant<std::int64_t, bool, std::string, std::vector<std::string>,
                                 TComponent*, TNotifyEvent>;
    TValue(Kind k, Storage s) : m_kind(k), m_value(std::move(s)) {}
    Kind m_kind;
    Storage m_value;
};

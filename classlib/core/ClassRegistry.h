// Class registry (class name -> factory) and the published table of a container.
//
// A component class becomes creatable from a description by one line in its .cpp:
//     static TRegisterClass<TButton> registerButton("TButton");
// A container class lists its fields and handlers once (one line per entry), e.g. in Unit1.cpp:
//     const TPublishedTable* TForm1::Published() const {
//         static const auto table = TPublishedTable::Of<TForm1>()
//             .Field("Button1", &TForm1::Button1)
//             .Method("Button1Click", &TForm1::Button1Click);
//         return &table;
//     }
// A field entry also knows how to create its class, so the reader can create a component that
// a container declares even when the linker dropped the class's registration object.
//
// Every component class lists the stored properties it takes the same way, chained to its base
// class's table (see TPropertyTable below).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/Component.h"
#include "core/Strings.h"

namespace classreg {
using Factory = std::function<TComponent*(TComponent* owner)>;
void Register(std::string_view className, Factory factory);  // case-insensitive name
const Factory* Find(std::string_view className);
}  // namespace classreg

template <class T>
struct TRegisterClass {
    explicit TRegisterClass(std::string_view className) {
        classreg::Register(className, [](TComponent* owner) -> TComponent* { return new T(owner); });
    }
};

class TPublishedTable {
public:
    struct FieldEntry {
        std::string name;
        // Stores `component` in the container's field; false if it has the wrong class.
        std::function<bool(TComponent& container, TComponent* component)> set;
        std::function<TComponent*(TComponent* owner)> create;
    };
    struct MethodEntry {
        std::string name;
        std::function<TNotifyEvent(TComponent& container)> bind;
    };

    template <class C>
    class Builder;
    template <class C>
    static Builder<C> Of() { return Builder<C>(); }

    const FieldEntry* FindField(std::string_view name) const;    // case-insensitive
    const MethodEntry* FindMethod(std::string_view name) const;  // case-insensitive

protected:
    std::vector<FieldEntry> m_fields;
    std::vector<MethodEntry> m_methods;
};

template <class C>
class TPublishedTable::Builder : public TPublishedTable {
public:
    template <class T>
    Builder&& Field(std::string name, T* C::*member) && {
        m_fields.push_back({std::move(name),
                            [member](TComponent& container, TComponent* c) {
                                T* typed = dynamic_cast<T*>(c);
                                if (c && !typed)
                                    return false;
                                static_cast<C&>(container).*member = typed;
                                return true;
                            },
                            [](TComponent* owner) -> TComponent* { return new T(owner); }});
        return std::move(*this);
    }
    Builder&& Method(std::string name, void (C::*method)(TObject*)) && {
        m_methods.push_back({std::move(name), [method](TComponent& container) -> TNotifyEvent {
                                 C* self = &static_cast<C&>(container);
                                 return [self, method](TObject* sender) { (self->*method)(sender); };
                             }});
        return std::move(*this);
    }
};

// The stored properties of one class, chained to its base class's table. Names are compared
// without regard to case, as every name of a description. In the class's .cpp:
//     const TPropertyTable* TButton::Properties() const {
//         static const TPropertyTable table = TPropertyTable::Of<TButton>(TWinControl::Properties())
//             .Prop("Caption", &TButton::SetCaption)          // int, bool, text or a reference
//             .Custom("Align", [](TButton& b, const TValue& v) { b.SetAlign(IdentValue(v, kAligns)); });
//         return &table;
//     }
// A name no table of the chain has is "no such property"; a setter raises EPropertyError
// (InvalidPropertyValue) for a value it cannot take, a reference to a component of the wrong
// class included.
class TPropertyTable {
public:
    using Setter = std::function<void(TComponent& target, const TValue& value)>;
    struct Entry {
        std::string name;
        Setter set;
    };

    template <class C>
    class Builder;
    template <class C>
    static Builder<C> Of(const TPropertyTable* base) { return Builder<C>(base); }

    // This class's entry for `name`, else the nearest base class's; null when none has it.
    const Entry* Find(std::string_view name) const;

protected:
    const TPropertyTable* m_base = nullptr;
    std::vector<Entry> m_entries;
};

template <class C>
class TPropertyTable::Builder : public TPropertyTable {
public:
    explicit Builder(const TPropertyTable* base) { m_base = base; }

    // A property whose setter takes the value as stored: an integer, bool, text or reference.
    template <class A>
    Builder&& Prop(std::string name, void (C::*setter)(A)) && {
        using T = std::remove_cv_t<std::remove_reference_t<A>>;
        return std::move(*this).Custom(std::move(name),
                                       [setter](C& c, const TValue& v) { (c.*setter)(Convert<T>(v)); });
    }
    Builder&& Custom(std::string name, std::function<void(C&, const TValue&)> set) && {
        m_entries.push_back({std::move(name), [set = std::move(set)](TComponent& target, const TValue& v) {
                                 set(static_cast<C&>(target), v);
                             }});
        return std::move(*this);
    }
    // Kept by the design view only: any value of the kind is taken and has no effect.
    Builder&& Unused(std::string name, TValue::Kind kind) && {
        return std::move(*this).Custom(std::move(name), [kind](C&, const TValue& v) {
            if (v.GetKind() != kind) InvalidPropertyValue();
        });
    }

private:
    template <class T>
    static T Convert(const TValue& v) {
        if constexpr (std::is_same_v<T, bool>) {
            return v.AsBool();
        } else if constexpr (std::is_same_v<T, std::string>) {
            return v.AsString();
        } else if constexpr (std::is_pointer_v<T>) {
            TComponent* c = v.AsComponent();
            T typed = dynamic_cast<T>(c);
            if (c && !typed) InvalidPropertyValue();
            return typed;
        } else {
            static_assert(std::is_integral_v<T>, "a property of another type needs Custom");
            return static_cast<T>(v.AsInt());
        }
    }
};

// An identifier and the value it stands for in a property of an enumeration or set type.
template <class T>
struct TIdentValue {
    const char* name;
    T value;
};

// The value of an identifier property among `names` (without regard to case); any other
// identifier is an invalid value.
template <class T, std::size_t N>
T IdentValue(const TValue& v, const TIdentValue<T> (&names)[N]) {
    const std::string& ident = v.AsIdent();
    for (const auto& n : names)
        if (SameText(n.name, ident)) return n.value;
    InvalidPropertyValue();
}

// The bits of a set property: the values of its identifiers or'ed together.
template <class T, std::size_t N>
unsigned SetValue(const TValue& v, const TIdentValue<T> (&names)[N]) {
    unsigned bits = 0;
    for (const std::string& ident : v.AsSet())
        bits |= static_cast<unsigned>(IdentValue(TValue::Ident(ident), names));
    return bits;
}

// Sets one stored property of `target` (named `objectName` in its description); raises
// EReadError "Error reading OBJECT.PROPERTY: ..." when no class of it has the property or the
// property does not take the value. The reader and the resolution of references both use it.
void SetStoredProperty(TComponent& target, std::string_view objectName, std::string_view name, const TValue& value);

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
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Component.h"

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

// TObject and TComponent: the owner tree every component lives in.
//
// How to derive a component:
//   class TFoo : public TComponent {
//   public:
//       explicit TFoo(TComponent* owner) : TComponent(owner) {}
//       const char* ClassName() const override { return "TFoo"; }
//       const TPropertyTable* Properties() const override;                 // stored settings
//       void Loaded() override;                                            // call base first
//       void Notification(TComponent* c, TOperation op) override;          // call base first
//   };
//   static TRegisterClass<TFoo> registerFoo;   // in Foo.cpp: lets descriptions create "TFoo"
//
// - The constructor's owner takes ownership (it keeps a std::unique_ptr); `new TFoo(owner)` is
//   the whole creation. Owned components are destroyed last-created first, before the owner's
//   own base destructor runs.
// - Properties() is the class's table of stored properties, chained to its base class's
//   (ClassRegistry.h); SetProperty goes through it and returns false for a name no table has.
//   A reference property receives TValue::Component once the reference is resolved (or null
//   when cleared).
// - A component that keeps a pointer to another one outside its own container calls
//   other->FreeNotification(this) and clears the pointer in Notification(other, opRemove).
//   Components of one owner all hear about each other's destruction through the owner.
// - While a description is read the component is csLoading; Loaded() clears it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Value.h"

class TObject {
public:
    virtual ~TObject() = default;
    virtual const char* ClassName() const { return "TObject"; }
};

enum class TOperation { opInsert,
                        opRemove };

enum TComponentStateFlag : unsigned {
    csLoading = 1u << 0,     // being created from a stored description
    csReading = 1u << 1,     // properties are being set by the reader
    csDestroying = 1u << 2,  // destruction has begun
    csFixups = 1u << 3,      // has references still pending
};

class TPublishedTable;
class TPropertyTable;

class TComponent : public TObject {
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    const char* ClassName() const override { return "TComponent"; }

    TComponent* Owner() const { return m_owner; }
    const std::string& Name() const { return m_name; }
    // Raises EComponentError for an invalid identifier or a name already used in the owner
    // (names are compared without regard to case).
    void SetName(std::string name);

    int ComponentCount() const { return static_cast<int>(m_components.size()); }
    TComponent* Components(int index) const { return m_components.at(index).get(); }
    TComponent* FindComponent(std::string_view name) const;  // case-insensitive; null if none

    unsigned ComponentState() const { return m_state; }
    bool InState(TComponentStateFlag f) const { return (m_state & f) != 0; }
    void SetState(TComponentStateFlag f) { m_state |= f; }
    void ClearState(TComponentStateFlag f) { m_state &= ~f; }

    // Stored settings. Name is handled by the reader, not here. Sets the property through
    // Properties(): false when no table has the name; EPropertyError for a value it does not take.
    bool SetProperty(std::string_view name, const TValue& value);
    // The stored properties of this class (TComponent's own table is empty).
    virtual const TPropertyTable* Properties() const;
    // Called once the container and all references are in place; clears csLoading.
    virtual void Loaded();
    // Told of the insertion/removal of a component it may refer to. The default forwards
    // opRemove to every owned component and drops a free-notification link.
    virtual void Notification(TComponent* component, TOperation operation);
    // The component a description's child gets as parent (controls take a window); no-op here.
    virtual void SetParentComponent(TComponent* parent);
    // For containers: fields and handlers that a description may name. Null for others.
    virtual const TPublishedTable* Published() const { return nullptr; }
    // Container hook: the description has been read, references not yet resolved.
    virtual void DescriptionRead() {}

    // Mutual destruction notices for links that cross owners.
    void FreeNotification(TComponent* other);
    void RemoveFreeNotification(TComponent* other);

    // Marks this component and every owned one (recursively) csDestroying.
    void Destroying();
    // Destroys owned components last-created first. Called by the destructor; a class with
    // its own teardown that children depend on may call it first thing in its destructor.
    void DestroyComponents();

    // Adds an already created component to this owner (used by the constructor).
    void InsertComponent(TComponent* component);
    // Gives up ownership without destroying; returns the released component.
    std::unique_ptr<TComponent> RemoveComponent(TComponent* component);

private:
    void NotifyRemoval();
    TComponent* m_owner = nullptr;
    std::string m_name;
    unsigned m_state = 0;
    std::vector<std::unique_ptr<TComponent>> m_components;
    std::vector<TComponent*> m_freeNotifies;
};

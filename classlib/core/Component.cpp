/*
 * Keeps components in a tree: an owner holds its children by unique_ptr and each child has a plain
 * pointer back. Construction enters the owner's list and announces opInsert. Destruction marks the
 * subtree csDestroying, tells the free-notification partners and the owner, destroys the children
 * and only then leaves the owner's list. Free-notification links are stored on both sides, so
 * whichever partner goes first can take itself out of the other's list.
 */
#include "core/Component.h"

#include <algorithm>

#include "core/ClassRegistry.h"
#include "core/Exceptions.h"
#include "core/Fixups.h"
#include "core/Strings.h"

namespace {
// Takes ASCII letters, digits and underscores with no digit first: "Table1" passes, "1Table" and
// "" fail.
bool IsIdent(const std::string& s) {
    if (s.empty()) return false;
    auto alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    if (!alpha(s[0])) return false;
    return std::all_of(s.begin(), s.end(), [&](char c) { return alpha(c) || (c >= '0' && c <= '9'); });
}
}  // namespace

TComponent::TComponent(TComponent* owner) {
    if (owner)
        owner->InsertComponent(this);
}

// Derived destructors have run by now, so virtual calls on this object reach TComponent's
// versions. The notices go out while m_owner is still set, because NotifyRemoval needs it.
TComponent::~TComponent() {
    Destroying();
    NotifyRemoval();
    DestroyComponents();
    fixups::RemoveFor(this);
    if (m_owner) {
        // Release, not delete: the object is already being destroyed.
        auto self = m_owner->RemoveComponent(this);
        (void)self.release();
        m_owner = nullptr;
    }
}

// Tells everyone that may point at this component that it goes: free-notification partners
// first, then the owner (which passes it on to the other components it owns).
void TComponent::NotifyRemoval() {
    // Swapped out first, so a partner that calls RemoveFreeNotification from its Notification does
    // not alter the vector being walked.
    std::vector<TComponent*> partners;
    partners.swap(m_freeNotifies);
    for (TComponent* p : partners) {
        auto& list = p->m_freeNotifies;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        p->Notification(this, TOperation::opRemove);
    }
    if (m_owner)
        m_owner->Notification(this, TOperation::opRemove);
}

void TComponent::SetName(std::string name) {
    if (name == m_name) return;
    if (!name.empty() && !IsIdent(name))
        throw EComponentError("''" + name + "'' is not a valid component name");
    if (!name.empty() && m_owner) {
        TComponent* other = m_owner->FindComponent(name);
        // The lookup ignores case, so renaming "table1" to "Table1" finds this component itself,
        // which is no clash.
        if (other && other != this)
            throw EComponentError("A component named " + name + " already exists");
    }
    m_name = std::move(name);
}

TComponent* TComponent::FindComponent(std::string_view name) const {
    if (name.empty()) return nullptr;
    for (const auto& c : m_components)
        if (SameText(c->m_name, name))
            return c.get();
    return nullptr;
}

bool TComponent::SetProperty(std::string_view name, const TValue& value) {
    const TPropertyTable::Entry* entry = Properties()->Find(name);
    if (!entry) return false;
    entry->set(*this, value);
    return true;
}

const TPropertyTable* TComponent::Properties() const {
    static const TPropertyTable table = TPropertyTable::Of<TComponent>(nullptr);
    return &table;
}

void TComponent::Loaded() { ClearState(csLoading); }

// A component deleted directly is still in its owner's list here, hence the test that leaves it
// out of the round; DestroyComponents has already popped the ones it takes down.
void TComponent::Notification(TComponent* component, TOperation operation) {
    if (operation != TOperation::opRemove || !component) return;
    auto& list = m_freeNotifies;
    list.erase(std::remove(list.begin(), list.end(), component), list.end());
    // Only the owner of `component` passes the notice down, once, to its other components.
    if (component->m_owner == this)
        for (const auto& c : m_components)
            if (c.get() != component)
                c->Notification(component, operation);
}

void TComponent::SetParentComponent(TComponent*) {}

// Both lists are checked before adding, so registering twice leaves one entry on each side.
void TComponent::FreeNotification(TComponent* other) {
    if (!other || other == this) return;
    if (std::find(m_freeNotifies.begin(), m_freeNotifies.end(), other) == m_freeNotifies.end())
        m_freeNotifies.push_back(other);
    auto& back = other->m_freeNotifies;
    if (std::find(back.begin(), back.end(), this) == back.end())
        back.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* other) {
    m_freeNotifies.erase(std::remove(m_freeNotifies.begin(), m_freeNotifies.end(), other),
                         m_freeNotifies.end());
    if (other) {
        auto& back = other->m_freeNotifies;
        back.erase(std::remove(back.begin(), back.end(), this), back.end());
    }
}

// The flag also ends the recursion: an owned component's destructor calls this again and returns
// at once.
void TComponent::Destroying() {
    if (InState(csDestroying)) return;
    SetState(csDestroying);
    for (const auto& c : m_components)
        c->Destroying();
}

void TComponent::DestroyComponents() {
    while (!m_components.empty()) {
        std::unique_ptr<TComponent> last = std::move(m_components.back());
        m_components.pop_back();
        // Its destructor still sees this owner, so the owner and the remaining components
        // hear about it; its own RemoveComponent then finds nothing.
        last.reset();
    }
}

// When the constructor calls this, the component is built only as far as TComponent, so a
// Notification override must not use it as its derived type on opInsert.
void TComponent::InsertComponent(TComponent* component) {
    if (!component || component->m_owner == this) return;
    component->m_owner = this;
    m_components.emplace_back(component);
    Notification(component, TOperation::opInsert);
}

// Sends no notice. Null means this owner does not hold the component, which the destructor
// accepts, since releasing an empty unique_ptr does nothing.
std::unique_ptr<TComponent> TComponent::RemoveComponent(TComponent* component) {
    for (auto it = m_components.begin(); it != m_components.end(); ++it) {
        if (it->get() == component) {
            std::unique_ptr<TComponent> out = std::move(*it);
            m_components.erase(it);
            component->m_owner = nullptr;
            return out;
        }
    }
    return nullptr;
}

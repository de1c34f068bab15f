#include "core/Fixups.h"

#include <algorithm>

#include "core/ClassRegistry.h"
#include "core/Component.h"
#include "core/Screen.h"
#include "core/Strings.h"

namespace fixups {
namespace {

std::vector<Fixup>& Global() {
    static std::vector<Fixup> list;
    return list;
}

// Finds the target of a stored reference from the point of view of `container`;
// null when it does not exist (yet).
TComponent* Lookup(TComponent* container, const std::string& reference) {
    auto dot = reference.find('.');
    if (dot == std::string::npos)
        return container ? container->FindComponent(reference) : nullptr;
    std::string owner = reference.substr(0, dot), name = reference.substr(dot + 1);
    TComponent* root = nullptr;
    if (container && SameText(container->Name(), owner))
        root = container;
    else if (Screen)
        root = Screen->FindContainer(owner);
    return root ? root->FindComponent(name) : nullptr;
}

void Apply(const Fixup& f, TComponent* target) {
    SetStoredProperty(*f.instance, f.instance->Name(), f.property, TValue::Component(target));
}

bool StillPending(const TComponent* instance) {
    const auto& g = Global();
    return std::any_of(g.begin(), g.end(), [&](const Fixup& f) { return f.instance == instance; });
}

}  // namespace

void ResolveLocal(TComponent& container, std::vector<Fixup>& local) {
    std::vector<Fixup> todo;
    todo.swap(local);
    for (Fixup& f : todo) {
        // A bare name lives in the container; a qualified one may name this container too.
        if (TComponent* target = Lookup(&container, f.reference)) {
            Apply(f, target);
            if (!StillPending(f.instance)) f.instance->ClearState(csFixups);
        } else {
            Global().push_back(std::move(f));
        }
    }
}

void ResolveGlobal() {
    auto& g = Global();
    for (size_t i = 0; i < g.size();) {
        // Bare names stay with their container: they never resolve from elsewhere.
        TComponent* target = g[i].reference.find('.') == std::string::npos ? nullptr : Lookup(nullptr, g[i].reference);
        if (!target) {
            ++i;
            continue;
        }
        Fixup f = g[i];
        g.erase(g.begin() + static_cast<std::ptrdiff_t>(i));
        Apply(f, target);
        if (!StillPending(f.instance)) f.instance->ClearState(csFixups);
    }
}

const std::vector<Fixup>& Pending() { return Global(); }

void RemoveFor(const TComponent* component) {
    auto& g = Global();
    g.erase(std::remove_if(g.begin(), g.end(), [&](const Fixup& f) { return f.instance == component; }), g.end());
}

void Clear() { Global().clear(); }

}  // namespace fixups

/*
 * Keeps forms and data modules in two lists, in the order added, and finds them by name. The lists
 * hold plain pointers and delete nothing, so a component must be removed before it is destroyed.
 */
#include "core/Screen.h"

#include <algorithm>

#include "core/Component.h"
#include "core/Strings.h"

TScreen* Screen = nullptr;

namespace {
void Remove(std::vector<TComponent*>& v, TComponent* c) { v.erase(std::remove(v.begin(), v.end(), c), v.end()); }
TComponent* Find(const std::vector<TComponent*>& v, std::string_view name) {
    for (TComponent* c : v)
        if (SameText(c->Name(), name)) return c;
    return nullptr;
}
}  // namespace

void TScreen::InsertForm(TComponent* form) { m_forms.push_back(form); }
void TScreen::RemoveForm(TComponent* form) { Remove(m_forms, form); }
void TScreen::AddDataModule(TComponent* module) { m_dataModules.push_back(module); }
void TScreen::RemoveDataModule(TComponent* module) { Remove(m_dataModules, module); }

TComponent* TScreen::FindContainer(std::string_view name) const {
    // An empty name would otherwise match the first component that has no name.
    if (name.empty()) return nullptr;
    // A form wins over a data module of the same name.
    if (TComponent* f = Find(m_forms, name)) return f;
    return Find(m_dataModules, name);
}
